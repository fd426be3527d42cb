#include "dialogs/param_rules.h"

#include <gtest/gtest.h>

namespace ostrel::dialogs {
namespace {

// "ДАТА" in any case, ending the caption or followed by no digit or letter, asks for a date.
TEST(ParamRules, IsDateCaption) {
  const std::pair<const char*, bool> cases[] = {
      {"Дата", true},          {"дата выдачи", true}, {"ДАТА:", true},  {"Срок (дата)", true},
      {"Мандата", true},       {"Датами", false},     {"Дата1", false}, {"ДатаX", false},
      {"Датаж и дата", false},  // only the first occurrence counts
      {"Номер", false},        {"", false},
  };
  for (const auto& [caption, expected] : cases) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(isDateCaption(caption), expected);
  }
}

struct RuleCase {
  ValidationRule rule;
  const char* text;
  bool expected;
};

// One pattern must match the whole text; a list needs one match; no rule accepts all.
TEST(ParamRules, MeetsRule) {
  const RuleCase cases[] = {
      {{{"##", "###"}, true}, "12", true},
      {{{"##", "###"}, true}, "123", true},
      {{{"##", "###"}, true}, "1", false},
      {{{"#"}, false}, "   ", false},
      {{{"#"}, false}, "7", true},
      {{{""}, false}, "что угодно", true},
      {{{}, false}, "", true},
      {{{"[А-Я]*"}, false}, "Ока", true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(meetsRule(c.text, c.rule), c.expected);
  }
}

// The message names the row and shows the value, a blank or an empty one in words.
TEST(ParamRules, InvalidValueMessage) {
  EXPECT_EQ(invalidValueMessage("Номер", "1"),
            "В \"Номер\" введено недопустимое значение [\"1\"]. Исправьте.");
  EXPECT_EQ(invalidValueMessage("", "1"), "Введено недопустимое значение [\"1\"]. Исправьте.");
  EXPECT_EQ(invalidValueMessage("Код", "   "),
            "В \"Код\" введено недопустимое значение [пробел]. Исправьте.");
  EXPECT_EQ(invalidValueMessage("", ""),
            "Введено недопустимое значение [пустое значение]. Исправьте.");
}

}  // namespace
}  // namespace ostrel::dialogs
