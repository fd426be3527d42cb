#pragma once
// Writes an element and its subtree from its parts as they come, as the DOM's xml() writes the
// same element: UTF-8, no declaration, no layout added; texts and attribute values escaped the
// same way. The namespace declarations written are the ones given: a caller that cuts an
// element out of a larger document adds those its names need from above.

#include "platform/xml/dom.h"
#include "platform/xml/stream_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::xml {

class ElementWriter {
public:
  // Appends to out. The names given to startElement must stay valid until its endElement.
  explicit ElementWriter(std::string& out) : m_out(out) {}

  void startElement(std::string_view prefix, std::string_view localName,
                    const std::vector<NamespaceDeclaration>& declarations,
                    const std::vector<StreamAttribute>& attributes);
  void endElement();
  // Text, CData or Comment; a CData section is never empty of its markup.
  void childNode(NodeType type, std::string_view value);
  void processingInstruction(std::string_view target, std::string_view data, bool hasData);

  // Whether a namespace name is written as it stands and reads back the same: the DOM writes
  // it unescaped, so a name with a character that needs escaping in an attribute value (or
  // that its reading would change) is not one.
  static bool writesAsIs(std::string_view namespaceName);

private:
  struct Open {
    std::string_view prefix;
    std::string_view localName;
  };
  void endStartTag();
  std::string& m_out;
  std::vector<Open> m_open;
  bool m_inStartTag = false;
};

}  // namespace ostrel::xml
