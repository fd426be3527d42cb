#pragma once
// The adapter between a grid that asks for its rows one by one and a table held elsewhere:
// rows 0 .. highest, columns 0 .. ExtMaxCol, a row named by a bookmark (its index as decimal
// text); a missing bookmark stands for the place before the first row or after the last.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::viewer {

using Bookmark = std::optional<std::string>;

class clsUnboundGrid {
public:
  // Remembers the bounds: rows 0 .. ExtMaxRow (none when it is negative), columns 0 .. ExtMaxCol.
  void Create(int32_t ExtMaxRow, int16_t ExtMaxCol);

  int32_t rowCount() const { return m_maxRow + 1; }
  int32_t maxRow() const { return m_maxRow; }
  int16_t ExtMaxCol() const { return m_maxCol; }

  // -1 for a missing bookmark or one that is not a number; the trimmed text read as a number.
  int32_t RowIndexFromBookmark(const Bookmark& bookmark) const;
  // The index as decimal text; missing when it is not a valid row.
  Bookmark BookmarkFromRowIndex(int32_t rowIndex) const;
  bool IsValidRowIndex(int32_t lRowIndex) const { return lRowIndex >= 0 && lRowIndex <= m_maxRow; }
  bool IsValidColIndex(int32_t col) const { return col >= 0 && col <= m_maxCol; }
  // Sets lRowIndex from the bookmark; true when both row and column are valid.
  bool GenerateCellParams(const Bookmark& bookmark, int32_t col, int32_t& lRowIndex) const;
  // The bookmark at offset from StartLocation (a missing start counts as after the last row for
  // an offset of 0 or less, before the first for a positive one); missing when out of range.
  // ApproximatePosition is set to the new row's index when there is one.
  void GetRelativeBookmark(const Bookmark& StartLocation, int32_t offset, Bookmark& NewLocation,
                           int32_t& ApproximatePosition) const;

private:
  int32_t m_maxRow = -1;
  int16_t m_maxCol = -1;
};

}  // namespace ostrel::viewer
