#pragma once
// Writes an element and its subtree from its events, as the DOM's xml() writes the same
// element: UTF-8, no declaration, no layout added; texts and attribute values escaped the same
// way. The namespace declarations written are those each start tag brings: a caller that cuts
// an element out of a larger document adds those its names need from above.

#include "platform/xml/dom.h"
#include "platform/xml/stream_reader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml {

class ElementWriter final : public StreamHandler {
public:
  // Appends to out.
  explicit ElementWriter(std::string& out) : m_out(out) {}

  bool wantsAttributes() const override { return true; }
  // Writes the start tag with its declarations and its attributes (none without them).
  bool startElement(const StreamElement& element) override;
  void endElement() override;
  // Text, CData or Comment.
  void childNode(NodeType type, std::string_view value) override;
  void processingInstruction(std::string_view target, std::string_view data, bool hasData) override;

  // Whether a namespace name is written as it stands and reads back the same: the DOM writes
  // it unescaped, so a name with a character that needs escaping in an attribute value (or
  // that its reading would change) is not one.
  static bool writesAsIs(std::string_view namespaceName);

private:
  void endStartTag();
  std::string& m_out;
  std::string m_openNames;            // the qualified names of the open elements, one after another
  std::vector<std::size_t> m_opened;  // where each begins
  bool m_inStartTag = false;
};

}  // namespace ostrel::xml
