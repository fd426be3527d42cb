#include "platform/xml/parser_setup.h"

#include <libxml/xmlschemastypes.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

namespace ostrel::xml::detail {
namespace {

thread_local xmlParserCtxtPtr t_activeContext = nullptr;
xmlExternalEntityLoader g_previousLoader = nullptr;

// Our parser contexts load no external entity or DTD at all; other users of libxml2 in the
// process (stylesheets, for one) keep the loader they had.
xmlParserInputPtr refusingEntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (ctxt != nullptr && ctxt == t_activeContext) {
    return nullptr;
  }
  if (g_previousLoader != nullptr) {
    return g_previousLoader(url, id, ctxt);
  }
  return nullptr;
}

}  // namespace

void initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The built-in schema types are set up here, once, before any thread uses them.
    xmlSchemaInitTypes();
    g_previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refusingEntityLoader);
  });
}

void silentGenericError(void*, const char*, ...) {}

void captureStructuredError(void* userData, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) {
    return;
  }
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  if (ctxt == nullptr || ctxt->_private == nullptr) {
    return;
  }
  auto* capture = static_cast<ParseCapture*>(ctxt->_private);
  if (capture->haveError) {
    return;
  }
  capture->haveError = true;
  capture->first.errorCode = error->code != 0 ? error->code : -1;
  std::string reason = error->message != nullptr ? error->message : "";
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  capture->first.reason = reason;
  capture->first.line = error->line;
}

ActiveContext::ActiveContext(xmlParserCtxtPtr ctxt)
    : m_previous(t_activeContext), m_func(xmlGenericError), m_context(xmlGenericErrorContext) {
  t_activeContext = ctxt;
  xmlSetGenericErrorFunc(nullptr, silentGenericError);
}

ActiveContext::~ActiveContext() {
  xmlSetGenericErrorFunc(m_context, m_func);
  t_activeContext = m_previous;
}

bool tooManyAttributes(std::string_view bytes) {
  // Every attribute takes at least four bytes (a="") and a blank before it: a shorter text
  // cannot hold such a tag.
  if (bytes.size() <= 5 * kMaxAttributesPerElement) return false;
  // Nor can a text with fewer "=" in all (counted with memchr, which passes over the long
  // stretches between them quickly, and no further than needed).
  std::size_t equalsSigns = 0;
  for (std::size_t at = bytes.find('=');
       at != std::string_view::npos && equalsSigns <= kMaxAttributesPerElement;
       at = bytes.find('=', at + 1))
    ++equalsSigns;
  if (equalsSigns <= kMaxAttributesPerElement) return false;
  // The bytes that matter inside a start tag.
  static const auto special = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'"', '\'', '=', '>'}) table[c] = true;
    return table;
  }();
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto skipPast = [&](std::string_view end) {
    std::size_t at = bytes.find(end, i);
    i = at == std::string_view::npos ? n : at + end.size();
  };
  while (i < n) {
    std::size_t open = bytes.find('<', i);
    if (open == std::string_view::npos) break;
    i = open + 1;
    if (i < n && bytes[i] == '!') {
      if (bytes.compare(open, 4, "<!--") == 0)
        skipPast("-->");
      else if (bytes.compare(open, 9, "<![CDATA[") == 0)
        skipPast("]]>");
      continue;
    }
    if (i < n && (bytes[i] == '?' || bytes[i] == '/')) continue;
    std::size_t count = 0;
    while (i < n) {
      while (i < n && !special[static_cast<unsigned char>(bytes[i])]) ++i;
      if (i == n) break;
      const char c = bytes[i++];
      if (c == '>') break;
      if (c == '=') {
        if (++count > kMaxAttributesPerElement) return true;
        continue;
      }
      // A quoted value: nothing in it counts.
      const std::size_t close = bytes.find(c, i);
      i = close == std::string_view::npos ? n : close + 1;
    }
  }
  return false;
}

bool findNulCharacter(std::string_view bytes, bool utf8, int32_t& line) {
  auto startsWith = [&](std::string_view head) { return bytes.substr(0, head.size()) == head; };
  using namespace std::string_view_literals;
  std::size_t unit = 1;
  bool bigEndian = false;
  if (!utf8) {
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("<\0\0\0"sv)) {
      unit = 4;
    } else if (startsWith("\0\0\xFE\xFF"sv) || startsWith("\0\0\0<"sv)) {
      unit = 4;
      bigEndian = true;
    } else if (startsWith("\xFF\xFE"sv) || startsWith("<\0"sv)) {
      unit = 2;
    } else if (startsWith("\xFE\xFF"sv) || startsWith("\0<"sv)) {
      unit = 2;
      bigEndian = true;
    }
  }
  if (unit == 1) {
    const void* found = std::memchr(bytes.data(), 0, bytes.size());
    if (found == nullptr) return false;
    const std::string_view before = bytes.substr(0, static_cast<const char*>(found) - bytes.data());
    line = 1 + static_cast<int32_t>(std::count(before.begin(), before.end(), '\n'));
    return true;
  }
  int32_t lineFeeds = 0;
  for (std::size_t at = 0; at + unit <= bytes.size(); at += unit) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < unit; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : unit - 1 - i)]);
      value = (value << 8) | byte;
    }
    if (value == 0) {
      line = 1 + lineFeeds;
      return true;
    }
    if (value == '\n') ++lineFeeds;
  }
  return false;
}

bool isBlankText(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

}  // namespace ostrel::xml::detail
