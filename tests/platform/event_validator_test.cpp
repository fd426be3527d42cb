// The event validator answers as libxml2's validator answers for the whole file, and says at
// which event: a document read as a stream, or a loaded tree played, gives the same findings.

#include "platform/xml/event_validator.h"
#include "platform/xml/dom.h"
#include "platform/xml/schema_folder.h"
#include "platform/xml/stream_reader.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::xml {
namespace {

using test_support::TempDir;

constexpr const char* kSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:t="urn:t" xmlns:a="urn:a" targetNamespace="urn:t" elementFormDefault="qualified">
  <xs:import namespace="urn:a" schemaLocation="A.xsd"/>
  <xs:element name="T"><xs:complexType><xs:sequence>
    <xs:element name="A" type="xs:string"/>
    <xs:element name="B"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="\d{2}|[A-Z]{2}\d{5}"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="C" type="xs:dateTime" minOccurs="0"/>
  </xs:sequence><xs:attribute name="kind" type="xs:string" use="required"/>
  <xs:attribute ref="a:flag"/></xs:complexType></xs:element>
</xs:schema>)";
constexpr const char* kImported = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="urn:a"><xs:attribute name="flag" type="xs:boolean"/></xs:schema>)";

// Each finding as "event element kind", the event being the element's start or end.
class Log final : public StreamHandler {
public:
  explicit Log(const CompiledSchema& schema) : m_validator(schema) {}
  bool startElement(const StreamElement& element) override {
    m_open.emplace_back(element.localName);
    note("<", m_validator.startElement(element));
    return true;
  }
  void endElement() override {
    note(">", m_validator.endElement());
    m_open.pop_back();
  }
  void childNode(NodeType type, std::string_view value) override {
    note("#", m_validator.text(type, value));
  }
  bool wantsAttributes() const override { return true; }
  std::vector<std::string> lines;

private:
  void note(const char* event, const std::vector<ValidationFinding>& findings) {
    for (const ValidationFinding& f : findings)
      lines.push_back(std::string(event) + m_open.back() + " " + f.element + " " +
                      std::to_string(static_cast<int>(f.kind)) + " " + f.facet + " " + f.value);
  }
  EventValidator m_validator;
  std::vector<std::string> m_open;
};

// A case is validated from its stream and from its loaded tree; both logs are the expected one.
TEST(EventValidator, FindingsAtTheirEvents) {
  TempDir dir;
  dir.write("T.xsd", kSchema);
  dir.write("A.xsd", kImported);
  const SchemaFolder folder(dir.path());
  const CompiledSchema* schema = folder.schema("T");
  ASSERT_NE(schema, nullptr);
  const std::string valid = R"(<T xmlns="urn:t" xmlns:a="urn:a" kind="k" a:flag="true">)"
                            R"(<A>x</A><B>RU01001</B><C>2024-05-24T00:00:00.000+03:00</C></T>)";
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> lines;
  } cases[] = {
      {"valid, alternatives of the pattern and a date-time with zone", valid, {}},
      {"neighbours swapped", R"(<T xmlns="urn:t" kind="k"><B>12</B><A>x</A></T>)", {"<B B 0  "}},
      {"child missing", R"(<T xmlns="urn:t" kind="k"><A>x</A></T>)", {">T T 1  "}},
      {"value refused by the pattern",
       R"(<T xmlns="urn:t" kind="k"><A>x</A><B>abc</B></T>)",
       {">B B 2 pattern abc"}},
      {"required attribute missing and an attribute of another namespace wrong",
       R"(<T xmlns="urn:t" xmlns:a="urn:a" a:flag="maybe"><A>x</A><B>12</B></T>)",
       {"<T T 3  maybe", "<T T 3  "}},
      {"root of another namespace", R"(<T xmlns="urn:other" kind="k"/>)", {"<T T 5  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.write("d.xml", c.document);
    Log streamed(*schema);
    ASSERT_EQ(streamFile(file, streamed), StreamResult::Read);
    EXPECT_EQ(streamed.lines, c.lines);
    Document document;
    ASSERT_TRUE(document.load(file));
    Log played(*schema);
    ASSERT_EQ(playTree(document.documentElement(), played, false), StreamResult::Read);
    EXPECT_EQ(played.lines, c.lines);
    EXPECT_EQ(validateTree(*schema, document.documentElement()).size(), c.lines.size());
  }
}

// A schema that is not there, or does not compile, gives no validator and says why.
TEST(EventValidator, UnusableSchemas) {
  TempDir dir;
  dir.write("Broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/>");
  SchemaFolder folder(dir.path());
  std::vector<XsdMessage> why;
  EXPECT_EQ(folder.schema("Missing", &why), nullptr);
  ASSERT_FALSE(why.empty());
  EXPECT_EQ(why.back().text, "Не найден файл схемы Missing.xsd");
  EXPECT_EQ(folder.schema("Broken", &why), nullptr);
  EXPECT_EQ(why.back().text, "Схема Broken.xsd не загружена");
  // A schema put into the folder later is compiled then.
  dir.write("Missing.xsd", kImported);
  EXPECT_NE(folder.schema("Missing"), nullptr);
  // The process keeps one set per folder, whatever the spelling of its path.
  EXPECT_EQ(SchemaFolder::of(dir.path()), SchemaFolder::of(dir.path() + "/"));
}

}  // namespace
}  // namespace ostrel::xml
