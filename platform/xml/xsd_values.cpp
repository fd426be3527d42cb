#include "platform/xml/xsd_values.h"

#include "platform/xml/parser_setup.h"
#include "platform/xml/schema_p.h"

#include <libxml/globals.h>
#include <libxml/xmlregexp.h>
#include <libxml/xmlschemastypes.h>

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace ostrel::xml {

struct XsdRegexp::Compiled {
  explicit Compiled(xmlRegexpPtr compiled) : regexp(compiled) {}
  ~Compiled() { xmlRegFreeRegexp(regexp); }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  xmlRegexpPtr regexp;
};

namespace {

constexpr const char* kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
// Compiled patterns kept for later callers; beyond this many distinct texts a pattern is
// compiled for its caller alone, so that schemas from outside cannot grow the store without end.
constexpr std::size_t kMaxKeptPatterns = 4096;

xmlSchemaTypePtr builtInType(std::string_view localName) {
  detail::initLibrary();
  const std::string name(localName);
  return xmlSchemaGetPredefinedType(reinterpret_cast<const xmlChar*>(name.c_str()),
                                    reinterpret_cast<const xmlChar*>(kSchemaNamespace));
}

const xmlChar* chars(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

struct FreeValue {
  void operator()(xmlSchemaVal* value) const noexcept { xmlSchemaFreeValue(value); }
};
using ValuePtr = std::unique_ptr<xmlSchemaVal, FreeValue>;

ValuePtr valueOf(xmlSchemaTypePtr type, const std::string& text) {
  xmlSchemaValPtr value = nullptr;
  detail::QuietErrors silent(nullptr);
  if (xmlSchemaValPredefTypeNode(type, chars(text), &value, nullptr) != 0) {
    if (value) xmlSchemaFreeValue(value);
    return nullptr;
  }
  return ValuePtr(value);
}

}  // namespace

XsdRegexp::~XsdRegexp() { delete m_compiled; }

bool XsdRegexp::matches(const std::string& value) const noexcept {
  return m_compiled && xmlRegexpExec(m_compiled->regexp, chars(value)) == 1;
}

std::shared_ptr<const XsdRegexp> XsdRegexp::compile(const std::string& pattern) noexcept {
  // Kept for the life of the process (never destroyed, so no thread meets it half gone at exit).
  static std::mutex& mutex = *new std::mutex;
  static auto& kept = *new std::unordered_map<std::string, std::shared_ptr<const XsdRegexp>>;
  try {
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = kept.find(pattern);
      if (found != kept.end()) return found->second;
    }
    detail::initLibrary();
    xmlRegexpPtr regexp = nullptr;
    {
      detail::QuietErrors silent(nullptr);
      regexp = xmlRegexpCompile(chars(pattern));
    }
    std::shared_ptr<const XsdRegexp> compiled;
    if (regexp) {
      Compiled* owner = new (std::nothrow) Compiled(regexp);
      if (!owner) {
        xmlRegFreeRegexp(regexp);
        return nullptr;
      }
      std::unique_ptr<Compiled> holder(owner);
      std::unique_ptr<const XsdRegexp> object(new XsdRegexp(holder.release()));
      compiled = std::move(object);
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Another thread may have compiled it meanwhile: the first one kept stands.
    if (kept.size() < kMaxKeptPatterns) return kept.emplace(pattern, compiled).first->second;
    return compiled;
  } catch (...) {
    return nullptr;
  }
}

bool isBuiltInType(std::string_view localName) noexcept {
  try {
    return builtInType(localName) != nullptr;
  } catch (...) {
    return false;
  }
}

std::optional<bool> inLexicalSpace(std::string_view localName, const std::string& text) noexcept {
  try {
    xmlSchemaTypePtr type = builtInType(localName);
    if (!type) return std::nullopt;
    detail::QuietErrors silent(nullptr);
    // As the validator reads a value: the text as given, not normalised on the way.
    xmlSchemaValPtr value = nullptr;
    const int result = xmlSchemaValPredefTypeNodeNoNorm(type, chars(text), &value, nullptr);
    if (value) xmlSchemaFreeValue(value);
    return result == 0;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<int> compareValues(std::string_view localName, const std::string& a,
                                 const std::string& b) noexcept {
  try {
    xmlSchemaTypePtr type = builtInType(localName);
    if (!type) return std::nullopt;
    ValuePtr first = valueOf(type, a);
    ValuePtr second = valueOf(type, b);
    if (!first || !second) return std::nullopt;
    const int order = xmlSchemaCompareValues(first.get(), second.get());
    if (order < -1 || order > 1) return std::nullopt;
    return order;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace ostrel::xml
