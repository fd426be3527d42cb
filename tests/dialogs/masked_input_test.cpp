/*
 * Checks typing, deleting, pasting, entering and leaving for fields with an input mask, and the
 * date variant that pastes nothing but dates. Key handlers take the key by reference and set it to
 * 0 when they consume it, so the tests look at the field and at the key afterwards. The two key
 * tables share one runner, which builds a new field and clipboard for each row and calls either
 * the mask or the date handlers. The remaining tests call the entry, exit and key functions
 * directly.
 */
#include "dialogs/masked_input.h"

#include "dialogs/date_input.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::dialogs {
namespace {

// One key on a field: a character (KeyPress) when ch is set, else a key code going down.
struct KeyCase {
  const char* what;
  // Used by the mask handlers alone; the date handlers take no mask argument.
  const char* mask;
  const char* text;
  int caret;
  // Length of the selection, which starts at the caret.
  int selection;
  // 0 sends the row through the key-down handlers with code and shift instead.
  char32_t ch;
  int code;
  int shift;
  const char* clipboard;  // nullptr: the clipboard holds no text
  const char* expectText;
  // Compared with the selection start, which is the caret when nothing is selected.
  int expectCaret;
  bool consumed;
};

// Each # is a place for a digit; the dots are fixed characters that typing steps over.
constexpr const char* kDate = "##.##.####";
// What kDate shows with no digits in it: 10 characters, with the dots at positions 2 and 5.
constexpr const char* kBlank = "  .  .    ";

// Runs one row on a new field and clipboard; dateInput picks the date handlers over the mask
// handlers.
void runKeyCase(const KeyCase& c, bool dateInput) {
  SCOPED_TRACE(c.what);
  MemoryTextField field(c.text, c.caret, c.selection);
  ui::MemoryClipboard clipboard;
  if (c.clipboard) clipboard.setText(c.clipboard);
  bool consumed = false;
  if (c.ch != 0) {
    // A copy, because the handler may overwrite it and the original is needed for the check below.
    char32_t ch = c.ch;
    if (dateInput)
      DateKeyPress(field, ch, clipboard);
    else
      MaskKeyPress(field, c.mask, ch, clipboard);
    consumed = ch == 0;
    // A key that passes must reach the field unchanged.
    if (!consumed) {
      EXPECT_EQ(ch, c.ch);
    }
  } else {
    int code = c.code;
    int shift = c.shift;
    if (dateInput)
      DateKeyDown(field, code, shift, clipboard);
    else
      MaskKeyDown(field, c.mask, code, shift, clipboard);
    consumed = code == 0;
    // Consuming a key that goes down clears its shift state as well.
    if (consumed) {
      EXPECT_EQ(shift, 0);
    }
  }
  EXPECT_EQ(field.text(), c.expectText);
  EXPECT_EQ(field.selectionStart(), c.expectCaret);
  EXPECT_EQ(consumed, c.consumed);
  // A handled edit leaves no selection. Rows whose text stays the same are left out, since a
  // refused paste may keep the selection it found.
  if (consumed && field.text() != c.text) {
    EXPECT_EQ(field.selectionLength(), 0);
  }
}

// Typing, Delete, Backspace and paste of the masked input, key by key.
TEST(MaskedInput, Keys) {
  // Typing skips fixed places: "5" at caret 2 of "01.  .    " passes the dot, lands at 3 and
  // leaves the caret at 4. Backspace skips them backwards: from 3 it passes the dot, blanks
  // position 1 and stays there. A paste goes by position instead, so a character that falls on a
  // fixed place is lost: "12345" in "##-##" gives "12-45", without the 3. Pasting leaves the caret
  // where it was. Backspace deletes when its key goes down, so its character, 8, is consumed
  // without effect.
  const KeyCase cases[] = {
      {"digit into an empty field", kDate, "", 0, 0, U'0', 0, 0, nullptr, "0 .  .    ", 1, true},
      {"digit before a dot goes past it", kDate, "01.  .    ", 2, 0, U'5', 0, 0, nullptr,
       "01.5 .    ", 4, true},
      {"the last digit puts the caret at the end", kDate, "01.02.202 ", 9, 0, U'4', 0, 0, nullptr,
       "01.02.2024", 10, true},
      {"typing the dot of the mask steps over it", kDate, "01.  .    ", 2, 0, U'.', 0, 0, nullptr,
       "01.  .    ", 3, true},
      {"a letter on a digit place moves there only", kDate, "01.  .    ", 3, 0, U'a', 0, 0, nullptr,
       "01.  .    ", 3, true},
      {"a letter before a dot moves to the next digit place", kDate, "01.  .    ", 2, 0, U'a', 0, 0,
       nullptr, "01.  .    ", 3, true},
      {"all selected: typing starts from the template", kDate, "01.02.2024", 0, 10, U'1', 0, 0,
       nullptr, "1 .  .    ", 1, true},
      {"partly selected: typing writes at the caret", kDate, "01.02.2024", 3, 2, U'7', 0, 0,
       nullptr, "01.72.2024", 4, true},
      {"at the end nothing is written", kDate, "01.02.2024", 10, 0, U'5', 0, 0, nullptr,
       "01.02.2024", 10, true},
      {"text beyond the mask stays", "##", "12345", 1, 0, U'9', 0, 0, nullptr, "19345", 5, true},
      {"a blank placeholder takes a letter", "(  )", "", 0, 0, U'x', 0, 0, nullptr, "(x )", 2,
       true},
      {"a blank placeholder takes a Cyrillic letter", "(  )", "(x )", 2, 0, U'Я', 0, 0, nullptr,
       "(xЯ)", 4, true},
      {"a character outside the code page is typed as ?", "(  )", "", 1, 0, U'\U0001F600', 0, 0,
       nullptr, "(? )", 2, true},
      {"a code-page character outside the printable set is consumed", "(  )", "", 1, 0, U'Ё', 0, 0,
       nullptr, "", 1, true},
      {"Backspace as a character is consumed", kDate, "01.  .    ", 2, 0, 8, 0, 0, nullptr,
       "01.  .    ", 2, true},
      {"Enter passes", kDate, "01.  .    ", 2, 0, 13, 0, 0, nullptr, "01.  .    ", 2, false},
      {"Ctrl+C passes", kDate, "01.02.2024", 0, 10, 3, 0, 0, nullptr, "01.02.2024", 0, false},
      {"Ctrl+V pastes into the blank template", "##-##", "  -  ", 0, 0, 22, 0, 0, "12345", "12-45",
       0, true},
      {"Ctrl+V pastes unchecked, tabs become blanks, cut to the mask", "##-##", "", 2, 0, 22, 0, 0,
       "a\tbcdef", "a -cd", 2, true},
      {"paste with part of the text selected does nothing", kDate, "01.02.2024", 3, 2, 22, 0, 0,
       "05.06.2007", "01.02.2024", 3, true},
      {"paste with the whole text selected", kDate, "01.02.2024", 0, 10, 22, 0, 0, "05.06.2007",
       "05.06.2007", 0, true},
      {"Shift+Insert pastes", kDate, "", 0, 0, 0, kKeyInsert, kShiftMask, "1", "1 .  .    ", 0,
       true},
      {"Insert alone passes", kDate, "", 0, 0, 0, kKeyInsert, 0, "1", "", 0, false},
      {"Delete blanks the digit at the caret", kDate, "12.05.2024", 0, 0, 0, kKeyDelete, 0, nullptr,
       " 2.05.2024", 1, true},
      {"Delete before a dot blanks the next digit", kDate, "12.05.2024", 2, 0, 0, kKeyDelete, 0,
       nullptr, "12. 5.2024", 4, true},
      {"Delete on the last digit puts the caret at the end", kDate, "12.05.2024", 9, 0, 0,
       kKeyDelete, 0, nullptr, "12.05.202 ", 10, true},
      {"Delete with all selected gives the template", kDate, "12.05.2024", 0, 10, 0, kKeyDelete, 0,
       nullptr, kBlank, 0, true},
      {"Delete on the template does nothing", kDate, kBlank, 4, 0, 0, kKeyDelete, 0, nullptr,
       kBlank, 4, true},
      {"Backspace after the dot blanks the second digit", kDate, "12.05.2024", 3, 0, 0,
       kKeyBackspace, 0, nullptr, "1 .05.2024", 1, true},
      {"Backspace at the start", kDate, "12.05.2024", 0, 0, 0, kKeyBackspace, 0, nullptr,
       "12.05.2024", 0, true},
      {"Backspace on an empty field does nothing", kDate, "", 0, 0, 0, kKeyBackspace, 0, nullptr,
       "", 0, true},
      {"other keys pass", kDate, "12.05.2024", 4, 0, 0, 37, 0, nullptr, "12.05.2024", 4, false},
  };
  for (const KeyCase& c : cases) runKeyCase(c, false);
}

// The date keys: pasting only dates, which are written in full first.
TEST(DateInput, Keys) {
  // An accepted paste first rewrites the clipboard text, "1.2.24" to "01.02.2024", and then goes
  // through the mask. A refused paste is still consumed, or the field would insert the text
  // itself. Ctrl+Insert is no paste, so it passes.
  const KeyCase cases[] = {
      {"typing goes to the date mask", kDate, "", 0, 0, U'3', 0, 0, nullptr, "3 .  .    ", 1, true},
      {"Ctrl+V pastes a date in full", kDate, "", 0, 0, 22, 0, 0, "1.2.24", "01.02.2024", 0, true},
      {"Ctrl+V joins lines and trims", kDate, "", 0, 0, 22, 0, 0, "\r\n 05.03.2024 \r\n",
       "05.03.2024", 0, true},
      {"Ctrl+V of a text that is no date is refused", kDate, "", 0, 0, 22, 0, 0, "20240305", "", 0,
       true},
      {"Ctrl+V without text on the clipboard is refused", kDate, "", 0, 0, 22, 0, 0, nullptr, "", 0,
       true},
      {"Shift+Insert pastes a date", kDate, kBlank, 0, 0, 0, kKeyInsert, kShiftMask, "31.12.99",
       "31.12.1999", 0, true},
      {"Shift+Insert of no date is refused", kDate, kBlank, 0, 0, 0, kKeyInsert, kShiftMask, "abc",
       kBlank, 0, true},
      {"Ctrl+Insert copies as usual", kDate, "01.02.2024", 0, 10, 0, kKeyInsert, kCtrlMask, "abc",
       "01.02.2024", 0, false},
  };
  for (const KeyCase& c : cases) runKeyCase(c, true);
}

// Typing a whole date digit by digit; the dots are never typed.
TEST(MaskedInput, TypingADate) {
  MemoryTextField field;
  ui::MemoryClipboard clipboard;
  // Lays the template into the empty field and leaves the caret at the start.
  MaskEnter(field, kDate);
  EXPECT_EQ(field.text(), kBlank);
  for (char32_t c : std::u32string(U"01022024")) {
    // A separate variable, because the handler sets the key it is given to 0.
    char32_t key = c;
    MaskKeyPress(field, kDate, key, clipboard);
    EXPECT_EQ(key, 0u);
  }
  EXPECT_EQ(field.text(), "01.02.2024");
  // Eight digits fill ten places: the third and the fifth each step over a dot, and the last one
  // leaves the caret after the text.
  EXPECT_EQ(field.selectionStart(), 10);
}

// A text and caret before entering a field with the date mask, and the text and selection expected
// afterwards.
struct FocusCase {
  const char* text;
  int caret;
  const char* expectText;
  int expectStart;
  int expectLength;
};

// Entering lays the text over the template and selects it, unless it shows nothing.
TEST(MaskedInput, Enter) {
  // The text is laid over by position: in "0102" the second 0 falls on the first dot and is lost,
  // and the 2 lands after it, giving "01.2 .    ". A field that already shows the bare template
  // keeps its caret at 4.
  const FocusCase cases[] = {
      {"01.02.2024", 4, "01.02.2024", 0, 10},
      {"", 0, kBlank, 0, 0},
      {kBlank, 4, kBlank, 4, 0},
      {"0102", 2, "01.2 .    ", 0, 10},
  };
  for (const FocusCase& c : cases) {
    SCOPED_TRACE(c.text);
    MemoryTextField field(c.text, c.caret);
    MaskEnter(field, kDate);
    EXPECT_EQ(field.text(), c.expectText);
    EXPECT_EQ(field.selectionStart(), c.expectStart);
    EXPECT_EQ(field.selectionLength(), c.expectLength);
  }
}

// Leaving empties the bare template and cuts trailing blanks.
TEST(MaskedInput, Leave) {
  // Blanks are cut at the end only; the leading one in " 2.05.2024" holds the place of a missing
  // digit.
  const std::pair<const char*, const char*> cases[] = {
      {kBlank, ""},
      {"12.05.2   ", "12.05.2"},
      {"12.05.2024", "12.05.2024"},
      {" 2.05.2024", " 2.05.2024"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    MemoryTextField field(text);
    MaskLeave(field, kDate);
    EXPECT_EQ(field.text(), expected);
  }
}

// A locked field is left alone by every masked-input operation.
TEST(MaskedInput, LockedFieldIsLeftAlone) {
  MemoryTextField field("", 0);
  field.setLocked(true);
  ui::MemoryClipboard clipboard("1");
  MaskEnter(field, kDate);
  char32_t key = U'1';
  MaskKeyPress(field, kDate, key, clipboard);
  int code = kKeyDelete;
  int shift = 0;
  MaskKeyDown(field, kDate, code, shift, clipboard);
  DateEnter(field);
  EXPECT_EQ(field.text(), "");
  // The keys come back unchanged, so they are left to the locked field itself.
  EXPECT_EQ(key, U'1');
  EXPECT_EQ(code, kKeyDelete);
  // DateEnter would otherwise have set the limit to 10.
  EXPECT_EQ(field.maxLength(), 0);
}

// An empty mask leaves the keys to the field.
TEST(MaskedInput, EmptyMaskPassesKeys) {
  // The caret stands between the letters, so a handled character or Delete would show in the text.
  MemoryTextField field("ab", 1);
  ui::MemoryClipboard clipboard("x");
  char32_t key = U'c';
  MaskKeyPress(field, "", key, clipboard);
  int code = kKeyDelete;
  int shift = 0;
  MaskKeyDown(field, "", code, shift, clipboard);
  EXPECT_EQ(key, U'c');
  EXPECT_EQ(code, kKeyDelete);
  EXPECT_EQ(field.text(), "ab");
}

}  // namespace
}  // namespace ostrel::dialogs
