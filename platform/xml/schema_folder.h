#pragma once
// The XSD schemas of one folder, compiled by libxml2's schema parser on first use of each title
// and kept: the check's validation of documents and the full validation of --xsd take them from
// here, so that every engine, worker and window of the process shares one compilation.
//
// Schemas are untrusted: nothing is loaded from the network, a schema document's external
// entities and DTDs are not loaded, and a schema loads no file outside its folder (an import or
// include that leads out of it is refused, and the schema is not used). No operation throws.

#include <memory>
#include <string>
#include <vector>

namespace ostrel::xml {

// One message of a validation or of a schema's compilation.
struct XsdMessage {
  long line = 0;     // the line in the validated file; 0 when it is about no place in the file
  std::string text;  // the validator's text (without a final line end), or this layer's own
};

// A compiled schema: read-only once made, so any number of threads validate with it at once.
class CompiledSchema;

class SchemaFolder {
public:
  // The folder's schemas as this process keeps them (one set per folder, made on first use).
  static std::shared_ptr<const SchemaFolder> of(const std::string& folder);

  explicit SchemaFolder(std::string folder);
  ~SchemaFolder();
  SchemaFolder(const SchemaFolder&) = delete;
  SchemaFolder& operator=(const SchemaFolder&) = delete;

  // The schema of the title (folder + title + ".xsd"), compiled on first use; null when the
  // file is missing or the schema cannot be used, and then failure (when given) says why. A file
  // missing at first is compiled once it is there; a schema compiled stays as it was compiled.
  const CompiledSchema* schema(const std::string& title,
                               std::vector<XsdMessage>* failure = nullptr) const noexcept;

  // The texts of this layer's own messages.
  static std::string schemaMissingText(const std::string& schemaFile);
  static std::string schemaUnusableText(const std::string& schemaFile);
  static std::string refusedLocationText(const std::string& location);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ostrel::xml
