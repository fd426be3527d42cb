// HtmlTemplateX.Render: renders a document file into an HTML page through a template, an XSLT 1.0
// stylesheet (a full stylesheet, or an HTML page that is itself one in the literal result
// element form), and writes the page atomically.
//
// Templates and documents are untrusted. While a render runs on a thread:
// - every file the stylesheet or the document reaches (imports, includes, document()) is read
//   by this plugin's loader, only from the template's folder or the document's folder, after
//   symbolic links are resolved; any other scheme than a local file is refused;
// - no external entity or DTD is loaded for anything;
// - the stylesheet may not write files, create folders or use the network;
// - template recursion, variables, XPath steps and time are bounded.
// Any refusal, error or empty result fails the render: no page is left behind.

#include "platform/activation/plugin_abi.h"

#include "stylesheet_rewrite_p.h"

#include "platform/fs/atomic_file.h"
#include "platform/fs/file_reading.h"
#include "platform/xml/libxml_ptr_p.h"

#include <libexslt/exslt.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ostrel::xml::detail::DocPtr;
using ostrel::xml::detail::kUntrustedParseOptions;
using ostrel::xml::detail::ParserCtxtPtr;

// Documents keep their entity references; stylesheets have their internal entities replaced
// (a template written as an HTML page may declare &nbsp; and the like) and CDATA made text, as
// XSLT expects. Neither loads a DTD or an external entity.
constexpr int kDocumentOptions = kUntrustedParseOptions | XML_PARSE_NOERROR;
constexpr int kStylesheetOptions =
    kUntrustedParseOptions | XML_PARSE_NOERROR | XML_PARSE_NOENT | XML_PARSE_NOCDATA;

// Bounds of one render. The depth is libxslt's own default. The XPath steps are counted over the
// whole transformation: the declaration's print form, rewritten, takes about 3 million for a
// hundred goods items, 52 million for a thousand and 700 million for five thousand (a 40 MB
// document). The bound is 100 million, or 25 for each byte of a larger document; a render past
// it is given up. $OSTREL_RENDER_MAX_XPATH_STEPS may lower the bound, never raise it.
constexpr int kMaxTemplateDepth = 3000;
constexpr int kMaxTemplateVars = 15000;
constexpr unsigned long kMaxXPathSteps = 100000000UL;
constexpr unsigned long kMaxXPathStepsPerByte = 25;

// A step costs more in a larger document (an axis is one step however many nodes it passes), so
// the work is bounded in time too: a render still running after this many seconds is given up.
// $OSTREL_RENDER_MAX_SECONDS may lower the bound (0: give up at once), never raise it.
constexpr unsigned long kMaxSeconds = 30;

// The environment's value of the bound when it is a number below the bound, else the bound.
unsigned long lowered(const char* variable, unsigned long bound, bool zeroAllowed) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text < '0' || *text > '9') {
    return bound;
  }
  char* end = nullptr;
  errno = 0;
  unsigned long value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || (value == 0 && !zeroAllowed) || value > bound) {
    return bound;
  }
  return value;
}

// The time bound, checked where libxslt looks up a variable: a recursion of a stylesheet goes
// through its parameters. The check is coarse (a single XPath expression over a large document
// may run long between two lookups) but needs no second thread: past the deadline the
// transformation is stopped on its own thread.
// The caller's request to stop is looked at in the same place.
struct Deadline {
  xmlXPathVariableLookupFunc lookup = nullptr;
  void* lookupData = nullptr;
  xsltTransformContextPtr ctxt = nullptr;
  std::chrono::steady_clock::time_point until;
  int (*stopRequested)(void*) = nullptr;
  void* stopContext = nullptr;
  unsigned calls = 0;
  bool expired = false;
  bool stopped = false;
};

xmlXPathObjectPtr lookupBeforeDeadline(void* data, const xmlChar* name, const xmlChar* ns) {
  auto* deadline = static_cast<Deadline*>(data);
  if (!deadline->expired && !deadline->stopped && (deadline->calls++ & 63U) == 0) {
    if (deadline->stopRequested != nullptr && deadline->stopRequested(deadline->stopContext) != 0) {
      deadline->stopped = true;
    } else if (std::chrono::steady_clock::now() >= deadline->until) {
      deadline->expired = true;
    }
  }
  if (deadline->expired || deadline->stopped) {
    // Every later XPath step fails at once, and libxslt stops where it looks at its state.
    deadline->ctxt->state = XSLT_STATE_STOPPED;
    deadline->ctxt->xpathCtxt->opLimit = 1;
    deadline->ctxt->xpathCtxt->opCount = 1;
    return nullptr;
  }
  return deadline->lookup(deadline->lookupData, name, ns);
}
// The failure of a render that its caller stopped.
constexpr const char* kStopped = "формирование страницы остановлено";

// No file larger than this is read as a template or document.
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(INT_MAX);

struct FreeStylesheet {
  void operator()(xsltStylesheet* style) const noexcept { xsltFreeStylesheet(style); }
};
struct FreeTransformContext {
  void operator()(xsltTransformContext* ctxt) const noexcept { xsltFreeTransformContext(ctxt); }
};
struct FreeXmlChars {
  void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};
struct FreeUri {
  void operator()(xmlURI* uri) const noexcept { xmlFreeURI(uri); }
};
using StylesheetPtr = std::unique_ptr<xsltStylesheet, FreeStylesheet>;
using TransformContextPtr = std::unique_ptr<xsltTransformContext, FreeTransformContext>;
using XmlCharsPtr = std::unique_ptr<xmlChar, FreeXmlChars>;
using UriPtr = std::unique_ptr<xmlURI, FreeUri>;

// The render running on this thread: where it may read, and why it failed.
struct RenderScope {
  std::vector<std::string> folders;  // canonical, each ending with "/"
  std::string refusal;               // the first thing refused, "" while none
  std::string messages;              // the parser's and libxslt's messages, joined
  std::string failure;               // the first failure of the render's own steps
  bool refused = false;

  void refuse(const std::string& reason) {
    if (!refused) {
      refusal = reason;
    }
    refused = true;
  }
  void note(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    if (message.empty() || messages.size() > 800) {
      return;
    }
    if (!messages.empty()) {
      messages += messages.back() == ':' ? " " : "; ";
    }
    messages += message;
  }
  void fail(const std::string& reason) {
    if (failure.empty()) {
      failure = reason;
    }
  }
  // Why the render failed: what was refused, else what libxslt said, else the step.
  std::string reason() const {
    if (refused) {
      return refusal;
    }
    if (!messages.empty()) {
      return failure.empty() ? messages : failure + ": " + messages;
    }
    return failure;
  }
};

thread_local RenderScope* t_scope = nullptr;

void ignoreGeneric(void*, const char*, ...) {}

// Marks the render as the thread's own while it runs; libxml2's messages on the thread are
// silenced meanwhile.
class ActiveScope {
public:
  explicit ActiveScope(RenderScope& scope)
      : m_previous(t_scope), m_func(xmlGenericError), m_context(xmlGenericErrorContext) {
    t_scope = &scope;
    xmlSetGenericErrorFunc(nullptr, ignoreGeneric);
  }
  ~ActiveScope() {
    xmlSetGenericErrorFunc(m_context, m_func);
    t_scope = m_previous;
  }
  ActiveScope(const ActiveScope&) = delete;
  ActiveScope& operator=(const ActiveScope&) = delete;

private:
  RenderScope* m_previous;
  xmlGenericErrorFunc m_func;
  void* m_context;
};

xsltDocLoaderFunc g_previousDocLoader = nullptr;
xmlExternalEntityLoader g_previousEntityLoader = nullptr;
xmlGenericErrorFunc g_previousXsltError = nullptr;
void* g_previousXsltErrorContext = nullptr;
xsltSecurityPrefsPtr g_security = nullptr;

std::string canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return std::string();
  }
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The canonical folder of the file, ending with "/"; "" when it cannot be resolved.
std::string canonicalFolder(const std::string& file) {
  std::string resolved = canonical(file);
  std::size_t slash = resolved.rfind('/');
  if (slash == std::string::npos) {
    return std::string();
  }
  return resolved.substr(0, slash + 1);
}

bool allowed(const RenderScope& scope, const std::string& path) {
  std::string resolved = canonical(path);
  if (resolved.empty()) {
    return false;
  }
  for (const std::string& folder : scope.folders) {
    if (resolved.size() > folder.size() && resolved.compare(0, folder.size(), folder) == 0) {
      return true;
    }
  }
  return false;
}

// The local path a URI or path names; false for a URI of another scheme or another host.
bool localPath(const char* uri, std::string& path) {
  if (uri == nullptr || uri[0] == '\0') {
    return false;
  }
  const char* colon = std::strchr(uri, ':');
  const char* slash = std::strchr(uri, '/');
  bool hasScheme = colon != nullptr && (slash == nullptr || colon < slash);
  if (!hasScheme) {
    path = uri;  // a plain path, maybe with blanks that a URI could not hold
    return true;
  }
  UriPtr parsed(xmlParseURI(uri));
  if (parsed == nullptr || parsed->scheme == nullptr || std::strcmp(parsed->scheme, "file") != 0 ||
      parsed->path == nullptr) {
    return false;
  }
  if (parsed->server != nullptr && parsed->server[0] != '\0' &&
      std::strcmp(parsed->server, "localhost") != 0) {
    return false;
  }
  path = parsed->path;
  return true;
}

// Parses the bytes with the options, the names in dict when one is given.
xmlDocPtr parseBytes(const std::string& bytes, const std::string& url, xmlDictPtr dict,
                     int options) {
  if (bytes.size() > kMaxFileBytes) {
    return nullptr;
  }
  ParserCtxtPtr ctxt(xmlNewParserCtxt());
  if (ctxt == nullptr) {
    return nullptr;
  }
  if (dict != nullptr) {
    if (ctxt->dict != nullptr) {
      xmlDictFree(ctxt->dict);
    }
    ctxt->dict = dict;
    xmlDictReference(dict);
  }
  DocPtr doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                               url.c_str(), nullptr, options));
  if (doc == nullptr || ctxt->wellFormed == 0) {
    return nullptr;
  }
  return doc.release();
}

void noteExternalEntity(void* payload, void* data, const xmlChar*) {
  auto* entity = static_cast<xmlEntityPtr>(payload);
  if (entity != nullptr && entity->etype != XML_INTERNAL_GENERAL_ENTITY &&
      entity->etype != XML_INTERNAL_PARAMETER_ENTITY &&
      entity->etype != XML_INTERNAL_PREDEFINED_ENTITY) {
    *static_cast<bool*>(data) = true;
  }
}

// Whether the document declares an external entity. Such a document is refused although the
// entity was not loaded. A document type that only names an external subset is no harm: the
// subset is never read.
bool declaresExternalEntity(xmlDocPtr doc) {
  bool found = false;
  for (xmlDtdPtr dtd : {xmlGetIntSubset(doc), doc->extSubset}) {
    if (dtd == nullptr) {
      continue;
    }
    if (dtd->entities != nullptr) {
      xmlHashScan(static_cast<xmlHashTablePtr>(dtd->entities), noteExternalEntity, &found);
    }
    if (dtd->pentities != nullptr) {
      xmlHashScan(static_cast<xmlHashTablePtr>(dtd->pentities), noteExternalEntity, &found);
    }
  }
  return found;
}

// The loader of stylesheets and documents while a render runs on the thread.
xmlDocPtr loadForRender(const xmlChar* uri, xmlDictPtr dict, int options, void* ctxt,
                        xsltLoadType type) {
  RenderScope* scope = t_scope;
  if (scope == nullptr) {
    return g_previousDocLoader != nullptr ? g_previousDocLoader(uri, dict, options, ctxt, type)
                                          : nullptr;
  }
  const char* name = reinterpret_cast<const char*>(uri);
  std::string path;
  if (!localPath(name, path) || !allowed(*scope, path)) {
    scope->refuse(std::string("чтение запрещено: ") + (name != nullptr ? name : ""));
    return nullptr;
  }
  std::string bytes;
  if (int err = ostrel::fs::readFileBytes(path, bytes)) {
    scope->note(path + ": " + std::strerror(err));
    return nullptr;
  }
  xmlDocPtr doc = parseBytes(bytes, name, dict,
                             type == XSLT_LOAD_DOCUMENT ? kDocumentOptions : kStylesheetOptions);
  if (doc != nullptr && declaresExternalEntity(doc)) {
    xmlFreeDoc(doc);
    scope->refuse(path + ": ссылки на внешние сущности запрещены");
    return nullptr;
  }
  if (doc == nullptr) {
    const xmlError* error = xmlGetLastError();
    scope->note(
        path + ": " +
        (error != nullptr && error->message != nullptr ? error->message : "документ не разобран"));
  }
  return doc;
}

// No external entity or DTD is loaded while a render runs on the thread.
xmlParserInputPtr refuseEntities(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (RenderScope* scope = t_scope) {
    scope->refuse(std::string("внешняя сущность запрещена: ") + (url != nullptr ? url : ""));
    return nullptr;
  }
  return g_previousEntityLoader != nullptr ? g_previousEntityLoader(url, id, ctxt) : nullptr;
}

int checkRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* path) {
  RenderScope* scope = t_scope;
  if (scope != nullptr && path != nullptr && allowed(*scope, path)) {
    return 1;
  }
  if (scope != nullptr) {
    scope->refuse(std::string("чтение запрещено: ") + (path != nullptr ? path : ""));
  }
  return 0;
}

int forbidWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  if (RenderScope* scope = t_scope) {
    scope->refuse(std::string("запись запрещена: ") + (value != nullptr ? value : ""));
  }
  return 0;
}

int forbidNetwork(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  if (RenderScope* scope = t_scope) {
    scope->refuse(std::string("обращение к сети запрещено: ") + (value != nullptr ? value : ""));
  }
  return 0;
}

std::string formatted(const char* format, va_list args) {
  char text[512];
  int n = std::vsnprintf(text, sizeof text, format, args);
  std::string message(text, n < 0 ? 0 : std::min<std::size_t>(n, sizeof text - 1));
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

// libxslt's messages of a render are kept as its failure reason, not printed.
void captureXsltError(void* context, const char* format, ...) {
  RenderScope* scope = t_scope;
  if (scope == nullptr) {
    if (g_previousXsltError != nullptr && g_previousXsltError != captureXsltError) {
      va_list args;
      va_start(args, format);
      std::string message = formatted(format, args);
      va_end(args);
      g_previousXsltError(context, "%s\n", message.c_str());
    }
    return;
  }
  va_list args;
  va_start(args, format);
  std::string message = formatted(format, args);
  va_end(args);
  scope->note(message);
}

void initialise() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    exsltRegisterAll();
    g_previousDocLoader = xsltDocDefaultLoader;
    xsltSetLoaderFunc(loadForRender);
    g_previousEntityLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(refuseEntities);
    g_previousXsltError = xsltGenericError;
    g_previousXsltErrorContext = xsltGenericErrorContext;
    xsltSetGenericErrorFunc(g_previousXsltErrorContext, captureXsltError);
    ostrel::render::registerRewriteFunctions();
    g_security = xsltNewSecurityPrefs();
    if (g_security != nullptr) {
      xsltSetSecurityPrefs(g_security, XSLT_SECPREF_READ_FILE, checkRead);
      xsltSetSecurityPrefs(g_security, XSLT_SECPREF_WRITE_FILE, forbidWrite);
      xsltSetSecurityPrefs(g_security, XSLT_SECPREF_CREATE_DIRECTORY, forbidWrite);
      xsltSetSecurityPrefs(g_security, XSLT_SECPREF_READ_NETWORK, forbidNetwork);
      xsltSetSecurityPrefs(g_security, XSLT_SECPREF_WRITE_NETWORK, forbidNetwork);
    }
  });
}

void describe(OstrelCallError* error, const std::string& text) {
  if (error != nullptr) {
    std::snprintf(error->description, sizeof error->description, "%s", text.c_str());
  }
}

// Whether the result holds anything at all: an element, or text that is not blank.
bool hasContent(xmlNodePtr node) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      return true;
    }
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) &&
        node->content != nullptr) {
      for (const xmlChar* c = node->content; *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') {
          return true;
        }
      }
    }
  }
  return false;
}

// The page's bytes, or false with the reason in scope.
// The stylesheet of the template, its expressions rewritten (stylesheet_rewrite_p.h).
xsltStylesheetPtr parseStylesheet(const std::string& templatePath) {
  DocPtr doc(loadForRender(reinterpret_cast<const xmlChar*>(templatePath.c_str()), nullptr,
                           XSLT_PARSE_OPTIONS, nullptr, XSLT_LOAD_START));
  if (doc == nullptr) {
    return nullptr;
  }
  (void)ostrel::render::rewriteStylesheet(doc.get());
  xsltStylesheetPtr style = xsltParseStylesheetDoc(doc.get());
  if (style != nullptr) {
    (void)doc.release();  // the stylesheet owns it
  }
  return style;
}

struct StopRequest {
  int (*requested)(void*) = nullptr;
  void* context = nullptr;
  bool now() const { return requested != nullptr && requested(context) != 0; }
};

bool renderPage(const std::string& templatePath, const std::string& documentPath,
                const StopRequest& stop, RenderScope& scope, std::string& page) {
  ActiveScope active(scope);
  StylesheetPtr style(parseStylesheet(templatePath));
  if (style == nullptr || style->errors != 0 || scope.refused) {
    scope.fail("шаблон " + templatePath + " не разобран");
    return false;
  }
  DocPtr document(loadForRender(reinterpret_cast<const xmlChar*>(documentPath.c_str()), nullptr,
                                kDocumentOptions, nullptr, XSLT_LOAD_DOCUMENT));
  if (document == nullptr || scope.refused) {
    scope.fail("документ " + documentPath + " не разобран");
    return false;
  }
  if (stop.now()) {
    scope.fail(kStopped);
    return false;
  }
  TransformContextPtr ctxt(xsltNewTransformContext(style.get(), document.get()));
  if (ctxt == nullptr || ctxt->xpathCtxt == nullptr || g_security == nullptr ||
      xsltSetCtxtSecurityPrefs(g_security, ctxt.get()) != 0) {
    scope.fail("нет памяти");
    return false;
  }
  ctxt->maxTemplateDepth = kMaxTemplateDepth;
  ctxt->maxTemplateVars = kMaxTemplateVars;
  struct stat documentStat {};
  const unsigned long documentBytes = ::stat(documentPath.c_str(), &documentStat) == 0
                                          ? static_cast<unsigned long>(documentStat.st_size)
                                          : 0;
  const unsigned long maxSteps =
      lowered("OSTREL_RENDER_MAX_XPATH_STEPS",
              std::max(kMaxXPathSteps, std::min(documentBytes, ULONG_MAX / kMaxXPathStepsPerByte) *
                                           kMaxXPathStepsPerByte),
              /*zeroAllowed=*/false);
  ctxt->xpathCtxt->opLimit = maxSteps;
  ctxt->xpathCtxt->opCount = 0;
  const unsigned long maxSeconds =
      lowered("OSTREL_RENDER_MAX_SECONDS", kMaxSeconds, /*zeroAllowed=*/true);
  Deadline deadline;
  deadline.lookup = ctxt->xpathCtxt->varLookupFunc;
  deadline.lookupData = ctxt->xpathCtxt->varLookupData;
  deadline.ctxt = ctxt.get();
  deadline.until = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  deadline.stopRequested = stop.requested;
  deadline.stopContext = stop.context;
  if (deadline.lookup == nullptr) {
    scope.fail("нет памяти");
    return false;
  }
  xmlXPathRegisterVariableLookup(ctxt->xpathCtxt, lookupBeforeDeadline, &deadline);
  xsltSetCtxtParseOptions(ctxt.get(), kDocumentOptions);
  // The document's order, kept in its elements, makes the comparison of two nodes direct.
  (void)xmlXPathOrderDocElems(document.get());
  ostrel::render::ActiveRewriteCache cache(document.get());
  DocPtr result(
      xsltApplyStylesheetUser(style.get(), document.get(), nullptr, nullptr, nullptr, ctxt.get()));
  if (deadline.stopped) {
    scope.fail(kStopped);
    return false;
  }
  if (result == nullptr || ctxt->state != XSLT_STATE_OK || scope.refused ||
      ctxt->xpathCtxt->opCount >= maxSteps || deadline.expired) {
    if (deadline.expired) {
      scope.fail("шаблон " + templatePath + " не применен: превышено время (" +
                 std::to_string(maxSeconds) + " с)");
    }
    if (ctxt->xpathCtxt->opCount >= maxSteps) {
      scope.fail("шаблон " + templatePath + " не применен: превышено число шагов XPath (" +
                 std::to_string(maxSteps) + ")");
    }
    scope.fail("шаблон " + templatePath + " не применен");
    return false;
  }
  if (!hasContent(result->children)) {
    scope.fail("шаблон " + templatePath + " дал пустую страницу");
    return false;
  }
  xmlChar* bytes = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&bytes, &length, result.get(), style.get()) != 0 || bytes == nullptr ||
      length <= 0) {
    xmlFree(bytes);
    scope.fail("шаблон " + templatePath + " дал пустую страницу");
    return false;
  }
  XmlCharsPtr owned(bytes);
  page.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return true;
}

int renderFileStoppable(const char* templatePath, const char* documentPath, const char* pagePath,
                        int (*stopRequested)(void*), void* stopContext, OstrelCallError* error) {
  if (error != nullptr) {
    error->number = 0;
    error->system_errno = 0;
    error->description[0] = '\0';
  }
  try {
    if (templatePath == nullptr || documentPath == nullptr || pagePath == nullptr ||
        templatePath[0] == '\0' || documentPath[0] == '\0' || pagePath[0] == '\0') {
      describe(error, "не указан файл");
      return 0;
    }
    // The page never replaces the template or the document.
    std::string page = canonical(pagePath);
    if (!page.empty() && (page == canonical(templatePath) || page == canonical(documentPath))) {
      describe(error, std::string(pagePath) + ": страница совпадает с шаблоном или документом");
      return 0;
    }
    // A page left by an earlier render must not stand for this one when it fails.
    if (::unlink(pagePath) != 0 && errno != ENOENT) {
      if (error != nullptr) {
        error->system_errno = errno;
      }
      describe(error, std::string(pagePath) + ": " + std::strerror(errno));
      return 0;
    }
    RenderScope scope;
    for (const char* file : {templatePath, documentPath}) {
      std::string folder = canonicalFolder(file);
      if (!folder.empty()) {
        scope.folders.push_back(folder);
      }
    }
    page.clear();
    const StopRequest stop{stopRequested, stopContext};
    if (!renderPage(templatePath, documentPath, stop, scope, page)) {
      describe(error, scope.reason());
      return 0;
    }
    if (int err = ostrel::fs::writeFileAtomically(pagePath, page)) {
      if (error != nullptr) {
        error->system_errno = err;
      }
      describe(error, std::string(pagePath) + ": " + std::strerror(err));
      return 0;
    }
    return 1;
  } catch (...) {
    if (error != nullptr) {
      error->system_errno = ENOMEM;
    }
    describe(error, std::strerror(ENOMEM));
    return 0;
  }
}

int renderFile(const char* templatePath, const char* documentPath, const char* pagePath,
               OstrelCallError* error) {
  return renderFileStoppable(templatePath, documentPath, pagePath, nullptr, nullptr, error);
}

const OstrelPluginInterface kInterface = {
    OSTREL_PLUGIN_ABI_VERSION,
    sizeof(OstrelPluginInterface),
    "HtmlTemplateX.Render",
    nullptr,
    renderFile,
    renderFileStoppable,
};

}  // namespace

extern "C" const OstrelPluginInterface* ostrel_plugin_entry(
    void) {  // NOLINT(readability-identifier-naming)
  initialise();
  return &kInterface;
}
