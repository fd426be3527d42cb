#include "platform/xml/parser_setup.h"

#include <algorithm>
#include <array>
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
  // Nor can a text with fewer "=" in all.
  if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '=')) <=
      kMaxAttributesPerElement)
    return false;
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

bool isBlankText(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

}  // namespace ostrel::xml::detail
