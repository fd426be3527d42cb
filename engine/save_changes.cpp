// Writing the edits of the document tree back into the document files, and the copies of the
// documents stamped with their schema locations.
//
// Files are loaded again keeping their blank text, so that a saved file keeps its own layout;
// the walk that matches a branch to a file does not count blank text as a child node, so it
// accepts and refuses exactly what a walk over the file loaded without it would.

#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "services/messages.h"
#include "services/paths.h"

#include <string>
#include <vector>

namespace ostrel {
namespace {

constexpr const char* kDeletionMark = "Ostrel_Deleted";
constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

std::string stringParam(const clsTreeNode& node, const KeyRecord* key) {
  const Value* value = node.param(key);
  const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
  return text != nullptr ? *text : std::string();
}

// One walk of a file against its branch: the mark's namespace and the elements it marked.
class BranchWriter {
public:
  BranchWriter(const clsXMLViewer& engine, xml::Document& document)
      : m_engine(engine),
        m_document(document),
        m_markNamespace(document.documentElement().getAttribute("xmlns")) {}

  bool write(const clsTreeNode& node, xml::Node element) {
    if (element.nodeName() != node.sItem) return false;
    if (node.Children.count() == 0) {
      if (node.param(keys::TextValue) != nullptr) {
        const std::string value = stringParam(node, keys::TextValue);
        // A value as the element already holds it is not written again, so that a CDATA
        // section or a blank of the layout stays as it is.
        const bool unchanged = element.text() == value ||
                               (value.empty() && element.childNodesWithoutBlankText().empty());
        if (!unchanged) element.setText(value);
      }
      return true;
    }
    const std::vector<xml::Node> children = element.childNodesWithoutBlankText();
    if (children.size() != node.Children.count()) return false;
    bool result = true;
    std::vector<xml::Node> marked;
    for (std::size_t i = 1; i <= node.Children.count(); ++i) {
      const clsTreeNode& child = *node.Children.item(i);
      if (i > children.size()) {
        result = false;
        break;
      }
      if (m_engine.ParameterIsDeleted(child)) {
        if (mark(children[i - 1])) marked.push_back(children[i - 1]);
      } else if (!write(child, children[i - 1])) {
        result = false;
        break;
      }
    }
    for (const xml::Node& child : marked) removeMarked(element, child);
    return result;
  }

private:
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
  static void removeMarked(xml::Node parent, xml::Node child) {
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
    if (before && before.isBlankText()) parent.removeChild(before);
    parent.removeChild(child);
  }

  const clsXMLViewer& m_engine;
  xml::Document& m_document;
  std::string m_markNamespace;
};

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
      const std::string file = stringParam(documentNode, keys::XMLFile);
      if (file.empty()) continue;
      xml::Document document;
      bool matches = document.load(file, xml::BlankText::Keep);
      if (matches) {
        BranchWriter writer(*this, document);
        matches = writer.write(documentNode, document.documentElement());
      }
      if (!matches) {
        ui::showMessage(
            "Ошибка сохранения: ветка " + documentNode.sItem + " не соответствует файлу " + file,
            ui::Icon::Error);
        continue;
      }
      outcome = document.save(file);
    } catch (...) {
      outcome = false;
    }
  }
  return outcome;
}

bool clsXMLViewer::AddSchemesInfoToXMLFiles(const std::string& sDstDir) {
  if (!ctnXMLTree) return true;
  try {
    for (std::size_t d = 1; d <= ctnXMLTree->Children.count(); ++d) {
      const clsTreeNode& documentNode = *ctnXMLTree->Children.item(d);
      const std::string file = stringParam(documentNode, keys::XMLFile);
      xml::Document document;
      if (file.empty()) {
        setCurrentError(5, "У документа " + documentNode.sItem + " нет файла");
        ShowError("при генерации файлов");
        return false;
      }
      if (!document.load(file, xml::BlankText::Keep)) {
        setLoadError(document, file);
        ShowError("при генерации файлов");
        return false;
      }
      xml::Node root = document.documentElement();
      std::string folder = sSchemesDir;
      for (std::size_t at = folder.find(' '); at != std::string::npos; at = folder.find(' ', at))
        folder.replace(at, 1, "%20");
      const std::string location =
          root.getAttribute("xmlns") + " " + folder + root.baseName() + ".xsd";
      // A copy must be namespace-well-formed: the prefix of the attribute is declared with it.
      if (!root.hasAttribute("xmlns:xsi")) root.setAttribute("xmlns:xsi", kXsiNamespace);
      root.setAttribute("xsi:schemaLocation", location);
      const std::string target = sDstDir + root.baseName() + "_" + GetFileName(file);
      if (!document.save(target)) {
        // The target need not exist: a missing name is a folder that is missing.
        setFileError(document.lastErrno(), ErrnoSubject::Path);
        ShowError("при генерации файлов");
        return false;
      }
    }
  } catch (...) {
    setCurrentError(51, "Внутренняя ошибка");
    ShowError("при генерации файлов");
    return false;
  }
  return true;
}

}  // namespace ostrel
