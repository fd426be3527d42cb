#include "viewer/check_results_text.h"

#include "engine/clsXMLViewer.h"

namespace ostrel::viewer {

std::string resultColumnCaption(int column) {
  static const char* const captions[kResultColumnCount] = {" Индекс по ctnTree", "Документ", " ",
                                                           "Ошибка/сообщение",   "Элемент",  "Узел",
                                                           "Описание",           " "};
  if (column < 0 || column >= kResultColumnCount) return {};
  return captions[column];
}

std::optional<std::string> resultCellText(const std::vector<CheckResultRow>& rows, int32_t row,
                                          int column) {
  // No value means that there is no such cell, while an empty string is a cell with nothing in it.
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return std::nullopt;
  const CheckResultRow& r = rows[static_cast<std::size_t>(row)];
  switch (column) {
    case clsXMLViewer::ChkResInd_Index:
      return std::to_string(r.index);
    case clsXMLViewer::ChkResInd_Doc:
      return r.doc;
    case clsXMLViewer::ChkResInd_Order:
      // The grid shows only that the order is positive; the number itself appears in
      // checkResultsFileText.
      return r.order > 0 ? "!" : "";
    case clsXMLViewer::ChkResInd_Text:
      return r.text;
    case clsXMLViewer::ChkResInd_ErrNode:
      return r.errNode;
    case clsXMLViewer::ChkResInd_ParentNode:
      return r.parentNode;
    case clsXMLViewer::ChkResInd_Dsc:
      return r.dsc;
    case kResultButtonColumn:
      return "Показать";
    default:
      return std::nullopt;
  }
}

std::string checkResultsFileText(const std::vector<CheckResultRow>& rows) {
  static constexpr const char* kLineEnd = "\r\n";
  std::string out;
  std::string previousCaption;
  bool firstDocument = true;
  for (const CheckResultRow& row : rows) {
    // A heading opens whenever the document differs from the row before, so the rows of one
    // document must be adjacent to share it. The empty test gives the first row a heading even
    // when its document has no name.
    if (row.doc != previousCaption || previousCaption.empty()) {
      if (!firstDocument) out.append(kLineEnd).append(kLineEnd);
      out.append(row.doc).append(kLineEnd).append(kLineEnd);
      previousCaption = row.doc;
      firstDocument = false;
    }
    // Rows of document "A" with order 1 and text "x", then order 0 and "y", give "A", a blank
    // line, "1. x" and "y".
    if (row.order > 0) out.append(std::to_string(row.order)).append(". ");
    out.append(row.dsc).append(kLineEnd);
  }
  return out;
}

}  // namespace ostrel::viewer
