#include "engine/clsXMLViewer.h"
#include "engine/shared_schemas.h"

#include "schema_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using schema_test::childNames;
using schema_test::describeParams;
using schema_test::import;
using schema_test::schema;
using schema_test::SchemaFixture;
using schema_test::TempDir;

// Declares the simple type S that elements in the tests refer to as "t:S", or by the prefix of
// another schema that embeds it. Its single facet is what shows up as MaxLen=d:5 in the expected
// parameters, next to the DataType=i:8 of its xs:string base.
const char* kShortString =
    "<xs:simpleType name=\"S\"><xs:restriction base=\"xs:string\"><xs:maxLength value=\"5\"/>"
    "</xs:restriction></xs:simpleType>\n";

// Wraps a sequence body into the root element "Root" of type RootType.
std::string rootWith(const std::string& content, const std::string& more = "") {
  // The content has to be a complete body of a complex type, such as one xs:sequence or xs:choice.
  // Text in more lands after kShortString as further global declarations, so it can add types but
  // must not declare a second S.
  return schema(
      "<xs:element name=\"Root\" type=\"t:RootType\"/>\n"
      "<xs:complexType name=\"RootType\">" +
      content + "</xs:complexType>\n" + kShortString + more);
}

// Both members are borrowed pointers. Several callers pass c_str() of a temporary string, which
// lives only until the end of the full expression, so such a list must be written directly in the
// expectParams call and not stored in a variable first.
struct ParamsCase {
  const char* path;
  const char* params;
};

// Compares the whole parameter text of each node, so a missing key, an extra key or a changed
// order fails as well as a wrong value. It uses EXPECT and not ASSERT, so one wrong node does not
// hide the results of the nodes after it.
void expectParams(SchemaFixture& f, const std::vector<ParamsCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(describeParams(f.node(c.path)), c.params);
  }
}

// Members of a choice of two elements and a sequence of three: the choice keys in their order.
TEST(SchemaReader, ChoiceKeys) {
  SchemaFixture f;
  // The first choice has three alternatives: A, B and the inner sequence, hence ChoiceCount 3 for
  // all its members. C1, C2 and C3 together form one alternative and additionally carry
  // ChoiceSequenceElementsCount 3. The second choice has two, D and the outer sequence, which
  // gives 2.
  ASSERT_TRUE(f.read(
      "Root",
      rootWith(
          "<xs:sequence><xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">"
          "<xs:element name=\"A\" type=\"t:S\"/>"
          "<xs:element name=\"B\" type=\"t:S\" minOccurs=\"1\" maxOccurs=\"2\"/>"
          "<xs:sequence><xs:element name=\"C1\" type=\"t:S\"/><xs:element name=\"C2\" "
          "type=\"t:S\"/>"
          "<xs:element name=\"C3\" type=\"t:S\"/></xs:sequence>"
          "</xs:choice>"
          "<xs:choice><xs:element name=\"D\" type=\"t:S\"/>"
          "<xs:sequence><xs:annotation><xs:documentation>Группа</xs:documentation></xs:annotation>"
          "<xs:sequence><xs:element name=\"E\" type=\"t:S\"/></xs:sequence></xs:sequence>"
          "</xs:choice></xs:sequence>")));
  // Choices and sequences leave no nodes of their own: their elements become direct children of
  // Root, in document order.
  EXPECT_EQ(childNames(f.node("Root")), "A,B,C1,C2,C3,D,E");
  // Members of a choice have Required=false whatever their own minOccurs says: B states minOccurs
  // 1 and is still not required, since another alternative may be used. Whether the choice as a
  // whole must be present is kept apart in Choice_Required. For E the count is 1, from the inner
  // sequence that holds only E; the outer one has two children, an annotation and a sequence.
  expectParams(
      f, {
             {"Root", "MaxOccurs=\"\"; Required=true; Documentation=\"\""},
             {"Root/A",
              "Required=false; Choice=true; SequenceElementInChoice=false; "
              "Choice_MaxOccurs=\"unbounded\"; Choice_Required=false; ChoiceCount=i:3; "
              "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Documentation=\"\""},
             {"Root/B",
              "Required=false; Choice=true; SequenceElementInChoice=false; "
              "Choice_MaxOccurs=\"unbounded\"; Choice_Required=false; ChoiceCount=i:3; "
              "MaxOccurs=\"2\"; MaxLen=d:5; DataType=i:8; Documentation=\"\""},
             {"Root/C2",
              "Required=false; Choice=true; SequenceElementInChoice=true; "
              "Choice_MaxOccurs=\"unbounded\"; Choice_Required=false; ChoiceCount=i:3; "
              "ChoiceSequenceElementsCount=i:3; MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; "
              "Documentation=\"\""},
             // No maxOccurs on the choice, no minOccurs: Choice_Required true; the innermost
             // sequence counts its children of every kind.
             {"Root/D",
              "Required=false; Choice=true; SequenceElementInChoice=false; "
              "Choice_Required=true; ChoiceCount=i:2; MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; "
              "Documentation=\"\""},
             {"Root/E",
              "Required=false; Choice=true; SequenceElementInChoice=true; "
              "Choice_Required=true; ChoiceCount=i:2; ChoiceSequenceElementsCount=i:1; "
              "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Documentation=\"\""},
         });
  EXPECT_TRUE(f.prompter.messages().empty());
}

// "Required" from minOccurs and use, and "MaxOccurs" as written or "" (never "1").
TEST(SchemaReader, RequiredAndMaxOccurs) {
  SchemaFixture f;
  ASSERT_TRUE(f.read(
      "Root",
      rootWith("<xs:sequence>"
               "<xs:element name=\"Zero\" type=\"t:S\" minOccurs=\"0\"/>"
               "<xs:element name=\"Absent\" type=\"t:S\"/>"
               "<xs:element name=\"Two\" type=\"t:S\" minOccurs=\"2\" maxOccurs=\"unbounded\"/>"
               "<xs:element name=\"NotNumber\" type=\"t:S\" minOccurs=\"x\" maxOccurs=\"5\"/>"
               "<xs:element name=\"UseOptional\" type=\"t:S\" minOccurs=\"1\" use=\"optional\"/>"
               "<xs:element name=\"UseRequired\" type=\"t:S\" minOccurs=\"0\" use=\"required\"/>"
               "<xs:element name=\"Negative\" type=\"t:S\" minOccurs=\"-1\"/>"
               "</xs:sequence>")));
  // The place of Required in the text shows where it came from. When minOccurs or use decides it,
  // it stands before MaxOccurs; when it is only the default, it comes after DataType. So minOccurs
  // "x" ends like an absent one, with the default true, while "-1" counts as a number and gives
  // false. The use attribute wins over minOccurs: "optional" with 1 gives false, "required" with 0
  // gives true.
  expectParams(f,
               {
                   {"Root/Zero",
                    "Required=false; MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Documentation=\"\""},
                   {"Root/Absent",
                    "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Required=true; Documentation=\"\""},
                   {"Root/Two",
                    "Required=true; MaxOccurs=\"unbounded\"; MaxLen=d:5; DataType=i:8; "
                    "Documentation=\"\""},
                   {"Root/NotNumber",
                    "MaxOccurs=\"5\"; MaxLen=d:5; DataType=i:8; Required=true; "
                    "Documentation=\"\""},
                   {"Root/UseOptional",
                    "Required=false; MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; "
                    "Documentation=\"\""},
                   {"Root/UseRequired",
                    "Required=true; MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; "
                    "Documentation=\"\""},
                   {"Root/Negative",
                    "Required=false; MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; "
                    "Documentation=\"\""},
               });
}

// An extension chain yields the base type's content first, then each extension's, numbered in
// order.
TEST(SchemaReader, ExtensionOrder) {
  SchemaFixture f;
  // Top extends Mid, which extends Base, so reading Root has to go down to Base before it adds
  // anything of Mid or Top. The attribute Attr and the annotation sit beside the elements to show
  // that neither becomes a child node.
  ASSERT_TRUE(f.read(
      "Root",
      schema("<xs:element name=\"Root\" type=\"t:Top\"/>"
             "<xs:complexType name=\"Base\"><xs:sequence><xs:element name=\"B1\" type=\"t:S\"/>"
             "<xs:element name=\"B2\" type=\"t:S\"/></xs:sequence></xs:complexType>"
             "<xs:complexType name=\"Mid\"><xs:complexContent><xs:extension base=\"t:Base\">"
             "<xs:sequence><xs:element name=\"M1\" type=\"t:S\"/></xs:sequence>"
             "</xs:extension></xs:complexContent></xs:complexType>"
             "<xs:complexType name=\"Top\"><xs:annotation><xs:documentation>верхний "
             "тип</xs:documentation>"
             "</xs:annotation><xs:complexContent><xs:extension base=\"t:Mid\">"
             "<xs:sequence><xs:element name=\"T1\" type=\"t:S\"/></xs:sequence>"
             "<xs:attribute name=\"Attr\" type=\"xs:string\"/>"
             "</xs:extension></xs:complexContent></xs:complexType>" +
             std::string(kShortString))));
  clsTreeNode* root = f.node("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(childNames(root), "B1,B2,M1,T1");
  std::vector<int32_t> numbers;
  // Collected in the order of the children, so the comparison below checks two things at once:
  // that the numbers have no gaps, and that they grow in the same order in which the children are
  // listed.
  for (const auto& child : root->Children) numbers.push_back(child.value->lIndex);
  EXPECT_EQ(root->lIndex, 0);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
  // An element of complex type without documentation takes its type's.
  EXPECT_EQ(describeParams(root), "MaxOccurs=\"\"; Required=true; Documentation=\"Верхний тип\"");
}

// Names: own namespace without prefix, content of an imported type with its prefix, content of
// an anonymous type without prefix; the register holds each file once.
TEST(SchemaReader, NamesAndRegister) {
  SchemaFixture f;
  // The type IS restricts xs:token, so X should get the length facet from the schema as well as
  // the restrictions that belong to the built-in type.
  f.dir.write(
      "imp.xsd",
      schema("<xs:complexType name=\"IT\"><xs:sequence><xs:element name=\"X\" type=\"i:IS\"/>"
             "</xs:sequence></xs:complexType>"
             "<xs:simpleType name=\"IS\"><xs:restriction base=\"xs:token\"><xs:length value=\"3\"/>"
             "</xs:restriction></xs:simpleType>",
             "i", "urn:i"));
  // Written now but read only by the second ReadXSD below. It imports the same imp.xsd under the
  // same prefix, which is what puts the one-entry-per-file rule to the test.
  f.dir.write("Other.xsd",
              schema(import("urn:i", "imp.xsd") + "<xs:element name=\"Other\" type=\"i:IT\"/>", "o",
                     "urn:o", "xmlns:i=\"urn:i\""));
  ASSERT_TRUE(f.read(
      "Root", schema(import("urn:i", "imp.xsd") +
                         "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
                         "<xs:element name=\"Imp\" type=\"i:IT\"/>"
                         "<xs:element name=\"Anon\"><xs:complexType><xs:sequence><xs:element "
                         "name=\"Z\" type=\"t:S\"/>"
                         "</xs:sequence></xs:complexType></xs:element>"
                         "<xs:element name=\"Own\" type=\"t:S\"/>"
                         "</xs:sequence></xs:complexType></xs:element>"
                         "<xs:element name=\"Second\" type=\"t:S\"/>" +
                         kShortString,
                     "t", "urn:t", "xmlns:i=\"urn:i\"")));
  // The global element Second, declared after Root in the same file, does not become another root.
  EXPECT_EQ(childNames(f.engine.ctnXSDTree.get()), "Root");
  EXPECT_EQ(childNames(f.node("Root")), "Imp,Anon,Own");
  // The prefix depends on where an element is declared and not on its type: Imp is declared in the
  // main schema and stays plain although its type is i:IT, while X comes from imp.xsd and is named
  // "i:X". That prefixed name is also the key under which the parent holds the node, so lookups by
  // path must use it.
  EXPECT_EQ(childNames(f.node("Root/Imp")), "i:X");
  EXPECT_EQ(childNames(f.node("Root/Anon")), "Z");
  clsTreeNode* x = f.node("Root/Imp/i:X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->sKeyInParent, "i:X");
  const Value* invalid = x->param("InvalidSymbols");
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(std::get<StringList>(*invalid), (StringList{"\r", "\n", "\t"}));
  // The first 24 characters are exactly the text up to the end of "Length=d:3". The rest of the
  // parameters is left out of this comparison.
  EXPECT_EQ(describeParams(x).substr(0, 24), "MaxOccurs=\"\"; Length=d:3");

  // Reads a second title into the same tree. The register grows from two files to three and not to
  // four, because imp.xsd is already in it.
  ASSERT_TRUE(f.engine.ReadXSD(f.engine.ctnXSDTree, "Other", true));
  EXPECT_EQ(childNames(f.engine.ctnXSDTree.get()), "Root,Other");
  EXPECT_EQ(childNames(f.node("Other")), "i:X");
  // Three files, each registered once: the main schemas under their own prefixes, imp.xsd once.
  ASSERT_EQ(f.engine.arrXSDFiles.size(), 3u);
  // The order is that of registration: a main schema comes before the files it imports, so t is
  // followed by i, and o comes last because its import adds nothing new.
  EXPECT_EQ(f.engine.arrXSDFiles[0].sPrefix, "t");
  EXPECT_EQ(f.engine.arrXSDFiles[1].sPrefix, "i");
  EXPECT_EQ(f.engine.arrXSDFiles[2].sPrefix, "o");
  ASSERT_NE(f.engine.collPrefixByNamespace.find("urn:i"), nullptr);
  EXPECT_EQ(*f.engine.collPrefixByNamespace.find("urn:i"), "i");
  EXPECT_EQ(f.engine.FindXSDByPrefix("i").sNamespace, "urn:i");
  // A prefix with no registered file gives a record without a document instead of an error, so
  // callers have to test ctnXSDDoc before they use the result.
  EXPECT_EQ(f.engine.FindXSDByPrefix("xs").ctnXSDDoc, nullptr);
  EXPECT_TRUE(f.prompter.messages().empty());
}

// Numbering runs on from schema to schema: the next root takes the largest number + 1.
TEST(SchemaReader, NumberingContinues) {
  SchemaFixture f;
  ASSERT_TRUE(f.read("Root", rootWith("<xs:sequence><xs:element name=\"A\" type=\"t:S\"/>"
                                      "<xs:element name=\"B\" type=\"t:S\"/></xs:sequence>")));
  // The restriction of xs:string here states no maxLength, so the built-in limit 255 appears,
  // marked "i:". A length taken from a facet is marked "d:", as in MaxLen=d:5 elsewhere. The two
  // marks tell a default from a value written in the schema.
  ASSERT_TRUE(f.read("Next", schema("<xs:element name=\"Next\" type=\"n:S\"/>"
                                    "<xs:simpleType name=\"S\"><xs:restriction base=\"xs:string\"/>"
                                    "</xs:simpleType>",
                                    "n", "urn:n")));
  ASSERT_NE(f.node("Next"), nullptr);
  // Root, A and B take 0, 1 and 2, so the root of the second schema starts at 3.
  EXPECT_EQ(f.node("Root/B")->lIndex, 2);
  EXPECT_EQ(f.node("Next")->lIndex, 3);
  EXPECT_EQ(describeParams(f.node("Next")),
            "MaxOccurs=\"\"; MaxLen=i:255; DataType=i:8; Required=true; Documentation=\"\"");
}

// A second declaration of a name under one parent is not attached (its number is used up).
TEST(SchemaReader, DuplicateDeclarationFirstStands) {
  SchemaFixture f;
  ASSERT_TRUE(f.read(
      "Root",
      rootWith(
          "<xs:choice><xs:sequence><xs:element name=\"D\" type=\"t:S\"/><xs:element name=\"E1\"/>"
          "</xs:sequence><xs:sequence><xs:element name=\"d\" type=\"xs:date\"/>"
          "<xs:element name=\"E2\"/></xs:sequence></xs:choice>")));
  // "D" and "d" count as the same name, so the comparison of names under one parent ignores case.
  // The second declaration is dropped even though its type differs.
  EXPECT_EQ(childNames(f.node("Root")), "D,E1,E2");
  // S has a maximum length and xs:date has none here, so the presence of MaxLen shows that the
  // node kept is the first declaration.
  EXPECT_EQ(f.node("Root/D")->param("MaxLen") != nullptr, true);
  // Numbers are handed out before the duplicate is dropped: Root 0, D 1, E1 2, the dropped d 3, E2
  // 4. The position among the children counts only nodes really attached, so E2 is the third. Code
  // that uses lIndex must therefore accept gaps.
  EXPECT_EQ(f.node("Root/E2")->lIndex, 4);
  EXPECT_EQ(f.node("Root/E2")->lIndexAsChild, 3);
}

// Documentation: known prefixes cut only with the correction on; first letter always upper case.
TEST(SchemaReader, DocumentationCorrectionFlags) {
  const std::string text = rootWith(
      "<xs:sequence><xs:element name=\"G\" type=\"t:S\"><xs:annotation><xs:documentation>"
      "esad. товар из списка</xs:documentation></xs:annotation></xs:element></xs:sequence>");
  // A separate fixture for each setting is needed, because a title already in the tree is not read
  // again and a second read with the other flag would leave the first texts in place.
  SchemaFixture on;
  ASSERT_TRUE(on.read("Root", text, true));
  EXPECT_EQ(std::get<std::string>(*on.node("Root/G")->param("Documentation")), "Товар из списка");
  SchemaFixture off;
  ASSERT_TRUE(off.read("Root", text, false));
  EXPECT_EQ(std::get<std::string>(*off.node("Root/G")->param("Documentation")),
            "Esad. товар из списка");
}

// The correction steps one by one.
TEST(SchemaReader, CorrectDocumentation) {
  struct Case {
    const char* text;
    const char* corrected;
  };
  // Prefixes match in any letter case, Cyrillic included, and at most one is cut: "ESADESAD x"
  // keeps its second ESAD, and after "Внешняя ДТС" is removed the following DTSout stays although
  // it is in the list too. Then blanks and one punctuation mark are dropped from the front: "  ,
  // текст  " becomes "Текст", but ".." still leaves one dot. A text that is nothing but a prefix
  // becomes empty.
  const Case cases[] = {
      {"ESAD. товар", "Товар"},
      {"eSaD. товар", "Товар"},
      {"гтд и тд. внешний формат: сведения", "Сведения"},
      {"  ,  текст  ", "Текст"},
      {"Внешняя ДТС DTSout; x", "DTSout; x"},
      {"DTSout", ""},
      {"ESADESAD x", "ESAD x"},
      {"..", "."},
      {"", ""},
      {"ёлка", "Ёлка"},
  };
  clsXMLViewer engine;
  engine.vDscPrefixes =
      std::vector<std::string>{"ГТД и ТД. Внешний формат", "ESAD", "Внешняя ДТС", "DTSout"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(engine.CorrectDocumentation(c.text), c.corrected);
  }
  // Without a list of prefixes nothing is cut, but the first letter is still raised, so "esad."
  // turns into "Esad." and stays in the text.
  engine.vDscPrefixes.reset();
  EXPECT_EQ(engine.CorrectDocumentation("esad. товар"), "Esad. товар");
}

// A title already read is not read again: true, one root, no file touched.
TEST(SchemaReader, ReadTwice) {
  SchemaFixture f;
  ASSERT_TRUE(f.read("Root", rootWith("<xs:sequence><xs:element name=\"A\" type=\"t:S\"/>"
                                      "</xs:sequence>")));
  // Replaces the file with text that cannot be parsed. If the second read opened it, the result
  // could not be true, so success proves that the title was found in the tree first.
  f.dir.write("Root.xsd", "not xml at all");
  EXPECT_TRUE(f.engine.ReadXSD(f.engine.ctnXSDTree, "Root", true));
  EXPECT_EQ(f.engine.ctnXSDTree->Children.count(), 1u);
  EXPECT_EQ(f.engine.arrXSDFiles.size(), 1u);
  EXPECT_TRUE(f.prompter.messages().empty());
}

// Failures without a message: missing file, no own prefix, a file that does not parse.
TEST(SchemaReader, QuietFailures) {
  struct Case {
    const char* name;
    std::string text;
  };
  // An empty text means that no file is written at all. In the second case the target namespace is
  // bound only to the default xmlns, so the schema has no prefix for itself. The third never
  // closes its root element.
  const Case cases[] = {
      {"Missing", ""},
      {"DefaultNamespace",
       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"urn:t\" "
       "targetNamespace=\"urn:t\"><xs:element name=\"DefaultNamespace\" type=\"xs:string\"/>"
       "</xs:schema>"},
      {"Broken", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:t=\"urn:t\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemaFixture f;
    if (!c.text.empty()) f.dir.write(std::string(c.name) + ".xsd", c.text);
    // A failed read must leave the tree as it was: no half-built root may remain for a later
    // search by title to find.
    EXPECT_FALSE(f.engine.ReadXSD(f.engine.ctnXSDTree, c.name, true));
    EXPECT_EQ(f.engine.ctnXSDTree->Children.count(), 0u);
    EXPECT_TRUE(f.prompter.messages().empty());
  }
}

// A missing import is reported and the read goes on; its types stay unresolved (leaves).
TEST(SchemaReader, MissingImport) {
  SchemaFixture f;
  ASSERT_TRUE(
      f.read("Root",
             schema(import("urn:m", "missing.xsd") +
                        "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
                        "<xs:element name=\"M\" type=\"m:T\"/><xs:element name=\"A\" type=\"t:S\"/>"
                        "</xs:sequence></xs:complexType></xs:element>" +
                        kShortString,
                    "t", "urn:t", "xmlns:m=\"urn:m\"")));
  // Unlike a main schema that is missing, a missing import does not make the read fail: ReadXSD
  // still returns true, and the user gets one warning that names the folder together with the
  // location from the import.
  ASSERT_EQ(f.prompter.messages().size(), 1u);
  EXPECT_EQ(f.prompter.messages()[0].text,
            "Ошибка! Не найден файл " + f.dir.slashed() + "missing.xsd");
  EXPECT_EQ(f.prompter.messages()[0].icon, ui::Icon::Warning);
  EXPECT_EQ(childNames(f.node("Root")), "M,A");
  // An element whose type cannot be found gets the DataType of a string but no facets, so it can
  // be told from A, which carries MaxLen from S.
  EXPECT_EQ(describeParams(f.node("Root/M")),
            "MaxOccurs=\"\"; DataType=i:8; Required=true; Documentation=\"\"");
}

// An import whose location would leave the schema folder is treated as a missing file, even
// though the file exists there.
TEST(SchemaReader, ImportOutsideSchemaFolder) {
  for (const std::string location : {"../outside.xsd", "sub/../../outside.xsd"}) {
    SCOPED_TRACE(location);
    SchemaFixture f;
    // The folder sub has to exist so that "sub/../../outside.xsd" really leads to a file on disk.
    // Otherwise the second case would pass merely because the path cannot be followed, and it
    // would say nothing about the folder rule.
    std::filesystem::create_directories(f.dir.slashed() + "inner/sub");
    f.dir.write("outside.xsd", schema(kShortString, "m", "urn:m"));
    // Narrows the schema folder to inner/, so that both locations resolve to outside.xsd one level
    // above it.
    f.engine.sSchemesDir = f.dir.slashed() + "inner/";
    f.dir.write("inner/Root.xsd",
                schema(import("urn:m", location) + "<xs:element name=\"Root\" type=\"xs:string\"/>",
                       "t", "urn:t", "xmlns:m=\"urn:m\""));
    ASSERT_TRUE(f.engine.ReadXSD(f.engine.ctnXSDTree, "Root", true));
    ASSERT_EQ(f.prompter.messages().size(), 1u);
    // The message repeats the location as the schema writes it, with its ".." parts, and does not
    // show a resolved path.
    EXPECT_EQ(f.prompter.messages()[0].text,
              "Ошибка! Не найден файл " + f.dir.slashed() + "inner/" + location);
    EXPECT_FALSE(f.engine.FindXSDByPrefix("m").ctnXSDDoc);
  }
}

// An unknown built-in type is reported once per element and read as a string.
TEST(SchemaReader, UnknownBuiltInType) {
  SchemaFixture f;
  ASSERT_TRUE(f.read(
      "Root",
      rootWith("<xs:sequence><xs:element name=\"U1\" type=\"t:W\"/><xs:element name=\"U2\" "
               "type=\"t:W\"/>"
               "</xs:sequence>",
               "<xs:simpleType name=\"W\"><xs:restriction base=\"xs:weird\"/></xs:simpleType>")));
  // Both elements share the one type W, yet there are two messages: the report belongs to the
  // element being read and not to the type. If the facets of a type are remembered between
  // elements, the message has to be repeated too.
  EXPECT_EQ(f.prompter.texts(),
            (std::vector<std::string>{"Нераспознан тип: xs:weird", "Нераспознан тип: xs:weird"}));
  EXPECT_EQ(f.prompter.messages()[0].icon, ui::Icon::Error);
  EXPECT_EQ(describeParams(f.node("Root/U1")),
            "MaxOccurs=\"\"; DataType=i:8; Required=true; Documentation=\"\"");

  // Once for each node, also where one declaration becomes a node under two parents.
  SchemaFixture twice;
  // Here U is declared once, inside Pair, but becomes a node under both P and Q. The two nodes
  // give two messages and must end with equal parameters, so the second expansion may not differ
  // from the first.
  ASSERT_TRUE(twice.read(
      "Root", rootWith("<xs:sequence><xs:element name=\"P\" type=\"t:Pair\"/>"
                       "<xs:element name=\"Q\" type=\"t:Pair\"/></xs:sequence>",
                       "<xs:complexType name=\"Pair\"><xs:sequence>"
                       "<xs:element name=\"U\" type=\"t:W\"/></xs:sequence></xs:complexType>"
                       "<xs:simpleType name=\"W\"><xs:restriction base=\"xs:weird\"/>"
                       "</xs:simpleType>")));
  EXPECT_EQ(twice.prompter.texts(),
            (std::vector<std::string>{"Нераспознан тип: xs:weird", "Нераспознан тип: xs:weird"}));
  EXPECT_EQ(describeParams(twice.node("Root/Q/U")), describeParams(twice.node("Root/P/U")));
}

// Recursive types (direct, mutual, through an extension, through an element reference) end: the
// repeated type's element has no children, and the rest of the schema is read.
TEST(SchemaReader, RecursiveTypesEnd) {
  SchemaFixture f;
  // Item is of a type that contains itself, Pair uses A and B that contain each other, Self has a
  // type that extends itself, and Root refers to its own global element. Tail comes last to show
  // that the reader carries on after all of these.
  ASSERT_TRUE(f.read(
      "Root",
      schema(
          "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
          "<xs:element name=\"Item\" type=\"t:Node\"/>"
          "<xs:element name=\"Pair\" type=\"t:A\"/>"
          "<xs:element name=\"Self\" type=\"t:X\"/>"
          "<xs:element ref=\"t:Root\" minOccurs=\"0\"/>"
          "<xs:element name=\"Tail\" type=\"t:S\"/>"
          "</xs:sequence></xs:complexType></xs:element>"
          "<xs:complexType name=\"Node\"><xs:sequence><xs:element name=\"Name\" type=\"t:S\"/>"
          "<xs:element name=\"Child\" type=\"t:Node\" "
          "minOccurs=\"0\"/></xs:sequence></xs:complexType>"
          "<xs:complexType name=\"A\"><xs:sequence><xs:element name=\"b\" type=\"t:B\"/>"
          "</xs:sequence></xs:complexType>"
          "<xs:complexType name=\"B\"><xs:sequence><xs:element name=\"a\" type=\"t:A\"/>"
          "</xs:sequence></xs:complexType>"
          "<xs:complexType name=\"X\"><xs:complexContent><xs:extension base=\"t:X\"><xs:sequence>"
          "<xs:element name=\"x1\" type=\"t:S\"/></xs:sequence></xs:extension></xs:complexContent>"
          "</xs:complexType>" +
          std::string(kShortString))));
  // A recursive type is expanded eight times on a path; the ninth occurrence is a leaf.
  auto repeat = [](const std::string& head, const std::string& step, int times) {
    // Builds a path by repeating a step: "Root/Item" with "/Child" twice gives
    // "Root/Item/Child/Child", and zero times gives the head alone.
    std::string path = head;
    for (int i = 0; i < times; ++i) path += step;
    return path;
  };
  EXPECT_EQ(childNames(f.node("Root")), "Item,Pair,Self,Root,Tail");
  // Item itself is the first occurrence of Node, so k from 0 to 7 covers the eight occurrences
  // that are expanded. The path with eight steps reaches the ninth, which has no children.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(childNames(f.node(repeat("Root/Item", "/Child", k))), "Name,Child") << k;
  EXPECT_EQ(childNames(f.node(repeat("Root/Item", "/Child", 8))), "");
  // After seven "/b/a" steps the path stands at the eighth A. Its b is the eighth B and is still
  // expanded, and the a below that is the ninth A, a leaf. Each type of the pair is counted by
  // itself, so the chain is twice as long as for Item.
  EXPECT_EQ(childNames(f.node(repeat("Root/Pair", "/b/a", 7) + "/b")), "a");
  EXPECT_EQ(childNames(f.node(repeat("Root/Pair", "/b/a", 8))), "");
  // A type that extends itself adds its own content just once: the base X is already being read,
  // so it contributes nothing and x1 does not appear twice.
  EXPECT_EQ(childNames(f.node("Root/Self")), "x1");
  // Starts at 1 because the children of the outermost Root were compared above. That Root is the
  // first occurrence, so seven steps reach the eighth and eight steps the leaf.
  for (int k = 1; k < 8; ++k)
    EXPECT_EQ(childNames(f.node(repeat("Root", "/Root", k))), "Item,Pair,Self,Root,Tail") << k;
  EXPECT_EQ(childNames(f.node(repeat("Root", "/Root", 8))), "");
  // The leaf left by the cut keeps the occurrence data of its declaration or reference, such as
  // Required=false from minOccurs 0. It has no DataType, so it still reads as an element of
  // complex type and not as a string.
  EXPECT_EQ(describeParams(f.node(repeat("Root", "/Root", 8))),
            "Required=false; MaxOccurs=\"\"; Documentation=\"\"");
  EXPECT_EQ(describeParams(f.node(repeat("Root/Item", "/Child", 8))),
            "Required=false; MaxOccurs=\"\"; Documentation=\"\"");
  EXPECT_TRUE(f.prompter.messages().empty());
}

// A type with many recursive children stops being expanded again once the read has made its
// budget of nodes, instead of growing with the tenth power of its branching.
TEST(SchemaReader, BranchingRecursionIsBounded) {
  std::string children;
  // Each of the ten children is again of type T. With the limit of eight expansions on a path
  // alone, the tree would have 1 + 10 + ... + 10^8 = 111,111,111 nodes, so a second limit on the
  // total is needed.
  for (int i = 0; i < 10; ++i)
    children += "<xs:element name=\"C" + std::to_string(i) + "\" type=\"t:T\" minOccurs=\"0\"/>";
  SchemaFixture f;
  ASSERT_TRUE(f.read("Root", schema("<xs:element name=\"Root\" type=\"t:T\"/>"
                                    "<xs:complexType name=\"T\"><xs:sequence>" +
                                    children + "</xs:sequence></xs:complexType>")));
  // Numbers start at 0 and no name repeats under a parent, so the largest number plus one is the
  // count of nodes.
  const int32_t nodes = f.engine.ctnXSDTree->CalculateMaxIndex() + 1;
  EXPECT_GT(nodes, 100000);
  // The count may pass the budget of 100000 a little, because levels still open when it runs out
  // go on to list their remaining children as leaves. The margin of 10 * 10 * 8 = 800 leaves room
  // for that but not for another round of growth.
  EXPECT_LT(nodes, 100000 + 10 * 10 * 8);
  EXPECT_TRUE(f.prompter.messages().empty());
}

// A long chain of distinct nested types ends at the depth bound.
TEST(SchemaReader, DeepNestingIsBounded) {
  std::string body = "<xs:element name=\"Root\" type=\"t:T0\"/>";
  const int levels = 400;
  // Type T0 holds E0 of type T1, T1 holds E1 of type T2, and so on. All the types are distinct, so
  // the rule for repeated types does not apply, and 400 levels are more than enough to reach the
  // depth bound.
  for (int i = 0; i < levels; ++i)
    body += "<xs:complexType name=\"T" + std::to_string(i) +
            "\"><xs:sequence><xs:element name=\"E" + std::to_string(i) + "\" type=\"t:T" +
            std::to_string(i + 1) + "\"/></xs:sequence>" + "</xs:complexType>";
  SchemaFixture f;
  ASSERT_TRUE(f.read("Root", schema(body)));
  int depth = 0;
  // Follows the first child from Root down (item counts from 1) and counts the nodes that have
  // children. Root and E0 to E254 make 256, and E255 is the leaf where the reader stops.
  for (const clsTreeNode* n = f.node("Root"); !n->Children.empty(); n = n->Children.item(1).get())
    ++depth;
  EXPECT_EQ(depth, 256);
}

// A circle of simple-type restrictions ends; each type's facets are read once.
TEST(SchemaReader, CircularSimpleTypesEnd) {
  SchemaFixture f;
  ASSERT_TRUE(f.read(
      "Root",
      rootWith(
          "<xs:sequence><xs:element name=\"C\" type=\"t:S1\"/></xs:sequence>",
          "<xs:simpleType name=\"S1\"><xs:restriction base=\"t:S2\"><xs:maxLength value=\"7\"/>"
          "</xs:restriction></xs:simpleType>"
          "<xs:simpleType name=\"S2\"><xs:restriction base=\"t:S1\"><xs:minLength value=\"1\"/>"
          "<xs:maxLength value=\"9\"/></xs:restriction></xs:simpleType>")));
  // S1 is read first and sets MaxLen 7. Its base S2 adds MinLen 1, but its maximum of 9 does not
  // replace the 7, since the type nearest to the element wins. The chain then returns to S1 and
  // stops. No built-in type is ever reached, so DataType falls back to that of a string, without a
  // message.
  EXPECT_EQ(describeParams(f.node("Root/C")),
            "MaxOccurs=\"\"; MaxLen=d:7; MinLen=d:1; DataType=i:8; Required=true; "
            "Documentation=\"\"");
  EXPECT_TRUE(f.prompter.messages().empty());
}

// A chain of simple types gives each element that uses it the same facets wherever it is met:
// from its start and from its middle, in a type expanded under two parents, after occurrence
// keys of its own, and with a base that names no simple type.
TEST(SchemaReader, SimpleTypeChainsMetAgain) {
  SchemaFixture f;
  ASSERT_TRUE(f.read(
      "Root",
      rootWith(
          "<xs:sequence><xs:element name=\"P\" type=\"t:Pair\"/>"
          "<xs:element name=\"Q\" type=\"t:Pair\" minOccurs=\"0\"/>"
          "<xs:element name=\"M1\" type=\"t:M\"/><xs:element name=\"M2\" type=\"t:M\"/>"
          "</xs:sequence>",
          "<xs:complexType name=\"Pair\"><xs:sequence><xs:element name=\"A\" type=\"t:S3\"/>"
          "<xs:element name=\"B\" type=\"t:S2\" maxOccurs=\"3\"/></xs:sequence>"
          "</xs:complexType>"
          "<xs:simpleType name=\"S3\"><xs:restriction base=\"t:S2\"><xs:maxLength value=\"7\"/>"
          "</xs:restriction></xs:simpleType>"
          "<xs:simpleType name=\"S2\"><xs:restriction base=\"xs:token\">"
          "<xs:minLength value=\"2\"/><xs:maxLength value=\"9\"/></xs:restriction>"
          "</xs:simpleType>"
          "<xs:simpleType name=\"M\"><xs:restriction base=\"t:Missing\">"
          "<xs:length value=\"4\"/></xs:restriction></xs:simpleType>")));
  // What xs:token at the end of the chain contributes, followed by the keys that close a required
  // element without documentation.
  const char* tokenFacets =
      "InvalidSymbols=[\r,\n,\t]; NoLeadingSpaces=true; NoTrailingSpaces=true; "
      "NoInternalDupSpaces=true; DataType=i:8; Required=true; Documentation=\"\"";
  // A starts at S3: its maximum of 7 is stored first, then S2 adds the minimum and its own 9 is
  // ignored. That is why MaxLen stands before MinLen here.
  const std::string fromStart =
      std::string("MaxOccurs=\"\"; MaxLen=d:7; MinLen=d:2; ") + tokenFacets;
  // B starts at S2 directly, so the same facets come in the order written there, with the maximum
  // 9. A result remembered for S3 must not leak into it, nor may the MaxOccurs of B end up in what
  // is remembered for S2.
  const std::string fromMiddle =
      std::string("MaxOccurs=\"3\"; MinLen=d:2; MaxLen=d:9; ") + tokenFacets;
  // A base that no file declares ends the chain quietly: the length already read stays and
  // DataType is that of a string. Only an unknown built-in type is reported.
  const char* missingBase =
      "MaxOccurs=\"\"; Length=d:4; DataType=i:8; Required=true; Documentation=\"\"";
  expectParams(f, {{"Root/P/A", fromStart.c_str()},
                   {"Root/Q/A", fromStart.c_str()},
                   {"Root/P/B", fromMiddle.c_str()},
                   {"Root/Q/B", fromMiddle.c_str()},
                   {"Root/M1", missingBase},
                   {"Root/M2", missingBase}});
  EXPECT_TRUE(f.prompter.messages().empty());
}

// Circular imports and a file that imports itself end, in either order of the declarations.
TEST(SchemaReader, CircularImportsEnd) {
  // This schema imports both itself and the main schema that imports it, and its element X needs
  // the type S from that main schema. The cycle must therefore end without losing the way back to
  // t:S.
  const std::string imported =
      schema(import("urn:i", "imp.xsd") + import("urn:t", "Root.xsd") +
                 "<xs:complexType name=\"IT\"><xs:sequence><xs:element name=\"X\" type=\"t:S\"/>"
                 "</xs:sequence></xs:complexType>",
             "i", "urn:i", "xmlns:t=\"urn:t\"");
  const std::string body =
      import("urn:i", "imp.xsd") +
      "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
      "<xs:element name=\"I\" type=\"i:IT\"/></xs:sequence></xs:complexType></xs:element>" +
      kShortString;
  const std::string ownFirst = schema(body, "t", "urn:t", "xmlns:i=\"urn:i\"");
  // Has the same content as the other text, but the root element declares the prefix i before the
  // schema's own prefix t.
  const std::string importFirst =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:i=\"urn:i\" "
      "xmlns:t=\"urn:t\" targetNamespace=\"urn:t\">" +
      body + "</xs:schema>";
  for (const std::string& text : {ownFirst, importFirst}) {
    SCOPED_TRACE(text.substr(0, 120));
    SchemaFixture f;
    f.dir.write("imp.xsd", imported);
    ASSERT_TRUE(f.read("Root", text));
    EXPECT_EQ(childNames(f.node("Root/I")), "i:X");
    EXPECT_EQ(describeParams(f.node("Root/I/i:X")),
              "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Required=true; Documentation=\"\"");
    // The size of the register depends on the order of the prefix declarations: two entries when
    // the schema's own prefix comes first, three when the imported one does. The resulting tree is
    // the same either way.
    EXPECT_EQ(f.engine.arrXSDFiles.size(), text == ownFirst ? 2u : 3u);
    EXPECT_TRUE(f.prompter.messages().empty());
  }
}

// The imports are those of the schema's tree, whatever its text looks like besides: an import
// inside a comment is not read, a location written with a character reference or in single
// quotes is read as the tree gives it.
TEST(SchemaReader, ImportsAsTheTreeGivesThem) {
  SchemaFixture f;
  f.dir.write("m.xsd", schema(kShortString, "m", "urn:m"));
  f.dir.write("q.xsd", schema(kShortString, "q", "urn:q"));
  // This file really exists, so if the import inside the comment were followed, the prefix c would
  // be registered and the check on it below would fail.
  f.dir.write("c.xsd", schema(kShortString, "c", "urn:c"));
  ASSERT_TRUE(f.read(
      "Root", schema("<!-- <xs:import namespace=\"urn:c\" schemaLocation=\"c.xsd\"/> -->\n"
                     "<xs:import namespace=\"urn:m\" schemaLocation=\"m&#46;xsd\"/>\n"
                     "<xs:import namespace='urn:q' schemaLocation = 'q.xsd'/>\n"
                     "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
                     "<xs:element name=\"A\" type=\"m:S\"/><xs:element name=\"B\" type=\"q:S\"/>"
                     "</xs:sequence></xs:complexType></xs:element>",
                     "t", "urn:t", "xmlns:m=\"urn:m\" xmlns:q=\"urn:q\" xmlns:c=\"urn:c\"")));
  EXPECT_TRUE(f.engine.FindXSDByPrefix("m").ctnXSDDoc);
  EXPECT_TRUE(f.engine.FindXSDByPrefix("q").ctnXSDDoc);
  EXPECT_FALSE(f.engine.FindXSDByPrefix("c").ctnXSDDoc);
  EXPECT_EQ(childNames(f.node("Root")), "A,B");
  EXPECT_EQ(describeParams(f.node("Root/A")),
            "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Required=true; Documentation=\"\"");
  EXPECT_TRUE(f.prompter.messages().empty());
}

// Imports of imports, one file imported by two others: each file read once, its mirror
// numbered from 0 in document order, the engine's mirror counter at the count of the last
// mirror made (an imported file's here), the types of every level resolved.
TEST(SchemaReader, ImportsOfImportsEachReadOnce) {
  // The file c.xsd is imported by b.xsd, by a.xsd and by the main schema, so the reader meets it
  // three times at different depths. X reaches its maximum length through two files, b:B and then
  // c:L, while Y and J use c:L directly.
  SchemaFixture f;
  const std::string leaf =
      "<xs:simpleType name=\"L\"><xs:restriction base=\"xs:string\">"
      "<xs:maxLength value=\"3\"/></xs:restriction></xs:simpleType>";
  f.dir.write("c.xsd", schema(leaf, "c", "urn:c"));
  f.dir.write("b.xsd", schema(import("urn:c", "c.xsd") +
                                  "<xs:simpleType name=\"B\"><xs:restriction base=\"c:L\"/>"
                                  "</xs:simpleType>",
                              "b", "urn:b", "xmlns:c=\"urn:c\""));
  f.dir.write("a.xsd", schema(import("urn:b", "b.xsd") + import("urn:c", "c.xsd") +
                                  "<xs:complexType name=\"A\"><xs:sequence>"
                                  "<xs:element name=\"X\" type=\"b:B\"/>"
                                  "<xs:element name=\"Y\" type=\"c:L\"/>"
                                  "</xs:sequence></xs:complexType>",
                              "a", "urn:a", "xmlns:b=\"urn:b\" xmlns:c=\"urn:c\""));
  const std::string root =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:t=\"urn:t\" "
      "xmlns:a=\"urn:a\" xmlns:c=\"urn:c\" targetNamespace=\"urn:t\">" +
      import("urn:a", "a.xsd") + import("urn:c", "c.xsd") +
      "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
      "<xs:element name=\"I\" type=\"a:A\"/><xs:element name=\"J\" type=\"c:L\"/>"
      "</xs:sequence></xs:complexType></xs:element></xs:schema>";
  ASSERT_TRUE(f.read("Root", root));
  EXPECT_TRUE(f.prompter.messages().empty());
  EXPECT_EQ(childNames(f.node("Root")), "I,J");
  EXPECT_EQ(childNames(f.node("Root/I")), "a:X,a:Y");
  for (const char* path : {"Root/I/a:X", "Root/I/a:Y", "Root/J"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(describeParams(f.node(path)),
              "MaxOccurs=\"\"; MaxLen=d:3; DataType=i:8; Required=true; Documentation=\"\"");
  }
  ASSERT_EQ(f.engine.arrXSDFiles.size(), 4u);
  std::vector<std::string> prefixes;
  // Taken by reference on purpose: the test for the last entry compares addresses, which would
  // never match for a copy of the record.
  for (const XSDFileRec& file : f.engine.arrXSDFiles) {
    SCOPED_TRACE(file.sPrefix);
    prefixes.push_back(file.sPrefix);
    ASSERT_TRUE(file.ctnXSDDoc);
    int32_t expected = 0;
    // Walks one mirror in document order and demands the numbers 0, 1, 2 and so on without gaps.
    // When the loop ends, expected holds the count of nodes, which is what lXSDDocIndex must equal
    // for the last entry.
    for (const clsTreeNode* node = file.ctnXSDDoc.get(); node; node = node->NextByOrder()) {
      EXPECT_EQ(node->lIndex, expected);
      ++expected;
    }
    if (&file == &f.engine.arrXSDFiles.back()) {
      EXPECT_EQ(f.engine.lXSDDocIndex, expected);
    }
  }
  // Imports are followed depth first: a comes before its own import b, and b before c. So c is
  // registered while b is being read, ahead of the direct imports of c in a.xsd and in the main
  // schema.
  EXPECT_EQ(prefixes, (std::vector<std::string>{"t", "a", "b", "c"}));
}

// Element references: resolved to the global declaration of the prefix's file, with the
// reference's occurrence data; an unresolved reference adds no node.
TEST(SchemaReader, ElementReferences) {
  SchemaFixture f;
  f.dir.write(
      "imp.xsd",
      schema("<xs:element name=\"G\"><xs:annotation><xs:documentation>глобальный</xs:documentation>"
             "</xs:annotation><xs:complexType><xs:sequence><xs:element name=\"Y\" type=\"i:IS\"/>"
             "</xs:sequence></xs:complexType></xs:element>"
             "<xs:simpleType name=\"IS\"><xs:restriction base=\"xs:string\"><xs:maxLength "
             "value=\"4\"/>"
             "</xs:restriction></xs:simpleType>",
             "i", "urn:i"));
  ASSERT_TRUE(f.read("Root", schema(import("urn:i", "imp.xsd") +
                                        "<xs:element name=\"Root\"><xs:complexType><xs:sequence>"
                                        "<xs:element ref=\"i:G\" minOccurs=\"0\" maxOccurs=\"3\"/>"
                                        "<xs:element ref=\"t:L\"/>"
                                        "<xs:element ref=\"t:Nowhere\"/>"
                                        "<xs:element ref=\"zz:Nowhere\"/>"
                                        "</xs:sequence></xs:complexType></xs:element>"
                                        "<xs:element name=\"L\" type=\"t:S\"/>" +
                                        kShortString,
                                    "t", "urn:t", "xmlns:i=\"urn:i\"")));
  // Neither bad reference leaves a node: t:Nowhere names a registered file that has no such
  // element, and zz is a prefix that belongs to no file.
  EXPECT_EQ(childNames(f.node("Root")), "i:G,L");
  // The parameters come from two places: minOccurs and maxOccurs from the reference, the
  // documentation from the global declaration. The node takes the prefix of the file that declares
  // it, while L, declared in the main schema, has none.
  EXPECT_EQ(describeParams(f.node("Root/i:G")),
            "Required=false; MaxOccurs=\"3\"; Documentation=\"Глобальный\"");
  EXPECT_EQ(childNames(f.node("Root/i:G")), "i:Y");
  EXPECT_EQ(describeParams(f.node("Root/i:G/i:Y")),
            "MaxOccurs=\"\"; MaxLen=d:4; DataType=i:8; Required=true; Documentation=\"\"");
  EXPECT_EQ(describeParams(f.node("Root/L")),
            "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Required=true; Documentation=\"\"");
  // Depth-first numbering: Root 0, i:G 1, its child i:Y 2, then L 3.
  EXPECT_EQ(f.node("Root/L")->lIndex, 3);
}

// An extension whose base names no complex type, and a schema without a global element, add no
// node.
TEST(SchemaReader, NamelessDeclarationsAddNoNode) {
  SchemaFixture f;
  ASSERT_TRUE(f.read(
      "Root",
      schema(
          "<xs:element name=\"Root\" type=\"t:E\"/>"
          "<xs:complexType name=\"E\"><xs:complexContent><xs:extension base=\"t:S\"><xs:sequence>"
          "<xs:element name=\"Own\" type=\"t:S\"/></xs:sequence></xs:extension></xs:complexContent>"
          "</xs:complexType>" +
          std::string(kShortString))));
  // The base S is a simple type and so has no elements to give, but the extension's own sequence
  // is still read.
  EXPECT_EQ(childNames(f.node("Root")), "Own");
  // A schema with nothing but a simple type is read with success and simply adds no root, so a
  // true result from the read does not promise that a node for the title exists.
  EXPECT_TRUE(f.read("Empty", schema(kShortString)));
  EXPECT_EQ(childNames(f.engine.ctnXSDTree.get()), "Root");
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// Nodes of a subtree, the root included.
int countNodes(const clsTreeNode* node) {
  // Starts at 1 for the node itself and adds the counts of the subtrees. The node must not be
  // null, which is why callers check the root with ASSERT_NE first.
  int count = 1;
  for (const auto& child : node->Children) count += countNodes(child.value.get());
  return count;
}

// A title of the published album of formats: read without any message.
struct AlbumFixture : SchemaFixture {
  // The folder is given without a final slash, while ImportOutsideSchemaFolder sets one with it,
  // so the reader has to accept both forms.
  AlbumFixture() { engine.sSchemesDir = std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0"; }
  clsTreeNode* readTitle(const std::string& title) {
    // A failure here is only recorded and the function still returns, possibly with null, so the
    // caller has to check the pointer. The prompter keeps its messages between calls, so with
    // several titles in one engine each call also confirms that the earlier reads were silent.
    EXPECT_TRUE(engine.ReadXSD(engine.ctnXSDTree, title, true));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
    return node(title);
  }
};

// The common end of the parameters of elements based on xs:token. It stops before Documentation
// and leaves Required out, because for an optional element Required stands at the front of the
// text.
const char* kTokenTail =
    "InvalidSymbols=[\r,\n,\t]; NoLeadingSpaces=true; NoTrailingSpaces=true; "
    "NoInternalDupSpaces=true; DataType=i:8";

// ED_Container: the base document type's content first, the container's members, the facets of
// their chains of simple types (checked against the album's files by hand).
TEST(SchemaReaderAlbum, EDContainer) {
  AlbumFixture f;
  clsTreeNode* root = f.readTitle("ED_Container");
  ASSERT_NE(root, nullptr);
  // The root, its seven children and the four members of ContainerDoc make 12.
  EXPECT_EQ(countNodes(root), 12);
  EXPECT_EQ(childNames(root),
            "cat_ru:DocumentID,cat_ru:RefDocumentID,cat_ru:INNSign,cat_ru:MCD_ID,"
            "FullSetIndicator,Xindicator,ContainerDoc");
  EXPECT_EQ(childNames(f.node("ED_Container/ContainerDoc")), "Order,AFVersion,AFDate,DocBody");
  // In Order the lower bound 1 and the digit count come from facets and are marked "d:", while the
  // upper bound is the built-in limit of the integer type, 2147483647, marked "i:". Bounds the
  // schema leaves open are thus filled in without replacing those it states.
  expectParams(
      f,
      {
          {"ED_Container", "MaxOccurs=\"\"; Required=true; Documentation=\"Документ-Контейнер\""},
          {"ED_Container/cat_ru:INNSign",
           (std::string("Required=false; MaxOccurs=\"\"; MinLen=d:10; MaxLen=d:12; ") + kTokenTail +
            "; Documentation=\"ИНН владельца МЧД\"")
               .c_str()},
          {"ED_Container/FullSetIndicator",
           "Required=false; MaxOccurs=\"\"; LikeClauses=[0,1,true,false]; DataType=i:8; "
           "Documentation=\"Признак полноты комплекта документов. Используется в системах "
           "электронного декларирования. при обычном порядке оформления не заполняется.\""},
          {"ED_Container/ContainerDoc/Order",
           "Required=false; MaxOccurs=\"\"; MinInclusive=d:1; TotalDigits=d:2; "
           "MaxInclusive=i:2147483647; DataType=i:3; Documentation=\"Порядок обработки документа. "
           "Используется в системах электронного декларирования. при обычном порядке оформления не "
           "заполняется.\""},
          {"ED_Container/ContainerDoc/AFDate",
           "Required=false; MaxOccurs=\"\"; DataType=i:7; Documentation=\"Дата формирования "
           "документа\""},
          {"ED_Container/ContainerDoc/DocBody",
           "MaxOccurs=\"\"; Required=true; Documentation=\"Документ\""},
      });
  EXPECT_EQ(std::get<std::string>(*f.node("ED_Container/Xindicator")->param("MaxOccurs")),
            "unbounded");
  EXPECT_EQ(f.node("ED_Container/ContainerDoc/DocBody")->Children.count(), 0u);
}

// ESADout_CU: translated patterns, integer facets over the built-in bounds, choice members.
TEST(SchemaReaderAlbum, ESADoutCU) {
  AlbumFixture f;
  clsTreeNode* root = f.readTitle("ESADout_CU");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(countNodes(root), 1800);
  // A schema pattern is kept as a list of alternative clauses, each with a fixed length: the
  // station code has one clause of five "#" and one of six, so a value of either length can match.
  // Its MaxLen of 255 is the built-in default, as no type in its chain sets a maximum.
  expectParams(
      f,
      {
          // The element's own documentation, not its type's.
          {"ESADout_CU",
           "MaxOccurs=\"\"; Required=true; Documentation=\"Электронная копия декларации "
           "на товары и транзитной декларации\""},
          {"ESADout_CU/RailwayStationCode",
           (std::string(
                "Required=false; MaxOccurs=\"\"; LikeClauses=[#####,######]; MaxLen=i:255; ") +
            kTokenTail + "; Documentation=\"Код ж/д станции. Гр.50 ТД\"")
               .c_str()},
          {"ESADout_CU/SealQuantity",
           "Required=false; MaxOccurs=\"\"; MinInclusive=d:0; TotalDigits=d:3; "
           "MaxInclusive=i:2147483647; DataType=i:3; Documentation=\"Количество средств "
           "идентификации, применяемых или признаваемых таможенными органами\""},
          {"ESADout_CU/ESADout_CUGoodsShipment/ESADout_CUConsignor/cat_ru:RFOrganizationFeatures",
           "Required=false; Choice=true; SequenceElementInChoice=false; Choice_Required=false; "
           "ChoiceCount=i:5; MaxOccurs=\"\"; Documentation=\"Сведения об организации. Особенности "
           "Российской Федерации\""},
      });
  const Value* clauses = f.node("ESADout_CU/RecipientCountryCode")->param("LikeClauses");
  ASSERT_NE(clauses, nullptr);
  // Three alternatives for a two-character code: any two capital letters, or "00", or "99".
  EXPECT_EQ(std::get<StringList>(*clauses), (StringList{"[A-Z][A-Z]", "[0][0]", "[9][9]"}));
  EXPECT_EQ(std::get<std::string>(*f.node("ESADout_CU/SealNumber")->param("MaxOccurs")),
            "unbounded");
}

// Inventory, and the three titles in one engine as a container check reads them.
TEST(SchemaReaderAlbum, InventoryAndOneEngine) {
  AlbumFixture f;
  clsTreeNode* root = f.readTitle("Inventory");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(countNodes(root), 100);
  EXPECT_EQ(childNames(root),
            "cat_ru:DocumentID,cat_ru:RefDocumentID,cat_ru:INNSign,cat_ru:MCD_ID,"
            "NumberOfInvent,RefPackageDocID,GTDDocumentID,GTDPerson,"
            "InventoryInstance,GTDNumber,PrevMPO,SumCheck,CheckCurrency");
  expectParams(
      f,
      {
          {"Inventory/NumberOfInvent",
           "MaxOccurs=\"\"; MinInclusive=d:0; FractDigits=d:0; TotalDigits=d:1; DataType=i:5; "
           "Required=true; Documentation=\"Количество описей к ДТ\""},
          {"Inventory/SumCheck",
           "Required=false; MaxOccurs=\"\"; FractDigits=d:2; TotalDigits=d:20; DataType=i:5; "
           "Documentation=\"Сумма уплаты по чеку\""},
          {"Inventory/GTDPerson/cat_ru:KGOrganizationFeatures",
           "Required=false; Choice=true; SequenceElementInChoice=false; Choice_Required=false; "
           "ChoiceCount=i:5; MaxOccurs=\"\"; Documentation=\"Сведения об организации. Особенности "
           "Кыргызской Республики\""},
          {"Inventory/PrevMPO",
           "Required=false; MaxOccurs=\"unbounded\"; Documentation=\"Предшествующие МПО в адрес "
           "лица\""},
      });

  // A fresh engine is used so that numbering starts from 0 again, while f stays available with
  // Inventory read alone for the comparison at the end.
  AlbumFixture one;
  one.readTitle("ED_Container");
  one.readTitle("ESADout_CU");
  one.readTitle("Inventory");
  EXPECT_EQ(childNames(one.engine.ctnXSDTree.get()), "ED_Container,ESADout_CU,Inventory");
  // ED_Container takes the numbers 0 to 11, so the next root gets 12. Its 1800 nodes run up to
  // 1811, and Inventory starts at 1812. These sums rely on the node counts checked in the tests
  // above, and change along with them.
  EXPECT_EQ(one.node("ESADout_CU")->lIndex, 12);
  EXPECT_EQ(one.node("Inventory")->lIndex, 12 + 1800);
  // Reading a title third must give the same parameters as reading it alone, so nothing kept from
  // the earlier schemas may affect it.
  EXPECT_EQ(describeParams(one.node("Inventory/SumCheck")),
            describeParams(f.node("Inventory/SumCheck")));
}

// With exact checks: the album's sample values that the schema accepts pass, and the values a
// heuristic passed are refused, in the checks' words.
TEST(SchemaReaderAlbum, ExactDecisionsOnSampleValues) {
  AlbumFixture f;
  f.engine.setExactCheck(true);
  ASSERT_NE(f.readTitle("ESADout_CU"), nullptr);
  const std::string signing = "ESADout_CU/FilledPerson/RUDECLcat:SigningDetails/";
  const std::string identity = "ESADout_CU/FilledPerson/RUDECLcat:SignatoryPersonIdentityDetails/";
  const std::string noForm =
      "Строка не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:\r\n\t";
  const std::string goods = "ESADout_CU/ESADout_CUGoodsShipment/ESADout_CUGoods/";
  const std::string phone =
      "ESADout_CU/ESADout_CUGoodsShipment/ESADout_CUConsignee/RUScat_ru:CommunicationDetails/"
      "cat_ru:Phone";
  struct Case {
    std::string path;
    std::string value;
    std::string reason;
  };
  // Checked against the schema validator on the sample with the value put in.
  const Case cases[] = {
      {signing + "RUScat_ru:SigningDate", "2024-05-24T00:00:00.000+03:00", ""},
      {signing + "RUScat_ru:SigningDate", "2024-05-24", noForm + "xs:dateTime"},
      {identity + "RUScat_ru:IdentityCardCode", "RU01001", ""},
      {identity + "RUScat_ru:IdentityCardCode", "R1", noForm + "(\\d{2})|([A-Z]{2}\\d{5})"},
      {"ESADout_CU/EECEDocHeaderAddInfo/RUScat_ru:EDocCode", "R.036", ""},
      {"ESADout_CU/EECEDocHeaderAddInfo/RUScat_ru:EDocCode", "abc",
       noForm + "R(\\.[A-Z]{2}\\.[A-Z]{2}\\.[0-9]{2})?\\.[0-9]{3}"},
      {goods + "catESAD_cu:GoodsNumeric", "0999", ""},
      {goods + "catESAD_cu:GoodsNumeric", "-1", "Допустимы числа, не меньшие 0"},
      {goods + "catESAD_cu:GoodsNumeric", "1000",
       "Допустимы числа с количеством знаков, не превышающим 3"},
      {"ESADout_CU/ESADout_CUGoodsShipment/catESAD_cu:TotalPackageNumber", "1.0", ""},
      {"ESADout_CU/ESADout_CUGoodsShipment/catESAD_cu:TotalPackageNumber", "1.5",
       "Допустимы числа с количеством цифр в дробной части, не превышающим 0"},
      {phone, "+12345678901 ", ""},
      {phone, std::string(24, '1'), ""},
      {phone, std::string(25, '1'), "Длина строки не должна превышать 24 символ(ов)"},
      {"ESADout_CU/ESADout_CUGoodsShipment/ESADout_CUConsigment/TimeExpectedArrival", "10:00",
       noForm + "xs:time"},
      {goods + "GoodsAutomobile/catESAD_cu:OfftakeYear", "16", noForm + "xs:gYear"},
      {"ESADout_CU/RecipientCountryCode", "KZ", ""},
      {"ESADout_CU/RecipientCountryCode", "K1", noForm + "[A-Z][A-Z]\r\n\t[0][0]\r\n\t[9][9]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " [" + c.value + "]");
    const clsTreeNode* node = f.node(c.path);
    ASSERT_NE(node, nullptr);
    std::string reason = "stale";
    f.engine.checkValueExact(*node, c.value, reason);
    EXPECT_EQ(reason, c.reason);
  }
}

// A store shared by engines keeps the readings of the two modes apart.
TEST(SchemaReader, SharedReadingsKeepTheirMode) {
  TempDir dir;
  dir.write("Root.xsd",
            rootWith("<xs:sequence><xs:element name=\"V\" type=\"t:S\"/></xs:sequence>"));
  auto store = std::make_shared<SharedSchemas>();
  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope(prompter);
  std::string params[2];
  for (const bool exact : {false, true}) {
    for (int round = 0; round < 2; ++round) {
      clsXMLViewer engine;
      engine.sSchemesDir = dir.slashed();
      engine.setExactCheck(exact);
      engine.shareSchemas(store);
      ASSERT_TRUE(engine.ReadXSD(engine.ctnXSDTree, "Root", true));
      params[exact] = describeParams(engine.ctnXSDTree->SelectSingleNode("Root/V"));
    }
  }
  EXPECT_EQ(params[false],
            "MaxOccurs=\"\"; MaxLen=d:5; DataType=i:8; Required=true; Documentation=\"\"");
  EXPECT_EQ(params[true],
            "MaxOccurs=\"\"; MaxLen=d:5; BuiltInType=\"xs:string\"; WhiteSpace=\"preserve\"; "
            "DataType=i:8; Required=true; Documentation=\"\"");
}

}  // namespace
}  // namespace ostrel
