#pragma once
// A small version-3 style XML DOM over libxml2: exactly the operations the component relies on.
// libxml2 stays out of this header. Node handles are non-owning views into a Document; an empty
// handle answers "" and empty results, never crashes. A Document owns its tree and every node it
// created, attached or not.
//
// Behaviour the callers rely on:
// - load/loadXML drop text nodes that hold only white space, unless a file is loaded with
//   BlankText::Keep (for saving a file back in its own layout: its blank texts stay in place,
//   and save writes back its declaration, line ends and final line end as it read them);
// - text() is the concatenated text content; xml() of an element is namespace-well-formed on
//   its own (every prefix it uses is declared in it);
// - namespace declarations are listed among an element's attributes under their written names
//   ("xmlns", "xmlns:p"), before the ordinary attributes;
// - selectNodes takes simple child paths of qualified names as written ("ContainerDoc/DocBody");
// - documents are untrusted: no network, no external entity or DTD, bounded entity expansion,
//   nesting depth bounded by the parser (a deeper document fails to load, it never crashes);
// - save writes in the encoding of the declaration (UTF-8 when none) and replaces the target
//   atomically (a temporary file beside it, then rename). The declaration is a processing
//   instruction "xml" among the document's children (AddXMLDeclaration), or the one the loaded
//   text began with; without either, no declaration is written;
// - insertBefore/appendChild of a node of another document insert a copy and return it;
//   a node removed from the tree stays owned by its document. load/loadXML replace the tree:
//   handles into the old one are void afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace ostrel::xml {

enum class NodeType {
  None = 0,
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  EntityReference = 5,
  ProcessingInstruction = 7,
  Comment = 8,
  Document = 9,
  DocumentType = 10,
};

// libxml2's error code and message for a text that does not parse; for a file that cannot be
// read, the negated errno value and "<path>: " + the system's description.
struct ParseError {
  int32_t errorCode = 0;  // 0 when the last load succeeded
  std::string reason;     // libxml2's reason text, or the system's for a file that cannot be read
  int32_t line = 0;
};

class Document;

// Whether loading a file keeps the text nodes that hold only white space.
enum class BlankText { Drop, Keep };

// An attribute as the DOM lists it: a namespace declaration or an ordinary attribute.
struct Attribute {
  std::string name;  // qualified name as written ("xmlns:p", "xsi:schemaLocation", "name")
  std::string value;
};

// A namespace declaration as an element carries it.
struct NamespaceDeclaration {
  std::string_view prefix;  // "" for the default namespace
  std::string_view uri;
};

class Node {
public:
  Node() = default;
  explicit operator bool() const { return m_node != nullptr; }
  bool operator==(const Node& other) const { return m_node == other.m_node; }

  NodeType nodeType() const;
  // Qualified name as written for elements and attributes; "#text", "#cdata-section",
  // "#comment", "#document"; the target for a processing instruction.
  std::string nodeName() const;
  std::string baseName() const;  // local name
  std::string prefix() const;    // "" when none
  // The same without copies, valid while the node exists; elements and attributes only.
  std::string_view baseNameView() const;
  std::string_view prefixView() const;
  // The element's own namespace declarations in document order, valid while the node exists.
  std::vector<NamespaceDeclaration> namespaceDeclarations() const;
  std::string nodeValue()
      const;  // text, CDATA, comment, PI data and attribute values; "" for elements
  void setNodeValue(std::string_view value);
  std::string text() const;  // concatenated text content
  void setText(std::string_view value);
  std::string xml() const;  // serialised, UTF-8, without a declaration

  Node parentNode() const;
  Node firstChild() const;
  Node nextSibling() const;
  std::vector<Node> childNodes() const;
  // The child nodes that a load dropping blank text keeps: all but the texts of white space
  // only, which count under xml:space="preserve". For a tree loaded with BlankText::Keep.
  std::vector<Node> childNodesWithoutBlankText() const;
  // A text of white space only that a load dropping blank text would drop.
  bool isBlankText() const;
  std::size_t childCount() const;
  bool hasChildNodes() const;
  Node appendChild(Node child);
  Node insertBefore(Node newChild, Node reference);  // an empty reference appends
  Node removeChild(Node child);
  // Unlinks every child node and frees it at once where nothing else of the document can
  // refer to it; handles to those nodes and their descendants become invalid. For a reader
  // that is done with a subtree of a large document.
  void releaseChildren();

  // Elements: namespace declarations then ordinary attributes, each in document order.
  std::vector<Attribute> attributes() const;
  bool hasAttribute(std::string_view qualifiedName) const;
  // "" when absent; "xmlns" and "xmlns:p" read the declarations.
  std::string getAttribute(std::string_view qualifiedName) const;
  void setAttribute(std::string_view qualifiedName, std::string_view value);
  // Attaches an attribute node of the same document (replacing one of the same name); a
  // node named "xmlns" or "xmlns:p" becomes a namespace declaration. The attribute, or empty.
  Node setAttributeNode(Node attribute);
  // Elements matching a simple child path of qualified names as written, in document order.
  std::vector<Node> selectNodes(std::string_view path) const;

private:
  friend class Document;
  explicit Node(_xmlNode* node) : m_node(node) {}
  _xmlNode* m_node = nullptr;
};

class Document {
public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Replace the current tree; false with parseError() set when the input does not load.
  // A file is decoded as its BOM or declaration says; a text is always UTF-8.
  [[nodiscard]] bool load(const std::string& path, BlankText blanks = BlankText::Drop);
  [[nodiscard]] bool loadXML(std::string_view text);
  // The content of the file at path, read by the caller, decoded as load decodes a file.
  [[nodiscard]] bool loadContent(std::string_view bytes, const std::string& path,
                                 BlankText blanks = BlankText::Drop);
  // False with lastError() set when the file cannot be written; the old file stays intact.
  [[nodiscard]] bool save(const std::string& path);

  // The current tree was loaded with BlankText::Keep.
  bool keepsBlankText() const;
  // The bytes such a tree was loaded from; empty for any other tree.
  std::string_view sourceBytes() const;

  const ParseError& parseError() const { return m_parseError; }
  // errno of the last failed save (0 when it succeeded) and its description.
  int lastErrno() const { return m_lastErrno; }
  const std::string& lastErrorText() const { return m_lastErrorText; }

  Node asNode() const;  // the document node
  Node documentElement() const;
  // type Element or Attribute; name qualified ("p:Name"); namespaceURI may be empty.
  Node createNode(NodeType type, std::string_view name, std::string_view namespaceURI);
  Node createElement(std::string_view name) { return createNode(NodeType::Element, name, {}); }
  Node createAttribute(std::string_view name);
  Node createProcessingInstruction(std::string_view target, std::string_view data);
  Node firstChild() const;

private:
  // Frees a tree together with the nodes its document owns apart from it.
  struct FreeTree {
    void operator()(_xmlDoc* doc) const noexcept;
  };
  void reset();
  void adopt(_xmlDoc* parsed, bool hadDeclaration, const std::string& declaredEncoding);
  bool parse(std::string_view bytes, const std::string& url, bool text,
             BlankText blanks = BlankText::Drop);
  std::unique_ptr<_xmlDoc, FreeTree> m_doc;
  ParseError m_parseError;
  int m_lastErrno = 0;
  std::string m_lastErrorText;
};

}  // namespace ostrel::xml
