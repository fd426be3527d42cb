/*
 * Translates both ways between bookmarks and row indexes; parsing checks only the number's form,
 * and the methods that build on it test the bounds from Create.
 */
#include "viewer/unbound_grid.h"

#include <charconv>
#include <string_view>

namespace ostrel::viewer {

void clsUnboundGrid::Create(int32_t maxRow, int16_t maxCol) {
  // Anything below -1 becomes -1, so an empty table has a rowCount() of 0.
  m_maxRow = maxRow < -1 ? -1 : maxRow;
  m_maxCol = maxCol < -1 ? int16_t{-1} : maxCol;
}

int32_t clsUnboundGrid::RowIndexFromBookmark(const Bookmark& bookmark) const {
  if (!bookmark) return -1;
  std::string_view text = *bookmark;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int32_t index = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // The whole trimmed text must be consumed: "12a" gives -1, as does a number too large for
  // int32_t.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
  return index;
}

Bookmark clsUnboundGrid::BookmarkFromRowIndex(int32_t rowIndex) const {
  if (!IsValidRowIndex(rowIndex)) return std::nullopt;
  return std::to_string(rowIndex);
}

bool clsUnboundGrid::GenerateCellParams(const Bookmark& bookmark, int32_t col,
                                        int32_t& rowIndex) const {
  rowIndex = RowIndexFromBookmark(bookmark);
  return IsValidRowIndex(rowIndex) && IsValidColIndex(col);
}

void clsUnboundGrid::GetRelativeBookmark(const Bookmark& startLocation, int32_t offset,
                                         Bookmark& newLocation,
                                         int32_t& approximatePosition) const {
  // 64 bits keep base + offset from overflowing; an unreadable bookmark counts as -1, just before
  // the first row.
  int64_t base = RowIndexFromBookmark(startLocation);
  // With m_maxRow 9 and no start, offset -1 gives 10 - 1 = 9, the last row.
  if (!startLocation) base = offset <= 0 ? int64_t{m_maxRow} + 1 : -1;
  const int64_t target = base + offset;
  newLocation = target >= 0 && target <= m_maxRow
                    ? BookmarkFromRowIndex(static_cast<int32_t>(target))
                    : std::nullopt;
  if (newLocation) approximatePosition = static_cast<int32_t>(target);
}

}  // namespace ostrel::viewer
