#include "platform/xml/element_writer.h"

namespace ostrel::xml {
namespace {

void appendQualified(std::string& out, std::string_view prefix, std::string_view localName) {
  if (!prefix.empty()) out.append(prefix).append(1, ':');
  out.append(localName);
}

void appendEscapedText(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '&':
        entity = "&amp;";
        break;
      case '\r':
        entity = "&#13;";
        break;
      default:
        continue;
    }
    out.append(text.substr(from, i - from)).append(entity);
    from = i + 1;
  }
  out.append(text.substr(from));
}

void appendEscapedValue(std::string& out, std::string_view value) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char* entity = nullptr;
    switch (value[i]) {
      case '\n':
        entity = "&#10;";
        break;
      case '\r':
        entity = "&#13;";
        break;
      case '\t':
        entity = "&#9;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '&':
        entity = "&amp;";
        break;
      default:
        continue;
    }
    out.append(value.substr(from, i - from)).append(entity);
    from = i + 1;
  }
  out.append(value.substr(from));
}

}  // namespace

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

void ElementWriter::startElement(std::string_view prefix, std::string_view localName,
                                 const std::vector<NamespaceDeclaration>& declarations,
                                 const std::vector<StreamAttribute>& attributes) {
  endStartTag();
  m_out += '<';
  appendQualified(m_out, prefix, localName);
  for (const NamespaceDeclaration& declaration : declarations) {
    if (declaration.prefix == "xml") continue;  // never written
    m_out.append(declaration.prefix.empty() ? " xmlns" : " xmlns:").append(declaration.prefix);
    m_out.append("=\"").append(declaration.uri).append(1, '"');
  }
  for (const StreamAttribute& attribute : attributes) {
    m_out += ' ';
    appendQualified(m_out, attribute.prefix, attribute.localName);
    m_out.append("=\"");
    appendEscapedValue(m_out, attribute.value);
    m_out += '"';
  }
  m_open.push_back({prefix, localName});
  m_inStartTag = true;
}

void ElementWriter::endElement() {
  if (m_open.empty()) return;
  const Open open = m_open.back();
  m_open.pop_back();
  if (m_inStartTag) {
    m_out.append("/>");
    m_inStartTag = false;
    return;
  }
  m_out.append("</");
  appendQualified(m_out, open.prefix, open.localName);
  m_out += '>';
}

void ElementWriter::childNode(NodeType type, std::string_view value) {
  endStartTag();
  switch (type) {
    case NodeType::Text:
      appendEscapedText(m_out, value);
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
