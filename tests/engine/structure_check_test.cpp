#include "check_fixture.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace ostrel::testing;

// A schema root R ("Документ") whose children the test adds.
struct SchemaFixture {
  clsXMLViewer engine;
  TempDir dir;
  // The root is optional here, so that an empty root has no value error of its own.
  clsTreeNode* root = addSchemaNode(engine, engine.ctnXSDTree.get(), "R", optional("Документ."));
  clsTreeNode* add(const std::string& name, const Params& params) { return addSchemaNode(engine, root, name, params); }
  // Reads the document text; its rows' short texts.
  std::vector<std::string> read(const std::string& xml) {
    EXPECT_TRUE(engine.ReadXML(dir.write("doc" + std::to_string(++m_files) + ".xml", xml)));
    return rowTexts(engine);
  }
  clsTreeNode* lastDocument() const {
    return engine.ctnXMLTree->Children.item(engine.ctnXMLTree->Children.count()).get();
  }

private:
  int m_files = 0;
};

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
  EXPECT_EQ(f.read("<R><B>1</B><A>1</A><C>1</C></R>"), (std::vector<std::string>{kMissing, kMissing}));
  const auto& rows = f.engine.CheckResults();
  clsTreeNode* doc = f.lastDocument();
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
  EXPECT_TRUE(f.engine.CheckResultIsValidForAllDocs());
  EXPECT_EQ(std::get<bool>(*doc->param("CheckDocResult_Bool")), false);
  EXPECT_EQ(std::get<bool>(*doc->param("CheckNodeResult_Bool")), false);
  EXPECT_EQ(textParam(*doc, "CheckNodeResult_Str"), rows[1].dsc);
}

// Occurrence limits: the run under the cursor against "MaxOccurs".
TEST(StructureCheck, Occurrences) {
  struct Case {
    const char* intent;
    const char* maxOccurs;
    const char* document;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"limit 2, three in a row", "2", "<R><A>1</A><A>1</A><A>1</A></R>", {"Превышено допустимое число вхождений элемента - 2"}},
      {"limit 2, two", "2", "<R><A>1</A><A>1</A></R>", kNoErrors},
      {"no limit written, two", "", "<R><A>1</A><A>1</A></R>", {"Превышено допустимое число вхождений элемента - 1"}},
      {"no limit written, comment between", "", "<R><A>1</A><!--x--><A>1</A></R>", kNoErrors},
      {"no limit written, text between", "", "<R><A>1</A>x<A>1</A></R>", kNoErrors},
      {"unbounded", "unbounded", "<R><A>1</A><A>1</A><A>1</A></R>", kNoErrors},
      {"other text is unlimited", "many", "<R><A>1</A><A>1</A></R>", kNoErrors},
      {"zero is unlimited", "0", "<R><A>1</A><A>1</A></R>", kNoErrors},
      {"unrecognised between ends the run", "1", "<R><A>1</A><Q>1</Q><A>1</A></R>", {"Элемент не распознан"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    SchemaFixture f;
    f.add("A", {{"Required", true}, {"MaxOccurs", std::string(c.maxOccurs)}, {"Documentation", std::string("Элемент А")}});
    EXPECT_EQ(f.read(c.document), c.rows);
  }
  SchemaFixture f;
  f.add("A", {{"Required", true}, {"MaxOccurs", std::string("2")}, {"Documentation", std::string("Элемент А")}});
  f.read("<R><A>1</A><A>1</A><A>1</A></R>");
  const auto& row = f.engine.CheckResults()[0];
  EXPECT_EQ(row.dsc, "В узле <Документ> превышено допустимое число вхождений - 2- для элемента <Элемент А>");
  EXPECT_EQ(row.errNode, "A\r\nЭлемент А");
  EXPECT_EQ(row.parentNode, "R\r\nДокумент");
}

// Choice groups: required or not, single elements and sequences, repeatable groups.
TEST(StructureCheck, ChoiceGroups) {
  struct Case {
    const char* intent;
    bool required;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    SchemaFixture f;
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
  auto row = f.engine.CheckResults()[0];
  EXPECT_EQ(row.dsc, "В узле <Документ> отсутствует обязательный элемент по списку выбора: <Икс>; <Дубль-вэ>");
  EXPECT_EQ(row.errNode, "<Икс>; <Дубль-вэ>");
  EXPECT_EQ(row.parentNode, "R\r\nДокумент");
  f.engine.EraseXMLTree();
  f.read("<R><X>1</X><W>1</W></R>");
  row = f.engine.CheckResults()[0];
  EXPECT_EQ(row.dsc, "В узле <Документ> присутствует более, чем один элемент по списку выбора: <Икс>; <Дубль-вэ>");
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
  EXPECT_EQ(f.read("<R><A>1</A><B>1</B></R>"), (std::vector<std::string>{kMissingChoice}));
  EXPECT_EQ(f.engine.CheckResults()[0].errNode, "<Икс>; <Зет>");
}

// Another letter case: found by the lookup, so the cursor stops on it, but never present.
TEST(StructureCheck, LetterCaseMismatch) {
  SchemaFixture f;
  f.add("A", required("Элемент А"));
  f.add("B", required("Элемент Б"));
  f.add("C", optional("Элемент В"));
  EXPECT_EQ(f.read("<R><a>1</a><B>1</B></R>"), (std::vector<std::string>{kMissing, kMissing}));
  EXPECT_EQ(rowDescriptions(f.engine),
            (std::vector<std::string>{"В узле <Документ> отсутствует обязательный элемент <Элемент А>",
                                      "В узле <Документ> отсутствует обязательный элемент <Элемент Б>"}));
}

// Unrecognised elements are reported where they stand and passed over by the cursor.
TEST(StructureCheck, UnrecognisedElement) {
  SchemaFixture f;
  f.add("A", required("Элемент А"));
  f.add("B", required("Элемент Б"));
  EXPECT_EQ(f.read("<R><A>1</A><Q>1</Q><B>1</B></R>"), (std::vector<std::string>{"Элемент не распознан"}));
  const auto& row = f.engine.CheckResults()[0];
  clsTreeNode* q = f.lastDocument()->Children.item(2).get();
  EXPECT_EQ(row.index, q->lIndex);
  EXPECT_EQ(row.order, 1);
  EXPECT_EQ(row.dsc, "В узле <Документ> обнаружен нераспознанный элемент <Q>");
  EXPECT_EQ(row.errNode, "Q");
  EXPECT_EQ(row.parentNode, "R\r\nДокумент");
  EXPECT_EQ(textParam(*q, "CheckNodeResult_Str"), row.dsc);
  // A node without schema has no restrictions, so its value passes.
  EXPECT_EQ(std::get<bool>(*q->param("CheckNodeResult_Bool")), false);
}

// A structure error and a wrong value on one element: two rows, the value row is the node's.
TEST(StructureCheck, StructureAndValueOnOneElement) {
  SchemaFixture f;
  clsTreeNode* a = f.add("A", required("Сумма", {{"DataType", int32_t{3}}}));
  addSchemaNode(f.engine, a, "X", required("Икс"));
  EXPECT_EQ(f.read("<R><A>x</A></R>"),
            (std::vector<std::string>{kMissing, "Введено неверное значение - x\r\nТребуется целочисленное значение"}));
  const auto& rows = f.engine.CheckResults();
  clsTreeNode* node = f.lastDocument()->Children.item(1).get();
  EXPECT_EQ(rows[1].index, node->lIndex);
  EXPECT_EQ(rows[1].dsc, "Для элемента <Сумма> введено неверное значение - x\r\nТребуется целочисленное значение");
  EXPECT_EQ(rows[1].errNode, "A\r\nСумма");
  EXPECT_EQ(rows[1].parentNode, "");
  EXPECT_EQ(textParam(*node, "CheckNodeResult_Str"), rows[1].dsc);
  EXPECT_EQ(rows[0].dsc, "В узле <Сумма> отсутствует обязательный элемент <Икс>");
  // The root has no error of its own.
  EXPECT_EQ(std::get<bool>(*f.lastDocument()->param("CheckNodeResult_Bool")), true);
  EXPECT_EQ(textParam(*f.lastDocument(), "CheckNodeResult_Str"), "");
}

// Order numbers run 1, 2, 3 bottom-up within each document and restart with the next one.
TEST(StructureCheck, OrderNumbersBottomUp) {
  SchemaFixture f;
  clsTreeNode* a = f.add("A", required("Элемент А"));
  addSchemaNode(f.engine, a, "X", required("Икс"));
  f.add("B", required("Число", {{"DataType", int32_t{3}}}));
  f.add("C", required("Элемент В"));
  f.read("<R><A>1</A><B>b</B></R>");
  f.read("<R><A><X>1</X></A><B>1</B><C>1</C></R>");
  f.read("<R><A><X>1</X></A><B>z</B><C>1</C></R>");
  const auto& rows = f.engine.CheckResults();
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
  EXPECT_EQ(f.read("<R><A/><B/><C/></R>"),
            (std::vector<std::string>{"Введено неверное значение - \r\nПустое значение не допускается",
                                      "Введено неверное значение - \r\nПустое значение не допускается"}));
  EXPECT_EQ(f.engine.CheckResults()[1].dsc,
            "Для элемента <Элемент Б> введено неверное значение - \r\nПустое значение не допускается");
}

}  // namespace
}  // namespace ostrel
