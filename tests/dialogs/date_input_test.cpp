#include "dialogs/date_input.h"

#include "platform/ui/prompter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::dialogs {
namespace {

struct EnterCase {
  const char* text;
  const char* expectText;
  int expectStart;
  int expectLength;
};

// Entering a date field writes short dates in full with their century and selects them.
TEST(DateInput, Enter) {
  // A two-digit year up to 90 goes to 20xx and 91 goes to 19xx. Text after the date is kept and
  // selected too, its length counted in characters: 16, though the Cyrillic letters take more
  // bytes. An incomplete date is padded to the template's 10 places, and an empty field gets the
  // template with no selection.
  const EnterCase cases[] = {
      {"01.02.03", "01.02.2003", 0, 10},
      {"01.01.90", "01.01.2090", 0, 10},
      {"01.01.91", "01.01.1991", 0, 10},
      {"1.2.2003", "01.02.2003", 0, 10},
      {" 05.03.2024  ", "05.03.2024", 0, 10},
      {"05.03.2024 и ещё", "05.03.2024 и ещё", 0, 16},
      {"", "  .  .    ", 0, 0},
      {"12.05.2", "12.05.2   ", 0, 10},
  };
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryTextField field(c.text);
    DateEnter(field);
    EXPECT_EQ(field.text(), c.expectText);
    EXPECT_EQ(field.selectionStart(), c.expectStart);
    EXPECT_EQ(field.selectionLength(), c.expectLength);
    // The limit is set for each text, even the one that is already 16 characters long; that text
    // is not cut.
    EXPECT_EQ(field.maxLength(), 10);
  }
}

struct CheckCase {
  const char* text;
  const char* caption;
  // Decides whether an empty field or a bare template passes; a wrong date fails either way.
  bool allowEmpty;
  bool expectResult;
  const char* expectText;
  const char* expectMessage;  // nullptr: no message
};

// The date check: century, year 1900, both messages, clearing on error.
TEST(DateInput, CheckDateInput) {
  // A caption that is empty or blank drops the "в графе" part of the message. An accepted bare
  // template is also turned into empty text.
  const CheckCase cases[] = {
      {"31.02.2024", "Дата договора", true, false, "", "Неверная дата в графе \"Дата договора\""},
      {"", "Дата договора", false, false, "", "Не указана дата в графе \"Дата договора\""},
      {"  .  .    ", "Дата", false, false, "", "Не указана дата в графе \"Дата\""},
      {"", "Дата", true, true, "", nullptr},
      {"  .  .    ", "Дата", true, true, "", nullptr},
      {"01.01.1899", "Дата", true, false, "", "Неверная дата в графе \"Дата\""},
      {"01.01.99", "Дата", true, true, "01.01.1999", nullptr},
      {"01.01.45", "Дата", true, true, "01.01.2045", nullptr},
      {"01.01.90", "Дата", true, true, "01.01.2090", nullptr},
      {"29.02.2024", "Дата", true, true, "29.02.2024", nullptr},
      {"12.05.2   ", "Дата", true, false, "", "Неверная дата в графе \"Дата\""},
      {"31.02.2024", "  ", true, false, "", "Неверная дата"},
      {"", "", false, false, "", "Не указана дата"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.caption);
    ui::RecordingPrompter prompter;
    // Declared after the prompter, so the scope ends before the prompter it refers to is
    // destroyed.
    ui::ScopedPrompter scope(prompter);
    MemoryTextField field(c.text);
    // The last two arguments turn on the message and the clearing of a wrong date.
    EXPECT_EQ(CheckDateInput(field, c.caption, c.allowEmpty, true, true), c.expectResult);
    EXPECT_EQ(field.text(), c.expectText);
    if (c.expectMessage) {
      ASSERT_EQ(prompter.messages().size(), 1u);
      EXPECT_EQ(prompter.messages()[0].text, c.expectMessage);
      EXPECT_EQ(prompter.messages()[0].icon, ui::Icon::Error);
    } else {
      EXPECT_TRUE(prompter.messages().empty());
    }
  }
}

// Without the message and clearing options a wrong date stays and nothing is shown.
TEST(DateInput, CheckDateInputQuietly) {
  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope(prompter);
  MemoryTextField field("31.02.2024");
  EXPECT_FALSE(CheckDateInput(field, "Дата", true, false, false));
  EXPECT_EQ(field.text(), "31.02.2024");
  EXPECT_TRUE(prompter.messages().empty());
}

// The clipboard is rewritten only when it holds a date.
TEST(DateInput, PrepareClipboard) {
  // Blanks and line breaks around the date are dropped, but a line break inside it makes the text
  // no date. Nor is the year-first order accepted.
  const std::pair<const char*, const char*> cases[] = {
      {"5.3.2024", "05.03.2024"}, {"05.03.24\n", "05.03.2024"}, {" 05.03.2024 \r\n ", "05.03.2024"},
      {"05.03.\n2024", nullptr},  {"2024-03-05", nullptr},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    ui::MemoryClipboard clipboard(text);
    EXPECT_EQ(prepareDateClipboard(clipboard), expected != nullptr);
    // After a refusal the clipboard must still hold the very text it started with.
    EXPECT_EQ(clipboard.text(), expected ? expected : text);
  }
  ui::MemoryClipboard empty;
  EXPECT_FALSE(prepareDateClipboard(empty));
}

}  // namespace
}  // namespace ostrel::dialogs
