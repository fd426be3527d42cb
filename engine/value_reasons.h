#pragma once
// The reasons the value checks give for a value that fails, one function per rule: the checks
// of the restrictions, their exact decisions and the rows made of the validator's findings say
// a rule in the same words. Limits are written as the caller has them (a number formatted, or
// the schema's own text of a bound).

#include "engine/value.h"

#include <string>
#include <string_view>

namespace ostrel::reasons {

inline constexpr std::string_view kEmptyValue = "Пустое значение не допускается";

inline std::string minLength(std::string_view limit) {
  return "Длина строки должна быть не менее " + std::string(limit) + " символа(ов)";
}
inline std::string maxLength(std::string_view limit) {
  return "Длина строки не должна превышать " + std::string(limit) + " символ(ов)";
}
inline std::string length(std::string_view limit) {
  return "Длина строки должна составлять " + std::string(limit) + " символ(ов)";
}
// A value that has none of the forms (clauses, patterns or enumerated values), each listed.
inline std::string noForm(const StringList& forms) {
  std::string reason =
      "Строка не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки вида:";
  for (const std::string& form : forms) reason += "\r\n\t" + form;
  return reason;
}
inline std::string numberWanted(bool wholeNumber) {
  return std::string("Требуется ") + (wholeNumber ? "целочисленное" : "числовое") + " значение";
}
inline std::string minInclusive(std::string_view limit) {
  return "Допустимы числа, не меньшие " + std::string(limit);
}
inline std::string maxInclusive(std::string_view limit) {
  return "Допустимы числа, не превышающие " + std::string(limit);
}
inline std::string minExclusive(std::string_view limit) {
  return "Допустимы числа, большие " + std::string(limit);
}
inline std::string maxExclusive(std::string_view limit) {
  return "Допустимы числа, меньшие " + std::string(limit);
}
inline std::string totalDigits(std::string_view limit) {
  return "Допустимы числа с количеством знаков, не превышающим " + std::string(limit);
}
inline std::string fractionDigits(std::string_view limit) {
  return "Допустимы числа с количеством цифр в дробной части, не превышающим " + std::string(limit);
}

}  // namespace ostrel::reasons
