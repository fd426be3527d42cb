// Value checks of element texts against their restrictions, and restriction descriptions.

#include "engine/clsXMLViewer.h"
#include "engine/data_type.h"
#include "engine/dates.h"
#include "engine/exact_rules.h"
#include "engine/like_pattern.h"
#include "engine/number_format.h"
#include "engine/number_reading.h"
#include "engine/param_keys.h"
#include "engine/restriction_list.h"
#include "engine/value_reasons.h"
#include "engine/value_rules.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "platform/xml/xsd_values.h"

#include <cmath>
#include <string_view>

namespace ostrel {
namespace {

// Gives nullopt both for a missing parameter and for one that does not read as a number, so
// callers cannot tell the two apart.
std::optional<double> numericParam(const clsTreeNode& node, const KeyRecord* key) {
  return paramNumber(node.param(key));
}

bool boolParam(const clsTreeNode& node, const KeyRecord* key) { return paramFlag(node.param(key)); }

// The list members of the result point into the parameters of the node. Use the rules only while
// the node lives and its parameters stay unchanged; the callers here pass them straight to a check
// and drop them.
ValueRules rulesOf(const clsTreeNode& node) {
  return ValueRules::read([&](const KeyRecord* key) { return node.param(key); });
}

// The 1-based character position of the first occurrence of needle in text; 0 when none.
std::size_t charPosition(std::string_view text, std::string_view needle) {
  // The search runs over bytes, and the characters before the match are counted afterwards. For
  // the text "абв" and the needle "в" the part before the match has 2 characters, so the result is
  // 3.
  const std::size_t at = text.find(needle);
  if (at == std::string_view::npos) return 0;
  return text::charLength(text.substr(0, at)) + 1;
}

// The Windows-1251 code of the first character of a text.
int firstCharCode(std::string_view s) {
  // An empty text gives 0. Of a longer text only the first character counts.
  const std::u32string points = text::toCodePoints(s);
  return points.empty() ? 0 : text::cp1251Code(points.front());
}

// Decides whether a one-character restriction can be shown as itself in a description. Codes
// outside these ranges, such as tab (9), are written as a number instead.
bool isPrintableCode(int code) {
  return (code >= 32 && code <= 126) || code == 145 || code == 146 || code == 160 ||
         (code >= 192 && code <= 255);
}

// A value as a description writes it.
std::string valueText(const Value& value) {
  // The alternatives are tried one by one; a list matches none of them and gives an empty text,
  // which addPiece in GetRestrictionsInfoString then leaves out.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (auto number = numberOf(value)) return formatNumber(*number);
  return {};
}

// A value that holds no number, even a text made of digits, is described as a string type, because
// numberOf does not parse texts.
std::string dataTypeText(const Value& value) {
  const auto number = numberOf(value);
  const DataType type = number ? dataTypeOfCode(static_cast<int32_t>(*number)) : DataType::String;
  if (isWholeNumberType(type)) return "Целое число";
  switch (type) {
    case DataType::Float64:
      return "Число с плав. точкой";
    case DataType::Boolean:
      return "Логический";
    case DataType::Date:
      return "Дата";
    default:
      return "Строка";
  }
}

// The reason of the length rules for a value of that length; "" when it passes them.
std::string lengthReason(const ValueRules& rules, double length) {
  if (rules.minLen && length < *rules.minLen)
    return reasons::minLength(formatNumber(*rules.minLen));
  if (rules.maxLen && length > *rules.maxLen)
    return reasons::maxLength(formatNumber(*rules.maxLen));
  if (rules.length && length != *rules.length) return reasons::length(formatNumber(*rules.length));
  return {};
}

// The reason of the blank rules (control characters, then blanks at the ends or doubled);
// "" when the value passes them.
std::string blankRuleReason(const ValueRules& rules, const std::string& value) {
  if (const StringList* symbols = rules.invalidSymbols) {
    for (const std::string& symbol : *symbols) {
      if (symbol.empty()) continue;  // an empty symbol occurs nowhere
      if (const std::size_t position = charPosition(value, symbol)) {
        return "В " + std::to_string(position) +
               "-й позиции строки находится недопустимый символ с кодом " +
               std::to_string(firstCharCode(symbol));
      }
    }
  }
  if (!rules.noLeadingSpaces) return {};
  if (!value.empty() && value.front() == ' ') return "В начале строки не должно быть пробелов";
  if (!rules.noTrailingSpaces) return {};
  if (!value.empty() && value.back() == ' ') return "В конце строки не должно быть пробелов";
  if (rules.noInternalDupSpaces && value.find("  ") != std::string::npos)
    return "Строка не должна содержать сдвоенных пробелов";
  return {};
}

// ---- exact decisions ------------------------------------------------------------------------

using Verdict = clsXMLViewer::ValueVerdict;

// The reason of the patterns and the enumeration for a normalised value; "" when it passes.
std::string formReason(const ExactRules& exact, const std::string& value) {
  for (const PatternStep& step : exact.patterns) {
    if (step.regexps.empty()) continue;
    bool matched = false;
    for (const auto& regexp : step.regexps)
      if (regexp->matches(value)) {
        matched = true;
        break;
      }
    if (!matched) return reasons::noForm(step.shown);
  }
  if (exact.enumerations && !inEnumeration(exact, value))
    return reasons::noForm(*exact.enumerations);
  return {};
}

// The reason of the bounds for a normalised value; "" when it is within them. A value not
// ordered against a bound is outside it.
std::string boundReason(const ExactRules& exact, const std::string& value) {
  if (exact.kind == ValueKind::Text) return {};
  auto fails = [&](const std::optional<ExactBound>& bound, auto outside) {
    if (!bound) return false;
    const std::optional<int> order = compareToBound(exact, value, *bound);
    return !order || outside(*order);
  };
  if (fails(exact.minInclusive, [](int order) { return order < 0; }))
    return reasons::minInclusive(exact.minInclusive->shown);
  if (fails(exact.maxInclusive, [](int order) { return order > 0; }))
    return reasons::maxInclusive(exact.maxInclusive->shown);
  if (fails(exact.minExclusive, [](int order) { return order <= 0; }))
    return reasons::minExclusive(exact.minExclusive->shown);
  if (fails(exact.maxExclusive, [](int order) { return order >= 0; }))
    return reasons::maxExclusive(exact.maxExclusive->shown);
  return {};
}

// The reason of the digit facets for a normalised decimal; "" when it passes them.
std::string digitsReason(const ValueRules& rules, const ExactRules& exact,
                         const std::string& value) {
  if (exact.kind != ValueKind::Decimal) return {};
  const std::optional<DecimalDigits> digits = decimalDigits(value);
  if (!digits) return {};
  if (rules.totalDigits && static_cast<double>(digits->total) > *rules.totalDigits)
    return reasons::totalDigits(formatNumber(*rules.totalDigits));
  if (rules.fractDigits && static_cast<double>(digits->fraction) > *rules.fractDigits)
    return reasons::fractionDigits(formatNumber(*rules.fractDigits));
  return {};
}

// Whether the value is in the built-in type's lexical space, as the validator decides it: the
// value is normalised first only for a type with patterns or an enumeration; otherwise the
// built-in type reads the text as it stands (and some, such as the dates, xs:int and xs:long,
// refuse blanks around it).
bool inLexicalSpace(const ExactRules& exact, const std::string& value,
                    const std::string& normalised) {
  if (!exact.lexicalSpace) return true;
  const bool normalisedFirst = !exact.patterns.empty() || exact.enumerations;
  return xml::inLexicalSpace(exact.localName, normalisedFirst ? normalised : value).value_or(true);
}

Verdict decideNumber(const ValueRules& rules, const ExactRules& exact, const std::string& value,
                     bool wholeNumberCode, std::string& reason) {
  const std::string normalised = normaliseWhiteSpace(value, exact.whiteSpace);
  const bool wholeNumber = wholeNumberCode || exact.wholeNumber;
  const bool lexical = exact.lexicalSpace ? inLexicalSpace(exact, value, normalised)
                                          : readNumber(normalised).has_value();
  if (!lexical) {
    // The words of the numeric check for what is wrong with it; a number out of the type's own
    // range is told by the type's bounds below.
    std::string copy = normalised;
    for (char& c : copy)
      if (c == ',') c = '.';
    const std::optional<double> number = readNumber(copy);
    if (!number)
      reason = reasons::numberWanted(wholeNumber);
    else if (wholeNumber && std::trunc(*number) != *number)
      reason = reasons::numberWanted(true);
    else if (normalised.find(',') != std::string::npos)
      reason = "Целую и дробную части числа допустимо разделять только точкой";
    else if (wholeNumber && copy.find('.') != std::string::npos)
      reason = reasons::numberWanted(true);
    if (!reason.empty()) return Verdict::Invalid;
  }
  reason = boundReason(exact, normalised);
  if (reason.empty() && !lexical) reason = reasons::numberWanted(wholeNumber);
  if (reason.empty()) reason = digitsReason(rules, exact, normalised);
  if (reason.empty()) reason = formReason(exact, normalised);
  return reason.empty() ? Verdict::Valid : Verdict::Invalid;
}

Verdict decideDate(const ExactRules& exact, std::string& value, std::string& reason,
                   bool editParameterContext) {
  // A date typed day first is taken in its schema form, and decided as that.
  if (editParameterContext && IsValidDayFirstDate(value, true))
    if (auto date = readDayFirstDate(value)) value = formatIsoDate(*date);
  const std::string normalised = normaliseWhiteSpace(value, exact.whiteSpace);
  if (!inLexicalSpace(exact, value, normalised)) {
    const std::string day = normalised.substr(0, 10);
    if (matchesLike(day, "####-##-##") &&
        !IsValidDayFirstDate(day.substr(8, 2) + "." + day.substr(5, 2) + "." + day.substr(0, 4),
                             true))
      reason = "Недопустимая дата";
    else
      reason = "Дата должна быть в формате ГГГГ-ММ-ДД";
    return Verdict::Invalid;
  }
  reason = boundReason(exact, normalised);
  if (reason.empty()) reason = formReason(exact, normalised);
  return reason.empty() ? Verdict::Valid : Verdict::Invalid;
}

Verdict decideString(const ValueRules& rules, const ExactRules& exact, const std::string& value,
                     std::string& reason) {
  const std::string normalised = normaliseWhiteSpace(value, exact.whiteSpace);
  if (exact.lengthUnit != LengthUnit::None)
    reason = lengthReason(rules, static_cast<double>(exactLength(normalised, exact.lengthUnit)));
  if (reason.empty() && !inLexicalSpace(exact, value, normalised))
    reason = reasons::noForm(exact.typeShown);
  if (reason.empty()) reason = boundReason(exact, normalised);
  if (reason.empty()) reason = digitsReason(rules, exact, normalised);
  if (reason.empty()) reason = formReason(exact, normalised);
  if (!reason.empty()) return Verdict::Invalid;
  reason = blankRuleReason(rules, value);
  return reason.empty() ? Verdict::Valid : Verdict::BlankRule;
}

// The schema's own decision of the value, in the words of the checks.
Verdict decideExactly(const ValueRules& rules, const ExactRules& exact, std::string& value,
                      std::string& reason, bool editParameterContext) {
  if (isWholeNumberType(rules.dataType)) return decideNumber(rules, exact, value, true, reason);
  switch (rules.dataType) {
    case DataType::Float32:
    case DataType::Float64:
      return decideNumber(rules, exact, value, false, reason);
    case DataType::Date:
      return decideDate(exact, value, reason, editParameterContext);
    case DataType::String:
      return decideString(rules, exact, value, reason);
    default:
      return Verdict::Valid;
  }
}

}  // namespace

// Turns an occurrence limit into one integer: 0 for a missing or empty value, -1 for "unbounded",
// -2 for a boolean, a list or a text that is not a number, otherwise the rounded number. The text
// "5" and the integer 5 both give 5.
int32_t clsXMLViewer::occursValue(const Value* value) {
  if (!value) return 0;
  std::optional<double> number = numberOf(*value);
  if (!number) {
    const auto* text = std::get_if<std::string>(value);
    if (!text) return -2;
    if (text->empty()) return 0;
    if (*text == "unbounded") return -1;
    number = readNumber(*text);
    if (!number) return -2;
  }
  // Rounds by the current floating-point mode, by default halves to the even neighbour: 2.5
  // becomes 2 and 3.5 becomes 4.
  const double rounded = std::nearbyint(*number);
  // Limits the number before the cast, since converting a double outside the int32_t range is
  // undefined behaviour.
  if (rounded >= 2147483647.0) return 2147483647;
  if (rounded <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(rounded);
}

bool clsXMLViewer::ParameterIsRequired(const clsTreeNode& ctnItem) const {
  return boolParam(ctnItem, keys::Required);
}

bool clsXMLViewer::ParameterIsDeleted(const clsTreeNode& ctnItem) const {
  return boolParam(ctnItem, keys::Deleted);
}

bool clsXMLViewer::ParameterIsInChoiceGroup(const clsTreeNode& ctnItem) const {
  return boolParam(ctnItem, keys::Choice);
}

bool clsXMLViewer::ParameterIsRequiredChoice(const clsTreeNode& ctnItem) const {
  return boolParam(ctnItem, keys::ChoiceRequired);
}

bool clsXMLViewer::ParameterIsInSeqienceInChoiceGroup(const clsTreeNode& ctnItem) const {
  return boolParam(ctnItem, keys::SequenceElementInChoice);
}

// An element outside a sequence counts as a sequence of one. Inside one, a missing, unreadable or
// out-of-range count gives 0, so 0 means that the count is unknown.
int16_t clsXMLViewer::ParameterChoiceSequenceElementsCount(const clsTreeNode& ctnItem) const {
  if (!ParameterIsInSeqienceInChoiceGroup(ctnItem)) return 1;
  const auto count = numericParam(ctnItem, keys::ChoiceSequenceElementsCount);
  // The range test is written as a negation so that NaN, for which both comparisons are false, is
  // refused too. The cast below then drops a fraction: 2.9 gives 2.
  if (!count || !(*count >= -32768 && *count <= 32767)) return 0;
  return static_cast<int16_t>(*count);
}

// Checks a text against the restrictions of one node and can report the failure to the user.
// sParamValue is passed by reference because a date typed day first is rewritten in ISO form when
// bEditParameterContext is set.
bool clsXMLViewer::CheckParameter(const clsTreeNode& ctnXMLItem, std::string& sParamValue,
                                  bool bShowErrorMsg, std::string& sErrorInfo,
                                  bool bEditParameterContext) {
  checkValue(rulesOf(ctnXMLItem), sParamValue, sErrorInfo, bEditParameterContext);
  // An empty sErrorInfo stands for success throughout these checks, so the message and the result
  // both depend on it alone.
  if (!sErrorInfo.empty() && bShowErrorMsg) {
    ui::showMessage("Введенное значение \r\n\t" + sParamValue + "\r\nне подходит для элемента " +
                        GetNodeCaption(ctnXMLItem, true) + ".\r\n\r\n" + sErrorInfo,
                    ui::Icon::Warning);
  }
  return sErrorInfo.empty();
}

bool clsXMLViewer::checkValue(const ValueRules& rules, std::string& value, std::string& errorInfo,
                              bool editParameterContext) {
  if (m_exactCheck)
    return decideValue(rules, value, errorInfo, editParameterContext) == ValueVerdict::Valid;
  return checkAsDescribed(rules, value, errorInfo, editParameterContext);
}

bool clsXMLViewer::checkAsDescribed(const ValueRules& rules, std::string& value,
                                    std::string& errorInfo, bool editParameterContext) {
  errorInfo.clear();
  if (value.empty() && rules.required) {
    errorInfo = reasons::kEmptyValue;
    return false;
  }
  if (isWholeNumberType(rules.dataType)) return checkNumeric(rules, value, true, errorInfo);
  switch (rules.dataType) {
    case DataType::Float32:
    case DataType::Float64:
      return checkNumeric(rules, value, false, errorInfo);
    case DataType::Date:
      return checkDate(value, errorInfo, editParameterContext);
    case DataType::String:
      return checkString(rules, value, errorInfo);
    default:
      return true;
  }
}

clsXMLViewer::ValueVerdict clsXMLViewer::checkValueExact(const clsTreeNode& node,
                                                         const std::string& value,
                                                         std::string& reason) {
  std::string copy = value;
  return decideValue(rulesOf(node), copy, reason, false);
}

clsXMLViewer::ValueVerdict clsXMLViewer::decideValue(const ValueRules& rules, std::string& value,
                                                     std::string& errorInfo,
                                                     bool editParameterContext) {
  errorInfo.clear();
  // An element of complex type has no value of its own to decide.
  if (m_exactCheck && rules.dataType == DataType::None) return ValueVerdict::Valid;
  if (!m_exactCheck || !rules.exact) {
    // The checks as they are without exact decisions (or for a node whose schema was not read
    // for them).
    return checkAsDescribed(rules, value, errorInfo, editParameterContext) ? ValueVerdict::Valid
                                                                           : ValueVerdict::Invalid;
  }
  ValueVerdict verdict = decideExactly(rules, *rules.exact, value, errorInfo, editParameterContext);
  if (verdict == ValueVerdict::Invalid && value.empty() && rules.required)
    errorInfo = reasons::kEmptyValue;
  return verdict;
}

// Applies the string rules whatever data type the node declares, and does not look at whether a
// value is required.
bool clsXMLViewer::CheckStringParameter(const clsTreeNode& ctnXMLItem,
                                        const std::string& sParamValue, std::string& sErrorInfo,
                                        bool /*bEditParameterContext*/) {
  return checkString(rulesOf(ctnXMLItem), sParamValue, sErrorInfo);
}

bool clsXMLViewer::checkString(const ValueRules& rules, const std::string& value,
                               std::string& errorInfo) {
  errorInfo = lengthReason(rules, static_cast<double>(text::charLength(value)));

  if (errorInfo.empty())
    if (const StringList* clauses = rules.likeClauses; clauses && !clauses->empty()) {
      bool matched = false;
      for (const std::string& clause : *clauses)
        if (matchesLike(value, clause)) {
          matched = true;
          break;
        }
      if (!matched) errorInfo = reasons::noForm(*clauses);
    }

  if (errorInfo.empty()) errorInfo = blankRuleReason(rules, value);
  return errorInfo.empty();
}

// The caller decides whether a whole number is demanded; the data type of the node is not
// consulted here.
bool clsXMLViewer::CheckNumericParameter(const clsTreeNode& ctnXMLItem,
                                         const std::string& sParamValue, bool bWholeNumber,
                                         std::string& sErrorInfo) {
  return checkNumeric(rulesOf(ctnXMLItem), sParamValue, bWholeNumber, sErrorInfo);
}

bool clsXMLViewer::checkNumeric(const ValueRules& rules, const std::string& value, bool wholeNumber,
                                std::string& errorInfo) {
  errorInfo.clear();
  std::string copy = value;
  for (char& c : copy)
    if (c == ',') c = '.';

  const auto number = readNumber(copy);
  if (!number) {
    errorInfo = reasons::numberWanted(wholeNumber);
    return false;
  }
  if (wholeNumber && std::trunc(*number) != *number) {
    errorInfo = reasons::numberWanted(true);
    return false;
  }
  if (value.find(',') != std::string::npos) {
    errorInfo = "Целую и дробную части числа допустимо разделять только точкой";
    return false;
  }

  if (rules.minInclusive && *number < *rules.minInclusive)
    errorInfo = reasons::minInclusive(formatNumber(*rules.minInclusive));

  if (errorInfo.empty() && rules.maxInclusive && *number > *rules.maxInclusive)
    errorInfo = reasons::maxInclusive(formatNumber(*rules.maxInclusive));

  const std::size_t point = copy.find('.');
  if (errorInfo.empty())
    if (const auto& total = rules.totalDigits) {
      // The copy is plain ASCII once it reads as a number: bytes are characters.
      auto count = static_cast<double>(copy.size());
      if (!wholeNumber && point != std::string::npos) count -= 1;
      if (count > *total) errorInfo = reasons::totalDigits(formatNumber(*total));
    }

  if (errorInfo.empty() && !wholeNumber)
    if (const auto& fraction = rules.fractDigits) {
      const double digits =
          point == std::string::npos ? 0.0 : static_cast<double>(copy.size() - point - 1);
      if (digits > *fraction) errorInfo = reasons::fractionDigits(formatNumber(*fraction));
    }
  return errorInfo.empty();
}

// No restriction of the node takes part in a date check, so the node is ignored.
bool clsXMLViewer::CheckDateParameter(const clsTreeNode& /*ctnXMLItem*/, std::string& sParamValue,
                                      std::string& sErrorInfo, bool bEditParameterContext) {
  return checkDate(sParamValue, sErrorInfo, bEditParameterContext);
}

// Accepts an ISO date. In an editing context it also accepts a day-first date and replaces value
// with the ISO form; on failure value stays as it was.
bool clsXMLViewer::checkDate(std::string& value, std::string& errorInfo,
                             bool editParameterContext) {
  errorInfo.clear();
  if (editParameterContext && IsValidDayFirstDate(value, true)) {
    if (auto date = readDayFirstDate(value)) {
      value = formatIsoDate(*date);
      return true;
    }
  }
  // The pattern fixes the length and the place of each part, which the substr calls in the other
  // branch rely on.
  if (!matchesLike(value, "####-##-##")) {
    errorInfo = "Дата должна быть в формате ГГГГ-ММ-ДД";
  } else {
    // Reorders the parts so that the day-first validator can judge the calendar date too:
    // "2024-03-05" becomes "05.03.2024".
    const std::string dayFirst =
        value.substr(8, 2) + "." + value.substr(5, 2) + "." + value.substr(0, 4);
    if (!IsValidDayFirstDate(dayFirst, true)) errorInfo = "Недопустимая дата";
  }
  return errorInfo.empty();
}

std::string clsXMLViewer::GetRestrictionsInfoString(const clsTreeNode& ctnItem) const {
  std::string result;
  auto addPiece = [&result](const std::string& piece) {
    if (piece.empty()) return;
    if (!result.empty()) result += ". ";
    result += piece;
  };

  for (const RestrictionEntry& entry : kRestrictionList) {
    if (entry.label.empty()) continue;
    const Value* value = ctnItem.param(entry.key);
    if (!value) continue;
    const std::string label(entry.label);

    if (const auto* list = std::get_if<StringList>(value)) {
      for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string& element = (*list)[i];
        std::string shown = element;
        if (text::charLength(element) == 1) {
          const int code = firstCharCode(element);
          if (!isPrintableCode(code)) shown = "код " + std::to_string(code);
        }
        addPiece(label + "(" + std::to_string(i) + ")=" + shown);
      }
      continue;
    }

    if (entry.key == keys::DataType) {
      addPiece(dataTypeText(*value));
    } else if (entry.key == keys::MaxOccurs) {
      const int32_t occurs = occursValue(value);
      if (occurs == -1)
        addPiece("Число вхождений не ограничено");
      else if (occurs != 0 && occurs != 1)
        addPiece(label + valueText(*value));
    } else if (entry.key == keys::Required || entry.key == keys::Choice ||
               entry.key == keys::NoLeadingSpaces || entry.key == keys::NoTrailingSpaces ||
               entry.key == keys::NoInternalDupSpaces) {
      if (boolParam(ctnItem, entry.key)) addPiece(label);
    } else {
      addPiece(label + valueText(*value));
    }
  }
  return result;
}

}  // namespace ostrel
