// OstrelXMLUtils.XMLUtilsSrv: writes an XML text to a file, UTF-8 with a declaration, replacing
// the file atomically. A text that is not well-formed XML is refused and nothing is written.

#include "platform/activation/plugin_abi.h"

#include "platform/fs/atomic_file.h"
#include "platform/xml/libxml_ptr_p.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ostrel::xml::detail::kUntrustedParseOptions;
using ostrel::xml::detail::ParserCtxtPtr;

void ignoreStructured(void*, xmlErrorPtr) {}
void ignoreGeneric(void*, const char*, ...) {}

// Whether the UTF-8 text is a well-formed document; no external entity or DTD is read. The
// parser runs without building a tree: its handler only notes errors. A NUL character is an
// error wherever it is (the parser stops reading at one after the root element).
bool isWellFormed(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX) ||
      std::memchr(text.data(), 0, text.size()) != nullptr) {
    return false;
  }
  ParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
  if (ctxt == nullptr) {
    return false;
  }
  auto* sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(xmlSAXHandler)));
  if (sax == nullptr) {
    return false;
  }
  std::memset(sax, 0, sizeof *sax);
  sax->initialized = XML_SAX2_MAGIC;
  sax->serror = ignoreStructured;
  sax->warning = ignoreGeneric;
  sax->error = ignoreGeneric;
  sax->fatalError = ignoreGeneric;
  xmlFree(ctxt->sax);
  ctxt->sax = sax;
  ctxt->vctxt.error = ignoreGeneric;
  ctxt->vctxt.warning = ignoreGeneric;
  xmlCtxtUseOptions(ctxt.get(), kUntrustedParseOptions | XML_PARSE_NODICT | XML_PARSE_NOERROR);
  if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8")) {
    xmlSwitchToEncoding(ctxt.get(), utf8);
  }
  xmlGenericErrorFunc previous = xmlGenericError;
  void* previousContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
  xmlParseDocument(ctxt.get());
  xmlSetGenericErrorFunc(previousContext, previous);
  return ctxt->wellFormed != 0;
}

// The text without a byte order mark and without a declaration of its own.
std::string_view body(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  if (text.substr(0, 5) == "<?xml" && text.size() > 5 &&
      (text[5] == ' ' || text[5] == '\t' || text[5] == '\r' || text[5] == '\n')) {
    std::size_t end = text.find("?>");
    if (end != std::string_view::npos) {
      text.remove_prefix(end + 2);
      while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) {
        text.remove_prefix(1);
      }
    }
  }
  return text;
}

void raise(OstrelCallError* error, int err, const std::string& path) {
  if (error == nullptr) {
    return;
  }
  error->number = 0;
  error->system_errno = err;
  std::snprintf(error->description, sizeof error->description, "%s: %s", path.c_str(),
                std::strerror(err));
}

// Writes the bytes beside the target, flushes them, then renames over the target.
bool writeAtomically(const std::string& path, const std::string& bytes, OstrelCallError* error) {
  if (int err = ostrel::fs::writeFileAtomically(path, bytes)) {
    raise(error, err, path);
    return false;
  }
  return true;
}

int saveXMLString(const char* xml, size_t xmlLength, const char* path, OstrelCallError* error) {
  if (error != nullptr) {
    error->number = 0;
    error->system_errno = 0;
    error->description[0] = '\0';
  }
  try {
    if (xml == nullptr || path == nullptr || path[0] == '\0') {
      return 0;
    }
    std::string_view text(xml, xmlLength);
    if (!isWellFormed(text)) {
      return 0;
    }
    std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    bytes += body(text);
    return writeAtomically(path, bytes, error) ? 1 : 0;
  } catch (...) {
    raise(error, ENOMEM, path != nullptr ? path : "");
    return 0;
  }
}

const OstrelPluginInterface kInterface = {
    OSTREL_PLUGIN_ABI_VERSION,
    sizeof(OstrelPluginInterface),
    "OstrelXMLUtils.XMLUtilsSrv",
    saveXMLString,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" const OstrelPluginInterface* ostrel_plugin_entry(
    void) {         // NOLINT(readability-identifier-naming)
  xmlInitParser();  // a no-op when the host has initialised libxml2 already
  return &kInterface;
}
