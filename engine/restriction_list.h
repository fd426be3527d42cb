#pragma once
// The restriction list: the fixed, ordered pairs (parameter key, label) that drive both the
// description of an element's restrictions and the copying of restrictions from a schema node
// onto a document node. Several labels end with a blank; a label is joined to its value as is.

#include <array>
#include <string_view>

namespace ostrel {

struct RestrictionEntry {
  std::string_view key;
  std::string_view label;
};

inline constexpr std::array<RestrictionEntry, 16> kRestrictionList{{
    {"DataType", "Тип"},
    {"Required", "Обязательный элемент"},
    {"Choice", "Элемент по выбору"},
    {"MaxOccurs", "Вхождений не более "},
    {"MinLen", "Знаков не менее "},
    {"MaxLen", "Знаков не более "},
    {"Length", "Знаков "},
    {"LikeClauses", "Шаблон "},
    {"NoLeadingSpaces", "Недопустимы пробелы в начале"},
    {"NoTrailingSpaces", "Недопустимы пробелы в конце"},
    {"NoInternalDupSpaces", "Недопустимы сдвоенные пробелы в середине"},
    {"InvalidSymbols", "Недопустимый cимвол"},  // the "c" is Latin
    {"MinInclusive", ">="},
    {"MaxInclusive", "<="},
    {"TotalDigits", "Всего цифр не более "},
    {"FractDigits", "Цифр в дробной части не более "},
}};

}  // namespace ostrel
