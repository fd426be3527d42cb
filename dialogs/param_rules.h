#pragma once
// The rules of the parameter input dialog that need no window: which captions ask for a date,
// the validation rule of a value and the message for a value that breaks it.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::dialogs {

// A caption asks for a date when, in upper case, its first "ДАТА" ends the caption or is
// followed by a character that is neither a digit, a Latin letter nor a Cyrillic А to Я.
bool isDateCaption(std::string_view caption);

// The validation rule of a parameter: no pattern, one pattern, or a list of patterns.
struct ValidationRule {
  std::vector<std::string> patterns;
  bool isList = false;
};

// One pattern that is not empty must match the whole text; with a list, at least one of
// them must; no rule or an empty pattern accepts any text.
bool meetsRule(std::string_view text, const ValidationRule& rule);

// The message for a value that breaks its rule; labelText is the row's label as shown.
std::string invalidValueMessage(std::string_view labelText, std::string_view value);

}  // namespace ostrel::dialogs
