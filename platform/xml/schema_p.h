#pragma once
// What the schema folder, the full validation and the event validator share inside
// platform/xml: the compiled schema itself and the quieting and collecting of libxml2's errors.

#include "platform/xml/schema_folder.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::xml {

struct SchemaFree {
  void operator()(xmlSchemaPtr schema) const noexcept { xmlSchemaFree(schema); }
};

class CompiledSchema {
public:
  explicit CompiledSchema(xmlSchemaPtr schema) : m_schema(schema) {}
  xmlSchemaPtr get() const { return m_schema.get(); }

private:
  std::unique_ptr<xmlSchema, SchemaFree> m_schema;
};

namespace detail {

// Sets up libxml2's schema support once for the process (the built-in types, the loader that
// keeps a compiling schema inside its folder).
void initSchemas();

// libxml2's text without its final line end and blanks.
std::string trimmedMessage(const char* message);

// Collects the errors of libxml2's callbacks; warnings are left out.
struct Collector {
  std::vector<XsdMessage> messages;
  const std::filesystem::path* schemaFolder = nullptr;  // set: messages about schema files name
                                                        // the file
};
void collect(void* userData, xmlErrorPtr error);

// libxml2's own error output is silenced on this thread while one of our calls runs; with a
// collector, structured errors that reach the global handler go to it, else nowhere.
class QuietErrors {
public:
  explicit QuietErrors(Collector* structured);
  ~QuietErrors();
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

private:
  xmlGenericErrorFunc m_func;
  void* m_context;
  xmlStructuredErrorFunc m_structured;
  void* m_structuredContext;
};

}  // namespace detail
}  // namespace ostrel::xml
