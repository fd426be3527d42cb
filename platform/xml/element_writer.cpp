#include "platform/xml/element_writer.h"

#include "platform/xml/escaping_p.h"

namespace ostrel::xml {
namespace {

void appendQualified(std::string& out, std::string_view prefix, std::string_view localName) {
  if (!prefix.empty()) out.append(prefix).append(1, ':');
  out.append(localName);
}

// What stands for a character in a text, or in an attribute value, as the DOM writes it;
// nullptr for a character written as it is.
const char* escapeOf(char c, bool attribute) {
  switch (c) {
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '&':
      return "&amp;";
    case '\r':
      return "&#13;";
    case '\n':
      return attribute ? "&#10;" : nullptr;
    case '\t':
      return attribute ? "&#9;" : nullptr;
    case '"':
      return attribute ? "&quot;" : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

void detail::appendEscaped(std::string& out, std::string_view text, bool attribute) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const char* escape = escapeOf(text[i], attribute)) {
      out.append(text.substr(from, i - from)).append(escape);
      from = i + 1;
    }
  }
  out.append(text.substr(from));
}

bool ElementWriter::writesAsIs(std::string_view namespaceName) {
  for (char c : namespaceName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\'' || c == '&' || c == '<' || c == '>') return false;
  }
  return true;
}

void ElementWriter::endStartTag() {
  if (!m_inStartTag) return;
  m_out += '>';
  m_inStartTag = false;
}

bool ElementWriter::startElement(const StreamElement& element) {
  endStartTag();
  m_out += '<';
  appendQualified(m_out, element.prefix, element.localName);
  if (element.declarations) {
    for (const NamespaceDeclaration& declaration : *element.declarations) {
      if (declaration.prefix == "xml") continue;  // never written
      m_out.append(declaration.prefix.empty() ? " xmlns" : " xmlns:").append(declaration.prefix);
      m_out.append("=\"").append(declaration.uri).append(1, '"');
    }
  }
  if (element.attributes) {
    for (const StreamAttribute& attribute : *element.attributes) {
      m_out += ' ';
      appendQualified(m_out, attribute.prefix, attribute.localName);
      m_out.append("=\"");
      detail::appendEscaped(m_out, attribute.value, true);
      m_out += '"';
    }
  }
  m_opened.push_back(m_openNames.size());
  appendQualified(m_openNames, element.prefix, element.localName);
  m_inStartTag = true;
  return true;
}

void ElementWriter::endElement() {
  if (m_opened.empty()) return;
  const std::size_t begin = m_opened.back();
  m_opened.pop_back();
  if (m_inStartTag) {
    m_out.append("/>");
    m_inStartTag = false;
  } else {
    m_out.append("</").append(std::string_view(m_openNames).substr(begin)).append(1, '>');
  }
  m_openNames.resize(begin);
}

void ElementWriter::childNode(NodeType type, std::string_view value) {
  endStartTag();
  switch (type) {
    case NodeType::Text:
      detail::appendEscaped(m_out, value, false);
      break;
    case NodeType::CData:
      // A section's text never holds its own end: the parser ends the section there.
      m_out.append("<![CDATA[").append(value).append("]]>");
      break;
    case NodeType::Comment:
      m_out.append("<!--").append(value).append("-->");
      break;
    default:
      break;
  }
}

void ElementWriter::processingInstruction(std::string_view target, std::string_view data,
                                          bool hasData) {
  endStartTag();
  m_out.append("<?").append(target);
  if (hasData) m_out.append(1, ' ').append(data);
  m_out.append("?>");
}

}  // namespace ostrel::xml
