/*
 * Runs clsXMLViewer's document check on small XML texts and compares the rows it records. One set
 * of tests hangs schema nodes by hand under a root R, the other reads a schema from a file; either
 * way the schema must be in ctnXSDTree before ReadXML, since the rows are compared right after
 * that call. Rows pile up over the documents of one engine until EraseXMLTree drops them, so a
 * test either starts a new fixture, erases first, or counts on the earlier rows.
 */
#include "check_fixture.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace ostrel::testing;

// A schema root R ("Документ") whose children the test adds.
struct SchemaFixture {
  // Must stay above root: members are initialised in declaration order, and root's initialiser
  // already adds a node to this engine's schema tree.
  clsXMLViewer engine;
  TempDir dir;
  // The root is optional here, so that an empty root has no value error of its own.
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", optional("Документ."));
  // The order of the add calls is the order in which the check expects the elements. For a deeper
  // level, pass the returned node to addSchemaNode as the parent.
  clsTreeNode* add(const std::string& name, const Params& params) {
    return addSchemaNode(engine, root, name, params);
  }
  // Reads the document text; its rows' short texts.
  std::vector<std::string> read(const std::string& xml) {
    // The counter gives each read its own file, doc1.xml, doc2.xml and so on, so one fixture can
    // read several documents.
    EXPECT_TRUE(engine.ReadXML(dir.write("doc" + std::to_string(++m_files) + ".xml", xml)));
    return rowTexts(engine);
  }
  // Positions in Children start at 1, so the last one equals count(). It needs a document in the
  // tree, and the returned pointer does not own the node.
  clsTreeNode* lastDocument() const {
    return engine.ctnXMLTree->Children.item(engine.ctnXMLTree->Children.count()).get();
  }

private:
  int m_files = 0;
};

// A document without errors still records one row, so the expected list for a passing case is this
// one and not an empty vector.
const std::vector<std::string> kNoErrors = {"Ошибок не обнаружено"};
const char* kMissing = "Отсутствует обязательный элемент";
const char* kMissingChoice = "Отсутствует обязательный элемент по списку выбора";
const char* kMoreThanOne = "Присутствует более, чем один элемент по списку выбора";

// Schema (A, B, C), document (B, A, C): A is missing, and so is C (the cursor waits on A).
TEST(StructureCheck, OutOfOrderGivesTwoMissingRows) {
  SchemaFixture f;
  f.add("A", required("Элемент А"));
  f.add("B", required("Элемент Б"));
  f.add("C", required("Элемент В."));
  // Schema A meets the document's B: missing. Schema B matches and the cursor moves on to the
  // document's A. Schema C meets that A: missing too, although a C follows, because the cursor
  // does not skip an element the schema knows.
  EXPECT_EQ(f.read("<R><B>1</B><A>1</A><C>1</C></R>"),
            (std::vector<std::string>{kMissing, kMissing}));
  const auto& rows = f.engine.checkResults();
  clsTreeNode* doc = f.lastDocument();
  // A missing element has no document node to point at, so the row carries the index of the parent
  // that lacks it. The captions join name and documentation, and the final period of "Документ."
  // is dropped.
  EXPECT_EQ(rows[0].index, doc->lIndex);
  EXPECT_EQ(rows[0].doc, "R\r\nДокумент");
  EXPECT_EQ(rows[0].order, 1);
  EXPECT_EQ(rows[0].dsc, "В узле <Документ> отсутствует обязательный элемент <Элемент А>");
  EXPECT_EQ(rows[0].errNode, "A\r\nЭлемент А");
  EXPECT_EQ(rows[0].parentNode, "R\r\nДокумент");
  EXPECT_EQ(rows[1].order, 2);
  EXPECT_EQ(rows[1].dsc, "В узле <Документ> отсутствует обязательный элемент <Элемент В>");
  EXPECT_EQ(rows[1].errNode, "C\r\nЭлемент В");
  EXPECT_FALSE(f.engine.CheckResult_Bool());
  // True in spite of the two errors: this result turns false when a document has no schema, as
  // DocumentWithoutSchemaThenValid shows, and not when the check finds errors.
  EXPECT_TRUE(f.engine.CheckResultIsValidForAllDocs());
  EXPECT_EQ(std::get<bool>(*doc->param("CheckDocResult_Bool")), false);
  EXPECT_EQ(std::get<bool>(*doc->param("CheckNodeResult_Bool")), false);
  // Both rows belong to the root, and the node keeps the description of the later one.
  EXPECT_EQ(textParam(*doc, "CheckNodeResult_Str"), rows[1].dsc);
}

// Occurrence limits: the run under the cursor against "MaxOccurs".
TEST(StructureCheck, Occurrences) {
  struct Case {
    const char* intent;
    // The empty text stands for a limit that is not written and counts as 1, while the text "0"
    // means no limit, so the two must be kept apart.
    const char* maxOccurs;
    const char* document;
    std::vector<std::string> rows;
  };
  // The limit applies to an unbroken run of siblings, not to the total under the parent. With no
  // limit written, two adjacent A fail, but a comment or text between them starts a new run of
  // one. An unrecognised element ends the run as well and adds its own row.
  const std::vector<Case> cases = {
      {"limit 2, three in a row",
       "2",
       "<R><A>1</A><A>1</A><A>1</A></R>",
       {"Превышено допустимое число вхождений элемента - 2"}},
      {"limit 2, two", "2", "<R><A>1</A><A>1</A></R>", kNoErrors},
      {"no limit written, two",
       "",
       "<R><A>1</A><A>1</A></R>",
       {"Превышено допустимое число вхождений элемента - 1"}},
      {"no limit written, comment between", "", "<R><A>1</A><!--x--><A>1</A></R>", kNoErrors},
      {"no limit written, text between", "", "<R><A>1</A>x<A>1</A></R>", kNoErrors},
      {"unbounded", "unbounded", "<R><A>1</A><A>1</A><A>1</A></R>", kNoErrors},
      {"other text is unlimited", "many", "<R><A>1</A><A>1</A></R>", kNoErrors},
      {"zero is unlimited", "0", "<R><A>1</A><A>1</A></R>", kNoErrors},
      {"unrecognised between ends the run",
       "1",
       "<R><A>1</A><Q>1</Q><A>1</A></R>",
       {"Элемент не распознан"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    SchemaFixture f;
    // Keep the std::string around the texts: under the older std::variant conversion rules a bare
    // const char* can end up as the bool alternative.
    f.add("A", {{"Required", true},
                {"MaxOccurs", std::string(c.maxOccurs)},
                {"Documentation", std::string("Элемент А")}});
    EXPECT_EQ(f.read(c.document), c.rows);
  }
  SchemaFixture f;
  f.add("A", {{"Required", true},
              {"MaxOccurs", std::string("2")},
              {"Documentation", std::string("Элемент А")}});
  f.read("<R><A>1</A><A>1</A><A>1</A></R>");
  const auto& row = f.engine.checkResults()[0];
  EXPECT_EQ(row.dsc,
            "В узле <Документ> превышено допустимое число вхождений - 2- для элемента <Элемент А>");
  EXPECT_EQ(row.errNode, "A\r\nЭлемент А");
  EXPECT_EQ(row.parentNode, "R\r\nДокумент");
}

// Choice groups: required or not, single elements and sequences, repeatable groups.
TEST(StructureCheck, ChoiceGroups) {
  struct Case {
    const char* intent;
    bool required;
    // A null pointer means that the choice has no maxOccurs; "1" gives the same result, one
    // alternative at most.
    const char* choiceMaxOccurs;
    const char* document;
    std::vector<std::string> rows;
  };
  // Alternatives: X, the sequence (Y, Z), and W.
  const std::vector<Case> cases = {
      {"none of a required choice", true, nullptr, "<R>1</R>", {kMissingChoice}},
      {"none of an optional choice", false, nullptr, "<R>1</R>", kNoErrors},
      {"X alone", true, nullptr, "<R><X>1</X></R>", kNoErrors},
      {"Y alone counts the sequence", true, nullptr, "<R><Y>1</Y></R>", kNoErrors},
      {"Z alone counts the sequence", true, nullptr, "<R><Z>1</Z></R>", kNoErrors},
      {"Y and Z are one alternative", true, nullptr, "<R><Y>1</Y><Z>1</Z></R>", kNoErrors},
      {"X and W", true, nullptr, "<R><X>1</X><W>1</W></R>", {kMoreThanOne}},
      {"X and the sequence", false, nullptr, "<R><X>1</X><Y>1</Y><Z>1</Z></R>", {kMoreThanOne}},
      {"repeatable: none", true, "unbounded", "<R>1</R>", kNoErrors},
      {"repeatable: two", true, "unbounded", "<R><X>1</X><W>1</W></R>", kNoErrors},
      {"maxOccurs 1 is not repeatable", true, "1", "<R><X>1</X><W>1</W></R>", {kMoreThanOne}},
  };
  // One element is enough to choose a sequence, so Y without Z gives no row, and Y with Z still
  // counts as one alternative. X with Y and Z makes two and fails even when the choice is
  // optional. An unbounded group gives no row for two alternatives, nor for none, even if it is
  // required.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    SchemaFixture f;
    // The 3 counts alternatives, not elements: X, the pair Y and Z, and W. The next number is 2
    // for the members of the pair and 0 for an element that is an alternative by itself.
    f.add("X", choiceMember("Икс", 3, c.required, 0, c.choiceMaxOccurs));
    f.add("Y", choiceMember("Игрек", 3, c.required, 2, c.choiceMaxOccurs));
    f.add("Z", choiceMember("Зет", 3, c.required, 2, c.choiceMaxOccurs));
    f.add("W", choiceMember("Дубль-вэ", 3, c.required, 0, c.choiceMaxOccurs));
    EXPECT_EQ(f.read(c.document), c.rows);
  }

  SchemaFixture f;
  f.add("X", choiceMember("Икс", 2, true));
  f.add("W", choiceMember("Дубль-вэ.", 2, true));
  f.read("<R>1</R>");
  // A copy and not a reference, because EraseXMLTree below drops the rows while row is still in
  // use.
  auto row = f.engine.checkResults()[0];
  EXPECT_EQ(
      row.dsc,
      "В узле <Документ> отсутствует обязательный элемент по списку выбора: <Икс>; <Дубль-вэ>");
  EXPECT_EQ(row.errNode, "<Икс>; <Дубль-вэ>");
  EXPECT_EQ(row.parentNode, "R\r\nДокумент");
  // Without this the row at index 0 would still be the one of the first document.
  f.engine.EraseXMLTree();
  f.read("<R><X>1</X><W>1</W></R>");
  row = f.engine.checkResults()[0];
  EXPECT_EQ(
      row.dsc,
      "В узле <Документ> присутствует более, чем один элемент по списку выбора: <Икс>; <Дубль-вэ>");
  EXPECT_EQ(row.errNode, "<Икс>; <Дубль-вэ>");
}

// A sequence alternative is named by its last element; a later required element is checked on.
TEST(StructureCheck, ChoiceBetweenElements) {
  SchemaFixture f;
  f.add("A", required("Элемент А"));
  f.add("X", choiceMember("Икс", 2, true));
  f.add("Y", choiceMember("Игрек", 2, true, 2));
  f.add("Z", choiceMember("Зет", 2, true, 2));
  f.add("B", required("Элемент Б"));
  // A matches and the cursor goes to B. None of X, Y and Z is there, which gives the one row, but
  // the cursor stays on B, so the required B after the group is still found.
  EXPECT_EQ(f.read("<R><A>1</A><B>1</B></R>"), (std::vector<std::string>{kMissingChoice}));
  EXPECT_EQ(f.engine.checkResults()[0].errNode, "<Икс>; <Зет>");
}

// Another letter case: found by the lookup, so the cursor stops on it, but never present.
TEST(StructureCheck, LetterCaseMismatch) {
  SchemaFixture f;
  f.add("A", required("Элемент А"));
  f.add("B", required("Элемент Б"));
  f.add("C", optional("Элемент В"));
  // The cursor stops on <a>, which matches neither A nor B, so both are missing although <B>
  // follows. The optional C is not found either but gives no row, and <a> is not reported as
  // unrecognised.
  EXPECT_EQ(f.read("<R><a>1</a><B>1</B></R>"), (std::vector<std::string>{kMissing, kMissing}));
  EXPECT_EQ(
      rowDescriptions(f.engine),
      (std::vector<std::string>{"В узле <Документ> отсутствует обязательный элемент <Элемент А>",
                                "В узле <Документ> отсутствует обязательный элемент <Элемент Б>"}));
}

// Unrecognised elements are reported where they stand and passed over by the cursor.
TEST(StructureCheck, UnrecognisedElement) {
  SchemaFixture f;
  f.add("A", required("Элемент А"));
  f.add("B", required("Элемент Б"));
  EXPECT_EQ(f.read("<R><A>1</A><Q>1</Q><B>1</B></R>"),
            (std::vector<std::string>{"Элемент не распознан"}));
  const auto& row = f.engine.checkResults()[0];
  clsTreeNode* q = f.lastDocument()->Children.item(2).get();
  // Unlike a missing element, an unrecognised one has a node of its own, so the row points at it
  // and not at the parent.
  EXPECT_EQ(row.index, q->lIndex);
  EXPECT_EQ(row.order, 1);
  EXPECT_EQ(row.dsc, "В узле <Документ> обнаружен нераспознанный элемент <Q>");
  EXPECT_EQ(row.errNode, "Q");
  EXPECT_EQ(row.parentNode, "R\r\nДокумент");
  // The structure row is stored on Q itself, and it alone makes Q's node result false.
  EXPECT_EQ(textParam(*q, "CheckNodeResult_Str"), row.dsc);
  // A node without schema has no restrictions, so its value passes.
  EXPECT_EQ(std::get<bool>(*q->param("CheckNodeResult_Bool")), false);
}

// A structure error and a wrong value on one element: two rows, the value row is the node's.
TEST(StructureCheck, StructureAndValueOnOneElement) {
  SchemaFixture f;
  // A gets both a whole number type and a required child, so that the text x breaks the value rule
  // and the structure rule at once.
  clsTreeNode* a = f.add("A", required("Сумма", {{"DataType", int32_t{3}}}));
  addSchemaNode(f.engine, a, "X", required("Икс"));
  // The structure row comes before the value row of the same element. That order decides which
  // text the node keeps, since the later row replaces the earlier.
  EXPECT_EQ(f.read("<R><A>x</A></R>"),
            (std::vector<std::string>{
                kMissing, "Введено неверное значение - x\r\nТребуется целочисленное значение"}));
  const auto& rows = f.engine.checkResults();
  clsTreeNode* node = f.lastDocument()->Children.item(1).get();
  EXPECT_EQ(rows[1].index, node->lIndex);
  EXPECT_EQ(
      rows[1].dsc,
      "Для элемента <Сумма> введено неверное значение - x\r\nТребуется целочисленное значение");
  EXPECT_EQ(rows[1].errNode, "A\r\nСумма");
  EXPECT_EQ(rows[1].parentNode, "");
  EXPECT_EQ(textParam(*node, "CheckNodeResult_Str"), rows[1].dsc);
  EXPECT_EQ(rows[0].dsc, "В узле <Сумма> отсутствует обязательный элемент <Икс>");
  // The root has no error of its own.
  EXPECT_EQ(std::get<bool>(*f.lastDocument()->param("CheckNodeResult_Bool")), true);
  // A node's result covers only its own rows. The errors of A leave the root's text empty, so the
  // state of a whole document can't be read from this parameter.
  EXPECT_EQ(textParam(*f.lastDocument(), "CheckNodeResult_Str"), "");
}

// Order numbers run 1, 2, 3 bottom-up within each document and restart with the next one.
TEST(StructureCheck, OrderNumbersBottomUp) {
  SchemaFixture f;
  clsTreeNode* a = f.add("A", required("Элемент А"));
  addSchemaNode(f.engine, a, "X", required("Икс"));
  f.add("B", required("Число", {{"DataType", int32_t{3}}}));
  f.add("C", required("Элемент В"));
  // A holds text but no X (1), b is not a whole number (2), and the root, checked after its
  // children, lacks C (3). The second document passes and its row has order -1, the third starts
  // again at 1.
  f.read("<R><A>1</A><B>b</B></R>");
  f.read("<R><A><X>1</X></A><B>1</B><C>1</C></R>");
  f.read("<R><A><X>1</X></A><B>z</B><C>1</C></R>");
  const auto& rows = f.engine.checkResults();
  // Three rows, one and one. The assertion must stop the test here, since the loop uses the same
  // index for the five expected entries.
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::pair<int32_t, std::string>> expected = {
      {1, "В узле <Элемент А> отсутствует обязательный элемент <Икс>"},
      {2, "Для элемента <Число> введено неверное значение - b\r\nТребуется целочисленное значение"},
      {3, "В узле <Документ> отсутствует обязательный элемент <Элемент В>"},
      {-1, "Ошибок не обнаружено"},
      {1, "Для элемента <Число> введено неверное значение - z\r\nТребуется целочисленное значение"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].order, expected[i].first);
    EXPECT_EQ(rows[i].dsc, expected[i].second);
  }
  EXPECT_FALSE(f.engine.CheckResult_Bool());
}

// A schema node without children has no structure check; a comment is not an element.
TEST(StructureCheck, EmptySchemaChildren) {
  SchemaFixture f;
  EXPECT_EQ(f.read("<R><!--only a comment--></R>"), kNoErrors);
}

// An empty required element, container or leaf, has the empty value "" and is reported so.
TEST(StructureCheck, EmptyRequiredElement) {
  SchemaFixture f;
  clsTreeNode* a = f.add("A", required("Элемент А"));
  addSchemaNode(f.engine, a, "X", optional("Икс"));
  f.add("B", required("Элемент Б", {{"DataType", int32_t{8}}}));
  f.add("C", optional("Элемент В", {{"DataType", int32_t{8}}}));
  // A fails though it has no data type, and its optional X adds no structure row, so Required
  // alone is the cause. C is just as empty but optional, and its type 8, a string, accepts an
  // empty text; a whole number type would not.
  EXPECT_EQ(
      f.read("<R><A/><B/><C/></R>"),
      (std::vector<std::string>{"Введено неверное значение - \r\nПустое значение не допускается",
                                "Введено неверное значение - \r\nПустое значение не допускается"}));
  EXPECT_EQ(
      f.engine.checkResults()[1].dsc,
      "Для элемента <Элемент Б> введено неверное значение - \r\nПустое значение не допускается");
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

using namespace ostrel::testing;

// A small schema in the documents' form: own prefix, named simple types, a required choice of
// an element and a sequence, a complex element with a required child.
constexpr const char* kDocSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:d="urn:ostrel:test:doc" targetNamespace="urn:ostrel:test:doc" elementFormDefault="qualified">
  <xs:element name="Doc" type="d:DocType">
    <xs:annotation><xs:documentation>Документ.</xs:documentation></xs:annotation>
  </xs:element>
  <xs:complexType name="DocType">
    <xs:sequence>
      <xs:element name="A" type="d:Str5">
        <xs:annotation><xs:documentation>Элемент А</xs:documentation></xs:annotation>
      </xs:element>
      <xs:element name="B" type="d:Int" maxOccurs="2">
        <xs:annotation><xs:documentation>Число Б</xs:documentation></xs:annotation>
      </xs:element>
      <xs:choice>
        <xs:element name="X" type="d:Str5">
          <xs:annotation><xs:documentation>Икс</xs:documentation></xs:annotation>
        </xs:element>
        <xs:sequence>
          <xs:element name="Y" type="d:Str5">
            <xs:annotation><xs:documentation>Игрек</xs:documentation></xs:annotation>
          </xs:element>
          <xs:element name="Z" type="d:Str5">
            <xs:annotation><xs:documentation>Зет</xs:documentation></xs:annotation>
          </xs:element>
        </xs:sequence>
      </xs:choice>
      <xs:element name="G">
        <xs:annotation><xs:documentation>Группа</xs:documentation></xs:annotation>
        <xs:complexType>
          <xs:sequence>
            <xs:element name="H" type="d:Str5">
              <xs:annotation><xs:documentation>Аш</xs:documentation></xs:annotation>
            </xs:element>
          </xs:sequence>
        </xs:complexType>
      </xs:element>
    </xs:sequence>
  </xs:complexType>
  <xs:simpleType name="Str5">
    <xs:restriction base="xs:token"><xs:maxLength value="5"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Int">
    <xs:restriction base="xs:int"/>
  </xs:simpleType>
</xs:schema>
)";

// Holds one schema, read once, for as many documents as a test passes to check().
struct EndToEnd {
  TempDir dir;
  clsXMLViewer engine;
  EndToEnd() {
    dir.write("Doc.xsd", kDocSchema);
    engine.sSchemesDir = dir.path();
    // The schema file and sSchemesDir must be in place before this call, which takes the title
    // without ".xsd". EXPECT is used because the ASSERT macros return from the function and do not
    // compile in a constructor.
    EXPECT_TRUE(engine.ReadXSD(engine.ctnXSDTree, "Doc", true));
  }
  // Reads one document body inside <Doc xmlns=...> into a fresh tree; its row descriptions.
  std::vector<std::string> check(const std::string& body) {
    // Drops the earlier documents with their rows but leaves the schema tree, so the schema need
    // not be read again.
    engine.EraseXMLTree();
    const std::string file = dir.write(
        "doc.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Doc xmlns=\"urn:ostrel:test:doc\">\n" + body +
            "\n</Doc>\n");
    EXPECT_TRUE(engine.ReadXML(file));
    return rowDescriptions(engine);
  }
};

using Rows = std::vector<std::string>;

// Whole checks against a schema read from a file: the exact descriptions, in recording order.
TEST(CheckEndToEnd, SchemaFromFile) {
  struct Case {
    const char* intent;
    const char* body;
    Rows rows;
  };
  // In the order case B matches, then the cursor stays on A, so the choice and G are missing as
  // well. In the letter case it stops on <a> at once, and B is missing too, which makes four rows.
  // The choice is named <Икс>; <Зет> even when Y is the element present, because a sequence goes
  // by its last element. 2147483648 is one above the largest xs:int. In "-  a" the second blank
  // belongs to the value.
  const std::vector<Case> cases = {
      {"valid", "<A>a</A><B>1</B><X>x</X><G><H>h</H></G>", {"Ошибок не обнаружено"}},
      {"valid with the sequence and the group",
       "<A>a</A><B>1</B><B>2</B><Y>y</Y><Z>z</Z><G><H>h</H></G>",
       {"Ошибок не обнаружено"}},
      {"out of order: the cursor waits on A, so later required elements are missing too",
       "<B>1</B><A>a</A><X>x</X><G><H>h</H></G>",
       {"В узле <Документ> отсутствует обязательный элемент <Элемент А>",
        "В узле <Документ> отсутствует обязательный элемент по списку выбора: <Икс>; <Зет>",
        "В узле <Документ> отсутствует обязательный элемент <Группа>"}},
      {"three of at most two",
       "<A>a</A><B>1</B><B>2</B><B>3</B><X>x</X><G><H>h</H></G>",
       {"В узле <Документ> превышено допустимое число вхождений - 2- для элемента <Число Б>"}},
      {"no alternative",
       "<A>a</A><B>1</B><G><H>h</H></G>",
       {"В узле <Документ> отсутствует обязательный элемент по списку выбора: <Икс>; <Зет>"}},
      {"both alternatives",
       "<A>a</A><B>1</B><X>x</X><Y>y</Y><G><H>h</H></G>",
       {"В узле <Документ> присутствует более, чем один элемент по списку выбора: <Икс>; <Зет>"}},
      {"letter case",
       "<a>a</a><B>1</B><X>x</X><G><H>h</H></G>",
       {"В узле <Документ> отсутствует обязательный элемент <Элемент А>",
        "В узле <Документ> отсутствует обязательный элемент <Число Б>",
        "В узле <Документ> отсутствует обязательный элемент по списку выбора: <Икс>; <Зет>",
        "В узле <Документ> отсутствует обязательный элемент <Группа>"}},
      {"unrecognised",
       "<A>a</A><Q/><B>1</B><X>x</X><G><H>h</H></G>",
       {"В узле <Документ> обнаружен нераспознанный элемент <Q>"}},
      {"values",
       "<A> a</A><B>1.5</B><X>abcdef</X><G><H>h</H></G>",
       {"Для элемента <Элемент А> введено неверное значение -  a\r\nВ начале строки не должно быть "
        "пробелов",
        "Для элемента <Число Б> введено неверное значение - 1.5\r\nТребуется целочисленное "
        "значение",
        "Для элемента <Икс> введено неверное значение - abcdef\r\nДлина строки не должна превышать "
        "5 символ(ов)"}},
      {"value bound",
       "<A>a</A><B>2147483648</B><X>x</X><G><H>h</H></G>",
       {"Для элемента <Число Б> введено неверное значение - 2147483648\r\nДопустимы числа, не "
        "превышающие 2147483647"}},
      {"structure and value on one element",
       "<A>a</A><B>1</B><X>x</X><G/>",
       {"В узле <Группа> отсутствует обязательный элемент <Аш>",
        "Для элемента <Группа> введено неверное значение - \r\nПустое значение не допускается"}},
  };
  // One engine serves the whole table, as check() clears the documents and rows before each case.
  EndToEnd e;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    EXPECT_EQ(e.check(c.body), c.rows);
  }
}

// Row fields of a whole check: document caption, order numbers, nodes, node results.
TEST(CheckEndToEnd, RowFields) {
  EndToEnd e;
  // The body breaks four rules: x is no whole number, G lacks H, G is empty, and neither X nor Y
  // and Z is present.
  e.check("<A>a</A><B>x</B><G/>");
  const auto& rows = e.engine.checkResults();
  ASSERT_EQ(rows.size(), 4u);
  clsTreeNode* doc = e.engine.ctnXMLTree->Children.item(1).get();
  // The line breaks that check() puts around the body are not children, so A is item 1, B item 2
  // and G item 3.
  clsTreeNode* b = doc->Children.item(2).get();
  clsTreeNode* g = doc->Children.item(3).get();
  // Bottom-up: B's value, G's structure and value, then the root's missing choice.
  EXPECT_EQ(rows[0].index, b->lIndex);
  EXPECT_EQ(rows[0].text, "Введено неверное значение - x\r\nТребуется целочисленное значение");
  EXPECT_EQ(rows[0].errNode, "B\r\nЧисло Б");
  EXPECT_EQ(rows[0].parentNode, "");
  EXPECT_EQ(rows[1].index, g->lIndex);
  EXPECT_EQ(rows[1].text, "Отсутствует обязательный элемент");
  EXPECT_EQ(rows[1].errNode, "H\r\nАш");
  EXPECT_EQ(rows[1].parentNode, "G\r\nГруппа");
  EXPECT_EQ(rows[2].index, g->lIndex);
  EXPECT_EQ(rows[3].index, doc->lIndex);
  EXPECT_EQ(rows[3].text, "Отсутствует обязательный элемент по списку выбора");
  EXPECT_EQ(rows[3].errNode, "<Икс>; <Зет>");
  EXPECT_EQ(rows[3].parentNode, "Doc\r\nДокумент");
  // With a single document the order is the index plus one, and each row names the document's
  // root, including those that belong to B or G.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].order, static_cast<int32_t>(i + 1));
    EXPECT_EQ(rows[i].doc, "Doc\r\nДокумент");
  }
  // G has two rows, and its node keeps the value row, which was recorded last.
  EXPECT_EQ(textParam(*g, "CheckNodeResult_Str"), rows[2].dsc);
  EXPECT_EQ(textParam(*doc, "CheckNodeResult_Str"), rows[3].dsc);
  EXPECT_EQ(textParam(*doc->Children.item(1), "CheckNodeResult_Str"), "");
  EXPECT_FALSE(e.engine.CheckResult_Bool());
  EXPECT_TRUE(e.engine.CheckResultIsValidForAllDocs());
  // Restrictions of the token type reached the document node.
  EXPECT_EQ(
      e.engine.GetRestrictionsInfoString(*doc->Children.item(1)),
      "Строка. Обязательный элемент. Знаков не более 5. Недопустимы пробелы в начале. "
      "Недопустимы пробелы в конце. Недопустимы сдвоенные пробелы в середине. "
      "Недопустимый cимвол(0)=код 13. Недопустимый cимвол(1)=код 10. Недопустимый cимвол(2)=код 9");
}

// A document whose root is no schema root: exactly one row; a second, valid document adds its own.
TEST(CheckEndToEnd, DocumentWithoutSchemaThenValid) {
  EndToEnd e;
  e.engine.EraseXMLTree();
  // Without a schema for the root the check ends after one row: the A inside is not reported as
  // unrecognised.
  ASSERT_TRUE(e.engine.ReadXML(e.dir.write("other.xml", "<Other><A>1</A></Other>")));
  // Read directly and not through check(), which would erase the first document and its row.
  ASSERT_TRUE(e.engine.ReadXML(e.dir.write(
      "doc.xml",
      "<Doc xmlns=\"urn:ostrel:test:doc\"><A>a</A><B>1</B><X>x</X><G><H>h</H></G></Doc>")));
  EXPECT_EQ(rowDescriptions(e.engine),
            (Rows{"Не найдена схема для документа Other", "Ошибок не обнаружено"}));
  // The name stands alone here, since the documentation in a caption comes from the schema.
  EXPECT_EQ(e.engine.checkResults()[0].doc, "Other");
  EXPECT_EQ(e.engine.checkResults()[1].doc, "Doc\r\nДокумент");
  EXPECT_EQ(e.engine.checkResults()[1].index, e.engine.ctnXMLTree->Children.item(2)->lIndex);
  // A missing schema does not make this result false, so a caller that wants to know whether each
  // document was really checked must read the next one too.
  EXPECT_TRUE(e.engine.CheckResult_Bool());
  EXPECT_FALSE(e.engine.CheckResultIsValidForAllDocs());
}

}  // namespace
}  // namespace ostrel
