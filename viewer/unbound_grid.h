#pragma once
// The adapter between a grid that asks for its rows one by one and a table held elsewhere:
// rows 0 .. highest, columns 0 .. maxCol, a row named by a bookmark (its index as decimal
// text); a missing bookmark stands for the place before the first row or after the last.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::viewer {

using Bookmark = std::optional<std::string>;

class clsUnboundGrid {
public:
  // Remembers the bounds: rows 0 .. maxRow (none when it is negative), columns 0 .. maxCol.
  void Create(int32_t maxRow, int16_t maxCol);

  int32_t rowCount() const { return m_maxRow + 1; }
  int32_t maxRow() const { return m_maxRow; }
  int16_t maxCol() const { return m_maxCol; }

  // -1 for a missing bookmark or one that is not a number; the trimmed text read as a number.
  int32_t RowIndexFromBookmark(const Bookmark& bookmark) const;
  // The index as decimal text; missing when it is not a valid row.
  Bookmark BookmarkFromRowIndex(int32_t rowIndex) const;
  bool IsValidRowIndex(int32_t rowIndex) const { return rowIndex >= 0 && rowIndex <= m_maxRow; }
  bool IsValidColIndex(int32_t col) const { return col >= 0 && col <= m_maxCol; }
  // Sets rowIndex from the bookmark; true when both row and column are valid.
  bool GenerateCellParams(const Bookmark& bookmark, int32_t col, int32_t& rowIndex) const;
  // The bookmark at offset from startLocation (a missing start counts as after the last row for
  // an offset of 0 or less, before the first for a positive one); missing when out of range.
  // approximatePosition is set to the new row's index when there is one.
  void GetRelativeBookmark(const Bookmark& startLocation, int32_t offset, Bookmark& newLocation,
                           int32_t& approximatePosition) const;

private:
  int32_t m_maxRow = -1;
  int16_t m_maxCol = -1;
};

}  // namespace ostrel::viewer
