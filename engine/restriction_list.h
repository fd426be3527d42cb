#pragma once
// The restriction list: the fixed, ordered pairs (parameter key, label) that drive both the
// description of an element's restrictions and the copying of restrictions from a schema node
// onto a document node. Several labels end with a blank; a label is joined to its value as is.
// Entries without a label are copied but never described: the facts of exact decisions.

#include "engine/param_keys.h"

#include <array>
#include <string_view>

namespace ostrel {

struct RestrictionEntry {
  const KeyRecord* key;
  std::string_view label;
};

// Initialised after the keys, which this header defines first.
inline const std::array<RestrictionEntry, 22> kRestrictionList{{
    {keys::DataType, "Тип"},
    {keys::Required, "Обязательный элемент"},
    {keys::Choice, "Элемент по выбору"},
    {keys::MaxOccurs, "Вхождений не более "},
    {keys::MinLen, "Знаков не менее "},
    {keys::MaxLen, "Знаков не более "},
    {keys::Length, "Знаков "},
    {keys::LikeClauses, "Шаблон "},
    {keys::NoLeadingSpaces, "Недопустимы пробелы в начале"},
    {keys::NoTrailingSpaces, "Недопустимы пробелы в конце"},
    {keys::NoInternalDupSpaces, "Недопустимы сдвоенные пробелы в середине"},
    {keys::InvalidSymbols, "Недопустимый cимвол"},  // the "c" is Latin
    {keys::MinInclusive, ">="},
    {keys::MaxInclusive, "<="},
    {keys::MinExclusive, ">"},
    {keys::MaxExclusive, "<"},
    {keys::TotalDigits, "Всего цифр не более "},
    {keys::FractDigits, "Цифр в дробной части не более "},
    {keys::BuiltInType, ""},
    {keys::WhiteSpace, ""},
    {keys::Patterns, ""},
    {keys::Enumerations, ""},
}};

}  // namespace ostrel
