#pragma once
// What the check results window shows and writes of the engine's check-results table: the
// cells of its eight grid columns and the text file of all rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
struct CheckResultRow;
}

namespace ostrel::viewer {

// The grid's columns: 0 to 6 the table's columns of the same number, 7 the button cell.
inline constexpr int kResultColumnCount = 8;
inline constexpr int kResultMarkColumn = 2;
inline constexpr int kResultDescriptionColumn = 6;
inline constexpr int kResultButtonColumn = 7;

// The caption of a grid column (" Индекс по ctnTree", "Документ", " ", ...); "" out of range.
std::string resultColumnCaption(int column);

// The text of a cell: column 2 "!" for an error row (order number above 0) and "" for a
// document-level row, column 7 "Показать", the others the table's value. nullopt (an empty
// cell) for a row or column out of range.
std::optional<std::string> resultCellText(const std::vector<CheckResultRow>& rows, int32_t row,
                                          int column);

// The whole table as the results file writes it, in UTF-8: each document's caption and an empty
// line before its rows (two empty lines before every caption but the first), each row its order
// number and ". " when it is an error row, then its description; every line ends in CR LF.
std::string checkResultsFileText(const std::vector<CheckResultRow>& rows);

// The name of the results file in the chosen folder.
inline constexpr const char* kCheckResultsFileName = "XMLCheckResults.txt";

}  // namespace ostrel::viewer
