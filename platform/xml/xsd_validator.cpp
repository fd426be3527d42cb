#include "platform/xml/xsd_validator.h"

#include "platform/xml/parser_setup.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlschemastypes.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

namespace ostrel::xml {
namespace {

namespace stdfs = std::filesystem;

// The document is parsed as the validator's own tools parse it: every text kept, entities not
// substituted, big line numbers kept; never from the network.
constexpr int kDocumentOptions = XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;

// ---- what a schema may load ------------------------------------------------------------------

// Set on the thread while it compiles a schema: the folder its files must stay in, and the
// locations refused so far.
struct LoadGuard {
  stdfs::path folder;      // absolute, lexically normal
  stdfs::path realFolder;  // with symbolic links resolved
  std::vector<std::string> refused;
  bool failed = false;  // a location could not be looked at: refused without a text
};

thread_local LoadGuard* t_guard = nullptr;
xmlExternalEntityLoader g_nextLoader = nullptr;

// Whether a location that libxml2 is about to open lies inside the guard's folder; display is
// how the refusal names it (relative to the folder where it is a path).
bool insideFolder(const LoadGuard& guard, const std::string& location, std::string& display) {
  display = location;
  if (location.empty() || location.find("://") != std::string::npos ||
      location.rfind("file:", 0) == 0)
    return false;
  std::error_code ec;
  const stdfs::path absolute = stdfs::absolute(stdfs::path(location), ec).lexically_normal();
  if (ec) return false;
  display = absolute.lexically_relative(guard.folder).string();
  if (display.empty()) display = location;
  const stdfs::path real = stdfs::weakly_canonical(absolute, ec);
  if (ec) return false;
  const stdfs::path inside = real.lexically_relative(guard.realFolder);
  return !inside.empty() && *inside.begin() != ".." && inside != ".";
}

// While a schema compiles, only its folder's files are opened, and nothing a schema document
// asks for from inside itself (an external entity or DTD); everyone else goes on to the loader
// that was there before.
xmlParserInputPtr guardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  LoadGuard* guard = t_guard;
  if (guard == nullptr) return g_nextLoader != nullptr ? g_nextLoader(url, id, ctxt) : nullptr;
  // A schema document is opened by a fresh context with no input yet; a context that already
  // reads one asks for a DTD, and a context for a sub-document (input_id above 1) for an
  // external entity.
  if (ctxt != nullptr && (ctxt->inputNr > 0 || ctxt->input_id > 1)) return nullptr;
  // The file may be opened under the location as given or with its %-escapes undone: both
  // must stay inside. Nothing is thrown back into libxml2: a failure here refuses the file.
  try {
    const std::string location = url != nullptr ? url : "";
    std::string unescaped = location;
    if (char* plain = xmlURIUnescapeString(location.c_str(), 0, nullptr)) {
      unescaped = plain;
      xmlFree(plain);
    }
    std::string display;
    if (!insideFolder(*guard, location, display) || !insideFolder(*guard, unescaped, display)) {
      guard->refused.push_back(XsdValidator::refusedLocationText(display));
      return nullptr;
    }
  } catch (...) {
    guard->failed = true;
    return nullptr;
  }
  return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

void initValidator() {
  static std::once_flag once;
  std::call_once(once, [] {
    detail::initLibrary();
    // The built-in types are set up once, before any thread compiles a schema.
    xmlSchemaInitTypes();
    g_nextLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(guardedLoader);
  });
}

// ---- messages --------------------------------------------------------------------------------

std::string trimmedMessage(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// Collects the errors of libxml2's callbacks; warnings are left out.
struct Collector {
  std::vector<XsdMessage> messages;
  const stdfs::path* schemaFolder = nullptr;  // set: messages about schema files name the file
};

void collect(void* userData, xmlErrorPtr error) {
  if (userData == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  auto* collector = static_cast<Collector*>(userData);
  try {
    XsdMessage message;
    message.text = trimmedMessage(error->message);
    if (collector->schemaFolder != nullptr) {
      // About a schema, not about a place in the document.
      std::string where;
      if (error->file != nullptr) {
        std::error_code ec;
        stdfs::path file = stdfs::absolute(stdfs::path(error->file), ec).lexically_normal();
        where = ec ? std::string(error->file)
                   : file.lexically_relative(*collector->schemaFolder).string();
        if (where.empty()) where = error->file;
        if (error->line > 0) where += ":" + std::to_string(error->line);
        message.text = where + ": " + message.text;
      }
    } else {
      message.line = error->line;
    }
    collector->messages.push_back(std::move(message));
  } catch (...) {
    // A message that could not be kept is lost; the verdict still stands.
  }
}

// libxml2's own error output is silenced on this thread while one of our calls runs.
class QuietErrors {
public:
  explicit QuietErrors(Collector* structured)
      : m_func(xmlGenericError),
        m_context(xmlGenericErrorContext),
        m_structured(xmlStructuredError),
        m_structuredContext(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, detail::silentGenericError);
    if (structured != nullptr) xmlSetStructuredErrorFunc(structured, collect);
  }
  ~QuietErrors() {
    xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
    xmlSetGenericErrorFunc(m_context, m_func);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

private:
  xmlGenericErrorFunc m_func;
  void* m_context;
  xmlStructuredErrorFunc m_structured;
  void* m_structuredContext;
};

// ---- documents -------------------------------------------------------------------------------

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct SchemaFree {
  void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};

std::string qualifiedName(const xmlNode* node) {
  std::string name = node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
  if (node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->prefix != nullptr)
    name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The child nodes as the check's tree has them: text of white space only is not one of them,
// unless xml:space="preserve" is in force.
std::vector<xmlNodePtr> significantChildren(xmlNodePtr element) {
  std::vector<xmlNodePtr> children;
  const bool preserve = xmlNodeGetSpacePreserve(element) == 1;
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE && !preserve && child->content != nullptr &&
        detail::isBlankText(reinterpret_cast<const char*>(child->content)))
      continue;
    children.push_back(child);
  }
  return children;
}

// The members of a container: the one child node of each element at the path, in document order.
std::vector<xmlNodePtr> containerMembers(xmlNodePtr root, const std::vector<std::string>& path) {
  std::vector<xmlNodePtr> level{root};
  for (const std::string& name : path) {
    std::vector<xmlNodePtr> next;
    for (xmlNodePtr parent : level)
      for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && qualifiedName(child) == name) next.push_back(child);
    level = std::move(next);
  }
  std::vector<xmlNodePtr> members;
  if (path.empty()) return members;
  for (xmlNodePtr body : level) {
    std::vector<xmlNodePtr> children = significantChildren(body);
    if (children.size() == 1) members.push_back(children.front());
  }
  return members;
}

XsdDocumentVerdict notParsed(const std::string& text, long line) {
  XsdDocumentVerdict verdict;
  verdict.messages.push_back(XsdMessage{line, text});
  return verdict;
}

// The file's bytes; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Parses the file for validation; on failure verdict holds why.
DocPtr parseDocument(const std::string& path, XsdDocumentVerdict& failure) {
  std::string bytes;
  if (!readWholeFile(path, bytes)) {
    failure = notParsed("The file cannot be read", 0);
    return nullptr;
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    failure = notParsed("Document is too large", 0);
    return nullptr;
  }
  if (detail::tooManyAttributes(bytes)) {
    failure = notParsed("An element has more than " +
                            std::to_string(detail::kMaxAttributesPerElement) + " attributes",
                        0);
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    failure = notParsed("Out of memory", 0);
    return nullptr;
  }
  detail::ParseCapture capture;
  ctxt->_private = &capture;
  ctxt->sax->serror = detail::captureStructuredError;
  ctxt->sax->initialized = XML_SAX2_MAGIC;
  ctxt->vctxt.error = detail::silentGenericError;
  ctxt->vctxt.warning = detail::silentGenericError;
  DocPtr doc;
  {
    detail::ActiveContext active(ctxt);
    doc.reset(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), path.c_str(),
                                nullptr, kDocumentOptions));
  }
  const bool wellFormed = ctxt->wellFormed != 0 && doc != nullptr && !capture.haveError;
  xmlFreeParserCtxt(ctxt);
  if (!wellFormed || xmlDocGetRootElement(doc.get()) == nullptr) {
    failure = notParsed(capture.haveError ? capture.first.reason : "The document did not load",
                        capture.haveError ? capture.first.line : 0);
    return nullptr;
  }
  return doc;
}

}  // namespace

// ---- the validator ---------------------------------------------------------------------------

// A title's schema, compiled once; null with the reasons when it cannot be used.
struct CompiledSchema {
  std::once_flag once;
  std::unique_ptr<xmlSchema, SchemaFree> schema;
  std::vector<XsdMessage> failure;
};

struct XsdValidator::Impl {
  std::string folder;  // with a final "/"
  LoadGuard guardTemplate;
  std::vector<std::string> membersPath;
  mutable std::mutex mutex;
  mutable std::map<std::string, std::shared_ptr<CompiledSchema>> schemas;

  const CompiledSchema& schemaOf(const std::string& title) const {
    std::shared_ptr<CompiledSchema> entry;
    {
      std::lock_guard<std::mutex> lock(mutex);
      std::shared_ptr<CompiledSchema>& slot = schemas[title];
      if (!slot) slot = std::make_shared<CompiledSchema>();
      entry = slot;
    }
    std::call_once(entry->once, [&] { compile(*entry, title); });
    return *entry;
  }

  void compile(CompiledSchema& entry, const std::string& title) const {
    const std::string fileName = title + ".xsd";
    const std::string file = folder + fileName;
    std::error_code ec;
    if (title.empty() || !stdfs::is_regular_file(file, ec)) {
      entry.failure.push_back(XsdMessage{0, schemaMissingText(fileName)});
      return;
    }
    LoadGuard guard = guardTemplate;
    Collector collector;
    collector.schemaFolder = &guard.folder;
    xmlSchemaPtr schema = nullptr;
    {
      QuietErrors quiet(&collector);
      t_guard = &guard;
      xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(file.c_str());
      if (pctxt != nullptr) {
        xmlSchemaSetParserStructuredErrors(pctxt, collect, &collector);
        schema = xmlSchemaParse(pctxt);
        xmlSchemaFreeParserCtxt(pctxt);
      }
      t_guard = nullptr;
    }
    entry.schema.reset(schema);
    if (!guard.refused.empty() || guard.failed) {
      // A schema that reached out of its folder is not used, whatever libxml2 made of it.
      entry.schema.reset();
      for (std::string& text : guard.refused)
        entry.failure.push_back(XsdMessage{0, std::move(text)});
      entry.failure.push_back(XsdMessage{0, schemaUnusableText(fileName)});
    } else if (!entry.schema) {
      entry.failure = std::move(collector.messages);
      entry.failure.push_back(XsdMessage{0, schemaUnusableText(fileName)});
    }
  }

  // Validates the whole document (element null) or one element of it as a document of its own.
  XsdDocumentVerdict validate(xmlDocPtr doc, xmlNodePtr element, const std::string& title) const {
    XsdDocumentVerdict verdict;
    verdict.title = title;
    const CompiledSchema& compiled = schemaOf(title);
    if (!compiled.schema) {
      verdict.messages = compiled.failure;
      return verdict;
    }
    Collector collector;
    int rc = -1;
    {
      QuietErrors quiet(nullptr);
      xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(compiled.schema.get());
      if (vctxt != nullptr) {
        xmlSchemaSetValidStructuredErrors(vctxt, collect, &collector);
        rc = element != nullptr ? xmlSchemaValidateOneElement(vctxt, element)
                                : xmlSchemaValidateDoc(vctxt, doc);
        xmlSchemaFreeValidCtxt(vctxt);
      }
    }
    verdict.valid = rc == 0;
    verdict.messages = std::move(collector.messages);
    if (!verdict.valid && verdict.messages.empty())
      verdict.messages.push_back(XsdMessage{0, "Internal error of the validator"});
    return verdict;
  }

  XsdFileVerdict validateFile(const std::string& path) const {
    XsdFileVerdict result;
    XsdDocumentVerdict failure;
    DocPtr doc = parseDocument(path, failure);
    if (!doc) {
      result.documents.push_back(std::move(failure));
      return result;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    const std::vector<xmlNodePtr> members = containerMembers(root, membersPath);
    XsdDocumentVerdict whole = validate(doc.get(), nullptr, qualifiedName(root));
    whole.envelope = !members.empty();
    result.documents.push_back(std::move(whole));
    std::size_t number = 0;
    for (xmlNodePtr member : members) {
      ++number;
      XsdDocumentVerdict verdict;
      if (member->type == XML_ELEMENT_NODE) {
        verdict = validate(doc.get(), member, qualifiedName(member));
      } else {
        verdict.messages.push_back(
            XsdMessage{xmlGetLineNo(member), "Вложенный документ не является элементом"});
      }
      verdict.member = number;
      result.documents.push_back(std::move(verdict));
    }
    return result;
  }
};

bool XsdFileVerdict::valid() const {
  for (const XsdDocumentVerdict& document : documents)
    if (!document.valid) return false;
  return !documents.empty();
}

XsdValidator::XsdValidator(std::string schemaFolder, std::string membersPath)
    : m_impl(std::make_unique<Impl>()) {
  initValidator();
  if (!schemaFolder.empty() && schemaFolder.back() != '/') schemaFolder += '/';
  std::error_code ec;
  m_impl->guardTemplate.folder = stdfs::absolute(stdfs::path(schemaFolder), ec).lexically_normal();
  if (m_impl->guardTemplate.folder.has_filename() == false)
    m_impl->guardTemplate.folder = m_impl->guardTemplate.folder.parent_path();
  m_impl->guardTemplate.realFolder = stdfs::weakly_canonical(m_impl->guardTemplate.folder, ec);
  if (ec) m_impl->guardTemplate.realFolder = m_impl->guardTemplate.folder;
  m_impl->folder = std::move(schemaFolder);
  m_impl->membersPath = splitPath(membersPath);
}

XsdValidator::~XsdValidator() = default;

XsdFileVerdict XsdValidator::validateFile(const std::string& path) const noexcept {
  try {
    return m_impl->validateFile(path);
  } catch (...) {
    XsdFileVerdict result;
    try {
      result.documents.push_back(notParsed("Out of memory", 0));
    } catch (...) {
      result.documents.clear();
    }
    return result;
  }
}

std::string XsdValidator::schemaMissingText(const std::string& schemaFile) {
  return "Не найден файл схемы " + schemaFile;
}

std::string XsdValidator::schemaUnusableText(const std::string& schemaFile) {
  return "Схема " + schemaFile + " не загружена";
}

std::string XsdValidator::refusedLocationText(const std::string& location) {
  return "Ссылка на схему вне каталога схем отклонена: " + location;
}

}  // namespace ostrel::xml
