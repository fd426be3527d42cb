#include "viewer/unbound_grid.h"

#include <charconv>
#include <string_view>

namespace ostrel::viewer {

void clsUnboundGrid::Create(int32_t ExtMaxRow, int16_t ExtMaxCol) {
  m_maxRow = ExtMaxRow < -1 ? -1 : ExtMaxRow;
  m_maxCol = ExtMaxCol < -1 ? int16_t{-1} : ExtMaxCol;
}

int32_t clsUnboundGrid::RowIndexFromBookmark(const Bookmark& bookmark) const {
  if (!bookmark) return -1;
  std::string_view text = *bookmark;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int32_t index = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
  return index;
}

Bookmark clsUnboundGrid::BookmarkFromRowIndex(int32_t rowIndex) const {
  if (!IsValidRowIndex(rowIndex)) return std::nullopt;
  return std::to_string(rowIndex);
}

bool clsUnboundGrid::GenerateCellParams(const Bookmark& bookmark, int32_t col,
                                        int32_t& lRowIndex) const {
  lRowIndex = RowIndexFromBookmark(bookmark);
  return IsValidRowIndex(lRowIndex) && IsValidColIndex(col);
}

void clsUnboundGrid::GetRelativeBookmark(const Bookmark& StartLocation, int32_t offset,
                                         Bookmark& NewLocation,
                                         int32_t& ApproximatePosition) const {
  int64_t base = RowIndexFromBookmark(StartLocation);
  if (!StartLocation) base = offset <= 0 ? int64_t{m_maxRow} + 1 : -1;
  const int64_t target = base + offset;
  NewLocation = target >= 0 && target <= m_maxRow
                    ? BookmarkFromRowIndex(static_cast<int32_t>(target))
                    : std::nullopt;
  if (NewLocation) ApproximatePosition = static_cast<int32_t>(target);
}

}  // namespace ostrel::viewer
