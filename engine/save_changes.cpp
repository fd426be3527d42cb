// Writing the edits of the document tree back into the document files, and the copies of the
// documents stamped with their schema locations.
//
// Files are loaded again keeping their blank text, so that a saved file keeps its own layout;
// the walk that matches a branch to a file does not count blank text as a child node, so it
// accepts and refuses exactly what a walk over the file loaded without it would.

#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_reading.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "platform/xml/element_spans.h"
#include "services/messages.h"
#include "services/paths.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

constexpr const char* kDeletionMark = "Ostrel_Deleted";
constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// The "TextValue" the document reader gives the element: "" without child nodes, the value of
// a first child that is a text, a CDATA section or a comment; none otherwise.
std::optional<std::string> valueAsRead(const xml::Node& element) {
  const std::vector<xml::Node> children = element.childNodesWithoutBlankText();
  if (children.empty()) return std::string();
  switch (children.front().nodeType()) {
    case xml::NodeType::Text:
    case xml::NodeType::CData:
    case xml::NodeType::Comment:
      return children.front().nodeValue();
    default:
      return std::nullopt;
  }
}

// The element children of an element, in order.
std::vector<xml::Node> elementChildren(const xml::Node& element) {
  std::vector<xml::Node> children;
  for (xml::Node child = element.firstChild(); child; child = child.nextSibling())
    if (child.nodeType() == xml::NodeType::Element) children.push_back(child);
  return children;
}

// Whether the elements of the tree stand where the scan of its bytes found them.
bool sameShape(const xml::Node& element, const std::vector<xml::ElementSpan>& spans,
               std::size_t span) {
  const std::vector<xml::Node> children = elementChildren(element);
  if (children.size() != spans[span].children.size()) return false;
  for (std::size_t i = 0; i < children.size(); ++i)
    if (!sameShape(children[i], spans, spans[span].children[i])) return false;
  return true;
}

// One walk of a file against its branch. The changes go into the loaded tree and, where the
// elements' places in the file's bytes are known, into a list of edits of those bytes, so that
// the file is written with every other byte as it was.
class BranchWriter {
public:
  BranchWriter(const clsXMLViewer& engine, xml::Document& document, const std::string& bytes)
      : m_engine(engine),
        m_document(document),
        m_bytes(bytes),
        m_markNamespace(document.documentElement().getAttribute("xmlns")) {
    m_spans = xml::scanElementSpans(bytes);
    if (m_spans && !sameShape(document.documentElement(), *m_spans, 0)) m_spans.reset();
  }

  bool write(const clsTreeNode& node, xml::Node element, std::size_t span = 0) {
    if (element.nodeName() != node.sItem) return false;
    if (node.Children.count() == 0) {
      if (node.param(keys::TextValue) != nullptr) {
        const std::string value = node.textParam(keys::TextValue);
        // A value as it was read is not written again: a CDATA section, a comment or a blank
        // of the layout stays as it is.
        const std::optional<std::string> read = valueAsRead(element);
        if (!read || *read != value) {
          element.setText(value);
          editValue(span, value);
        }
      }
      return true;
    }
    const std::vector<xml::Node> children = element.childNodesWithoutBlankText();
    if (children.size() != node.Children.count()) return false;
    // The counts agree, so these are the element children, the ones the spans list.
    bool result = true;
    std::vector<std::pair<xml::Node, std::size_t>> marked;
    for (std::size_t i = 1; i <= node.Children.count(); ++i) {
      const clsTreeNode& child = *node.Children.item(i);
      if (i > children.size()) {
        result = false;
        break;
      }
      const std::size_t childSpan = m_spans ? (*m_spans)[span].children[i - 1] : 0;
      if (m_engine.ParameterIsDeleted(child)) {
        // A deletion that cannot be marked is not saved as if it had not been made.
        if (!mark(children[i - 1])) {
          result = false;
          break;
        }
        marked.emplace_back(children[i - 1], childSpan);
      } else if (!write(child, children[i - 1], childSpan)) {
        result = false;
        break;
      }
    }
    for (const auto& [child, childSpan] : marked) removeMarked(element, child, childSpan);
    return result;
  }

  // Writes the file: its bytes with the edits when they are known, else the tree.
  bool save(const std::string& file) {
    if (!m_spans) return m_document.save(file);
    std::sort(m_edits.begin(), m_edits.end(),
              [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(m_bytes.size());
    std::size_t at = 0;
    for (const Edit& edit : m_edits) {
      out.append(m_bytes, at, edit.begin - at);
      out += edit.replacement;
      at = edit.end;
    }
    out.append(m_bytes, at, std::string::npos);
    return fs::writeFileAtomically(file, out) == 0;
  }

private:
  struct Edit {
    std::size_t begin;
    std::size_t end;
    std::string replacement;
  };

  void editValue(std::size_t span, const std::string& value) {
    if (!m_spans) return;
    const std::optional<std::string> text = xml::encodeElementText(m_bytes, value);
    if (!text) {
      m_spans.reset();  // the tree is written instead
      return;
    }
    const xml::ElementSpan& s = (*m_spans)[span];
    if (!s.emptyTag) {
      m_edits.push_back({s.startTagEnd, s.endTagBegin, *text});
      return;
    }
    // <name .../> becomes <name ...>value</name>.
    std::size_t tagEnd = s.startTagEnd - 2;  // at the "/"
    while (tagEnd > s.begin && std::strchr(" \t\r\n", m_bytes[tagEnd - 1]) != nullptr) --tagEnd;
    std::size_t nameEnd = s.begin + 1;
    while (nameEnd < tagEnd && std::strchr(" \t\r\n/>", m_bytes[nameEnd]) == nullptr) ++nameEnd;
    const std::string name = m_bytes.substr(s.begin + 1, nameEnd - s.begin - 1);
    m_edits.push_back(
        {s.begin, s.end,
         m_bytes.substr(s.begin, tagEnd - s.begin) + ">" + *text + "</" + name + ">"});
  }

  // Puts the temporary deletion mark on an element; false when it could not be put.
  bool mark(xml::Node element) {
    if (element.nodeType() != xml::NodeType::Element) return false;
    xml::Node attribute =
        m_document.createNode(xml::NodeType::Attribute, kDeletionMark, m_markNamespace);
    if (!attribute) return false;
    attribute.setNodeValue("true");
    return static_cast<bool>(element.setAttributeNode(attribute));
  }

  // Removes a marked child with the blank text before it (a blank of the layout only).
  void removeMarked(xml::Node parent, xml::Node child, std::size_t span) {
    bool carriesMark = false;
    for (const xml::Attribute& attribute : child.attributes()) {
      const std::string& name = attribute.name;
      const std::size_t colon = name.find(':');
      const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
      if (local == kDeletionMark && attribute.value == "true") carriesMark = true;
    }
    if (!carriesMark) return;
    xml::Node before;
    for (xml::Node n = parent.firstChild(); n && !(n == child); n = n.nextSibling()) before = n;
    const bool takesBlank = before && before.isBlankText();
    if (takesBlank) parent.removeChild(before);
    parent.removeChild(child);
    if (!m_spans) return;
    const xml::ElementSpan& s = (*m_spans)[span];
    std::size_t begin = s.begin;
    if (takesBlank)
      while (begin > 0 && std::strchr(" \t\r\n", m_bytes[begin - 1]) != nullptr) --begin;
    m_edits.push_back({begin, s.end, std::string()});
  }

  const clsXMLViewer& m_engine;
  xml::Document& m_document;
  const std::string& m_bytes;
  std::string m_markNamespace;
  std::optional<std::vector<xml::ElementSpan>> m_spans;
  std::vector<Edit> m_edits;
};

// The file's bytes with the schema location (and the declaration of the xsi prefix when the
// root has none) added at the end of the root's start tag; none when the root carries a location
// already or its place in the bytes is not known: the tree is saved then.
std::optional<std::string> stampedBytes(const std::string& bytes, const xml::Node& root,
                                        const std::string& location) {
  if (root.hasAttribute("xsi:schemaLocation")) return std::nullopt;
  const std::optional<std::vector<xml::ElementSpan>> spans = xml::scanElementSpans(bytes);
  if (!spans || !sameShape(root, *spans, 0)) return std::nullopt;
  const std::optional<std::string> value = xml::encodeAttributeText(bytes, location);
  if (!value) return std::nullopt;
  std::string added;
  if (!root.hasAttribute("xmlns:xsi")) added += std::string(" xmlns:xsi=\"") + kXsiNamespace + "\"";
  added += " xsi:schemaLocation=\"" + *value + "\"";
  const xml::ElementSpan& span = spans->front();
  std::size_t at = span.startTagEnd - (span.emptyTag ? 2 : 1);
  while (at > span.begin && std::strchr(" \t\r\n", bytes[at - 1]) != nullptr) --at;
  std::string out = bytes;
  out.insert(at, added);
  return out;
}

// The current error for an errno value, described by the number's own text when it has one.
void setFileError(int errnoValue, ErrnoSubject subject) {
  setCurrentErrorFromErrno(errnoValue, subject);
  std::string text;
  if (GetFileErrorText(currentError().number, text)) setCurrentError(currentError().number, text);
}

// The current error for a file that did not load.
void setLoadError(const xml::Document& document, const std::string& path) {
  const xml::ParseError& error = document.parseError();
  if (error.errorCode < 0) {
    setFileError(-error.errorCode, ErrnoSubject::File);
  } else {
    setCurrentError(error.errorCode, "Ошибка при загрузке файла " + path + ": " + error.reason);
  }
}

}  // namespace

bool clsXMLViewer::SaveChanges() {
  bool outcome = false;
  if (!ctnXMLTree) return outcome;
  for (std::size_t d = 1; d <= ctnXMLTree->Children.count(); ++d) {
    outcome = false;
    try {
      const clsTreeNode& documentNode = *ctnXMLTree->Children.item(d);
      const std::string file = documentNode.textParam(keys::XMLFile);
      if (file.empty()) continue;
      std::string bytes;
      xml::Document document;
      bool matches = fs::readFileBytes(file, bytes) == 0 &&
                     document.loadContent(bytes, file, xml::BlankText::Keep);
      std::optional<BranchWriter> writer;
      if (matches) {
        writer.emplace(*this, document, bytes);
        matches = writer->write(documentNode, document.documentElement());
      }
      if (!matches) {
        ui::showMessage(
            "Ошибка сохранения: ветка " + documentNode.sItem + " не соответствует файлу " + file,
            ui::Icon::Error);
        continue;
      }
      outcome = writer->save(file);
    } catch (...) {
      outcome = false;
    }
  }
  return outcome;
}

bool clsXMLViewer::AddSchemesInfoToXMLFiles(const std::string& sDstDir) {
  if (!ctnXMLTree) return true;
  auto fail = [] {
    ShowError("при генерации файлов");
    return false;
  };
  try {
    for (std::size_t d = 1; d <= ctnXMLTree->Children.count(); ++d) {
      const clsTreeNode& documentNode = *ctnXMLTree->Children.item(d);
      const std::string file = documentNode.textParam(keys::XMLFile);
      if (file.empty()) {
        setCurrentError(5, "У документа " + documentNode.sItem + " нет файла");
        return fail();
      }
      std::string bytes;
      if (int err = fs::readFileBytes(file, bytes); err != 0) {
        setFileError(err, ErrnoSubject::File);
        return fail();
      }
      xml::Document document;
      if (!document.loadContent(bytes, file, xml::BlankText::Keep)) {
        setLoadError(document, file);
        return fail();
      }
      xml::Node root = document.documentElement();
      std::string folder = sSchemesDir;
      for (std::size_t at = folder.find(' '); at != std::string::npos; at = folder.find(' ', at))
        folder.replace(at, 1, "%20");
      const std::string location =
          root.getAttribute("xmlns") + " " + folder + root.baseName() + ".xsd";
      const std::string target = sDstDir + root.baseName() + "_" + GetFileName(file);
      std::optional<std::string> stamped = stampedBytes(bytes, root, location);
      int err = 0;
      if (stamped) {
        err = fs::writeFileAtomically(target, *stamped);
      } else {
        // A copy must be namespace-well-formed: the prefix of the attribute is declared too.
        if (!root.hasAttribute("xmlns:xsi")) root.setAttribute("xmlns:xsi", kXsiNamespace);
        root.setAttribute("xsi:schemaLocation", location);
        if (!document.save(target)) err = document.lastErrno();
      }
      if (err != 0) {
        // The target need not exist: a missing name is a folder that is missing.
        setFileError(err, ErrnoSubject::Path);
        return fail();
      }
    }
  } catch (...) {
    setCurrentError(51, "Внутренняя ошибка");
    return fail();
  }
  return true;
}

}  // namespace ostrel
