#include "platform/xml/element_spans.h"

#include "platform/xml/escaping_p.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace ostrel::xml {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string declaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) return "UTF-8";
  if (bytes.substr(0, 5) != "<?xml") return "UTF-8";
  const std::string_view head = bytes.substr(0, bytes.find("?>"));
  const std::size_t at = head.find("encoding");
  if (at == std::string_view::npos) return "UTF-8";
  std::size_t i = head.find_first_of("\"'", at);
  if (i == std::string_view::npos) return "UTF-8";
  const char quote = head[i];
  const std::size_t close = head.find(quote, i + 1);
  if (close == std::string_view::npos) return "UTF-8";
  return std::string(head.substr(i + 1, close - i - 1));
}

namespace {

// Encodings in which every byte below 0x80 is the ASCII character, and no byte of a multi-byte
// character is: markup can be found byte by byte.
bool markupIsAscii(const std::string& encoding) {
  const std::string e = lowerAscii(encoding);
  auto starts = [&](std::string_view head) { return e.compare(0, head.size(), head) == 0; };
  return e == "utf-8" || e == "utf8" || e == "us-ascii" || e == "ascii" || starts("windows-") ||
         starts("cp125") || starts("iso-8859-") || starts("iso8859-") || starts("koi8") ||
         e == "cp866" || e == "ibm866";
}

// The position of the ">" that ends the markup begun before `from`: one outside quoted values
// and, with brackets (a document type declaration's internal subset), outside "[...]".
// bytes.size() when there is none.
std::size_t markupEnd(std::string_view bytes, std::size_t from, bool brackets) {
  int depth = 0;
  char quote = 0;
  std::size_t i = from;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (brackets && c == '[') {
      ++depth;
    } else if (brackets && c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      break;
    }
  }
  return i;
}

bool isNameEnd(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

}  // namespace

std::optional<std::vector<ElementSpan>> scanElementSpans(std::string_view bytes) {
  if (!markupIsAscii(declaredEncoding(bytes))) return std::nullopt;
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return std::nullopt;
  std::vector<ElementSpan> spans;
  std::vector<std::size_t> open;
  std::size_t at = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark ? 3 : 0;
  auto skipPast = [&](std::string_view close) {
    const std::size_t found = bytes.find(close, at);
    if (found == std::string_view::npos) return false;
    at = found + close.size();
    return true;
  };
  while ((at = bytes.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = bytes.substr(at);
    if (rest.substr(0, 4) == "<!--") {
      if (!skipPast("-->")) return std::nullopt;
    } else if (rest.substr(0, 9) == "<![CDATA[") {
      if (!skipPast("]]>")) return std::nullopt;
    } else if (rest.substr(0, 2) == "<?") {
      if (!skipPast("?>")) return std::nullopt;
    } else if (rest.substr(0, 2) == "<!") {
      // A document type declaration, with an internal subset in brackets and quoted literals.
      const std::size_t i = markupEnd(bytes, at + 2, true);
      if (i >= bytes.size()) return std::nullopt;
      at = i + 1;
    } else if (rest.substr(0, 2) == "</") {
      if (open.empty()) return std::nullopt;
      ElementSpan& span = spans[open.back()];
      open.pop_back();
      span.endTagBegin = at;
      if (!skipPast(">")) return std::nullopt;
      span.end = at;
    } else {
      const std::size_t i = markupEnd(bytes, at + 1, false);
      if (i >= bytes.size() || i == at + 1 || isNameEnd(bytes[at + 1])) return std::nullopt;
      ElementSpan span;
      span.begin = at;
      span.startTagEnd = i + 1;
      span.emptyTag = bytes[i - 1] == '/';
      if (span.emptyTag) {
        span.endTagBegin = span.startTagEnd;
        span.end = span.startTagEnd;
      }
      if (!open.empty()) {
        spans[open.back()].children.push_back(spans.size());
      } else if (!spans.empty()) {
        return std::nullopt;  // a second root
      }
      if (!span.emptyTag) open.push_back(spans.size());
      spans.push_back(std::move(span));
      at = i + 1;
    }
  }
  if (!open.empty() || spans.empty()) return std::nullopt;
  return spans;
}

namespace {

std::optional<std::string> encodeText(std::string_view bytes, std::string_view utf8Text,
                                      bool attribute) {
  std::string escaped;
  escaped.reserve(utf8Text.size());
  detail::appendEscaped(escaped, utf8Text, attribute);
  const std::string encoding = declaredEncoding(bytes);
  const std::string lower = lowerAscii(encoding);
  if (lower == "utf-8" || lower == "utf8") return escaped;
  iconv_t converter = ::iconv_open(encoding.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  bool ok = true;
  for (std::size_t i = 0; i < escaped.size() && ok;) {
    const auto lead = static_cast<unsigned char>(escaped[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > escaped.size()) {
      ok = false;
      break;
    }
    std::string in = escaped.substr(i, length);
    char buffer[16];
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno != EILSEQ) {
        ok = false;
        break;
      }
      // Not in the encoding: a character reference of its code point.
      char32_t code = length == 1   ? lead
                      : length == 2 ? lead & 0x1Fu
                      : length == 3 ? lead & 0x0Fu
                                    : lead & 0x07u;
      for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(escaped[i + k]) & 0x3Fu);
      out += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
      ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }
    i += length;
  }
  ::iconv_close(converter);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> encodeElementText(std::string_view bytes, std::string_view utf8Text) {
  return encodeText(bytes, utf8Text, false);
}

std::optional<std::string> encodeAttributeText(std::string_view bytes, std::string_view utf8Text) {
  return encodeText(bytes, utf8Text, true);
}

}  // namespace ostrel::xml
