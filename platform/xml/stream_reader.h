#pragma once
// Reading a document's element tree as a stream of events, without building a DOM: a checker
// that walks every element once needs nothing else, and a large document then costs neither
// the DOM's memory nor the time to build and free it.
//
// The events describe the same tree a Document would load: the root element and what it holds,
// neighbouring texts merged, white-space-only texts dropped unless xml:space="preserve" is in
// force. What lies outside the root element (declaration, comments, processing instructions)
// is not delivered.
//
// The same events can be played from a loaded tree (playTree), so that one handler serves both.

#include "platform/xml/dom.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml {

// An attribute of a start tag, its value as the tree holds it.
struct StreamAttribute {
  std::string_view prefix;  // "" for none
  std::string_view localName;
  std::string_view value;
};

// A start tag. The views are valid during the call only.
struct StreamElement {
  std::string_view prefix;  // "" for none
  std::string_view localName;
  const std::vector<NamespaceDeclaration>* declarations = nullptr;  // declared on this element
  // The name and namespace views come from the parser's dictionary: they stay valid for the
  // whole reading, and equal texts have the same address; in readings with the same nameSource
  // (not 0: the calling thread's dictionary), across those readings too.
  bool stableNames = false;
  uint64_t nameSource = 0;
  // The attributes in document order, for a handler that wants them; otherwise none.
  const std::vector<StreamAttribute>* attributes = nullptr;

  // The namespace this element itself declares for the prefix; "" when it declares none.
  std::string_view declaredNamespace(std::string_view forPrefix) const;
  // The qualified name as written: "prefix:localName" or "localName".
  std::string qualifiedName() const;
};

class StreamHandler {
public:
  virtual ~StreamHandler() = default;
  // An element begins. False stops the reading: the result is then Stopped.
  virtual bool startElement(const StreamElement& element) = 0;
  virtual void endElement() = 0;
  // A child of the current element that is not an element: Text, CData, Comment (the value is
  // the text) or ProcessingInstruction (the value is its data).
  virtual void childNode(NodeType type, std::string_view value) = 0;
  // A processing instruction among the children, with its target; hasData is false for one
  // written without data ("<?name?>"). By default its data goes to childNode.
  virtual void processingInstruction(std::string_view /*target*/, std::string_view data,
                                     bool /*hasData*/) {
    childNode(NodeType::ProcessingInstruction, data);
  }
  // A text of white space only that the tree does not hold (dropped as above): for a handler
  // that needs every character of the document, as a validator of element values does. Stream
  // and recorded readings deliver it; a tree played has none.
  virtual void blankText(std::string_view /*text*/) {}
  // Whether start tags carry their attributes (StreamElement::attributes).
  virtual bool wantsAttributes() const { return false; }
  // Sees a file's whole content before it is read (streamFile only). False stops the reading
  // before the first event: the result is then Stopped.
  virtual bool admit(std::string_view /*content*/) { return true; }
};

enum class StreamResult {
  Read,          // the whole document was delivered
  Stopped,       // the handler stopped it
  NotRead,       // the file cannot be read or is not well-formed: load it as a Document to
                 // learn why; what was delivered before the fault does not count
  NeedsDocument  // it has a document type declaration, a start tag with too many attributes
                 // or a text beyond the parser's limit: load it as a Document, which reads or
                 // refuses it; what was delivered before does not count
};

// Content up to this size is parsed from memory: the content admit saw stays valid until
// streamFile returns. Larger content is freed before the first event and read from the file
// again.
inline constexpr std::size_t kContentKeptWhileRead = std::size_t{1} << 20;

// Reads the file and delivers its events. The content is looked over whole first (the handler's
// admit, the attribute limit), then parsed from the file piece by piece: neither the content
// nor a copy of it is held while the events are delivered. An exception thrown by the handler
// stops the reading and is thrown on from here.
[[nodiscard]] StreamResult streamFile(const std::string& path, StreamHandler& handler);
// The same for a file's content that the caller holds (url names the file), parsed from memory.
[[nodiscard]] StreamResult streamContent(std::string_view content, const std::string& url,
                                         StreamHandler& handler);

// A name source of its own for names kept by a reader of events (StreamElement::nameSource),
// never the number of another source.
uint64_t newNameSource();

// Plays the element and its subtree as events. With releaseAsRead, the children of every
// element are freed once its end has been delivered, so that the DOM shrinks as it is played.
[[nodiscard]] StreamResult playTree(Node element, StreamHandler& handler, bool releaseAsRead);

}  // namespace ostrel::xml
