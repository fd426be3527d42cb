#pragma once
// Full XSD validation of document files with libxml2's schema validator, as a second answer
// beside the check's own reading of the schemas.
//
// The schemas come from the folder's SchemaFolder, compiled once and shared by every thread that
// validates (each validation has its own context). Documents are untrusted: nothing comes from
// the network, and a document's external entities and DTDs are not loaded. No operation throws.

#include "platform/xml/schema_folder.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::xml {

// The answer for one document of a file.
struct XsdDocumentVerdict {
  std::string title;      // the root element's name as written; the schema is title + ".xsd"
  bool envelope = false;  // the container itself, validated whole
  std::size_t member =
      0;  // 1, 2 ... for a container's members; 0 for the envelope or a plain document
  bool valid = false;
  std::vector<XsdMessage> messages;
};

// The answer for one file: a plain document has one verdict; a container the envelope's, then
// its members' in document order. A file that does not parse has one verdict (title "", not
// valid) with the parse error.
struct XsdFileVerdict {
  std::vector<XsdDocumentVerdict> documents;
  bool valid() const;
};

class XsdValidator {
public:
  // schemaFolder: where the schemas are (title + ".xsd"); membersPath: the child path, from a
  // container's root, of the elements whose one child node is a member ("ContainerDoc/DocBody"),
  // names compared as written. A file with no such member is a plain document.
  XsdValidator(std::string schemaFolder, std::string membersPath);
  ~XsdValidator();
  XsdValidator(const XsdValidator&) = delete;
  XsdValidator& operator=(const XsdValidator&) = delete;

  // Validates each document of the file against its schema; safe to call from many threads.
  XsdFileVerdict validateFile(const std::string& path) const noexcept;

  // The texts of this layer's own messages.
  static std::string schemaMissingText(const std::string& schemaFile) {
    return SchemaFolder::schemaMissingText(schemaFile);
  }
  static std::string schemaUnusableText(const std::string& schemaFile) {
    return SchemaFolder::schemaUnusableText(schemaFile);
  }
  static std::string refusedLocationText(const std::string& location) {
    return SchemaFolder::refusedLocationText(location);
  }

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ostrel::xml
