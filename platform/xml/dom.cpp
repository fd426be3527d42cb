#include "platform/xml/dom.h"

#include "platform/fs/atomic_file.h"
#include "platform/fs/errno_text.h"
#include "platform/fs/file_reading.h"
#include "platform/xml/escaping_p.h"
#include "platform/xml/libxml_ptr_p.h"
#include "platform/xml/parser_setup.h"

#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::xml {

using namespace detail;

// The document's own bookkeeping, reached from any node through xmlDoc::_private: nodes it
// created or that were unlinked from its tree, freed with the document unless still attached.
struct DocumentState {
  std::vector<_xmlNode*> owned;
  // The same pointers as owned, kept so that own can tell a second registration; a node listed
  // twice would be freed twice.
  std::unordered_set<_xmlNode*> ownedSet;
  std::vector<xmlNsPtr> looseNamespaces;  // namespaces of attributes created without an element
  bool hadDeclaration = false;            // the loaded text began with an XML declaration
  std::string declaredEncoding;           // the encoding that declaration named, if any
  // Loaded with BlankText::Keep: the layout of the file as read, written back by save.
  bool keepsBlankText = false;
  bool byteOrderMark = false;   // the file began with the UTF-8 byte order mark
  std::string declarationText;  // the file's declaration as written
  bool crlf = false;            // every line of the file ended with CR LF
  bool finalLineEnd = true;     // the file ended with a line end
  std::string sourceBytes;      // the file as it was read
};

namespace {

// Entity content copied into the tree may reach this much beyond the input's own size.
constexpr std::size_t kExpansionFloor = 10'000'000;
// parse adds this many times the input size to the floor: a 1,000-byte document may spend
// 10,005,000 on entity content.
constexpr std::size_t kExpansionFactor = 5;

// Every text is kept as the parser reads it; dropBlankText drops the white-space-only ones
// afterwards, when asked to. (libxml2's own NOBLANKS is not used: it judges a text by the piece
// it has at hand, and a text that the parser hands over in two pieces, as around a carriage
// return, would lose a blank first piece.)
constexpr int kParseOptions = kUntrustedParseOptions | XML_PARSE_NODICT;

bool startsWithDeclaration(std::string_view bytes) {
  auto matches = [&](std::string_view pattern, std::size_t from) {
    return bytes.size() >= from + pattern.size() &&
           bytes.compare(from, pattern.size(), pattern) == 0;
  };
  using namespace std::string_view_literals;
  // The sv literals keep the embedded NUL bytes of the UTF-16 patterns below; a plain C string
  // would end at the first one. The order is UTF-8, little-endian, big-endian, each with and
  // without its byte order mark.
  if (matches("\xEF\xBB\xBF<?xml"sv, 0) || matches("<?xml"sv, 0)) {
    return true;
  }
  if (matches("\xFF\xFE<\0?\0x\0m\0l\0"sv, 0) || matches("<\0?\0x\0m\0l\0"sv, 0)) {
    return true;
  }
  return matches("\xFE\xFF\0<\0?\0x\0m\0l"sv, 0) || matches("\0<\0?\0x\0m\0l"sv, 0);
}

bool isBlank(const xmlChar* s) {
  return s == nullptr || isBlankText(reinterpret_cast<const char*>(s));
}

// Merges neighbouring texts and drops the text nodes that hold only white space, except under
// xml:space="preserve" (with drop false it only merges).
void dropBlankText(xmlNodePtr parent, bool preserve, bool drop) {
  // Works for the document node as well as for elements and recurses with the xml:space setting in
  // force; parse calls it after entity expansion, which leaves texts side by side.
  for (xmlNodePtr child = parent->children; child != nullptr;) {
    // Neighbouring texts (left by expanded entities) become one node first.
    while (child->type == XML_TEXT_NODE && child->next != nullptr &&
           child->next->type == XML_TEXT_NODE) {
      // xmlTextMerge appends the second text to the first and frees the second, so child->next is
      // a new node each round. Merging before the blank test matters: of the pieces " " and "x"
      // the first alone would count as blank.
      xmlTextMerge(child, child->next);
    }
    // Read now, because child may be freed below.
    xmlNodePtr next = child->next;
    if (drop && child->type == XML_TEXT_NODE && !preserve && isBlank(child->content)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      bool childPreserve = preserve;
      // xml:space, looked up in the element's own attributes without copying any of them.
      for (xmlAttrPtr attr = child->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns != nullptr && xmlStrEqual(attr->ns->href, XML_XML_NAMESPACE) &&
            xmlStrEqual(attr->name, BAD_CAST "space")) {
          if (xmlChar* space = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr))) {
            // A value other than preserve switches preservation off again for this subtree, even
            // inside a preserving ancestor.
            childPreserve = xmlStrEqual(space, BAD_CAST "preserve") != 0;
            xmlFree(space);
          }
          break;
        }
      }
      dropBlankText(child, childPreserve, drop);
    }
    child = next;
  }
}

std::string fromXmlChars(const xmlChar* s) {
  return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

std::string takeXmlChars(xmlChar* s) {
  std::string out = fromXmlChars(s);
  if (s != nullptr) {
    xmlFree(s);
  }
  return out;
}

// Gives the name as written, prefix:local, or just the local name for a node without a namespace
// or in the default one. An attribute may be passed cast to xmlNode, since libxml2 lays out the
// fields up to ns alike in both.
std::string qualifiedName(const xmlNode* node) {
  const std::string_view local =
      node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns == nullptr || node->ns->prefix == nullptr) {
    return std::string(local);
  }
  const std::string_view prefix = reinterpret_cast<const char*>(node->ns->prefix);
  std::string name;
  name.reserve(prefix.size() + 1 + local.size());
  name.append(prefix).append(1, ':').append(local);
  return name;
}

DocumentState* stateOf(const xmlNode* node) {
  if (node == nullptr || node->doc == nullptr) {
    return nullptr;
  }
  return static_cast<DocumentState*>(node->doc->_private);
}

// Registers a node to be freed with its document. Nothing takes it off the list later, not even
// linking it into the tree; FreeTree tells the cases apart by the parent pointer. A registered
// node must therefore not be freed anywhere else.
void own(xmlNodePtr node) {
  DocumentState* state = stateOf(node);
  if (state != nullptr && state->ownedSet.insert(node).second) {
    state->owned.push_back(node);
  }
}

// Unlinks a node, keeping it owned by its document.
void detach(xmlNodePtr node) {
  if (node->parent != nullptr || node->prev != nullptr || node->next != nullptr) {
    xmlUnlinkNode(node);
  }
  own(node);
}

// insertBefore refuses a child for which this is true: linking a node under itself or its
// descendant would make the tree a ring.
bool isAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
  for (const xmlNode* n = node; n != nullptr; n = n->parent) {
    if (n == candidate) {
      return true;
    }
  }
  return false;
}

// Links an unlinked child before reference (at the end without one). Done by hand: libxml2's
// own functions merge adjacent text nodes and free the one added, which handles must survive.
void linkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr reference) {
  // Expects child to be unlinked and reference, if given, to be a child of parent. It sets the
  // sibling and parent links at both ends and nothing more: no ownership, no namespaces, no change
  // of document.
  child->parent = parent;
  if (reference == nullptr) {
    child->prev = parent->last;
    child->next = nullptr;
    if (parent->last != nullptr) {
      parent->last->next = child;
    } else {
      parent->children = child;
    }
    parent->last = child;
  } else {
    child->next = reference;
    child->prev = reference->prev;
    if (reference->prev != nullptr) {
      reference->prev->next = child;
    } else {
      parent->children = child;
    }
    reference->prev = child;
  }
}

// Replaces references to internal entities by copies of their content, as a DOM that resolves
// entities shows them, within a budget of copied text so that a small document cannot grow
// into an enormous one (libxml2 keeps the references unexpanded and would expand them again
// on every text read). False when the budget is exceeded.
std::size_t copiedTextSize(const xmlNode* list) {
  // An element holding the text abc costs 16 + (3 + 16) = 35. A reference inside the list counts
  // only its 16 here; its content is charged when it is expanded in turn.
  std::size_t size = 0;
  for (const xmlNode* n = list; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      size += n->content != nullptr ? std::strlen(reinterpret_cast<const char*>(n->content)) : 0;
    }
    size += 16;  // every node costs something, empty or not
    if (n->type == XML_ELEMENT_NODE) {
      size += copiedTextSize(n->children);
      for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        size += copiedTextSize(a->children);
      }
    }
  }
  return size;
}

// Walks the children in document order and spends from one budget shared by the whole recursion. A
// false result leaves the tree partly expanded, so parse throws it away.
bool expandEntityReferences(xmlNodePtr parent, std::size_t& budget, int depth) {
  // The walk is recursive, so a depth beyond 512 levels fails like an exceeded budget instead of
  // using more stack.
  if (depth > 512) {
    return false;
  }
  for (xmlNodePtr child = parent->children; child != nullptr;) {
    if (child->type == XML_ENTITY_REF_NODE) {
      xmlEntityPtr entity = xmlGetDocEntity(child->doc, child->name);
      if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
        child = child->next;
        continue;
      }
      NodeListPtr copies(
          entity->children != nullptr ? xmlDocCopyNodeList(child->doc, entity->children) : nullptr);
      // The extra 16 makes even a reference to an empty entity cost something. On the early return
      // copies still owns its list and frees it.
      std::size_t cost = copiedTextSize(copies.get()) + 16;
      if (cost > budget) {
        return false;
      }
      budget -= cost;
      xmlNodePtr first = nullptr;
      for (xmlNodePtr copy = copies.release(); copy != nullptr;) {
        xmlNodePtr nextCopy = copy->next;
        copy->next = nullptr;
        copy->prev = nullptr;
        // Each copy goes directly before the reference, so the copies keep their order: A, B,
        // reference.
        linkChild(parent, copy, child);
        if (first == nullptr) {
          first = copy;
        }
        copy = nextCopy;
      }
      // With an empty entity no copy exists and the walk goes on with the node that followed the
      // reference, which has to be read before the reference is freed.
      xmlNodePtr after = child->next;
      xmlUnlinkNode(child);
      xmlFreeNode(child);
      // The copies may hold references themselves: look at them next.
      child = first != nullptr ? first : after;
      continue;
    }
    if (child->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr attr = child->properties; attr != nullptr; attr = attr->next) {
        if (!expandEntityReferences(reinterpret_cast<xmlNodePtr>(attr), budget, depth + 1)) {
          return false;
        }
      }
      if (!expandEntityReferences(child, budget, depth + 1)) {
        return false;
      }
    }
    child = child->next;
  }
  return true;
}

// Makes every namespace the subtree's names use declared in scope under the prefix written,
// so that its qualified names stay as they are: a declaration of the same prefix and URI in
// scope is used, otherwise one is added on the element itself. (libxml2's own reconciliation
// may rename a node to another prefix bound to the same URI.)
void fixNamespace(xmlNodePtr element, xmlNodePtr named, bool attribute) {
  xmlNsPtr ns = named->ns;
  if (ns == nullptr || ns->href == nullptr) {
    return;
  }
  xmlNsPtr inScope = xmlSearchNs(element->doc, element, ns->prefix);
  if (inScope == ns) {
    return;
  }
  if (inScope != nullptr && xmlStrEqual(inScope->href, ns->href)) {
    // Same prefix and URI under another record: pointing at the one in scope frees the node from a
    // record that belongs to its former place.
    named->ns = inScope;
    return;
  }
  xmlNsPtr declared = nullptr;
  // An attribute without a prefix is in no namespace by the XML rules, so a default declaration
  // cannot serve it and it goes on to a generated prefix. xmlNewNs gives nullptr when element
  // already declares the prefix itself, which leads there as well.
  if (!(attribute && ns->prefix == nullptr)) {
    declared = xmlNewNs(element, ns->href, ns->prefix);
  }
  for (int i = 0; declared == nullptr && i < 1000; ++i) {
    // The prefix is taken here already: a fresh one for the same URI.
    std::string prefix = "ns" + std::to_string(i);
    // Takes the first of ns0, ns1 and so on that is not bound in scope, so that no outer
    // declaration is hidden.
    if (xmlSearchNs(element->doc, element, BAD_CAST prefix.c_str()) == nullptr) {
      declared = xmlNewNs(element, ns->href, BAD_CAST prefix.c_str());
    }
  }
  if (declared != nullptr) {
    named->ns = declared;
  }
}

// Parents come before children, so a declaration added on top is found by the search for its
// descendants and is not repeated on each of them.
void keepNamespaces(xmlNodePtr top) {
  if (top == nullptr || top->type != XML_ELEMENT_NODE) {
    return;
  }
  fixNamespace(top, top, false);
  for (xmlAttrPtr attr = top->properties; attr != nullptr; attr = attr->next) {
    fixNamespace(top, reinterpret_cast<xmlNodePtr>(attr), true);
  }
  for (xmlNodePtr child = top->children; child != nullptr; child = child->next) {
    keepNamespaces(child);
  }
}

// Compares the name as written, prefix included, not the namespace URI. Declarations are not among
// the properties; findDeclaration looks those up.
xmlAttrPtr findAttribute(xmlNodePtr element, std::string_view name) {
  for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
    if (qualifiedName(reinterpret_cast<xmlNodePtr>(attr)) == name) {
      return attr;
    }
  }
  return nullptr;
}

// The namespace declaration "xmlns" / "xmlns:p" of an element, or nullptr; isDeclaration tells
// whether the name is such a declaration at all.
xmlNsPtr findDeclaration(xmlNodePtr element, std::string_view name, bool& isDeclaration,
                         std::string& prefix) {
  // Three outcomes: a record when the element itself declares the prefix; nullptr with
  // isDeclaration true when it could but does not; nullptr with false for an ordinary attribute
  // name. For xmlns:p prefix becomes p, for xmlns it stays empty; xmlns: with nothing after it is
  // ordinary.
  isDeclaration = false;
  prefix.clear();
  if (name == "xmlns") {
    isDeclaration = true;
  } else if (name.size() > 6 && name.substr(0, 6) == "xmlns:") {
    isDeclaration = true;
    prefix = std::string(name.substr(6));
  } else {
    return nullptr;
  }
  for (xmlNsPtr ns = element->nsDef; ns != nullptr; ns = ns->next) {
    if (prefix.empty() ? ns->prefix == nullptr
                       : (ns->prefix != nullptr && fromXmlChars(ns->prefix) == prefix)) {
      return ns;
    }
  }
  return nullptr;
}

void setAttributeText(xmlAttrPtr attr, std::string_view value) {
  // The old text children are freed: attribute text nodes are never handed out as handles.
  if (attr->children != nullptr) {
    xmlFreeNodeList(attr->children);
  }
  std::string copy(value);
  // xmlNewDocText takes the value literally, so an & in it is a character and not the start of a
  // reference; serialising escapes it.
  xmlNodePtr text = xmlNewDocText(attr->doc, BAD_CAST copy.c_str());
  attr->children = text;
  attr->last = text;
  if (text != nullptr) {
    text->parent = reinterpret_cast<xmlNodePtr>(attr);
  }
}

// Links an attribute node into an element, replacing (and keeping owned) one of the same name.
void linkAttribute(xmlNodePtr element, xmlAttrPtr attr) {
  xmlNodePtr attrNode = reinterpret_cast<xmlNodePtr>(attr);
  if (attr->parent != nullptr) {
    xmlUnlinkNode(attrNode);
    own(attrNode);
  }
  if (xmlAttrPtr old = findAttribute(element, qualifiedName(attrNode));
      old != nullptr && old != attr) {
    detach(reinterpret_cast<xmlNodePtr>(old));
  }
  attr->parent = element;
  attr->next = nullptr;
  attr->prev = nullptr;
  if (element->properties == nullptr) {
    element->properties = attr;
  } else {
    xmlAttrPtr last = element->properties;
    while (last->next != nullptr) {
      last = last->next;
    }
    last->next = attr;
    attr->prev = last;
  }
  // The attribute may carry a namespace record from its former element or from createNode; this
  // binds it to one in scope here.
  fixNamespace(element, attrNode, true);
}

// Serialises one node in UTF-8 without a declaration.
std::string dumpNode(xmlDocPtr doc, xmlNodePtr node) {
  BufferPtr buffer(xmlBufferCreate());
  if (buffer == nullptr) {
    return {};
  }
  std::string out;
  // libxml2 writes non-ASCII attribute text as character references when the document names
  // no encoding; for the time of the dump it names UTF-8.
  const xmlChar* savedEncoding = doc != nullptr ? doc->encoding : nullptr;
  static const xmlChar kUtf8[] = "UTF-8";
  if (doc != nullptr && savedEncoding == nullptr) {
    // Points at a static array, so it has to be taken out again below: xmlFreeDoc would try to
    // free it.
    doc->encoding = kUtf8;
  }
  const int options = XML_SAVE_NO_DECL | XML_SAVE_AS_XML;
  if (SaveCtxtPtr save{xmlSaveToBuffer(buffer.get(), "UTF-8", options)}) {
    xmlSaveTree(save.get(), node);
    // Ending the save flushes what libxml2 still holds back; the buffer is complete only after
    // this.
    save.reset();
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
               static_cast<std::size_t>(xmlBufferLength(buffer.get())));
  }
  if (doc != nullptr && savedEncoding == nullptr) {
    doc->encoding = nullptr;
  }
  return out;
}

// A text or an attribute value as the DOM writes it inside an element.
std::string escapeText(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  detail::appendEscaped(out, text, attribute);
  return out;
}

// The value of pseudo-attribute "name" in a declaration's data (" version='1.0' encoding='X'").
std::string pseudoAttribute(std::string_view data, std::string_view name) {
  // For the data above and the name encoding, the name is found at 15, the quote at 24 and the
  // closing one at 26, which gives X. A hit not followed by = and a quoted value is passed over
  // and the search goes on; without a usable one the result is empty.
  std::size_t pos = 0;
  while ((pos = data.find(name, pos)) != std::string_view::npos) {
    std::size_t i = pos + name.size();
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
      ++i;
    }
    if (i < data.size() && data[i] == '=') {
      ++i;
      while (i < data.size() &&
             (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
        ++i;
      }
      if (i < data.size() && (data[i] == '\'' || data[i] == '"')) {
        char quote = data[i];
        std::size_t end = data.find(quote, i + 1);
        if (end != std::string_view::npos) {
          return std::string(data.substr(i + 1, end - i - 1));
        }
      }
    }
    pos += name.size();
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node

NodeType Node::nodeType() const {
  if (m_node == nullptr) {
    return NodeType::None;
  }
  switch (m_node->type) {
    case XML_ELEMENT_NODE:
      return NodeType::Element;
    case XML_ATTRIBUTE_NODE:
      return NodeType::Attribute;
    case XML_TEXT_NODE:
      return NodeType::Text;
    case XML_CDATA_SECTION_NODE:
      return NodeType::CData;
    case XML_ENTITY_REF_NODE:
      return NodeType::EntityReference;
    case XML_PI_NODE:
      return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE:
      return NodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return NodeType::Document;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE:
      return NodeType::DocumentType;
    default:
      return NodeType::None;
  }
}

std::string Node::nodeName() const {
  if (m_node == nullptr) {
    return {};
  }
  switch (m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      return qualifiedName(m_node);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return "#document";
    default:
      // Processing instructions give their target here, entity references the entity's name and a
      // document type its name.
      return fromXmlChars(m_node->name);
  }
}

std::string Node::baseName() const {
  if (m_node == nullptr) {
    return {};
  }
  switch (m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return fromXmlChars(m_node->name);
    default:
      return {};
  }
}

// The view points into the tree: it is good only while the node exists and keeps its name. Unlike
// baseName it is empty for processing instructions and entity references.
std::string_view Node::baseNameView() const {
  if (m_node == nullptr ||
      (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE) ||
      m_node->name == nullptr) {
    return {};
  }
  return reinterpret_cast<const char*>(m_node->name);
}

std::string_view Node::prefixView() const {
  if (m_node == nullptr ||
      (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE) ||
      m_node->ns == nullptr || m_node->ns->prefix == nullptr) {
    return {};
  }
  return reinterpret_cast<const char*>(m_node->ns->prefix);
}

// Lists only what this element declares itself, not what it inherits; an empty prefix stands for
// the default namespace.
std::vector<NamespaceDeclaration> Node::namespaceDeclarations() const {
  std::vector<NamespaceDeclaration> declarations;
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE) {
    return declarations;
  }
  for (xmlNsPtr ns = m_node->nsDef; ns != nullptr; ns = ns->next) {
    declarations.push_back({ns->prefix != nullptr ? reinterpret_cast<const char*>(ns->prefix) : "",
                            ns->href != nullptr ? reinterpret_cast<const char*>(ns->href) : ""});
  }
  return declarations;
}

std::string Node::prefix() const {
  if (m_node == nullptr ||
      (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_ATTRIBUTE_NODE)) {
    return {};
  }
  return m_node->ns != nullptr ? fromXmlChars(m_node->ns->prefix) : std::string();
}

// Elements, documents and entity references have no value of their own and give an empty string;
// text is the call that gathers their content.
std::string Node::nodeValue() const {
  if (m_node == nullptr) {
    return {};
  }
  switch (m_node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      return fromXmlChars(m_node->content);
    case XML_ATTRIBUTE_NODE:
      return takeXmlChars(xmlNodeGetContent(m_node));
    default:
      return {};
  }
}

void Node::setNodeValue(std::string_view value) {
  if (m_node == nullptr) {
    return;
  }
  std::string copy(value);
  switch (m_node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      // For these types the text is stored as given. On an element the same call would parse it
      // for entity references, and elements go to the default branch.
      xmlNodeSetContent(m_node, BAD_CAST copy.c_str());
      break;
    case XML_ATTRIBUTE_NODE:
      setAttributeText(reinterpret_cast<xmlAttrPtr>(m_node), value);
      break;
    default:
      break;
  }
}

std::string Node::text() const {
  if (m_node == nullptr) {
    return {};
  }
  if (m_node->type == XML_DOCUMENT_NODE || m_node->type == XML_HTML_DOCUMENT_NODE) {
    xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(m_node));
    return root != nullptr ? takeXmlChars(xmlNodeGetContent(root)) : std::string();
  }
  return takeXmlChars(xmlNodeGetContent(m_node));
}

void Node::setText(std::string_view value) {
  if (m_node == nullptr) {
    return;
  }
  if (m_node->type == XML_ELEMENT_NODE) {
    while (m_node->children != nullptr) {
      // Detached and not freed, because handles to the old children may still be in use.
      detach(m_node->children);
    }
    std::string copy(value);
    if (!copy.empty()) {
      if (xmlNodePtr text = xmlNewDocText(m_node->doc, BAD_CAST copy.c_str())) {
        own(text);
        linkChild(m_node, text, nullptr);
      }
    }
    return;
  }
  setNodeValue(value);
}

std::string Node::xml() const {
  if (m_node == nullptr) {
    return {};
  }
  switch (m_node->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: {
      std::string out;
      for (xmlNodePtr child = m_node->children; child != nullptr; child = child->next) {
        out += Node(child).xml();
        out += "\r\n";
      }
      return out;
    }
    case XML_ATTRIBUTE_NODE:
      return qualifiedName(m_node) + "=\"" + escapeText(nodeValue(), true) + "\"";
    case XML_TEXT_NODE:
      return escapeText(fromXmlChars(m_node->content), false);
    case XML_ELEMENT_NODE: {
      // A copy in a document of its own: libxml2 declares on the copy every namespace the
      // subtree uses that was declared above it.
      DocPtr scratch(xmlNewDoc(BAD_CAST "1.0"));
      if (scratch == nullptr) {
        return {};
      }
      std::string out;
      if (xmlNodePtr copy = xmlDocCopyNode(m_node, scratch.get(), 1)) {
        xmlDocSetRootElement(scratch.get(), copy);
        keepNamespaces(copy);
        out = dumpNode(scratch.get(), copy);
      }
      return out;
    }
    default:
      return dumpNode(m_node->doc, m_node);
  }
}

Node Node::parentNode() const {
  if (m_node == nullptr || m_node->type == XML_ATTRIBUTE_NODE) {
    return {};
  }
  return Node(m_node->parent);
}

Node Node::firstChild() const {
  // An entity reference's children pointer leads to the entity's declaration in the DTD, not to
  // nodes of this tree, so the walk stops here. An attribute hides its value texts, which
  // setAttributeText may free.
  if (m_node == nullptr || m_node->type == XML_ATTRIBUTE_NODE ||
      m_node->type == XML_ENTITY_REF_NODE) {
    return {};
  }
  return Node(m_node->children);
}

Node Node::nextSibling() const {
  // For an attribute next is the element's next attribute, which is not a sibling in the DOM
  // sense.
  if (m_node == nullptr || m_node->type == XML_ATTRIBUTE_NODE) {
    return {};
  }
  return Node(m_node->next);
}

std::vector<Node> Node::childNodes() const {
  std::vector<Node> out;
  for (Node child = firstChild(); child; child = child.nextSibling()) {
    out.push_back(child);
  }
  return out;
}

namespace {

// Whether the white space in an element is kept (xml:space, inherited), as dropBlankText sees it.
bool preservesSpace(const xmlNode* element) {
  // The nearest xml:space on the way up decides, whatever its value; without one the answer is
  // false.
  for (; element != nullptr && element->type == XML_ELEMENT_NODE; element = element->parent) {
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
      if (attr->ns != nullptr && xmlStrEqual(attr->ns->href, XML_XML_NAMESPACE) &&
          xmlStrEqual(attr->name, BAD_CAST "space")) {
        xmlChar* space = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr));
        const bool preserve = space != nullptr && xmlStrEqual(space, BAD_CAST "preserve") != 0;
        xmlFree(space);
        return preserve;
      }
    }
  }
  return false;
}

}  // namespace

bool Node::isBlankText() const {
  return m_node != nullptr && m_node->type == XML_TEXT_NODE && isBlank(m_node->content) &&
         !preservesSpace(m_node->parent);
}

std::vector<Node> Node::childNodesWithoutBlankText() const {
  std::vector<Node> out;
  if (m_node == nullptr) {
    return out;
  }
  const bool preserve = preservesSpace(m_node);
  for (xmlNodePtr child = m_node->children; child != nullptr; child = child->next) {
    if (preserve || child->type != XML_TEXT_NODE || !isBlank(child->content)) {
      out.push_back(Node(child));
    }
  }
  return out;
}

std::size_t Node::childCount() const {
  std::size_t count = 0;
  for (Node child = firstChild(); child; child = child.nextSibling()) {
    ++count;
  }
  return count;
}

bool Node::hasChildNodes() const { return static_cast<bool>(firstChild()); }

Node Node::appendChild(Node child) { return insertBefore(child, Node()); }

// Gives the handle of the node now in the tree, or an empty one when the insertion is refused: for
// example a parent that is no element or document, a document as child, a reference under another
// parent, or a child that contains the parent.
Node Node::insertBefore(Node newChild, Node reference) {
  xmlNodePtr parent = m_node;
  xmlNodePtr child = newChild.m_node;
  if (parent == nullptr || child == nullptr) {
    return {};
  }
  bool parentTakesChildren = parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_NODE;
  if (!parentTakesChildren) {
    return {};
  }
  // Attributes have no place among the children: the reference is ignored, and one from another
  // document is refused, not copied.
  if (child->type == XML_ATTRIBUTE_NODE) {
    if (parent->type != XML_ELEMENT_NODE || child->doc != parent->doc) {
      return {};
    }
    linkAttribute(parent, reinterpret_cast<xmlAttrPtr>(child));
    return newChild;
  }
  if (child->type == XML_DOCUMENT_NODE || child->type == XML_HTML_DOCUMENT_NODE) {
    return {};
  }
  if (reference.m_node != nullptr && reference.m_node->parent != parent) {
    return {};
  }
  if (child == reference.m_node) {
    return newChild;
  }
  if (child->doc != parent->doc) {
    // A node of another document: this document takes a copy.
    xmlDocPtr targetDoc =
        parent->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(parent) : parent->doc;
    // The original stays in its document, and the returned handle is the copy's; newChild still
    // means the original.
    child = xmlDocCopyNode(child, targetDoc, 1);
    if (child == nullptr) {
      return {};
    }
    own(child);
  } else if (isAncestorOrSelf(child, parent)) {
    return {};
  } else {
    detach(child);
  }
  linkChild(parent, child, reference.m_node);
  keepNamespaces(child);
  return Node(child);
}

Node Node::removeChild(Node child) {
  if (m_node == nullptr || child.m_node == nullptr || child.m_node->parent != m_node ||
      child.m_node->type == XML_ATTRIBUTE_NODE) {
    return {};
  }
  detach(child.m_node);
  return child;
}

// Keeps attributes and declarations. Nodes are freed at once only while the document tracks no
// node at all, since a tracked one in the subtree would be freed again by FreeTree. After that
// path handles to the former children must not be used.
void Node::releaseChildren() {
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE) {
    return;
  }
  DocumentState* state = stateOf(m_node);
  if (state != nullptr && !state->owned.empty()) {
    // Nodes the document tracks may sit in this subtree: unlinked only, freed with the document.
    while (m_node->children != nullptr) {
      detach(m_node->children);
    }
    return;
  }
  xmlNodePtr list = m_node->children;
  m_node->children = nullptr;
  m_node->last = nullptr;
  for (xmlNodePtr child = list; child != nullptr; child = child->next) {
    child->parent = nullptr;
  }
  if (list != nullptr) {
    xmlFreeNodeList(list);
  }
}

std::vector<Attribute> Node::attributes() const {
  std::vector<Attribute> out;
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE) {
    return out;
  }
  for (xmlNsPtr ns = m_node->nsDef; ns != nullptr; ns = ns->next) {
    out.push_back(
        {ns->prefix != nullptr ? "xmlns:" + fromXmlChars(ns->prefix) : std::string("xmlns"),
         fromXmlChars(ns->href)});
  }
  for (xmlAttrPtr attr = m_node->properties; attr != nullptr; attr = attr->next) {
    auto* node = reinterpret_cast<xmlNodePtr>(attr);
    out.push_back({qualifiedName(node), takeXmlChars(xmlNodeGetContent(node))});
  }
  return out;
}

bool Node::hasAttribute(std::string_view qualifiedName) const {
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE) {
    return false;
  }
  bool isDeclaration = false;
  std::string prefix;
  if (findDeclaration(m_node, qualifiedName, isDeclaration, prefix) != nullptr) {
    return true;
  }
  return !isDeclaration && findAttribute(m_node, qualifiedName) != nullptr;
}

// A missing attribute and one with an empty value both give an empty string; hasAttribute tells
// them apart.
std::string Node::getAttribute(std::string_view qualifiedName) const {
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE) {
    return {};
  }
  bool isDeclaration = false;
  std::string prefix;
  if (xmlNsPtr ns = findDeclaration(m_node, qualifiedName, isDeclaration, prefix)) {
    return fromXmlChars(ns->href);
  }
  if (isDeclaration) {
    return {};
  }
  xmlAttrPtr attr = findAttribute(m_node, qualifiedName);
  return attr != nullptr ? takeXmlChars(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)))
                         : std::string();
}

// Tries in turn: a declaration present on the element, a new declaration, an existing attribute, a
// new one with a prefix in scope, a new one under the whole name.
void Node::setAttribute(std::string_view qualifiedName, std::string_view value) {
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE || qualifiedName.empty()) {
    return;
  }
  std::string copy(value);
  bool isDeclaration = false;
  std::string prefix;
  if (xmlNsPtr ns = findDeclaration(m_node, qualifiedName, isDeclaration, prefix)) {
    // The namespace record is shared by the nodes in it, so its URI changes in place.
    if (ns->href != nullptr) {
      xmlFree(const_cast<xmlChar*>(ns->href));
    }
    // Every node that points at this record is in the new namespace from here on, without being
    // visited.
    ns->href = xmlStrdup(BAD_CAST copy.c_str());
    return;
  }
  if (isDeclaration) {
    xmlNewNs(m_node, BAD_CAST copy.c_str(), prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
    return;
  }
  if (xmlAttrPtr attr = findAttribute(m_node, qualifiedName)) {
    setAttributeText(attr, value);
    return;
  }
  std::string name(qualifiedName);
  std::size_t colon = name.find(':');
  if (colon != std::string::npos) {
    std::string attrPrefix = name.substr(0, colon);
    std::string local = name.substr(colon + 1);
    // With p declared in scope, p:a becomes the attribute a in that namespace. With an unknown
    // prefix the name p:a is kept whole, colon included, and still reads the same in
    // qualifiedName.
    if (xmlNsPtr ns = xmlSearchNs(m_node->doc, m_node, BAD_CAST attrPrefix.c_str())) {
      xmlNewNsProp(m_node, ns, BAD_CAST local.c_str(), BAD_CAST copy.c_str());
      return;
    }
  }
  xmlNewProp(m_node, BAD_CAST name.c_str(), BAD_CAST copy.c_str());
}

Node Node::setAttributeNode(Node attribute) {
  if (m_node == nullptr || m_node->type != XML_ELEMENT_NODE ||
      attribute.nodeType() != NodeType::Attribute) {
    return {};
  }
  std::string name = attribute.nodeName();
  // createAttribute makes xmlns names as ordinary attributes; here they become real declarations,
  // and the passed node itself stays unlinked.
  if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) {
    setAttribute(name, attribute.nodeValue());
    return attribute;
  }
  return insertBefore(attribute, Node());
}

// A path of child steps from this node: each step replaces current by the matching element
// children. Names are compared with their prefix, * takes any element and . keeps the node. An
// empty path finds nothing.
std::vector<Node> Node::selectNodes(std::string_view path) const {
  std::vector<Node> current;
  if (m_node == nullptr) {
    return current;
  }
  std::vector<std::string> steps;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    // Empty steps are skipped, so /a//b is read as a/b: a leading slash does not go to the
    // document and a double one does not search deeper.
    if (end > start) {
      steps.emplace_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  if (steps.empty()) {
    return current;
  }
  current.push_back(*this);
  for (const std::string& step : steps) {
    std::vector<Node> next;
    for (const Node& node : current) {
      if (step == ".") {
        next.push_back(node);
        continue;
      }
      if (node.m_node->type == XML_ATTRIBUTE_NODE) {
        continue;
      }
      for (xmlNodePtr child = node.m_node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && (step == "*" || qualifiedName(child) == step)) {
          next.push_back(Node(child));
        }
      }
    }
    current.swap(next);
    if (current.empty()) {
      break;
    }
  }
  return current;
}

// ---------------------------------------------------------------------------------------------
// Document

Document::Document() {
  initLibrary();
  reset();
}

Document::~Document() = default;

void Document::FreeTree::operator()(_xmlDoc* doc) const noexcept {
  auto* state = static_cast<DocumentState*>(doc->_private);
  if (state != nullptr) {
    // Roots first, found before anything is freed: an owned node still in a tree goes with it.
    std::vector<xmlNodePtr> roots;
    for (xmlNodePtr node : state->owned) {
      // A tracked node with a parent is freed through that parent, be it part of the tree or
      // another tracked node, so each is freed once.
      if (node->parent == nullptr) {
        roots.push_back(node);
      }
    }
    for (xmlNodePtr node : roots) {
      if (node->type == XML_ATTRIBUTE_NODE) {
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
      } else {
        xmlFreeNode(node);
      }
    }
    // These records hang on no element's declaration list, so neither xmlFreeNode nor xmlFreeDoc
    // would free them.
    for (xmlNsPtr ns : state->looseNamespaces) {
      xmlFreeNs(ns);
    }
    delete state;
    doc->_private = nullptr;
  }
  xmlFreeDoc(doc);
}

// Leaves an empty, usable document. The old tree is gone, and with it every node a handle still
// points to.
void Document::reset() {
  m_doc.reset();
  m_doc.reset(xmlNewDoc(BAD_CAST "1.0"));
  if (m_doc != nullptr) {
    m_doc->_private = new DocumentState();
  }
}

void Document::adopt(_xmlDoc* parsed, bool hadDeclaration, const std::string& declaredEncoding) {
  m_doc.reset();
  m_doc.reset(parsed);
  auto* state = new DocumentState();
  state->hadDeclaration = hadDeclaration;
  state->declaredEncoding = declaredEncoding;
  m_doc->_private = state;
}

namespace {

// The layout of a file loaded to be saved back as it was: its declaration as written, its line
// ends and whether it ends with one. Only for files whose markup is ASCII-compatible.
void recordLayout(DocumentState& state, std::string_view bytes) {
  state.keepsBlankText = true;
  // Kept before the checks below, so sourceBytes works for UTF-16 files too, whose layout is not
  // recorded.
  state.sourceBytes = std::string(bytes);
  std::string_view markup = bytes;
  const bool byteOrderMark = markup.substr(0, 3) == "\xEF\xBB\xBF";
  if (byteOrderMark) {
    markup.remove_prefix(3);
  }
  // A NUL after < means UTF-16 without a mark; a first byte other than < covers UTF-16 with a mark
  // or big-endian, and leading white space. These keep the default layout: LF, a final line end,
  // no mark.
  if (markup.empty() || markup.front() != '<' || markup.substr(1, 1) == std::string_view("\0", 1)) {
    return;
  }
  state.byteOrderMark = byteOrderMark;
  if (markup.substr(0, 5) == "<?xml") {
    if (std::size_t end = markup.find("?>"); end != std::string_view::npos) {
      state.declarationText = std::string(markup.substr(0, end + 2));
    }
  }
  std::size_t lines = 0;
  bool allCrlf = true;
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    ++lines;
    if (at == 0 || bytes[at - 1] != '\r') {
      allCrlf = false;
      break;
    }
  }
  state.crlf = lines > 0 && allCrlf;
  state.finalLineEnd = !bytes.empty() && bytes.back() == '\n';
}

// Gives serialised bytes the layout the file was read with (see recordLayout).
void restoreLayout(const DocumentState& state, bool ownDeclaration, std::string_view encoding,
                   std::string& bytes) {
  if (bytes.empty() || bytes.front() != '<') {
    return;
  }
  if (ownDeclaration && !state.declarationText.empty() && bytes.compare(0, 5, "<?xml") == 0) {
    if (std::size_t end = bytes.find("?>"); end != std::string::npos) {
      bytes.replace(0, end + 2, state.declarationText);
    }
  }
  // Comes before the conversion to CR LF; removing the LF afterwards would leave its CR behind.
  if (!state.finalLineEnd && !bytes.empty() && bytes.back() == '\n') {
    bytes.pop_back();
  }
  if (state.crlf) {
    std::string converted;
    converted.reserve(bytes.size() + bytes.size() / 16);
    // The parser has turned line ends into LF, so an LF here stands for one line end: a, LF, b
    // becomes a, CR, LF, b.
    for (char c : bytes) {
      if (c == '\n') {
        converted.push_back('\r');
      }
      converted.push_back(c);
    }
    bytes.swap(converted);
  }
  if (state.byteOrderMark &&
      xmlStrcasecmp(BAD_CAST std::string(encoding).c_str(), BAD_CAST "UTF-8") == 0) {
    // Last, because the tests above expect < as the first byte; and only for UTF-8, in which these
    // three bytes are a mark.
    bytes.insert(0, "\xEF\xBB\xBF");
  }
}

}  // namespace

// The view is into the document's state and ends with the next load or reset; it is empty unless
// the blanks were kept.
std::string_view Document::sourceBytes() const {
  const auto* state = m_doc != nullptr ? static_cast<DocumentState*>(m_doc->_private) : nullptr;
  return state != nullptr ? std::string_view(state->sourceBytes) : std::string_view();
}

bool Document::keepsBlankText() const {
  const auto* state = m_doc != nullptr ? static_cast<DocumentState*>(m_doc->_private) : nullptr;
  return state != nullptr && state->keepsBlankText;
}

// load, loadXML and loadContent end here. Success replaces the old tree and most failures reset
// the document to an empty one, so handles from before the call are void in both cases; only the
// size check and a failed context creation leave the old tree.
bool Document::parse(std::string_view bytes, const std::string& url, bool text, BlankText blanks) {
  m_parseError = {};
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    m_parseError.errorCode = -EFBIG;
    m_parseError.reason = "Document is too large";
    return false;
  }
  if (int32_t line = 0; findNulCharacter(bytes, text, line)) {
    reset();
    m_parseError.errorCode = kNulCharacterError;
    m_parseError.reason = kNulCharacterReason;
    m_parseError.line = line;
    return false;
  }
  if (tooManyAttributes(bytes)) {
    reset();
    m_parseError.errorCode = -E2BIG;
    m_parseError.reason =
        "An element has more than " + std::to_string(kMaxAttributesPerElement) + " attributes";
    return false;
  }
  ParserCtxtPtr ctxt(xmlNewParserCtxt());
  if (ctxt == nullptr) {
    m_parseError.errorCode = XML_ERR_NO_MEMORY;
    m_parseError.reason = "Out of memory";
    return false;
  }
  ParseCapture capture;
  ctxt->_private = &capture;
  ctxt->sax->serror = captureStructuredError;
  // libxml2 calls serror only when the handler carries this SAX2 mark.
  ctxt->sax->initialized = XML_SAX2_MAGIC;
  ctxt->vctxt.error = silentGenericError;
  ctxt->vctxt.warning = silentGenericError;
  DocPtr parsed;
  {
    ActiveContext active(ctxt.get());
    // A text is UTF-8 whatever its declaration says; a file is decoded as it declares.
    parsed.reset(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                   url.empty() ? nullptr : url.c_str(), text ? "UTF-8" : nullptr,
                                   kParseOptions));
  }
  // A captured error fails the load even when libxml2 still calls the document well formed.
  bool wellFormed = ctxt->wellFormed != 0 && parsed != nullptr && !capture.haveError;
  if (!wellFormed) {
    if (capture.haveError) {
      m_parseError = capture.first;
    } else {
      // The last error lives in the context, so it is copied out before ctxt is reset.
      xmlErrorPtr last = xmlCtxtGetLastError(ctxt.get());
      m_parseError.errorCode = last != nullptr && last->code != 0 ? last->code : -1;
      m_parseError.reason =
          last != nullptr && last->message != nullptr ? last->message : "The document did not load";
      while (!m_parseError.reason.empty() &&
             (m_parseError.reason.back() == '\n' || m_parseError.reason.back() == ' ')) {
        m_parseError.reason.pop_back();
      }
    }
    parsed.reset();
    ctxt.reset();
    reset();
    return false;
  }
  ctxt.reset();
  std::size_t budget = kExpansionFloor + kExpansionFactor * bytes.size();
  if (!expandEntityReferences(reinterpret_cast<xmlNodePtr>(parsed.get()), budget, 0)) {
    parsed.reset();
    reset();
    m_parseError.errorCode = XML_ERR_ENTITY_LOOP;
    m_parseError.reason = "Maximum entity amplification factor exceeded";
    return false;
  }
  dropBlankText(reinterpret_cast<xmlNodePtr>(parsed.get()), false, blanks == BlankText::Drop);
  bool hadDeclaration = startsWithDeclaration(bytes);
  std::string declaredEncoding;
  if (hadDeclaration && text) {
    std::string_view head = bytes.substr(0, bytes.find("?>"));
    // The parser was told UTF-8 for a text, so the name is read from the declaration itself and
    // save can use it later.
    declaredEncoding = pseudoAttribute(head, "encoding");
  } else if (hadDeclaration) {
    declaredEncoding = fromXmlChars(parsed->encoding);
  }
  adopt(parsed.release(), hadDeclaration, declaredEncoding);
  if (blanks == BlankText::Keep) {
    recordLayout(*static_cast<DocumentState*>(m_doc->_private), bytes);
  }
  return true;
}

bool Document::load(const std::string& path, BlankText blanks) {
  m_parseError = {};
  std::string bytes;
  if (int err = fs::readFileBytes(path, bytes); err != 0) {
    reset();
    m_parseError.errorCode = -err;
    m_parseError.reason = path + ": " + fs::errnoText(err);
    return false;
  }
  return parse(bytes, path, false, blanks);
}

bool Document::loadXML(std::string_view text) { return parse(text, std::string(), true); }

bool Document::loadContent(std::string_view bytes, const std::string& path, BlankText blanks) {
  m_parseError = {};
  return parse(bytes, path, false, blanks);
}

bool Document::save(const std::string& path) {
  m_lastErrno = 0;
  m_lastErrorText.clear();
  auto fail = [&](int err, const std::string& what) {
    m_lastErrno = err;
    m_lastErrorText = what.empty() ? fs::errnoText(err) : what;
    return false;
  };
  if (m_doc == nullptr) {
    return fail(EINVAL, "No document");
  }
  auto* state = static_cast<DocumentState*>(m_doc->_private);

  // A processing instruction "xml" at the top stands for the declaration: it names the
  // encoding, and libxml2 writes the declaration itself.
  xmlNodePtr declaration = nullptr;
  for (xmlNodePtr child = m_doc->children; child != nullptr; child = child->next) {
    if (child->type == XML_PI_NODE && xmlStrEqual(child->name, BAD_CAST "xml")) {
      declaration = child;
      break;
    }
  }
  std::string encoding;
  bool writeDeclaration = false;
  if (declaration != nullptr) {
    writeDeclaration = true;
    encoding = pseudoAttribute(fromXmlChars(declaration->content), "encoding");
  } else if (state != nullptr && state->hadDeclaration) {
    writeDeclaration = true;
    encoding = state->declaredEncoding;
  }
  if (encoding.empty()) {
    encoding = "UTF-8";
  }
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
  if (handler == nullptr) {
    return fail(EINVAL, "Unsupported encoding: " + encoding);
  }
  xmlCharEncCloseFunc(handler);

  xmlNodePtr declarationNext = nullptr;
  if (declaration != nullptr) {
    declarationNext = declaration->next;
    xmlUnlinkNode(declaration);
  }
  std::string bytes;
  bool serialised = false;
  if (BufferPtr buffer{xmlBufferCreate()}) {
    int options = XML_SAVE_AS_XML | (writeDeclaration ? 0 : XML_SAVE_NO_DECL);
    if (SaveCtxtPtr save{xmlSaveToBuffer(buffer.get(), encoding.c_str(), options)}) {
      long written = xmlSaveDoc(save.get(), m_doc.get());
      int closed = xmlSaveClose(save.release());
      serialised = written >= 0 && closed >= 0;
      bytes.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                   static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    }
  }
  if (declaration != nullptr) {
    linkChild(reinterpret_cast<xmlNodePtr>(m_doc.get()), declaration, declarationNext);
  }
  if (!serialised) {
    return fail(EIO, "The document could not be serialised in " + encoding);
  }
  if (state != nullptr && state->keepsBlankText) {
    restoreLayout(*state, declaration == nullptr, encoding, bytes);
  }

  if (int err = fs::writeFileAtomically(path, bytes)) {
    return fail(err, "");
  }
  return true;
}

Node Document::asNode() const { return Node(reinterpret_cast<xmlNodePtr>(m_doc.get())); }

Node Document::documentElement() const {
  return m_doc != nullptr ? Node(xmlDocGetRootElement(m_doc.get())) : Node();
}

Node Document::firstChild() const { return m_doc != nullptr ? Node(m_doc->children) : Node(); }

Node Document::createNode(NodeType type, std::string_view name, std::string_view namespaceURI) {
  if (m_doc == nullptr || name.empty()) {
    return {};
  }
  std::string qname(name);
  std::string uri(namespaceURI);
  std::string prefix;
  std::string local = qname;
  // Split only when a namespace is given: p:a with a URI becomes prefix p and local a, without one
  // it stays a single name with a colon.
  if (std::size_t colon = qname.find(':'); colon != std::string::npos && !uri.empty()) {
    prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
  }
  auto* state = static_cast<DocumentState*>(m_doc->_private);
  if (type == NodeType::Element) {
    xmlNodePtr node = xmlNewDocNode(m_doc.get(), nullptr, BAD_CAST local.c_str(), nullptr);
    if (node == nullptr) {
      return {};
    }
    if (!uri.empty()) {
      node->ns =
          xmlNewNs(node, BAD_CAST uri.c_str(), prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
    }
    own(node);
    return Node(node);
  }
  if (type == NodeType::Attribute) {
    xmlAttrPtr attr = xmlNewDocProp(m_doc.get(), BAD_CAST local.c_str(), BAD_CAST "");
    if (attr == nullptr) {
      return {};
    }
    // An attribute has no element yet to hold a declaration, so the record is kept in
    // looseNamespaces until the document goes; linkAttribute later binds the attribute to a
    // declaration in scope.
    if (!uri.empty() && state != nullptr && qname.rfind("xmlns", 0) != 0) {
      xmlNsPtr ns = xmlNewNs(nullptr, BAD_CAST uri.c_str(),
                             prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
      if (ns != nullptr) {
        state->looseNamespaces.push_back(ns);
        attr->ns = ns;
      }
    } else if (qname != local) {
      // Reached by xmlns:p with a URI, where local was cut to p: the full name is put back, and
      // setAttributeNode recognises it by that.
      xmlNodeSetName(reinterpret_cast<xmlNodePtr>(attr), BAD_CAST qname.c_str());
    }
    own(reinterpret_cast<xmlNodePtr>(attr));
    return Node(reinterpret_cast<xmlNodePtr>(attr));
  }
  return {};
}

Node Document::createAttribute(std::string_view name) {
  return createNode(NodeType::Attribute, name, {});
}

// A target xml is accepted and is not written as an ordinary instruction: save takes such a
// top-level node for the declaration.
Node Document::createProcessingInstruction(std::string_view target, std::string_view data) {
  if (m_doc == nullptr || target.empty()) {
    return {};
  }
  std::string t(target);
  std::string d(data);
  xmlNodePtr node = xmlNewDocPI(m_doc.get(), BAD_CAST t.c_str(), BAD_CAST d.c_str());
  if (node == nullptr) {
    return {};
  }
  own(node);
  return Node(node);
}

}  // namespace ostrel::xml
