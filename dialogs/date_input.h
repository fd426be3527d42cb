#pragma once
// Date input: masked input with the template "##.##.####", plus completion of the century,
// pasting of dates and the date check with its messages.
//
// Century of a two-digit year typed or pasted here: "19" when the year is above 90, else
// "20" (so 45 is 2045 and 90 is 2090). This differs on purpose from the day-first reading of
// the checks. Any year 1 to 9999 reads as a date here; the check wants 1900 or later.

#include "dialogs/text_field.h"
#include "engine/dates.h"
#include "platform/ui/clipboard.h"

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::dialogs {

inline constexpr std::string_view kDateMask = "##.##.####";

// The date that the text reads as, with the century of a two-digit year as above.
std::optional<CalendarDate> readInputDate(std::string_view text);
// "dd.mm.yyyy".
std::string formatDate(const CalendarDate& date);

// On entering: a long text is rewritten as its date, a short date gets its century, the
// maximum length becomes 10, then MaskEnter. Nothing for a locked field.
void DateEnter(TextField& field);
// Ctrl+V pastes only when the clipboard holds a date (see prepareDateClipboard).
void DateKeyPress(TextField& field, char32_t& keyChar, ui::Clipboard& clipboard);
// Shift+Insert pastes only when the clipboard holds a date.
void DateKeyDown(TextField& field, int& keyCode, int& shift, ui::Clipboard& clipboard);

// Makes the clipboard ready for pasting into a date field: its text, line breaks and the
// blanks beside them turned into single blanks and trimmed, must read as a date, which then
// replaces the clipboard's text as "dd.mm.yyyy". False (clipboard unchanged) otherwise.
bool prepareDateClipboard(ui::Clipboard& clipboard);

// The date check on leaving a date field and on confirming a dialog. Leaves the field as
// MaskLeave does; an empty text gives bAllowEmpty; a date is written back as "dd.mm.yyyy" and
// passes when its year is 1900 or later. On failure, with bShowMessage, the error message
// "Не указана дата" / "Неверная дата" (with " в графе "caption"" for a caption that is not
// blank) goes through the message-box seam; with bClearOnError the field is emptied.
bool CheckDateInput(TextField& field, std::string_view caption, bool bAllowEmpty, bool bShowMessage,
                    bool bClearOnError);

}  // namespace ostrel::dialogs
