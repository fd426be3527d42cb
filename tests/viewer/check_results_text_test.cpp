#include "viewer/check_results_text.h"
#include "viewer/unbound_grid.h"

#include "engine/clsXMLViewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::viewer {
namespace {

CheckResultRow row(int32_t index, std::string doc, int32_t order, std::string dsc) {
  CheckResultRow r;
  r.index = index;
  r.doc = std::move(doc);
  r.order = order;
  r.text = "Короткий текст";
  r.errNode = "Элемент";
  r.parentNode = "Узел";
  r.dsc = std::move(dsc);
  return r;
}

// Two documents, the first with two errors, the second without: captions, empty lines, order
// numbers and CR LF exactly; line breaks inside texts are written as they are.
TEST(CheckResultsFile, TwoDocuments) {
  const std::vector<CheckResultRow> rows = {
      row(5, "ESADout_CU\r\nДекларация", 1, "Первая ошибка"),
      row(9, "ESADout_CU\r\nДекларация", 2, "Значение \"x\"\r\nНеверное число"),
      row(20, "Inventory\r\nОпись", -1, "Ошибок не обнаружено"),
  };
  EXPECT_EQ(checkResultsFileText(rows),
            "ESADout_CU\r\nДекларация\r\n\r\n"
            "1. Первая ошибка\r\n"
            "2. Значение \"x\"\r\nНеверное число\r\n"
            "\r\n\r\n"
            "Inventory\r\nОпись\r\n\r\n"
            "Ошибок не обнаружено\r\n");
  EXPECT_EQ(checkResultsFileText({}), "");
}

// The cells: the mark column, the button column, the table's values; nothing out of range.
TEST(CheckResultsGrid, Cells) {
  const std::vector<CheckResultRow> rows = {row(5, "Doc", 3, "Описание"), row(7, "Doc", -1, "Итог"),
                                            row(8, "Doc", 0, "")};
  struct Case {
    int32_t row;
    int column;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {0, 0, "5"},
      {0, 1, "Doc"},
      {0, 2, "!"},
      {1, 2, ""},
      {2, 2, ""},
      {0, 3, "Короткий текст"},
      {0, 4, "Элемент"},
      {0, 5, "Узел"},
      {0, 6, "Описание"},
      {1, 7, "Показать"},
      {0, 8, std::nullopt},
      {3, 0, std::nullopt},
      {-1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_EQ(resultCellText(rows, c.row, c.column), c.text);
  }
  EXPECT_EQ(resultColumnCaption(0), " Индекс по ctnTree");
  EXPECT_EQ(resultColumnCaption(3), "Ошибка/сообщение");
  EXPECT_EQ(resultColumnCaption(7), " ");
  EXPECT_EQ(resultColumnCaption(8), "");
}

// Bookmarks: decimal text of the row, missing out of range; the relative bookmark from a
// missing start counts from after the end (offset <= 0) or before the start (offset > 0).
TEST(UnboundGrid, Bookmarks) {
  clsUnboundGrid grid;
  grid.Create(4, 7);
  EXPECT_EQ(grid.rowCount(), 5);
  EXPECT_EQ(grid.RowIndexFromBookmark(std::nullopt), -1);
  EXPECT_EQ(grid.RowIndexFromBookmark(std::string(" 3 ")), 3);
  EXPECT_EQ(grid.RowIndexFromBookmark(std::string("x")), -1);
  EXPECT_EQ(grid.BookmarkFromRowIndex(4), Bookmark("4"));
  EXPECT_EQ(grid.BookmarkFromRowIndex(5), std::nullopt);
  EXPECT_EQ(grid.BookmarkFromRowIndex(-1), std::nullopt);
  EXPECT_TRUE(grid.IsValidColIndex(7));
  EXPECT_FALSE(grid.IsValidColIndex(8));

  int32_t rowIndex = 99;
  EXPECT_TRUE(grid.GenerateCellParams(std::string("2"), 7, rowIndex));
  EXPECT_EQ(rowIndex, 2);
  EXPECT_FALSE(grid.GenerateCellParams(std::string("2"), 8, rowIndex));
  EXPECT_FALSE(grid.GenerateCellParams(std::nullopt, 0, rowIndex));
  EXPECT_EQ(rowIndex, -1);

  struct Case {
    Bookmark start;
    int32_t offset;
    Bookmark expected;
    int32_t position;  // -7 when left as it was
  };
  const std::vector<Case> cases = {
      {std::string("1"), 2, std::string("3"), 3}, {std::string("1"), -1, std::string("0"), 0},
      {std::string("1"), -2, std::nullopt, -7},   {std::nullopt, 1, std::string("0"), 0},
      {std::nullopt, -1, std::string("4"), 4},    {std::nullopt, 0, std::nullopt, -7},
      {std::string("4"), 1, std::nullopt, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.value_or("missing") + " " + std::to_string(c.offset));
    Bookmark found = std::string("stale");
    int32_t position = -7;
    grid.GetRelativeBookmark(c.start, c.offset, found, position);
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(position, c.position);
  }

  clsUnboundGrid empty;
  empty.Create(-1, 7);
  EXPECT_EQ(empty.rowCount(), 0);
  Bookmark found;
  int32_t position = -7;
  empty.GetRelativeBookmark(std::nullopt, 1, found, position);
  EXPECT_EQ(found, std::nullopt);
}

}  // namespace
}  // namespace ostrel::viewer
