#pragma once
// The driver tests' engine over a fresh schema folder of small schemas, with files written
// beside it.

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <cctype>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace ostrel::test_support {

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A schema titled `title` (own prefix = the title in lower case): the root holds one required
// element Code of two digits.
inline std::string codeSchema(const std::string& title) {
  std::string prefix;
  for (char c : title) prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:" +
         prefix + "=\"urn:test:" + title + "\" targetNamespace=\"urn:test:" + title +
         "\" elementFormDefault=\"qualified\">\n"
         "  <xs:element name=\"" +
         title +
         "\">\n"
         "    <xs:annotation><xs:documentation>Документ " +
         title +
         "</xs:documentation></xs:annotation>\n"
         "    <xs:complexType><xs:sequence>\n"
         "      <xs:element name=\"Code\" type=\"" +
         prefix +
         ":Code2Type\">\n"
         "        <xs:annotation><xs:documentation>Код</xs:documentation></xs:annotation>\n"
         "      </xs:element>\n"
         "    </xs:sequence></xs:complexType>\n"
         "  </xs:element>\n"
         "  <xs:simpleType name=\"Code2Type\"><xs:restriction base=\"xs:string\">"
         "<xs:pattern value=\"\\d{2}\"/></xs:restriction></xs:simpleType>\n"
         "</xs:schema>\n";
}

inline std::string codeDoc(const std::string& title, const std::string& code) {
  return "<" + title + " xmlns=\"urn:test:" + title + "\"><Code>" + code + "</Code></" + title +
         ">";
}

// An engine over a fresh schema folder holding the schemas A, B, C and Foo.
struct CheckFixture {
  TempDir schemes;
  TempDir files;
  clsXMLViewer engine;
  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope{prompter};
  CheckFixture() {
    for (const char* title : {"A", "B", "C", "Foo"})
      writeFile(schemes.slashed() + title + ".xsd", codeSchema(title));
    engine.sSchemesDir = schemes.slashed();
  }
  std::string file(const std::string& name, const std::string& text) {
    std::string path = files.slashed() + name;
    writeFile(path, text);
    return path;
  }
  bool schemaRead(const std::string& title) const {
    return engine.ctnXSDTree->Children.contains(title);
  }
};

}  // namespace ostrel::test_support
