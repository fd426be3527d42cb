// The document reader: one document file becomes a branch of the document tree, each element
// mapped onto its schema node and checked bottom-up.

#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "engine/restriction_list.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "services/paths.h"

#include <array>
#include <vector>

namespace ostrel {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool beginsWithHash(const xml::Node& node) {
  const std::string name = node.nodeName();
  return !name.empty() && name.front() == '#';
}

}  // namespace

std::string clsXMLViewer::GetNodeCaption(const clsTreeNode& node, bool bracketed) const {
  std::string_view documentation;
  if (const Value* value = node.param("Documentation"))
    if (const auto* text = std::get_if<std::string>(value)) documentation = *text;
  if (!documentation.empty() && documentation.back() == '.') {
    documentation.remove_suffix(1);
    documentation = trimBlanks(documentation);
  }
  if (documentation.empty()) return bracketed ? "<" + node.sItem + ">" : node.sItem;
  if (bracketed) return "<" + std::string(documentation) + ">";
  return std::string(trimBlanks(node.sItem + "\r\n" + std::string(documentation)));
}

std::string clsXMLViewer::schemaKey(const xml::Node& element) const {
  std::string key;
  schemaKeyInto(element, key);
  return key;
}

void clsXMLViewer::schemaKeyInto(const xml::Node& element, std::string& key) const {
  key.clear();
  if (element.nodeType() != xml::NodeType::Element) return;
  const std::string_view prefix = element.prefixView();
  const std::string_view local = element.baseNameView();
  if (!prefix.empty()) {
    if (prefix != sDocPrefix) key.append(prefix).append(1, ':');
    key.append(local);
    return;
  }
  const std::string_view ns = element.ownDefaultNamespace();
  if (!ns.empty() && ns != sDocNamespace)
    if (const std::string* registered = collPrefixByNamespace.find(ns)) key.append(*registered).append(1, ':');
  key.append(local);
}

clsTreeNode* clsXMLViewer::findSchemaNode(const xml::Node& element,
                                          const clsTreeNode* schemaParent, std::string* keyOut) const {
  if (!schemaParent) return nullptr;
  std::string local;
  std::string& key = keyOut ? *keyOut : local;  // the caller's buffer keeps its capacity
  schemaKeyInto(element, key);
  if (key.empty()) return nullptr;
  const NodePtr* child = schemaParent->Children.find(key);
  if (!child || !*child || (*child)->sItem.empty()) return nullptr;
  return child->get();
}

const std::shared_ptr<const ParamCollection::Layer>& clsXMLViewer::documentLayer(
    const clsTreeNode& schemaNode) {
  auto& layer = m_documentLayers[&schemaNode];
  if (layer) return layer;
  // "Documentation", then the schema node's restriction values in the order of the restriction
  // list, the values themselves shared (lists keep one storage).
  auto built = std::make_shared<ParamCollection::Layer>();
  built->reserve(kRestrictionList.size() + 1);
  const Value* documentation = schemaNode.param("Documentation");
  built->add(documentation ? *documentation : Value(std::string()), "Documentation");
  for (const auto& restriction : kRestrictionList)
    if (const Value* value = schemaNode.param(restriction.key)) built->add(*value, restriction.key);
  layer = std::move(built);
  return layer;
}

NodePtr clsXMLViewer::makeDocumentNode(clsTreeNode& docParent, const xml::Node& element,
                                       const clsTreeNode* schemaNode) {
  auto params = schemaNode ? std::make_shared<ParamCollection>(documentLayer(*schemaNode))
                           : std::make_shared<ParamCollection>();
  // Room for exactly what the reader and the element check add: "TextValue" (when the element
  // has one) and the two check results.
  const xml::Node first = element.firstChild();
  const bool hasText = !first || beginsWithHash(first);
  params->reserve(hasText ? 3 : 2);
  if (!first)
    params->add(std::string(), keys::TextValue);
  else if (hasText)
    params->add(first.nodeValue(), keys::TextValue);

  NodePtr node = clsTreeNode::create();
  std::size_t elementChildren = 0;
  for (xml::Node child = first; child; child = child.nextSibling())
    if (child.nodeType() == xml::NodeType::Element) ++elementChildren;
  node->Children.reserve(elementChildren);
  node->Init(&docParent, element.nodeName(), lNextIndex, std::string(), std::move(params));
  return node;
}

clsTreeNode* clsXMLViewer::readElement(clsTreeNode& docParent, const xml::Node& element,
                                       clsTreeNode* schemaNode) {
  // Depth first with an explicit stack; an element is checked once all its children are read,
  // so rows come bottom-up, children before their parent, siblings in document order.
  struct Frame {
    xml::Node element;
    clsTreeNode* schemaNode;
    clsTreeNode* docNode;
    xml::Node nextChild;
    bool matchChildren;                  // the structure check will walk these children
    std::vector<ChildMatch> children;    // every child node, matched against the schema
  };
  auto frameOf = [this](const xml::Node& e, clsTreeNode* schema, clsTreeNode* doc) {
    const bool match = bDocSchemaFound && schema && !schema->Children.empty();
    return Frame{e, schema, doc, e.firstChild(), match, {}};
  };
  NodePtr rootNode = makeDocumentNode(docParent, element, schemaNode);
  std::vector<Frame> stack;
  stack.push_back(frameOf(element, schemaNode, rootNode.get()));

  std::string key;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // Only elements become nodes: text, CDATA sections, comments and processing instructions
    // are passed over (the structure check sees them as nodes the schema does not know).
    while (frame.nextChild && frame.nextChild.nodeType() != xml::NodeType::Element) {
      if (frame.matchChildren) frame.children.push_back(ChildMatch{});
      frame.nextChild = frame.nextChild.nextSibling();
    }
    if (frame.nextChild) {
      const xml::Node child = frame.nextChild;
      frame.nextChild = child.nextSibling();
      clsTreeNode* childSchema = findSchemaNode(child, frame.schemaNode, &key);
      if (frame.matchChildren)
        frame.children.push_back(
            ChildMatch{childSchema != nullptr, childSchema && key == childSchema->sItem ? childSchema : nullptr});
      NodePtr childNode = makeDocumentNode(*frame.docNode, child, childSchema);
      Frame next = frameOf(child, childSchema, childNode.get());
      stack.push_back(std::move(next));
      continue;
    }
    if (bDocSchemaFound) checkElement(frame.element, frame.schemaNode, *frame.docNode, frame.children);
    // The element's subtree is read and checked: its DOM nodes are freed now, so that a large
    // document does not hold its DOM and its tree in full at the same time.
    xml::Node done = frame.element;
    stack.pop_back();
    done.releaseChildren();
  }
  return rootNode.get();
}

bool clsXMLViewer::ReadXML(const std::string& sXMLFile) { return ReadXML(sXMLFile, nullptr); }

bool clsXMLViewer::ReadXML(const std::string& sXMLFile, std::unique_ptr<xml::Document> loaded) {
  if (!IsFileExist(sXMLFile)) {
    ui::showMessage("Файл не найден: " + sXMLFile, ui::Icon::Warning);
    return false;
  }
  // A file that does not load makes no document node; the callers load every file before
  // they hand it over, so this is not reported again here.
  if (!loaded) {
    loaded = std::make_unique<xml::Document>();
    if (!loaded->load(sXMLFile)) return false;
  }
  const xml::Node root = loaded->documentElement();
  if (!root) return false;

  if (!ctnXMLTree) {
    ctnXMLTree = clsTreeNode::create();
    lNextIndex = 0;
    resetCheckResults();
  } else {
    lNextIndex = ctnXMLTree->CalculateMaxIndex() + 1;
  }

  sDocPrefix = root.prefix();
  sDocNamespace = root.getAttribute(sDocPrefix.empty() ? "xmlns" : "xmlns:" + sDocPrefix);

  clsTreeNode* schemaNode = findSchemaNode(root, ctnXSDTree.get());
  bDocCheckResult = true;
  bDocSchemaFound = true;
  lDocErrorCount = 0;
  if (!schemaNode) {
    sDocName = root.nodeName();
    bDocSchemaFound = false;
  } else {
    sDocName = GetNodeCaption(*schemaNode, false);
  }

  clsTreeNode* documentNode = readElement(*ctnXMLTree, root, schemaNode);
  if (!schemaNode) recordDocumentRow("Не найдена схема для документа " + root.nodeName());

  if (documentNode) {
    documentNode->addParam("XMLFile", sXMLFile);
    documentNode->addParam("CheckDocResult_Bool", bDocCheckResult);
    if (bDocCheckResult && bDocSchemaFound) recordDocumentRow("Ошибок не обнаружено");
    m_checkResult = m_checkResult && bDocCheckResult;
    m_validForAllDocs = m_validForAllDocs && bDocSchemaFound;
  }
  return documentNode != nullptr;
}

}  // namespace ostrel
