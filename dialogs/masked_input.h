#pragma once
// Masked input: the user types into a fixed template of literals and placeholders. A mask's
// "#" holds one digit 0-9, a blank holds any one character, every other character is a
// literal shown at its place and stepped over by the caret. The blank template (every
// placeholder a blank) counts as an empty field.
//
// The operations are called from the field's events. Character codes are Unicode code
// points; whether a character is printable is decided by its code in the Windows-1251 code
// page (a character outside it counts as "?" and is typed as "?"). A key that the operation
// consumes is set to 0. A locked or hidden field is left alone.

#include "dialogs/text_field.h"
#include "platform/ui/clipboard.h"

#include <string>
#include <string_view>

namespace ostrel::dialogs {

// Key codes of MaskKeyDown.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyInsert = 45;
inline constexpr int kKeyDelete = 46;
// Shift state bits.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;
// Characters of MaskKeyPress that are not typed.
inline constexpr char32_t kCharCtrlC = 3;
inline constexpr char32_t kCharCtrlV = 22;
inline constexpr char32_t kCharEnter = 13;

// The mask with every placeholder replaced by a blank.
std::string blankTemplate(std::string_view mask);
// The text laid over the mask's template: literals of the mask replace the text's characters,
// positions beyond the text take the template's character, characters beyond the mask stay.
std::string layOverTemplate(std::string_view text, std::string_view mask);

// On entering the field: lays the text over the template; selects it all unless the field
// shows the blank template, in which case the caret stays where it was.
void MaskEnter(TextField& field, std::string_view mask);
// On leaving the field: the blank template becomes empty, otherwise trailing blanks go.
void MaskLeave(TextField& field, std::string_view mask);
// A typed character: printable characters are typed into the template, Ctrl+V pastes, Enter
// and Ctrl+C pass, every other character is consumed. Nothing happens for an empty mask.
void MaskKeyPress(TextField& field, std::string_view mask, char32_t& keyChar,
                  ui::Clipboard& clipboard);
// A key going down: Delete and Backspace blank a placeholder, Shift+Insert pastes; other
// keys pass. Nothing happens for an empty mask.
void MaskKeyDown(TextField& field, std::string_view mask, int& keyCode, int& shift,
                 ui::Clipboard& clipboard);

}  // namespace ostrel::dialogs
