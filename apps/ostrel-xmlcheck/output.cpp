#include "apps/ostrel-xmlcheck/xmlcheck.h"

#include "driver/check_settings.h"
#include "engine/clsTreeNode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <type_traits>

namespace ostrel::xmlcheck {
namespace {

using Json = nlohmann::ordered_json;

// Texts of the engine end their lines with CR LF; a terminal's lines end with LF.
std::string terminalLineEnds(std::string text) {
  // For "a\r\nb" the CR is found at 1: "a" is copied, from becomes 2, and the tail "\nb" follows.
  // A CR with no LF after it is kept.
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t cr = text.find("\r\n"); cr != std::string::npos;
       cr = text.find("\r\n", cr + 1)) {
    out.append(text, from, cr - from);
    from = cr + 1;  // the LF stays
  }
  out.append(text, from);
  return out;
}

std::string dumpLine(const Json& json) {
  // Invalid UTF-8 (a file name given in another encoding) is replaced, never thrown on.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json messagesJson(const std::vector<ui::Message>& messages) {
  Json list = Json::array();
  for (const ui::Message& m : messages) {
    Json item = Json::object();
    item["icon"] = ui::iconName(m.icon);
    item["text"] = m.text;
    list.push_back(std::move(item));
  }
  return list;
}

// The lambda is compiled once for each type Value can hold, so a type added there must either
// convert to Json or get a branch here.
Json valueJson(const Value& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, StringList>) {
          Json list = Json::array();
          for (const std::string& s : v) list.push_back(s);
          return list;
        } else {
          return Json(v);
        }
      },
      value);
}

// Recurses once per level of the tree. A leaf has the same five keys as a branch, with {} and []
// where it has no parameters or children, and the keys print in the order they are set because
// Json is ordered_json.
Json nodeJson(const clsTreeNode& node) {
  Json json = Json::object();
  json["name"] = node.sItem;
  json["index"] = node.lIndex;
  json["key"] = node.sKeyInParent;
  Json params = Json::object();
  if (node.collParams)
    for (const auto& entry : *node.collParams) params[entry.key()] = valueJson(entry.value);
  json["params"] = std::move(params);
  Json children = Json::array();
  for (const auto& entry : node.Children)
    if (entry.value) children.push_back(nodeJson(*entry.value));
  json["children"] = std::move(children);
  return json;
}

// With the XSD verdicts: each document its own block, its rows and then the verdict.
std::string documentBlocks(const FileResult& result) {
  std::string out;
  bool firstDocument = true;
  // The caller must have made sure that result.xsd holds a value.
  for (const XsdDocumentResult& document : result.xsd->documents) {
    if (!firstDocument) out += "\r\n\r\n";
    firstDocument = false;
    if (!document.caption.empty()) out += document.caption + "\r\n\r\n";
    // Rows are picked by position, not by caption, so two documents with equal captions stay
    // apart. With firstRow 2 and rowCount 3, rows 2 to 4 are printed; the second bound stops a
    // range that reaches past the last row.
    for (std::size_t i = document.firstRow;
         i < document.firstRow + document.rowCount && i < result.rows.size(); ++i) {
      const CheckResultRow& row = result.rows[i];
      if (row.order > 0) out += std::to_string(row.order) + ". ";
      out += row.dsc + "\r\n";
    }
    out += xsdLines(document);
  }
  return out;
}

// Puts the messages of all documents into one flat list, where doc tells which document a message
// belongs to.
Json xsdJson(const XsdResult& xsd) {
  Json json = Json::object();
  json["valid"] = xsd.valid;
  Json errors = Json::array();
  for (const XsdDocumentResult& document : xsd.documents)
    for (const xml::XsdMessage& message : document.messages) {
      Json item = Json::object();
      item["doc"] = document.caption;
      item["line"] = message.line;
      item["message"] = message.text;
      errors.push_back(std::move(item));
    }
  json["errors"] = std::move(errors);
  return json;
}

}  // namespace

std::string xsdLines(const XsdDocumentResult& document) {
  if (document.valid) return "Проверка по XSD: документ соответствует схеме\r\n";
  std::string out = "Проверка по XSD: обнаружены ошибки\r\n";
  for (const xml::XsdMessage& message : document.messages) {
    if (message.line > 0) out += "Строка " + std::to_string(message.line) + ": ";
    out += message.text + "\r\n";
  }
  return out;
}

std::string formatText(const FileResult& result) {
  std::string out = "Результаты проверки файла " + result.file + "\r\n\r\n";
  if (!result.loaded) {
    out += "Файл не проверен.\r\n";
    return terminalLineEnds(out);
  }
  if (result.xsd) {
    out += documentBlocks(result);
    out += result.summary + "\r\n";
    return terminalLineEnds(out);
  }
  // The layout of XMLCheckResults.txt: each document's caption and an empty line, then its
  // rows, numbered when they are errors; two empty lines between documents.
  std::string previousCaption;
  bool firstDocument = true;
  for (const CheckResultRow& row : result.rows) {
    // A new block begins where the caption changes, so the rows of a document must stand together:
    // captions A, A, B give two headings.
    if (row.doc != previousCaption || previousCaption.empty()) {
      if (!firstDocument) out += "\r\n\r\n";
      out += row.doc + "\r\n\r\n";
      previousCaption = row.doc;
      firstDocument = false;
    }
    if (row.order > 0) out += std::to_string(row.order) + ". ";
    out += row.dsc + "\r\n";
  }
  out += result.summary + "\r\n";
  return terminalLineEnds(out);
}

std::string formatMessagesForStderr(const FileResult& result) {
  std::string out;
  for (const ui::Message& m : result.messages)
    out += m.title + ": " + ui::iconName(m.icon) + ": " + terminalLineEnds(m.text) + "\n";
  return out;
}

// A file that did not load gets the same keys as one that did, so a reader can rely on the shape
// of the line; only xsd depends on the option.
std::string formatJsonLine(const FileResult& result, bool withXsd) {
  Json json = Json::object();
  json["file"] = result.file;
  json["loaded"] = result.loaded;
  json["checkResult"] = result.checkResult;
  json["summary"] = result.summary;
  json["color"] = result.color;
  Json rows = Json::array();
  for (const CheckResultRow& row : result.rows) {
    Json item = Json::object();
    item["index"] = row.index;
    item["doc"] = row.doc;
    item["order"] = row.order;
    item["text"] = row.text;
    item["errNode"] = row.errNode;
    item["parentNode"] = row.parentNode;
    item["dsc"] = row.dsc;
    rows.push_back(std::move(item));
  }
  json["rows"] = std::move(rows);
  json["messages"] = messagesJson(result.messages);
  if (withXsd) json["xsd"] = result.xsd ? xsdJson(*result.xsd) : Json(nullptr);
  return dumpLine(json) + "\n";
}

// loaded is tested first because checkResult may still have its default false when loading failed,
// and the file would then count as 1 instead of 2.
int exitStatusOf(const FileResult& result) {
  if (!result.loaded) return kExitNotChecked;
  if (!result.checkResult) return kExitErrors;
  if (result.xsd && !result.xsd->valid) return kExitErrors;
  return kExitOk;
}

// Works because the statuses of files grow with severity: 1, then 2, then 0 leaves 2. A new status
// has to fit that order.
int combineExitStatus(int soFar, int next) { return std::max(soFar, next); }

std::string dumpSchemaJson(const std::string& schemesDir, const std::string& title, bool& readOk) {
  readOk = false;
  ui::RecordingPrompter capture;
  Json json = Json::object();
  {
    ui::ScopedPrompter scope(capture);
    clsXMLViewer engine;
    applyCheckSettings(engine);
    engine.sSchemesDir = schemesDir;
    try {
      readOk = engine.ReadXSD(engine.ctnXSDTree, title, true);
    } catch (...) {
      readOk = false;
    }
    if (engine.ctnXSDTree) json = nodeJson(*engine.ctnXSDTree);
  }
  json["messages"] = messagesJson(capture.messages());
  return dumpLine(json) + "\n";
}

}  // namespace ostrel::xmlcheck
