#include "engine/clsXMLViewer.h"
#include "engine/data_type.h"
#include "platform/ui/prompter.h"

#include "schema_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

using Params = std::vector<std::pair<std::string, Value>>;

// A document node with the given parameters, built by hand.
NodePtr makeNode(const Params& params, const std::string& name = "Item") {
  // add takes the value before the key, the reverse of the pairs in Params. An empty Params gives
  // an empty collection and not a null one.
  auto collection = std::make_shared<ParamCollection>();
  for (const auto& [key, value] : params) collection->add(value, key);
  auto node = clsTreeNode::create();
  int32_t counter = 0;
  node->Init(nullptr, name, counter, "", collection);
  return node;
}

// The order counts: the check looks for the symbols in this order, and the description numbers
// them the same way, as codes 13, 10 and 9.
const StringList kControlSymbols{"\r", "\n", "\t"};

Params token(Params more = {}) {
  // The three space flags work as a chain of leading, trailing and double blanks, which ends at
  // the first flag that is absent or false. Without NoLeadingSpaces the text "a  b " passes,
  // although the other two flags are set.
  Params p{{"DataType", int32_t{8}},
           {"InvalidSymbols", kControlSymbols},
           {"NoLeadingSpaces", true},
           {"NoTrailingSpaces", true},
           {"NoInternalDupSpaces", true}};
  // Appends only: a key that is already among the five is not replaced but would be there twice.
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

// The data types are stored (and dumped) as these numbers.
static_assert(dataTypeCode(DataType::Integer16) == 2 && dataTypeCode(DataType::Integer32) == 3 &&
              dataTypeCode(DataType::Float32) == 4 && dataTypeCode(DataType::Float64) == 5 &&
              dataTypeCode(DataType::Date) == 7 && dataTypeCode(DataType::String) == 8 &&
              dataTypeCode(DataType::Boolean) == 11 && dataTypeCode(DataType::Byte) == 17);

struct CheckCase {
  const char* intent;
  // A limit counts as a double, an integer or a text that reads as a number: MaxLen 5.0, 255 and
  // "2" all take effect. The text "x" is no number, and that limit is ignored.
  Params params;
  // UTF-8, while lengths are measured in characters: five Ж take ten bytes and still fit MaxLen 5.
  std::string value;
  // One reason only, that of the first rule to fail. The text "a" breaks both MinLen 2 and MaxLen
  // 0.5, and MinLen is reported; 3 lies below the minimum 5 and above the maximum 1, and the
  // minimum is reported.
  std::string error;  // "" when the value passes
};

// CheckParameter outside the edit context: the first failing rule and its exact reason.
TEST(ValueChecks, CheckParameterReasons) {
  // For a whole type the value must be whole before the separator matters. "12,5" fails as not
  // whole, while "12,0" passes that step and is refused for its comma.
  const Params whole{{"DataType", int32_t{3}}};
  // Being optional does not excuse an empty text from the type rule: "" is not a number, so it
  // fails here just as for whole. A string without limits accepts it.
  const Params real{{"DataType", int32_t{5}}};
  // Positions count characters from 1, so in "ЖЖ\n" the line feed is at 3. "\tx\nЖ\r" holds three
  // forbidden symbols; \r is first in the list, so 5 and code 13 are reported and not the tab at
  // 1. TotalDigits 3 refuses "-12.5", where the sign and three digits make 4, but accepts "12.5",
  // as a real's point is not counted. For a whole type it is, so "12.0" makes 4 and fails. A date
  // is tested for its form first and for the calendar second, with a different reason for each.
  const std::vector<CheckCase> cases = {
      {"required empty string",
       {{"DataType", int32_t{8}}, {"Required", true}},
       "",
       "Пустое значение не допускается"},
      {"required empty number",
       {{"DataType", int32_t{3}}, {"Required", true}},
       "",
       "Пустое значение не допускается"},
      {"required empty container", {{"Required", true}}, "", "Пустое значение не допускается"},
      {"optional empty whole", whole, "", "Требуется целочисленное значение"},
      {"optional empty real", real, "", "Требуется числовое значение"},
      {"optional empty date",
       {{"DataType", int32_t{7}}},
       "",
       "Дата должна быть в формате ГГГГ-ММ-ДД"},
      {"optional empty string, MinLen 1",
       {{"DataType", int32_t{8}}, {"MinLen", 1.0}},
       "",
       "Длина строки должна быть не менее 1 символа(ов)"},
      {"optional empty string, no limits", {{"DataType", int32_t{8}}}, "", ""},
      {"no data type: no type check", {}, "anything", ""},
      {"unknown data type: no type check", {{"DataType", int32_t{11}}}, "x", ""},
      {"MaxLen in characters", {{"DataType", int32_t{8}}, {"MaxLen", 5.0}}, "ЖЖЖЖЖ", ""},
      {"MaxLen exceeded",
       {{"DataType", int32_t{8}}, {"MaxLen", 5.0}},
       "abcdef",
       "Длина строки не должна превышать 5 символ(ов)"},
      {"MaxLen as integer",
       {{"DataType", int32_t{8}}, {"MaxLen", int32_t{255}}},
       std::string(256, 'a'),
       "Длина строки не должна превышать 255 символ(ов)"},
      {"Length differs",
       {{"DataType", int32_t{8}}, {"Length", 3.0}},
       "ab",
       "Длина строки должна составлять 3 символ(ов)"},
      {"MinLen before MaxLen",
       {{"DataType", int32_t{8}}, {"MinLen", 2.0}, {"MaxLen", 0.5}},
       "a",
       "Длина строки должна быть не менее 2 символа(ов)"},
      {"a text length that is not a number is ignored",
       {{"DataType", int32_t{8}}, {"MaxLen", std::string("x")}},
       "abc",
       ""},
      {"a text length that reads as a number counts",
       {{"DataType", int32_t{8}}, {"MaxLen", std::string("2")}},
       "abc",
       "Длина строки не должна превышать 2 символ(ов)"},
      {"second pattern matches",
       {{"DataType", int32_t{8}}, {"LikeClauses", StringList{"##", "[A-Z][A-Z]", "*x"}}},
       "AB",
       ""},
      {"no pattern matches",
       {{"DataType", int32_t{8}}, {"LikeClauses", StringList{"##", "[A-Z][A-Z]", "*x"}}},
       "ab",
       "Строка не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки "
       "вида:\r\n\t##\r\n\t[A-Z][A-Z]\r\n\t*x"},
      {"empty pattern list is no restriction",
       {{"DataType", int32_t{8}}, {"LikeClauses", StringList{}}},
       "ab",
       ""},
      {"empty clause accepts the empty value",
       {{"DataType", int32_t{8}}, {"LikeClauses", StringList{"", "#"}}},
       "",
       ""},
      {"tab", token(), "a\tb", "В 2-й позиции строки находится недопустимый символ с кодом 9"},
      {"first listed symbol, not leftmost", token(), "\tx\nЖ\r",
       "В 5-й позиции строки находится недопустимый символ с кодом 13"},
      {"position in characters", token(), "ЖЖ\n",
       "В 3-й позиции строки находится недопустимый символ с кодом 10"},
      {"leading blank", token(), " a", "В начале строки не должно быть пробелов"},
      {"trailing blank", token(), "a ", "В конце строки не должно быть пробелов"},
      {"double blank", token(), "a  b", "Строка не должна содержать сдвоенных пробелов"},
      {"single blanks", token(), "a b c", ""},
      {"symbols before spaces", token(), " a\t",
       "В 3-й позиции строки находится недопустимый символ с кодом 9"},
      {"chain ends at a missing leading flag",
       {{"DataType", int32_t{8}}, {"NoTrailingSpaces", true}, {"NoInternalDupSpaces", true}},
       "a  b ",
       ""},
      {"chain ends at a false trailing flag",
       {{"DataType", int32_t{8}},
        {"NoLeadingSpaces", true},
        {"NoTrailingSpaces", false},
        {"NoInternalDupSpaces", true}},
       "a  b",
       ""},
      {"only the blank is a space", token(),
       "\xC2\xA0"
       "a",
       ""},
      {"comma in a real", real, "12,5",
       "Целую и дробную части числа допустимо разделять только точкой"},
      {"point in a real", real, "12.5", ""},
      {"point in a whole", whole, "12.5", "Требуется целочисленное значение"},
      {"comma in a whole", whole, "12,5", "Требуется целочисленное значение"},
      {"comma with a whole value", whole, "12,0",
       "Целую и дробную части числа допустимо разделять только точкой"},
      {"not a number, real", real, "abc", "Требуется числовое значение"},
      {"not a number, code 4", {{"DataType", int32_t{4}}}, "abc", "Требуется числовое значение"},
      {"real, code 4", {{"DataType", int32_t{4}}}, "-0.5", ""},
      {"not a number, byte",
       {{"DataType", int32_t{17}}},
       "1e3",
       "Требуется целочисленное значение"},
      {"blank around a number", whole, " 12", "Требуется целочисленное значение"},
      {"sign accepted", {{"DataType", int32_t{2}}}, "+12", ""},
      {"below the minimum",
       {{"DataType", int32_t{3}}, {"MinInclusive", -2147483648.0}},
       "-2147483649",
       "Допустимы числа, не меньшие -2147483648"},
      {"above the maximum",
       {{"DataType", int32_t{3}}, {"MaxInclusive", 4294967295.0}},
       "4294967296",
       "Допустимы числа, не превышающие 4294967295"},
      {"fractional bound",
       {{"DataType", int32_t{5}}, {"MinInclusive", 0.5}},
       "0.25",
       "Допустимы числа, не меньшие 0.5"},
      {"bound as text",
       {{"DataType", int32_t{5}}, {"MaxInclusive", std::string("10")}},
       "10.5",
       "Допустимы числа, не превышающие 10"},
      {"minimum before maximum",
       {{"DataType", int32_t{5}}, {"MinInclusive", 5.0}, {"MaxInclusive", 1.0}},
       "3",
       "Допустимы числа, не меньшие 5"},
      {"sign counts as a digit",
       {{"DataType", int32_t{5}}, {"TotalDigits", 3.0}},
       "-12.5",
       "Допустимы числа с количеством знаков, не превышающим 3"},
      {"point does not count for a real",
       {{"DataType", int32_t{5}}, {"TotalDigits", 3.0}},
       "12.5",
       ""},
      {"whole digits",
       {{"DataType", int32_t{5}}, {"TotalDigits", 64.0}, {"FractDigits", 0.0}},
       "123",
       ""},
      {"fraction digits",
       {{"DataType", int32_t{5}}, {"FractDigits", 2.0}},
       "1.234",
       "Допустимы числа с количеством цифр в дробной части, не превышающим 2"},
      {"fraction digits not for whole",
       {{"DataType", int32_t{3}}, {"FractDigits", 0.0}},
       "12.0",
       ""},
      {"total digits count the point of a whole",
       {{"DataType", int32_t{3}}, {"TotalDigits", 3.0}},
       "12.0",
       "Допустимы числа с количеством знаков, не превышающим 3"},
      {"iso date", {{"DataType", int32_t{7}}}, "2020-02-29", ""},
      {"day-first date outside editing",
       {{"DataType", int32_t{7}}},
       "05.03.2020",
       "Дата должна быть в формате ГГГГ-ММ-ДД"},
      {"thirtieth of February", {{"DataType", int32_t{7}}}, "2020-02-30", "Недопустимая дата"},
      {"year 0000", {{"DataType", int32_t{7}}}, "0000-01-01", "Недопустимая дата"},
      {"year before 1900", {{"DataType", int32_t{7}}}, "1800-01-01", ""},
      {"month 13", {{"DataType", int32_t{7}}}, "2020-13-01", "Недопустимая дата"},
  };
  clsXMLViewer engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    auto node = makeNode(c.params);
    std::string value = c.value;
    // A leftover text, so that the comparison below also proves that a passing value clears the
    // reason.
    std::string error = "stale";
    // The first false turns the message off, the last one means no editing. That is why 05.03.2020
    // is refused here but accepted in EditContextRewritesDate. An empty expected reason doubles as
    // the expected verdict.
    EXPECT_EQ(engine.CheckParameter(*node, value, false, error, false), c.error.empty());
    EXPECT_EQ(error, c.error);
    // Outside editing the text comes back unchanged, whether it passes or fails.
    EXPECT_EQ(value, c.value);
  }
}

// In the edit context a day-first date passes and comes back as yyyy-mm-dd.
TEST(ValueChecks, EditContextRewritesDate) {
  struct Case {
    std::string typed;
    bool ok;
    std::string after;
  };
  // Day and month are padded to two digits, so 5.3.1850 becomes 1850-03-05, and the two-digit year
  // 20 becomes 2020. A text already in the target form is kept.
  const Case cases[] = {
      {"05.03.2020", true, "2020-03-05"},  {"5.3.1850", true, "1850-03-05"},
      {"05.03.20", true, "2020-03-05"},    {"2020-03-05", true, "2020-03-05"},
      {"30.02.2020", false, "30.02.2020"},
  };
  clsXMLViewer engine;
  auto node = makeNode({{"DataType", int32_t{7}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string value = c.typed;
    std::string error;
    EXPECT_EQ(engine.CheckParameter(*node, value, false, error, true), c.ok);
    EXPECT_EQ(value, c.after);
    // 30.02.2020 can't be turned into a date, so it stays as typed and gets the reason about the
    // form. The same day written as 2020-02-30 gives "Недопустимая дата" in the table above.
    EXPECT_EQ(error, c.ok ? "" : "Дата должна быть в формате ГГГГ-ММ-ДД");
  }
}

// A failed value with bShowErrorMsg shows one warning naming the element by its documentation.
TEST(ValueChecks, MessageBoxText) {
  ui::RecordingPrompter recorder;
  // Declared after the recorder, so it is destroyed first and the recorder outlives the scope that
  // refers to it.
  ui::ScopedPrompter scope(recorder);
  clsXMLViewer engine;
  auto node =
      makeNode({{"Documentation", std::string("Код страны.")}, {"DataType", int32_t{3}}}, "Code");
  std::string value = "abc";
  std::string error;
  // The message quotes the value on a line of its own and names the element by its documentation
  // without the final period, not by the node name Code.
  EXPECT_FALSE(engine.CheckParameter(*node, value, true, error, true));
  // Must stop the test on failure, because the next lines read message 0.
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text,
            "Введенное значение \r\n\tabc\r\nне подходит для элемента <Код страны>.\r\n\r\n"
            "Требуется целочисленное значение");
  EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Warning);

  value = "12";
  EXPECT_TRUE(engine.CheckParameter(*node, value, true, error, true));
  // Still the one message from the failed value: the recorder was not cleared, so a message for 12
  // would make it two.
  EXPECT_EQ(recorder.messages().size(), 1u);
}

// The restriction description: pieces in list order joined by ". ", labels as they are.
TEST(ValueChecks, GetRestrictionsInfoString) {
  struct Case {
    const char* intent;
    Params params;
    std::string text;
  };
  // Each piece appears only if it restricts something: false flags, MaxOccurs 0, 1 or empty, and
  // the documentation add no text. The integer -1 and "unbounded" give the same piece. Patterns
  // and symbols are numbered from 0. Among the symbols Ж and a stay as they are, while the
  // three-byte one is shown as code 136, which is not its Unicode number.
  const std::vector<Case> cases = {
      {"nothing", {}, ""},
      {"required token of at most 50",
       {{"Documentation", std::string("Имя")},
        {"DataType", int32_t{8}},
        {"Required", true},
        {"MaxOccurs", std::string("")},
        {"MaxLen", 50.0},
        {"InvalidSymbols", kControlSymbols},
        {"NoLeadingSpaces", true},
        {"NoTrailingSpaces", true},
        {"NoInternalDupSpaces", true}},
       "Строка. Обязательный элемент. Знаков не более 50. Недопустимы пробелы в начале. "
       "Недопустимы пробелы в конце. Недопустимы сдвоенные пробелы в середине. "
       "Недопустимый cимвол(0)=код 13. Недопустимый cимвол(1)=код 10. Недопустимый cимвол(2)=код "
       "9"},
      {"MaxOccurs 1 says nothing", {{"MaxOccurs", std::string("1")}}, ""},
      {"MaxOccurs 0 says nothing", {{"MaxOccurs", std::string("0")}}, ""},
      {"MaxOccurs unbounded",
       {{"MaxOccurs", std::string("unbounded")}},
       "Число вхождений не ограничено"},
      {"MaxOccurs -1", {{"MaxOccurs", int32_t{-1}}}, "Число вхождений не ограничено"},
      {"MaxOccurs 5", {{"MaxOccurs", std::string("5")}}, "Вхождений не более 5"},
      {"false flags say nothing",
       {{"Required", false}, {"Choice", false}, {"DataType", int32_t{3}}},
       "Целое число"},
      {"choice member",
       {{"DataType", int32_t{2}}, {"Choice", true}},
       "Целое число. Элемент по выбору"},
      {"real with bounds and digits",
       {{"DataType", int32_t{5}},
        {"MinInclusive", -2147483648.0},
        {"MaxInclusive", 0.5},
        {"TotalDigits", 10.0},
        {"FractDigits", 2.0}},
       "Число с плав. точкой. >=-2147483648. <=0.5. Всего цифр не более 10. Цифр в дробной части "
       "не более 2"},
      {"date", {{"DataType", int32_t{7}}}, "Дата"},
      {"boolean code", {{"DataType", int32_t{11}}}, "Логический"},
      {"byte", {{"DataType", int32_t{17}}}, "Целое число"},
      {"other code", {{"DataType", int32_t{4}}}, "Строка"},
      {"patterns from index 0",
       {{"LikeClauses", StringList{"##", "[A-Z]"}}, {"MinLen", 1.0}, {"Length", 2.0}},
       "Знаков не менее 1. Знаков 2. Шаблон (0)=##. Шаблон (1)=[A-Z]"},
      {"printable single characters stay",
       {{"InvalidSymbols", StringList{"Ж", "\xE2\x82\xAC", "a"}}},
       "Недопустимый cимвол(0)=Ж. Недопустимый cимвол(1)=код 136. Недопустимый cимвол(2)=a"},
      {"key order is the list's, not the node's",
       {{"MaxLen", 10.0}, {"DataType", int32_t{8}}, {"Required", true}},
       "Строка. Обязательный элемент. Знаков не более 10"},
  };
  clsXMLViewer engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    // The temporary node lives until the end of the full expression, so the reference stays valid
    // during the call.
    EXPECT_EQ(engine.GetRestrictionsInfoString(*makeNode(c.params)), c.text);
  }
}

// The parameter readers and the occurs reading.
TEST(ValueChecks, ParameterReaders) {
  clsXMLViewer engine;
  auto bare = makeNode({});
  EXPECT_FALSE(engine.ParameterIsRequired(*bare));
  EXPECT_FALSE(engine.ParameterIsDeleted(*bare));
  EXPECT_FALSE(engine.ParameterIsInChoiceGroup(*bare));
  EXPECT_FALSE(engine.ParameterIsRequiredChoice(*bare));
  EXPECT_FALSE(engine.ParameterIsInSeqienceInChoiceGroup(*bare));
  // An element outside a sequence counts as a group of one, so the default is 1. With the sequence
  // flag set, the stored count is returned, 3 for member below, or 0 if no count is stored.
  EXPECT_EQ(engine.ParameterChoiceSequenceElementsCount(*bare), 1);

  auto member = makeNode({{"Required", true},
                          {"Deleted", true},
                          {"Choice", true},
                          {"Choice_Required", true},
                          {"SequenceElementInChoice", true},
                          {"ChoiceSequenceElementsCount", int32_t{3}}});
  EXPECT_TRUE(engine.ParameterIsRequired(*member));
  EXPECT_TRUE(engine.ParameterIsDeleted(*member));
  EXPECT_TRUE(engine.ParameterIsInChoiceGroup(*member));
  EXPECT_TRUE(engine.ParameterIsRequiredChoice(*member));
  EXPECT_TRUE(engine.ParameterIsInSeqienceInChoiceGroup(*member));
  EXPECT_EQ(engine.ParameterChoiceSequenceElementsCount(*member), 3);
  EXPECT_EQ(
      engine.ParameterChoiceSequenceElementsCount(*makeNode({{"SequenceElementInChoice", true}})),
      0);

  struct Occurs {
    Value value;
    int32_t expected;
  };
  // Negative results are codes and not limits: -1 for "unbounded", -2 for other text that is no
  // number. "2.6" is rounded to 3, and an integer is returned as it is.
  const Occurs occurs[] = {{std::string(""), 0},      {std::string("unbounded"), -1},
                           {std::string("many"), -2}, {std::string("3"), 3},
                           {std::string("2.6"), 3},   {int32_t{7}, 7}};
  for (const auto& o : occurs) EXPECT_EQ(clsXMLViewer::occursValue(&o.value), o.expected);
  // A null pointer stands for a parameter the node does not have and reads the same as the empty
  // text, 0.
  EXPECT_EQ(clsXMLViewer::occursValue(nullptr), 0);
}

// ---- exact decisions ----------------------------------------------------------------------------

using Verdict = clsXMLViewer::ValueVerdict;
const std::string kNoForm =
    "Строка не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:";

// The reason that lists the forms.
std::string forms(std::initializer_list<std::string> shown) {
  std::string reason = kNoForm;
  for (const std::string& form : shown) reason += "\r\n\t" + form;
  return reason;
}

// A schema of one element "V" (optional when asked) of the simple type "T", which restricts
// base with the facets; more holds further types.
std::string exactSchema(const std::string& base, const std::string& facets, bool optional = false,
                        const std::string& more = "") {
  return schema_test::schema(
      "<xs:element name=\"Root\"><xs:complexType><xs:sequence><xs:element name=\"V\" "
      "type=\"t:T\"" +
      std::string(optional ? " minOccurs=\"0\"" : "") +
      "/></xs:sequence></xs:complexType></xs:element>"
      "<xs:simpleType name=\"T\"><xs:restriction base=\"" +
      base + "\">" + facets + "</xs:restriction></xs:simpleType>" + more);
}

struct ExactCase {
  using Values = std::vector<std::tuple<std::string, Verdict, std::string>>;
  ExactCase(const char* intent, std::string base, std::string facets, Values values,
            bool optional = false, std::string more = "")
      : intent(intent),
        base(std::move(base)),
        facets(std::move(facets)),
        values(std::move(values)),
        optional(optional),
        more(std::move(more)) {}
  const char* intent;
  std::string base;
  std::string facets;
  Values values;  // value, verdict, reason
  bool optional;
  std::string more;
};

void expectDecisions(const std::vector<ExactCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    schema_test::SchemaFixture f;
    f.engine.setExactCheck(true);
    ASSERT_TRUE(f.read("Root", exactSchema(c.base, c.facets, c.optional, c.more)));
    const clsTreeNode* node = f.node("Root/V");
    ASSERT_NE(node, nullptr);
    for (const auto& [value, verdict, reason] : c.values) {
      SCOPED_TRACE("value [" + value + "]");
      std::string why = "stale";
      EXPECT_EQ(f.engine.checkValueExact(*node, value, why), verdict);
      EXPECT_EQ(why, reason);
    }
    EXPECT_TRUE(f.prompter.messages().empty());
  }
}

constexpr Verdict kValid = Verdict::Valid;
constexpr Verdict kInvalid = Verdict::Invalid;
constexpr Verdict kBlank = Verdict::BlankRule;

// Every bound at its value, just inside and just outside, inclusive and exclusive, compared
// exactly (no rounding, no limit the schema does not set).
TEST(ExactDecisions, Bounds) {
  const std::string notBelow10 = "Допустимы числа, не меньшие 10";
  const std::string notAbove = "Допустимы числа, не превышающие 99.5";
  const std::string above0 = "Допустимы числа, большие 0";
  const std::string below100 = "Допустимы числа, меньшие 100";
  expectDecisions({
      {"minInclusive",
       "xs:decimal",
       "<xs:minInclusive value=\"10\"/>",
       {{"10", kValid, ""}, {"10.001", kValid, ""}, {"9.999", kInvalid, notBelow10}}},
      {"maxInclusive",
       "xs:decimal",
       "<xs:maxInclusive value=\"99.50\"/>",
       {{"99.5", kValid, ""}, {"99.49", kValid, ""}, {"99.51", kInvalid, notAbove}}},
      {"minExclusive",
       "xs:decimal",
       "<xs:minExclusive value=\"0\"/>",
       {{"0", kInvalid, above0}, {"0.001", kValid, ""}, {"-0.001", kInvalid, above0}}},
      {"maxExclusive",
       "xs:decimal",
       "<xs:maxExclusive value=\"100\"/>",
       {{"100", kInvalid, below100}, {"99.999", kValid, ""}, {"100.001", kInvalid, below100}}},
      {"bounds beside a pattern",
       "xs:integer",
       "<xs:pattern value=\"\\d+(\\.0)?\"/><xs:minInclusive value=\"1\"/>"
       "<xs:maxInclusive value=\"12\"/>",
       {{"1", kValid, ""},
        {"12", kValid, ""},
        {"0", kInvalid, "Допустимы числа, не меньшие 1"},
        {"13", kInvalid, "Допустимы числа, не превышающие 12"},
        {"1.0", kInvalid, "Требуется целочисленное значение"}}},
      {"beyond a double's precision",
       "xs:decimal",
       "<xs:maxInclusive value=\"12345678901234567890.1\"/>",
       {{"12345678901234567890.1", kValid, ""},
        {"12345678901234567890.10000000001", kInvalid,
         "Допустимы числа, не превышающие 12345678901234567890.1"}}},
      {"xs:long is signed 64-bit",
       "xs:long",
       "",
       {{"-1", kValid, ""},
        {"9223372036854775807", kValid, ""},
        {"9223372036854775808", kInvalid, "Допустимы числа, не превышающие 9223372036854775807"},
        {"-9223372036854775809", kInvalid, "Допустимы числа, не меньшие -9223372036854775808"},
        {"1.5", kInvalid, "Требуется целочисленное значение"}}},
      {"xs:integer has no bounds",
       "xs:integer",
       "",
       {{"-99999999999999999999999", kValid, ""}, {"99999999999999999999999", kValid, ""}}},
      {"xs:int",
       "xs:int",
       "",
       {{"2147483647", kValid, ""},
        {"2147483648", kInvalid, "Допустимы числа, не превышающие 2147483647"}}},
      {"xs:nonNegativeInteger has no upper bound",
       "xs:nonNegativeInteger",
       "",
       {{"0", kValid, ""},
        {"99999999999", kValid, ""},
        {"-1", kInvalid, "Допустимы числа, не меньшие 0"}}},
      {"xs:byte",
       "xs:byte",
       "",
       {{"-128", kValid, ""}, {"-129", kInvalid, "Допустимы числа, не меньшие -128"}}},
      {"xs:double bounds by value",
       "xs:double",
       "<xs:maxInclusive value=\"1E3\"/>",
       {{"1000", kValid, ""},
        {"1e2", kValid, ""},
        {"1000.5", kInvalid, "Допустимы числа, не превышающие 1E3"}}},
  });
}

// Lengths in characters after the type's white-space handling; no length limit by default.
TEST(ExactDecisions, Lengths) {
  expectDecisions({
      {"minLength",
       "xs:string",
       "<xs:minLength value=\"2\"/>",
       {{"ab", kValid, ""},
        {"abc", kValid, ""},
        {"a", kInvalid, "Длина строки должна быть не менее 2 символа(ов)"}}},
      {"maxLength in characters",
       "xs:string",
       "<xs:maxLength value=\"3\"/>",
       {{"абв", kValid, ""},
        {"ab", kValid, ""},
        {"abcd", kInvalid, "Длина строки не должна превышать 3 символ(ов)"}}},
      {"length",
       "xs:string",
       "<xs:length value=\"2\"/>",
       {{"ab", kValid, ""},
        {"a", kInvalid, "Длина строки должна составлять 2 символ(ов)"},
        {"abc", kInvalid, "Длина строки должна составлять 2 символ(ов)"}}},
      {"xs:string keeps its blanks",
       "xs:string",
       "<xs:length value=\"3\"/>",
       {{" ab", kValid, ""}}},
      {"xs:token counts the collapsed value",
       "xs:token",
       "<xs:length value=\"3\"/>",
       {{"abc", kValid, ""},
        {" ab", kInvalid, "Длина строки должна составлять 3 символ(ов)"},
        {"a  b", kBlank, "Строка не должна содержать сдвоенных пробелов"}}},
      {"no default limit", "xs:string", "", {{std::string(300, 'x'), kValid, ""}}},
      {"a white-space facet of the type's own",
       "xs:string",
       "<xs:whiteSpace value=\"collapse\"/><xs:maxLength value=\"2\"/>",
       {{"  ab  ", kValid, ""},
        {"a  b", kInvalid, "Длина строки не должна превышать 2 символ(ов)"}}},
  });
}

// Binary data is counted in octets (its type, which the built-in table does not know, is
// decided all the same).
TEST(ExactDecisions, BinaryLengths) {
  schema_test::SchemaFixture f;
  f.engine.setExactCheck(true);
  ASSERT_TRUE(f.read("Root", exactSchema("xs:hexBinary", "<xs:length value=\"2\"/>")));
  EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Нераспознан тип: xs:hexBinary"});
  const std::tuple<std::string, Verdict, std::string> cases[] = {
      {"0A0B", kValid, ""},
      {"0A0B0C", kInvalid, "Длина строки должна составлять 2 символ(ов)"},
      {"0Z0B", kInvalid, forms({"xs:hexBinary"})},
  };
  for (const auto& [value, verdict, reason] : cases) {
    SCOPED_TRACE(value);
    std::string why;
    EXPECT_EQ(f.engine.checkValueExact(*f.node("Root/V"), value, why), verdict);
    EXPECT_EQ(why, reason);
  }
}

// Digits as the schema counts them: no sign, no leading zeros, no trailing zeros of a fraction.
TEST(ExactDecisions, Digits) {
  const std::string total1 = "Допустимы числа с количеством знаков, не превышающим 1";
  const std::string total3 = "Допустимы числа с количеством знаков, не превышающим 3";
  const std::string fraction1 =
      "Допустимы числа с количеством цифр в дробной части, не превышающим 1";
  expectDecisions({
      {"totalDigits 1",
       "xs:integer",
       "<xs:totalDigits value=\"1\"/>",
       {{"-1", kValid, ""},
        {"+0007", kValid, ""},
        {"0", kValid, ""},
        {"10", kInvalid, total1},
        {"-10", kInvalid, total1}}},
      {"totalDigits 3, fractionDigits 1",
       "xs:decimal",
       "<xs:totalDigits value=\"3\"/><xs:fractionDigits value=\"1\"/>",
       {{"-12.5", kValid, ""},
        {"1.5", kValid, ""},
        {"12.50", kValid, ""},
        {"0012.5", kValid, ""},
        {"999", kValid, ""},
        {"123.4", kInvalid, total3},
        {"1000", kInvalid, total3},
        {"1.25", kInvalid, fraction1}}},
  });
}

// Patterns by the schema's regular expressions: alternatives of one restriction, all of its
// restrictions; the row shows clauses only where they say exactly what the pattern accepts.
TEST(ExactDecisions, Patterns) {
  const std::string documentCode = "R(\\.[A-Z]{2}\\.[A-Z]{2}\\.[0-9]{2})?\\.[0-9]{3}";
  expectDecisions({
      {"identity document code",
       "xs:string",
       "<xs:pattern value=\"(\\d{2})|([A-Z]{2}\\d{5})\"/>",
       {{"RU01001", kValid, ""},
        {"12", kValid, ""},
        {"RU0100", kInvalid, forms({"(\\d{2})|([A-Z]{2}\\d{5})"})}}},
      {"a pattern without clauses still decides",
       "xs:string",
       "<xs:pattern value=\"" + documentCode + "\"/>",
       {{"R.001", kValid, ""},
        {"R.AB.CD.12.001", kValid, ""},
        {"abc", kInvalid, forms({documentCode})}}},
      {"an exact translation lists its clauses",
       "xs:string",
       "<xs:pattern value=\"\\d{2}|[A-Z]{1,2}\"/>",
       {{"12", kValid, ""},
        {"AB", kValid, ""},
        {"1", kInvalid, forms({"##", "[A-Z]", "[A-Z][A-Z]"})}}},
      {"patterns of one restriction are alternatives",
       "xs:string",
       "<xs:pattern value=\"\\d{2}\"/><xs:pattern value=\"[A-Z]{3}\"/>",
       {{"12", kValid, ""},
        {"ABC", kValid, ""},
        {"1A", kInvalid, forms({"##", "[A-Z][A-Z][A-Z]"})}}},
      {"patterns of two restrictions must both hold",
       "t:Base",
       "<xs:pattern value=\"\\d{3}\"/>",
       {{"123", kValid, ""},
        {"12", kInvalid, forms({"###"})},
        {"678", kInvalid, forms({"[0-5]{1,5}x?"})}},
       false,
       "<xs:simpleType name=\"Base\"><xs:restriction base=\"xs:string\">"
       "<xs:pattern value=\"[0-5]{1,5}x?\"/></xs:restriction></xs:simpleType>"},
      {"a pattern holds for numbers too",
       "xs:decimal",
       "<xs:pattern value=\"\\d+\\.\\d{2}\"/>",
       {{"12.50", kValid, ""}, {"12.5", kInvalid, forms({"\\d+\\.\\d{2}"})}}},
      {"\\D is not [!0-9]: other decimal digits",
       "xs:string",
       "<xs:pattern value=\"\\D{1}\"/>",
       {{"a", kValid, ""}, {"\u0661", kInvalid, forms({"\\D{1}"})}}},
  });
}

// Built-in types by their lexical spaces, under the data type the type has.
TEST(ExactDecisions, BuiltInTypes) {
  const std::string format = "Дата должна быть в формате ГГГГ-ММ-ДД";
  expectDecisions({
      {"xs:dateTime",
       "xs:dateTime",
       "",
       {{"2024-05-24T00:00:00.000+03:00", kValid, ""},
        {"2024-05-24T00:00:00Z", kValid, ""},
        {"2024-05-24T00:00:00", kValid, ""},
        {"2024-05-24", kInvalid, forms({"xs:dateTime"})},
        {"2024-13-01T00:00:00", kInvalid, forms({"xs:dateTime"})}}},
      {"xs:date",
       "xs:date",
       "",
       {{"2024-05-24", kValid, ""},
        {"2024-05-24+03:00", kValid, ""},
        {"2024-05-24Z", kValid, ""},
        {"2024-02-29", kValid, ""},
        {"2024-13-45", kInvalid, "Недопустимая дата"},
        {"2023-02-29", kInvalid, "Недопустимая дата"},
        {"24.05.2024", kInvalid, format},
        {"2024-5-24", kInvalid, format}}},
      {"blanks around a date, as the validator reads them",
       "xs:date",
       "",
       {{" 2024-05-30", kInvalid, format}, {"2024-05-30 ", kInvalid, format}}},
      {"... and with a pattern, which has the value normalised first",
       "xs:date",
       "<xs:pattern value=\"[0-9-]+\"/>",
       {{" 2024-05-30 ", kValid, ""}}},
      {"blanks around an xs:int",
       "xs:int",
       "",
       {{" 12", kInvalid, "Требуется целочисленное значение"}, {"12", kValid, ""}}},
      {"xs:time",
       "xs:time",
       "",
       {{"12:30:00.5Z", kValid, ""}, {"25:00:00", kInvalid, forms({"xs:time"})}}},
      {"xs:gYear",
       "xs:gYear",
       "",
       {{"2024+03:00", kValid, ""}, {"24", kInvalid, forms({"xs:gYear"})}}},
      {"xs:boolean",
       "xs:boolean",
       "",
       {{"true", kValid, ""}, {"yes", kInvalid, forms({"0", "1", "true", "false"})}}},
      {"numbers",
       "xs:decimal",
       "",
       {{" 12.5 ", kValid, ""},
        {"+.5", kValid, ""},
        {"12,5", kInvalid, "Целую и дробную части числа допустимо разделять только точкой"},
        {"1e3", kInvalid, "Требуется числовое значение"},
        {"abc", kInvalid, "Требуется числовое значение"}}},
      {"whole numbers",
       "xs:integer",
       "",
       {{" 12 ", kValid, ""},
        {"12.5", kInvalid, "Требуется целочисленное значение"},
        {"12,0", kInvalid, "Целую и дробную части числа допустимо разделять только точкой"}}},
      {"xs:double",
       "xs:double",
       "",
       {{"1e3", kValid, ""},
        {"INF", kValid, ""},
        {"1,5", kInvalid, "Целую и дробную части числа допустимо разделять только точкой"}}},
  });
}

// Enumerations compare literally (characters of the pattern language mean themselves), after
// the type's white-space handling; numbers by value.
TEST(ExactDecisions, Enumerations) {
  expectDecisions({
      {"special characters",
       "xs:string",
       "<xs:enumeration value=\"a*\"/><xs:enumeration value=\"#1\"/><xs:enumeration "
       "value=\"[x]\"/>",
       {{"a*", kValid, ""},
        {"#1", kValid, ""},
        {"[x]", kValid, ""},
        {"ab", kInvalid, forms({"a*", "#1", "[x]"})},
        {"11", kInvalid, forms({"a*", "#1", "[x]"})},
        {"x", kInvalid, forms({"a*", "#1", "[x]"})}}},
      {"a token's blanks",
       "xs:token",
       "<xs:enumeration value=\"a b\"/>",
       {{"a b", kValid, ""}, {" a b", kBlank, "В начале строки не должно быть пробелов"}}},
      {"numbers by value",
       "xs:decimal",
       "<xs:enumeration value=\"1.0\"/><xs:enumeration value=\"2\"/>",
       {{"1", kValid, ""}, {"2.00", kValid, ""}, {"3", kInvalid, forms({"1.0", "2"})}}},
  });
}

// An empty value is refused only when the type refuses the empty text.
TEST(ExactDecisions, EmptyValues) {
  const std::string empty = "Пустое значение не допускается";
  expectDecisions({
      {"a string takes the empty text", "xs:string", "", {{"", kValid, ""}}},
      {"required, with a minimum length",
       "xs:string",
       "<xs:minLength value=\"1\"/>",
       {{"", kInvalid, empty}}},
      {"optional, with a minimum length",
       "xs:string",
       "<xs:minLength value=\"1\"/>",
       {{"", kInvalid, "Длина строки должна быть не менее 1 символа(ов)"}},
       true},
      {"required number", "xs:integer", "", {{"", kInvalid, empty}}},
      {"optional number",
       "xs:integer",
       "",
       {{"", kInvalid, "Требуется целочисленное значение"}},
       true},
      {"optional date",
       "xs:date",
       "",
       {{"", kInvalid, "Дата должна быть в формате ГГГГ-ММ-ДД"}},
       true},
      {"a pattern that takes it",
       "xs:string",
       "<xs:pattern value=\"\\d{0,2}\"/>",
       {{"", kValid, ""}}},
  });
  // An element of complex type has no value to refuse.
  schema_test::SchemaFixture f;
  f.engine.setExactCheck(true);
  ASSERT_TRUE(f.read("Root", exactSchema("xs:string", "")));
  std::string reason = "stale";
  EXPECT_EQ(f.engine.checkValueExact(*f.node("Root"), "", reason), kValid);
  EXPECT_EQ(reason, "");
}

// The blank rules of tokens and normalised strings stay, told apart from the schema's refusals.
TEST(ExactDecisions, BlankRules) {
  expectDecisions({
      {"normalizedString",
       "xs:normalizedString",
       "<xs:maxLength value=\"3\"/>",
       {{"a\tb", kBlank, "В 2-й позиции строки находится недопустимый символ с кодом 9"},
        {"a\tbcd", kInvalid, "Длина строки не должна превышать 3 символ(ов)"}}},
      {"token",
       "xs:token",
       "",
       {{"ab ", kBlank, "В конце строки не должно быть пробелов"},
        {"a\nb", kBlank, "В 2-й позиции строки находится недопустимый символ с кодом 10"}}},
  });
}

// With exact checks, CheckParameter decides exactly too, and the description shows a pattern
// that does not translate exactly as it stands.
TEST(ExactDecisions, CheckParameterAndDescription) {
  schema_test::SchemaFixture f;
  f.engine.setExactCheck(true);
  ASSERT_TRUE(f.read("Root", exactSchema("xs:decimal",
                                         "<xs:pattern value=\"(\\d{2})|([A-Z]{2}\\d{5})\"/>"
                                         "<xs:minExclusive value=\"0\"/><xs:maxExclusive "
                                         "value=\"100.50\"/>")));
  const clsTreeNode& node = *f.node("Root/V");
  EXPECT_EQ(f.engine.GetRestrictionsInfoString(node),
            "Число с плав. точкой. Обязательный элемент. Шаблон (0)=(\\d{2})|([A-Z]{2}\\d{5})"
            ". >0. <100.50");
  std::string value = "12";
  std::string reason;
  EXPECT_TRUE(f.engine.CheckParameter(node, value, false, reason, true));
  value = "00";
  EXPECT_FALSE(f.engine.CheckParameter(node, value, false, reason, true));
  EXPECT_EQ(reason, "Допустимы числа, большие 0");
}

}  // namespace
}  // namespace ostrel
