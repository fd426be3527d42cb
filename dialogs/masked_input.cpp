/*
 * Edits a field by position against its mask, working on code points so that one index means the
 * same character in text and mask. A handler reads the text and caret from the field, lays the
 * text over the mask, changes at most one placeholder or pastes a whole text, and stores the
 * result with a new caret. Characters never shift: deleting leaves a blank in place. No state is
 * kept between calls; the field holds it all.
 */
#include "dialogs/masked_input.h"

#include "platform/text/unicode.h"

namespace ostrel::dialogs {
namespace {

using text::fromCodePoints;
using text::toCodePoints;

bool isPlaceholder(char32_t c) { return c == U'#' || c == U' '; }

// "##.##.####" gives "  .  .    ".
std::u32string blankTemplateOf(const std::u32string& mask) {
  std::u32string result = mask;
  for (char32_t& c : result)
    if (isPlaceholder(c)) c = U' ';
  return result;
}

// Characters keep their positions and are not moved around the literals: "05032024" over
// "##.##.####" becomes "05.32.24  ", because the literals replace the characters at 2 and 5. The
// result is as long as the longer of the two.
std::u32string layOver(const std::u32string& text, const std::u32string& mask) {
  std::u32string result = text.size() > mask.size() ? text : std::u32string(mask.size(), U' ');
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (!isPlaceholder(mask[i]))
      result[i] = mask[i];
    else
      result[i] = i < text.size() ? text[i] : U' ';
  }
  return result;
}

// The first placeholder at or after pos; npos when there is none.
std::size_t placeholderFrom(const std::u32string& mask, std::size_t pos) {
  for (std::size_t i = pos; i < mask.size(); ++i)
    if (isPlaceholder(mask[i])) return i;
  return std::u32string::npos;
}

// The last placeholder before pos; npos when there is none.
std::size_t placeholderBefore(const std::u32string& mask, std::size_t pos) {
  // Counting i down to 1 and testing i - 1 keeps the unsigned index from wrapping below 0; the
  // minimum handles a caret beyond the mask.
  for (std::size_t i = std::min(pos, mask.size()); i > 0; --i)
    if (isPlaceholder(mask[i - 1])) return i - 1;
  return std::u32string::npos;
}

std::size_t caretOf(const TextField& field) {
  const int start = field.selectionStart();
  return start < 0 ? 0 : static_cast<std::size_t>(start);
}

// An empty text with the caret at 0 counts as selected too.
bool allSelected(const TextField& field, const std::u32string& text) {
  return field.selectionStart() <= 0 &&
         static_cast<std::size_t>(std::max(field.selectionLength(), 0)) >= text.size();
}

void store(TextField& field, const std::u32string& text, std::size_t caret) {
  field.setText(fromCodePoints(text));
  // The caret is set after the text, so its place does not depend on what setText does to it.
  field.setSelection(static_cast<int>(caret), 0);
}

// The character as the Windows-1251 code page has it: its code, and the character typed.
int codePageCode(char32_t& c) {
  // ASCII has the same codes in Windows-1251. A typed "?" returns here, so a "?" from the lookup
  // below means a character outside the page.
  if (c < 128) return static_cast<int>(c);
  const int code = text::cp1251Code(c);
  if (code == '?') c = U'?';
  return code;
}

bool isPrintableCode(int code) {
  // Beyond ASCII these are the single curly quotes, the no-break space and the Cyrillic letters
  // from А to я.
  return (code >= 32 && code <= 126) || code == 145 || code == 146 || code == 160 ||
         (code >= 192 && code <= 255);
}

void typeCharacter(TextField& field, const std::u32string& mask, char32_t c) {
  std::u32string text = toCodePoints(field.text());
  // Typing over a full selection starts again from a blank template, with the caret at 0.
  if (allSelected(field, text)) text.clear();
  const std::size_t caret = caretOf(field);
  text = layOver(text, mask);
  std::size_t next = text.size();
  if (caret < mask.size()) {
    // A character equal to the mask's own at the caret only moves the caret on, as when "." is
    // typed at position 2 of a date.
    if (mask[caret] == c) {
      next = caret + 1;
    } else {
      // Literals are skipped: with "##.##.####" and the caret at 2, a "5" goes into position 3 and
      // the caret moves to 4. A letter there changes no placeholder and leaves the caret at 3.
      const std::size_t slot = placeholderFrom(mask, caret);
      if (slot != std::u32string::npos) {
        const bool fits = mask[slot] == U' ' || (c >= U'0' && c <= U'9');
        if (fits) {
          text[slot] = c;
          const std::size_t after = placeholderFrom(mask, slot + 1);
          next = after == std::u32string::npos ? text.size() : after;
        } else {
          next = slot;
        }
      }
    }
  }
  store(field, text, next);
}

bool showsNothing(const std::u32string& text, const std::u32string& mask) {
  return text.empty() || text == blankTemplateOf(mask);
}

void deleteForward(TextField& field, const std::u32string& mask) {
  std::u32string text = toCodePoints(field.text());
  if (showsNothing(text, mask)) return;
  if (allSelected(field, text)) {
    store(field, blankTemplateOf(mask), caretOf(field));
    return;
  }
  // Only the start of a partial selection counts, and one placeholder is blanked: at caret 0,
  // "05.03.2024" becomes " 5.03.2024" with the caret at 1.
  const std::size_t caret = caretOf(field);
  text = layOver(text, mask);
  std::size_t next = text.size();
  const std::size_t slot = placeholderFrom(mask, caret);
  if (slot != std::u32string::npos) {
    text[slot] = U' ';
    const std::size_t after = placeholderFrom(mask, slot + 1);
    if (after != std::u32string::npos) next = after;
  }
  store(field, text, next);
}

void deleteBackward(TextField& field, const std::u32string& mask) {
  std::u32string text = toCodePoints(field.text());
  if (showsNothing(text, mask)) return;
  if (allSelected(field, text)) {
    store(field, blankTemplateOf(mask), caretOf(field));
    return;
  }
  text = layOver(text, mask);
  std::size_t next = 0;
  // The literal before the caret is passed over: at caret 3, "05.03.2024" becomes "0 .03.2024"
  // with the caret at 1. At caret 0 there is nothing to blank.
  const std::size_t slot = placeholderBefore(mask, caretOf(field));
  if (slot != std::u32string::npos) {
    text[slot] = U' ';
    next = slot;
  }
  store(field, text, next);
}

void paste(TextField& field, const std::u32string& mask, ui::Clipboard& clipboard) {
  const std::u32string text = toCodePoints(field.text());
  // A paste replaces the whole content, so a partly filled field accepts it only when all of it is
  // selected.
  if (!showsNothing(text, mask) && !allSelected(field, text)) return;
  const std::size_t caret = caretOf(field);
  std::u32string pasted = toCodePoints(clipboard.text());
  for (char32_t& c : pasted)
    if (c == U'\t') c = U' ';
  if (pasted.size() > mask.size()) pasted.resize(mask.size());
  store(field, layOver(pasted, mask), caret);
}

}  // namespace

std::string blankTemplate(std::string_view mask) {
  return fromCodePoints(blankTemplateOf(toCodePoints(mask)));
}

std::string layOverTemplate(std::string_view text, std::string_view mask) {
  return fromCodePoints(layOver(toCodePoints(text), toCodePoints(mask)));
}

void MaskEnter(TextField& field, std::string_view mask) {
  if (field.isLocked()) return;
  const std::u32string maskChars = toCodePoints(mask);
  const std::u32string text = toCodePoints(field.text());
  // The caret is read before setText, which could move it.
  const int caret = field.selectionStart();
  const std::u32string laid = layOver(text, maskChars);
  if (laid != text) field.setText(fromCodePoints(laid));
  if (laid == blankTemplateOf(maskChars))
    field.setSelection(caret, 0);
  else
    field.setSelection(0, static_cast<int>(laid.size()));
}

void MaskLeave(TextField& field, std::string_view mask) {
  if (field.isLocked()) return;
  const std::string text = field.text();
  std::string result;
  // A partly filled text keeps its inner blanks: "05.  .    " becomes "05.  .".
  if (text != blankTemplate(mask)) {
    result = text;
    while (!result.empty() && result.back() == ' ') result.pop_back();
  }
  if (result != text) field.setText(result);
}

void MaskKeyPress(TextField& field, std::string_view mask, char32_t& keyChar,
                  ui::Clipboard& clipboard) {
  if (mask.empty() || field.isLocked()) return;
  if (keyChar == kCharEnter || keyChar == kCharCtrlC) return;
  const std::u32string maskChars = toCodePoints(mask);
  if (keyChar == kCharCtrlV) {
    paste(field, maskChars, clipboard);
    keyChar = 0;
    return;
  }
  // codePageCode may change the character to "?", so it works on a copy.
  char32_t typed = keyChar;
  if (isPrintableCode(codePageCode(typed))) typeCharacter(field, maskChars, typed);
  keyChar = 0;
}

void MaskKeyDown(TextField& field, std::string_view mask, int& keyCode, int& shift,
                 ui::Clipboard& clipboard) {
  if (mask.empty() || field.isLocked()) return;
  const std::u32string maskChars = toCodePoints(mask);
  if (keyCode == kKeyDelete)
    deleteForward(field, maskChars);
  else if (keyCode == kKeyBackspace)
    deleteBackward(field, maskChars);
  else if (keyCode == kKeyInsert && (shift & kShiftMask))
    paste(field, maskChars, clipboard);
  else
    return;
  // A handled key is consumed even when the field did not change, for instance on a refused paste.
  keyCode = 0;
  shift = 0;
}

}  // namespace ostrel::dialogs
