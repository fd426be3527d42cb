#include "engine/clsXMLViewer.h"
#include "engine/number_reading.h"

#include "schema_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using schema_test::describeParams;
using schema_test::schema;
using schema_test::SchemaFixture;

// The number reader: sign, digits, one point; nothing else.
TEST(ReadNumber, Forms) {
  struct Case {
    const char* text;
    // nullopt marks a text that must be refused, which keeps refusal apart from a value of 0.
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12", 12.0},
      {"-3.5", -3.5},
      {"+0.25", 0.25},
      {".5", 0.5},
      {"7.", 7.0},
      {"0", 0.0},
      {"-0", -0.0},
      {"4294967295", 4294967295.0},
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+.", std::nullopt},
      {"1e3", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"--1", std::nullopt},
      {"0x10", std::nullopt},
      {"1 000", std::nullopt},
      {"unbounded", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Exact comparison suits this table because its values, such as 0.25 and 4294967295, have an
    // exact double form. Since -0.0 == 0.0, the "-0" row shows acceptance and a zero value, not
    // the sign.
    EXPECT_EQ(readNumber(c.text), c.value);
  }
}

// One element "V" of the simple type "T" defined by the given restriction body and base.
std::string leafSchema(const std::string& base, const std::string& facets,
                       const std::string& more = "") {
  // The arguments go into the XML unescaped, so facets and more must be well-formed fragments.
  // more lands beside T, after its closing tag, and can define a further named type for base to
  // refer to, as the row with t:Base does.
  return schema(
      "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
      "<xs:element name=\"V\" type=\"t:T\"/></xs:sequence></xs:complexType></xs:element>"
      "<xs:simpleType name=\"T\"><xs:restriction base=\"" +
      base + "\">" + facets + "</xs:restriction></xs:simpleType>" + more);
}

// Which facets a restriction contributes, and which win, in collection order.
TEST(Restrictions, Facets) {
  struct Case {
    const char* name;
    std::string schema;
    const char* params;
  };
  // Facet numbers are stored as doubles and the defaults in these rows as integers, so the line
  // shows the source: xs:int with minInclusive 0 gives MinInclusive=d:0 from the facet but
  // MaxInclusive=i:2147483647 from the defaults. The nearer type wins: T has maxLength 20 over a
  // Base with 50 and minLength 1, so MaxLen stays 20 and only MinLen=d:1 comes from Base. The
  // pattern \d+ translates to no clauses, so its row has no LikeClauses, yet minInclusive 5 is
  // still passed over and the defaults fill both bounds.
  const Case cases[] = {
      {"pattern wins over enumerations",
       leafSchema("xs:string", "<xs:pattern value=\"\\d{2}\"/><xs:enumeration value=\"ab\"/>"),
       "MaxOccurs=\"\"; LikeClauses=[##]; MaxLen=i:255; DataType=i:8; Required=true; "
       "Documentation=\"\""},
      {"enumerations as clauses, as they stand",
       leafSchema("xs:string", "<xs:enumeration value=\"a*\"/><xs:enumeration value=\"#1\"/>"),
       "MaxOccurs=\"\"; LikeClauses=[a*,#1]; MaxLen=i:255; DataType=i:8; Required=true; "
       "Documentation=\"\""},
      {"a length facet keeps numeric facets out",
       leafSchema("xs:decimal", "<xs:maxLength value=\"10\"/><xs:maxInclusive value=\"99\"/>"),
       "MaxOccurs=\"\"; MaxLen=d:10; DataType=i:5; Required=true; Documentation=\"\""},
      {"enumerations do not keep numeric facets out",
       leafSchema("xs:decimal", "<xs:enumeration value=\"1\"/><xs:maxInclusive value=\"99.5\"/>"),
       "MaxOccurs=\"\"; LikeClauses=[1]; MaxInclusive=d:99.5; DataType=i:5; Required=true; "
       "Documentation=\"\""},
      {"lengths in their order",
       leafSchema("xs:string",
                  "<xs:length value=\"10\"/><xs:maxLength value=\"12\"/>"
                  "<xs:minLength value=\"2\"/>"),
       "MaxOccurs=\"\"; MinLen=d:2; MaxLen=d:12; Length=d:10; DataType=i:8; Required=true; "
       "Documentation=\"\""},
      {"length 10 and no default MaxLen", leafSchema("xs:string", "<xs:length value=\"10\"/>"),
       "MaxOccurs=\"\"; Length=d:10; DataType=i:8; Required=true; Documentation=\"\""},
      {"maxLength 1000 stands", leafSchema("xs:string", "<xs:maxLength value=\"1000\"/>"),
       "MaxOccurs=\"\"; MaxLen=d:1000; DataType=i:8; Required=true; Documentation=\"\""},
      {"gYear keeps its own pattern", leafSchema("xs:gYear", "<xs:pattern value=\"\\d{2}\"/>"),
       "MaxOccurs=\"\"; LikeClauses=[##]; DataType=i:8; Required=true; Documentation=\"\""},
      {"an unknown pattern still keeps numeric facets out",
       leafSchema("xs:integer", "<xs:pattern value=\"\\d+\"/><xs:minInclusive value=\"5\"/>"),
       "MaxOccurs=\"\"; MinInclusive=i:-2147483648; MaxInclusive=i:2147483647; DataType=i:3; "
       "Required=true; Documentation=\"\""},
      {"numeric facets as doubles",
       leafSchema("xs:decimal",
                  "<xs:minInclusive value=\"-1.5\"/><xs:maxInclusive value=\"20\"/>"
                  "<xs:fractionDigits value=\"2\"/><xs:totalDigits value=\"10\"/>"
                  "<xs:minExclusive value=\"0\"/>"),
       "MaxOccurs=\"\"; MinInclusive=d:-1.5; MaxInclusive=d:20; FractDigits=d:2; "
       "TotalDigits=d:10; DataType=i:5; Required=true; Documentation=\"\""},
      {"facets that are not numbers are ignored",
       leafSchema("xs:integer", "<xs:minInclusive value=\"1e3\"/><xs:maxInclusive value=\" 7\"/>"),
       "MaxOccurs=\"\"; MinInclusive=i:-2147483648; MaxInclusive=i:2147483647; DataType=i:3; "
       "Required=true; Documentation=\"\""},
      {"facets of the own type win over its base's",
       leafSchema("t:Base", "<xs:maxLength value=\"20\"/>",
                  "<xs:simpleType name=\"Base\"><xs:restriction base=\"xs:string\">"
                  "<xs:maxLength value=\"50\"/><xs:minLength value=\"1\"/></xs:restriction>"
                  "</xs:simpleType>"),
       "MaxOccurs=\"\"; MaxLen=d:20; MinLen=d:1; DataType=i:8; Required=true; "
       "Documentation=\"\""},
      {"facets win over built-in defaults", leafSchema("xs:int", "<xs:minInclusive value=\"0\"/>"),
       "MaxOccurs=\"\"; MinInclusive=d:0; MaxInclusive=i:2147483647; DataType=i:3; "
       "Required=true; Documentation=\"\""},
      {"a token", leafSchema("xs:token", ""),
       "MaxOccurs=\"\"; MaxLen=i:255; InvalidSymbols=[\r,\n,\t]; NoLeadingSpaces=true; "
       "NoTrailingSpaces=true; NoInternalDupSpaces=true; DataType=i:8; Required=true; "
       "Documentation=\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemaFixture f;
    ASSERT_TRUE(f.read("Root", c.schema));
    EXPECT_EQ(describeParams(f.node("Root/V")), c.params);
    // No row may raise a message: a pattern without a translation and a facet that is not a
    // number, such as 1e3, are passed over silently.
    EXPECT_TRUE(f.prompter.messages().empty());
  }
}

// An element typed directly by a built-in name gets only DataType 8: the built-in table applies
// at the end of a chain of named simple types.
TEST(Restrictions, DirectBuiltInType) {
  SchemaFixture f;
  ASSERT_TRUE(
      f.read("Root", schema("<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
                            "<xs:element name=\"D\" type=\"xs:date\"/><xs:element name=\"N\"/>"
                            "</xs:sequence></xs:complexType></xs:element>")));
  // The table's own row for xs:date gives DataType 7, so the 8 here shows that the table was not
  // applied to D. N, which names no type at all, must come out the same.
  EXPECT_EQ(describeParams(f.node("Root/D")),
            "MaxOccurs=\"\"; DataType=i:8; Required=true; Documentation=\"\"");
  EXPECT_EQ(describeParams(f.node("Root/N")),
            "MaxOccurs=\"\"; DataType=i:8; Required=true; Documentation=\"\"");
}

// Every row of the built-in table on empty parameters.
TEST(Restrictions, BuiltInTable) {
  struct Case {
    const char* type;
    const char* params;
  };
  // The lines hold no MaxOccurs or Documentation because the table is called on an empty
  // collection, with no schema element around it. The upper bound of xs:unsignedInt is a double,
  // since 4294967295 does not fit a signed 32-bit integer, whose largest value is 2147483647.
  const Case cases[] = {
      {"xs:string", "MaxLen=i:255; DataType=i:8; Required=true"},
      {"xs:normalizedString",
       "MaxLen=i:255; InvalidSymbols=[\r,\n,\t]; DataType=i:8; Required=true"},
      {"xs:Name", "MaxLen=i:255; DataType=i:8; Required=true"},
      {"xs:NCName", "MaxLen=i:255; DataType=i:8; Required=true"},
      {"xs:anyURI", "MaxLen=i:255; DataType=i:8; Required=true"},
      {"xs:QName", "MaxLen=i:255; DataType=i:8; Required=true"},
      {"xs:NOTATION", "MaxLen=i:255; DataType=i:8; Required=true"},
      {"xs:boolean", "LikeClauses=[0,1,true,false]; DataType=i:8; Required=true"},
      {"xs:float", "DataType=i:5; Required=true"},
      {"xs:double", "DataType=i:5; Required=true"},
      {"xs:decimal", "DataType=i:5; Required=true"},
      {"xs:duration", "LikeClauses=[####-##-##T##:##:##,####-##-##]; DataType=i:8; Required=true"},
      {"xs:dateTime", "LikeClauses=[####-##-##T##:##:##,####-##-##]; DataType=i:8; Required=true"},
      {"xs:time", "LikeClauses=[##:##:##]; DataType=i:8; Required=true"},
      {"xs:date", "DataType=i:7; Required=true"},
      {"xs:gYear", "LikeClauses=[####]; DataType=i:8; Required=true"},
      {"xs:gYearMonth",
       "LikeClauses=[####-##,-####-##,####-##+##:##,####-##Z]; DataType=i:8; "
       "Required=true"},
      {"xs:integer",
       "MinInclusive=i:-2147483648; MaxInclusive=i:2147483647; DataType=i:3; Required=true"},
      {"xs:int",
       "MinInclusive=i:-2147483648; MaxInclusive=i:2147483647; DataType=i:3; Required=true"},
      {"xs:negativeInteger",
       "MinInclusive=i:-2147483648; MaxInclusive=i:-1; DataType=i:3; Required=true"},
      {"xs:positiveInteger",
       "MinInclusive=i:1; MaxInclusive=i:2147483647; DataType=i:3; Required=true"},
      {"xs:nonNegativeInteger",
       "MinInclusive=i:0; MaxInclusive=i:2147483647; DataType=i:3; Required=true"},
      {"xs:nonPositiveInteger",
       "MinInclusive=i:-2147483648; MaxInclusive=i:0; DataType=i:3; Required=true"},
      {"xs:unsignedInt",
       "MinInclusive=i:0; MaxInclusive=d:4294967295; DataType=i:3; Required=true"},
      {"xs:short", "MinInclusive=i:-32768; MaxInclusive=i:32767; DataType=i:2; Required=true"},
      {"xs:unsignedShort", "MinInclusive=i:0; MaxInclusive=i:65535; DataType=i:3; Required=true"},
      {"xs:long",
       "MinInclusive=i:0; FractDigits=i:0; TotalDigits=i:64; DataType=i:5; Required=true"},
      {"xs:unsignedLong",
       "MinInclusive=i:0; FractDigits=i:0; TotalDigits=i:64; DataType=i:5; Required=true"},
      {"xs:byte", "MinInclusive=i:-128; MaxInclusive=i:127; DataType=i:17; Required=true"},
      {"", "DataType=i:8; Required=true"},
      // Names are compared exactly.
      {"xs:String", "DataType=i:8; Required=true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The recorder is declared before the scope that uses it, so it is destroyed after it.
    ui::RecordingPrompter prompter;
    ui::ScopedPrompter scope(prompter);
    clsXMLViewer engine;
    auto node = clsTreeNode::create();
    // describeParams takes a node, so a bare one carries the collection. collParams is
    // dereferenced in the next line and must be set by then.
    node->collParams = std::make_shared<ParamCollection>();
    engine.SetBuiltInTypeParams(c.type, *node->collParams);
    EXPECT_EQ(describeParams(node.get()), c.params);
    // The unknown name xs:String and the empty name give the same parameters, but only the unknown
    // one raises a message. c.type is a pointer, so it is wrapped in std::string to compare
    // characters rather than addresses.
    if (std::string(c.type) == "xs:String")
      EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Нераспознан тип: xs:String"});
    else
      EXPECT_TRUE(prompter.messages().empty());
  }
}

// Keys present before the built-in row stay; "MaxLen" 255 is left out when "Length" is present.
TEST(Restrictions, BuiltInDefaultsDoNotReplace) {
  clsXMLViewer engine;
  ParamCollection params;
  params.add(false, "Required");
  // Written in lower case, the key still counts as Length, because keys are looked up without
  // regard to letter case.
  params.add(3.0, "length");
  params.add(StringList{"x"}, "LikeClauses");
  // On an empty collection xs:string gives MaxLen 255, DataType 8 and Required true. Here the
  // length above holds MaxLen back and Required stays false, so only DataType=i:8 is new.
  engine.SetBuiltInTypeParams("xs:string", params);
  // xs:boolean brings LikeClauses, DataType and Required; all three keys are present by now, so
  // this call changes nothing and the clause list stays [x].
  engine.SetBuiltInTypeParams("xs:boolean", params);
  auto node = clsTreeNode::create();
  node->collParams = std::make_shared<ParamCollection>(params);
  EXPECT_EQ(describeParams(node.get()),
            "Required=false; length=d:3; LikeClauses=[x]; DataType=i:8");
}

// With exact checks, a reading records every facet (numeric ones beside patterns, exclusive
// bounds as written, each restriction's patterns), the built-in type and its white space, and
// no default limit; clauses only where they say exactly what the pattern accepts.
TEST(Restrictions, ExactFacets) {
  struct Case {
    const char* name;
    std::string schema;
    const char* params;
  };
  const std::string base =
      "<xs:simpleType name=\"B\"><xs:restriction base=\"xs:token\"><xs:pattern value=\"\\w+\"/>"
      "<xs:enumeration value=\"a\"/></xs:restriction></xs:simpleType>";
  const Case cases[] = {
      {"an exact pattern, numeric facets beside it",
       leafSchema("xs:decimal",
                  "<xs:pattern value=\"\\d{2}\"/><xs:minExclusive value=\" 1.50 \"/>"
                  "<xs:maxInclusive value=\"99\"/><xs:totalDigits value=\"2\"/>"),
       "MaxOccurs=\"\"; LikeClauses=[##]; Patterns=[\\d{2}]; MaxInclusive=\"99\"; "
       "MinExclusive=\"1.50\"; TotalDigits=d:2; BuiltInType=\"xs:decimal\"; "
       "WhiteSpace=\"collapse\"; DataType=i:5; Required=true; Documentation=\"\""},
      {"a lossy pattern stands for itself; two patterns of one restriction",
       leafSchema("xs:string",
                  "<xs:pattern value=\"[A-Z]{2}\\d{5}\"/><xs:pattern value=\"\\d{2}\"/>"
                  "<xs:whiteSpace value=\"collapse\"/>"),
       "MaxOccurs=\"\"; LikeClauses=[[A-Z]{2}\\d{5},\\d{2}]; Patterns=[[A-Z]{2}\\d{5}\x01\\d{2}]; "
       "WhiteSpace=\"collapse\"; BuiltInType=\"xs:string\"; DataType=i:8; Required=true; "
       "Documentation=\"\""},
      {"each restriction's patterns; the nearest enumeration",
       leafSchema("t:B", "<xs:pattern value=\"[a-c]{1}\"/><xs:enumeration value=\"b\"/>", base),
       "MaxOccurs=\"\"; LikeClauses=[[a-c]]; Patterns=[[a-c]{1},\\w+]; Enumerations=[b]; "
       "InvalidSymbols=[\r,\n,\t]; NoLeadingSpaces=true; NoTrailingSpaces=true; "
       "NoInternalDupSpaces=true; BuiltInType=\"xs:token\"; WhiteSpace=\"collapse\"; "
       "DataType=i:8; Required=true; Documentation=\"\""},
      {"no default length; a built-in type's approximate clauses give its name",
       leafSchema("xs:dateTime", ""),
       "MaxOccurs=\"\"; LikeClauses=[xs:dateTime]; BuiltInType=\"xs:dateTime\"; "
       "WhiteSpace=\"collapse\"; DataType=i:8; Required=true; Documentation=\"\""},
      {"the integer types' own bounds", leafSchema("xs:long", ""),
       "MaxOccurs=\"\"; MinInclusive=\"-9223372036854775808\"; "
       "MaxInclusive=\"9223372036854775807\"; BuiltInType=\"xs:long\"; WhiteSpace=\"collapse\"; "
       "DataType=i:5; Required=true; Documentation=\"\""},
      {"xs:integer has none", leafSchema("xs:integer", ""),
       "MaxOccurs=\"\"; BuiltInType=\"xs:integer\"; WhiteSpace=\"collapse\"; DataType=i:3; "
       "Required=true; Documentation=\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemaFixture f;
    f.engine.setExactCheck(true);
    ASSERT_TRUE(f.read("Root", c.schema));
    EXPECT_EQ(describeParams(f.node("Root/V")), c.params);
  }
}

// With exact checks, anonymous simple types are read like named ones, and an element typed by
// a built-in name has that type's rules.
TEST(Restrictions, ExactAnonymousAndDirectTypes) {
  SchemaFixture f;
  f.engine.setExactCheck(true);
  ASSERT_TRUE(f.read(
      "Root", schema("<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
                     "<xs:element name=\"A\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                     "<xs:maxLength value=\"3\"/></xs:restriction></xs:simpleType></xs:element>"
                     "<xs:element name=\"D\" type=\"xs:date\"/><xs:element name=\"N\"/>"
                     "</xs:sequence></xs:complexType></xs:element>")));
  EXPECT_EQ(describeParams(f.node("Root/A")),
            "MaxOccurs=\"\"; MaxLen=d:3; BuiltInType=\"xs:string\"; WhiteSpace=\"preserve\"; "
            "DataType=i:8; Required=true; Documentation=\"\"");
  EXPECT_EQ(describeParams(f.node("Root/D")),
            "MaxOccurs=\"\"; BuiltInType=\"xs:date\"; WhiteSpace=\"collapse\"; DataType=i:7; "
            "Required=true; Documentation=\"\"");
  EXPECT_EQ(describeParams(f.node("Root/N")),
            "MaxOccurs=\"\"; BuiltInType=\"\"; WhiteSpace=\"preserve\"; DataType=i:8; "
            "Required=true; Documentation=\"\"");
  EXPECT_TRUE(f.prompter.messages().empty());
}

}  // namespace
}  // namespace ostrel
