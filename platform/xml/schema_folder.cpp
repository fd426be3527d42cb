#include "platform/xml/schema_folder.h"

#include "platform/xml/parser_setup.h"
#include "platform/xml/schema_p.h"

#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemastypes.h>

#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

namespace ostrel::xml {
namespace {

namespace stdfs = std::filesystem;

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
      guard->refused.push_back(SchemaFolder::refusedLocationText(display));
      return nullptr;
    }
  } catch (...) {
    guard->failed = true;
    return nullptr;
  }
  return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

// A title's schema, compiled once; null with the reasons when it cannot be used.
struct Entry {
  std::once_flag once;
  std::unique_ptr<CompiledSchema> schema;
  std::vector<XsdMessage> failure;
  bool missing = false;  // there was no file: one that appears later is compiled then
};

}  // namespace

// ---- messages --------------------------------------------------------------------------------

void detail::initSchemas() {
  static std::once_flag once;
  std::call_once(once, [] {
    detail::initLibrary();
    // The built-in types are set up once, before any thread compiles a schema.
    xmlSchemaInitTypes();
    g_nextLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(guardedLoader);
  });
}

std::string detail::trimmedMessage(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

void detail::collect(void* userData, xmlErrorPtr error) {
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

detail::QuietErrors::QuietErrors(Collector* structured)
    : m_func(xmlGenericError),
      m_context(xmlGenericErrorContext),
      m_structured(xmlStructuredError),
      m_structuredContext(xmlStructuredErrorContext) {
  xmlSetGenericErrorFunc(nullptr, detail::silentGenericError);
  if (structured != nullptr)
    xmlSetStructuredErrorFunc(structured, collect);
  else
    xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
}

detail::QuietErrors::~QuietErrors() {
  xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
  xmlSetGenericErrorFunc(m_context, m_func);
}

// ---- the folder ------------------------------------------------------------------------------

struct SchemaFolder::Impl {
  std::string folder;  // with a final "/"
  LoadGuard guardTemplate;
  mutable std::mutex mutex;
  mutable std::map<std::string, std::shared_ptr<Entry>> entries;

  const Entry& entryOf(const std::string& title) const {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard<std::mutex> lock(mutex);
      std::shared_ptr<Entry>& slot = entries[title];
      if (!slot || (slot->missing && fileExists(title))) slot = std::make_shared<Entry>();
      entry = slot;
    }
    std::call_once(entry->once, [&] { compile(*entry, title); });
    return *entry;
  }

  bool fileExists(const std::string& title) const {
    std::error_code ec;
    return !title.empty() && stdfs::is_regular_file(folder + title + ".xsd", ec);
  }

  void compile(Entry& entry, const std::string& title) const {
    const std::string fileName = title + ".xsd";
    const std::string file = folder + fileName;
    if (!fileExists(title)) {
      entry.failure.push_back(XsdMessage{0, schemaMissingText(fileName)});
      entry.missing = true;
      return;
    }
    LoadGuard guard = guardTemplate;
    detail::Collector collector;
    collector.schemaFolder = &guard.folder;
    xmlSchemaPtr schema = nullptr;
    {
      detail::QuietErrors quiet(&collector);
      t_guard = &guard;
      xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(file.c_str());
      if (pctxt != nullptr) {
        xmlSchemaSetParserStructuredErrors(pctxt, detail::collect, &collector);
        schema = xmlSchemaParse(pctxt);
        xmlSchemaFreeParserCtxt(pctxt);
      }
      t_guard = nullptr;
    }
    auto compiled = std::make_unique<CompiledSchema>(schema);
    if (!guard.refused.empty() || guard.failed) {
      // A schema that reached out of its folder is not used, whatever libxml2 made of it.
      for (std::string& text : guard.refused)
        entry.failure.push_back(XsdMessage{0, std::move(text)});
      entry.failure.push_back(XsdMessage{0, schemaUnusableText(fileName)});
    } else if (compiled->get() == nullptr) {
      entry.failure = std::move(collector.messages);
      entry.failure.push_back(XsdMessage{0, schemaUnusableText(fileName)});
    } else {
      entry.schema = std::move(compiled);
    }
  }
};

std::shared_ptr<const SchemaFolder> SchemaFolder::of(const std::string& folder) {
  static std::mutex mutex;
  static auto* folders = new std::map<std::string, std::shared_ptr<const SchemaFolder>>();
  std::error_code ec;
  std::string key = stdfs::absolute(stdfs::path(folder), ec).lexically_normal().string();
  if (ec) key = folder;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  std::lock_guard<std::mutex> lock(mutex);
  std::shared_ptr<const SchemaFolder>& slot = (*folders)[key];
  if (!slot) slot = std::make_shared<SchemaFolder>(folder);
  return slot;
}

SchemaFolder::SchemaFolder(std::string folder) : m_impl(std::make_unique<Impl>()) {
  detail::initSchemas();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::error_code ec;
  LoadGuard& guard = m_impl->guardTemplate;
  guard.folder = stdfs::absolute(stdfs::path(folder), ec).lexically_normal();
  if (!guard.folder.has_filename()) guard.folder = guard.folder.parent_path();
  guard.realFolder = stdfs::weakly_canonical(guard.folder, ec);
  if (ec) guard.realFolder = guard.folder;
  m_impl->folder = std::move(folder);
}

SchemaFolder::~SchemaFolder() = default;

const CompiledSchema* SchemaFolder::schema(const std::string& title,
                                           std::vector<XsdMessage>* failure) const noexcept {
  try {
    const Entry& entry = m_impl->entryOf(title);
    if (!entry.schema && failure) *failure = entry.failure;
    return entry.schema.get();
  } catch (...) {
    return nullptr;
  }
}

std::string SchemaFolder::schemaMissingText(const std::string& schemaFile) {
  return "Не найден файл схемы " + schemaFile;
}

std::string SchemaFolder::schemaUnusableText(const std::string& schemaFile) {
  return "Схема " + schemaFile + " не загружена";
}

std::string SchemaFolder::refusedLocationText(const std::string& location) {
  return "Ссылка на схему вне каталога схем отклонена: " + location;
}

}  // namespace ostrel::xml
