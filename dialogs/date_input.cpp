/*
 * Wraps the masked input for dates: each event handler does its date work first and then hands
 * over to the matching Mask function with kDateMask. readInputDate decides what counts as a date,
 * and formatDate writes the one full form that fits the mask. A paste therefore rewrites the
 * clipboard before the mask code reads it.
 */
#include "dialogs/date_input.h"

#include "dialogs/masked_input.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"

#include <cstdio>

namespace ostrel::dialogs {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool isBlank(std::string_view s) { return trimBlanks(s).empty(); }

// Line breaks and the blanks around them become one blank each run.
std::string joinLines(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      while (i < s.size() && (s[i] == '\r' || s[i] == '\n' || s[i] == ' ')) ++i;
      // The blanks before the break are already dropped and those after it skipped, so "05.03.
      // \r\n 2024" becomes "05.03. 2024".
      out += ' ';
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace

std::optional<CalendarDate> readInputDate(std::string_view text) {
  if (!IsValidDayFirstDate(text, true)) return std::nullopt;
  std::optional<CalendarDate> date = readDayFirstDate(text);
  if (!date) return std::nullopt;
  const std::string_view trimmed = trimBlanks(text);
  // Two characters after the last separator mean a short year. In "05.03.45" the separator is at 5
  // and 8 - 5 - 1 = 2, so the year becomes 2045; without a separator the year stays as read.
  const std::size_t separator = trimmed.find_last_of("./-");
  if (separator != std::string_view::npos && trimmed.size() - separator - 1 == 2) {
    const int yy = date->year % 100;
    date->year = yy + (yy > 90 ? 1900 : 2000);
  }
  return date;
}

std::string formatDate(const CalendarDate& date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", date.day, date.month, date.year);
  return buffer;
}

void DateEnter(TextField& field) {
  if (field.isLocked()) return;
  const std::string text = field.text();
  const std::size_t length = text::charLength(text);
  // A longer text, or a short date (two-digit year, or day and month of one digit), is written
  // in full when it reads as a date; a blank text never does.
  if (length != 10)
    if (const auto date = readInputDate(text)) field.setText(formatDate(*date));
  // The text was read before this limit is set, so a longer one is judged whole.
  field.setMaxLength(10);
  MaskEnter(field, kDateMask);
}

bool prepareDateClipboard(ui::Clipboard& clipboard) {
  if (!clipboard.hasText()) return false;
  const std::string joined = joinLines(clipboard.text());
  const auto date = readInputDate(trimBlanks(joined));
  if (!date) return false;
  clipboard.setText(formatDate(*date));
  return true;
}

void DateKeyPress(TextField& field, char32_t& keyChar, ui::Clipboard& clipboard) {
  // A refused paste clears the key and returns, so neither the mask code nor the caller sees it.
  if (keyChar == kCharCtrlV && !prepareDateClipboard(clipboard)) {
    keyChar = 0;
    return;
  }
  MaskKeyPress(field, kDateMask, keyChar, clipboard);
}

void DateKeyDown(TextField& field, int& keyCode, int& shift, ui::Clipboard& clipboard) {
  // Only the paste chord touches the clipboard; Ctrl+Insert copies as usual.
  if (keyCode == kKeyInsert && (shift & kShiftMask) && !prepareDateClipboard(clipboard)) {
    keyCode = 0;
    shift = 0;
    return;
  }
  MaskKeyDown(field, kDateMask, keyCode, shift, clipboard);
}

bool CheckDateInput(TextField& field, std::string_view caption, bool bAllowEmpty, bool bShowMessage,
                    bool bClearOnError) {
  bool result = false;
  bool empty = false;
  try {
    // This comes before the text is read, because it turns a blank template into the empty text
    // tested below. A locked field keeps its text, which is still checked.
    MaskLeave(field, kDateMask);
    const std::string text = field.text();
    if (text.empty()) {
      empty = true;
      result = bAllowEmpty;
    } else if (const auto date = readInputDate(text)) {
      const std::string written = formatDate(*date);
      if (written != text) field.setText(written);
      // A date before 1900 is still written back in full, but fails.
      result = date->year >= 1900;
    }
  } catch (...) {
    // An exception counts as a wrong date, not as a missing one, since empty is set only for an
    // empty text.
    result = false;
  }
  if (result) return true;
  try {
    if (bShowMessage) {
      std::string message = empty ? "Не указана" : "Неверная";
      message += " дата";
      if (!isBlank(caption)) {
        message += " в графе \"";
        message += caption;
        message += "\"";
      }
      ui::showMessage(message, ui::Icon::Error);
    }
    if (bClearOnError) field.setText(std::string());
  } catch (...) {}
  return false;
}

}  // namespace ostrel::dialogs
