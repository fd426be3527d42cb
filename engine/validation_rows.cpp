// The element check with the schema validator's findings: which of the check's rows stand, and
// the rows of what the validator alone finds, in Russian, elements named by their captions.

#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"
#include "engine/param_keys.h"

#include <string_view>

namespace ostrel {

using engine_detail::ElementFindings;
using xml::FindingKind;
using xml::ValidationFinding;

namespace {

enum class RowKind { Unrecognised, Value, TooMany, Missing, Choice, Structure };

RowKind kindOfRow(const CheckResultRow& row) {
  const std::string_view text = row.text;
  if (text == "Элемент не распознан") return RowKind::Unrecognised;
  if (text.rfind("Введено неверное значение - ", 0) == 0) return RowKind::Value;
  if (text.rfind("Превышено допустимое число вхождений", 0) == 0) return RowKind::TooMany;
  if (text == "Отсутствует обязательный элемент") return RowKind::Missing;
  if (text.find("по списку выбора") != std::string_view::npos) return RowKind::Choice;
  return RowKind::Structure;
}

// The reasons of the rules for blanks, tabs and line breaks in tokens and normalized strings:
// rules a user reads among the element's restrictions, which stand whatever the schema's own
// white-space handling makes of the value.
bool isBlankRuleReason(std::string_view text) {
  const std::size_t lineEnd = text.rfind("\r\n");
  const std::string_view reason =
      lineEnd == std::string_view::npos ? text : text.substr(lineEnd + 2);
  return reason == "В начале строки не должно быть пробелов" ||
         reason == "В конце строки не должно быть пробелов" ||
         reason == "Строка не должна содержать сдвоенных пробелов" ||
         reason.find("-й позиции строки находится недопустимый символ с кодом ") !=
             std::string_view::npos;
}

// "{http://www.w3.org/2001/XMLSchema}dateTime" as "xs:dateTime"; other names without their
// namespace.
std::string typeName(std::string_view name) {
  constexpr std::string_view kSchemaNamespace = "{http://www.w3.org/2001/XMLSchema}";
  if (name.rfind(kSchemaNamespace, 0) == 0)
    return "xs:" + std::string(name.substr(kSchemaNamespace.size()));
  if (const std::size_t brace = name.rfind('}'); brace != std::string_view::npos)
    name.remove_prefix(brace + 1);
  return std::string(name);
}

// The text in quotes after marker in the validator's text, or "".
std::string quotedAfter(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return {};
  const std::size_t open = text.find('\'', at + marker.size());
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find('\'', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

// Why a value was refused, in the words of the value checks where they have words for it.
std::string valueReason(const ValidationFinding& finding) {
  const std::string& facet = finding.facet;
  const std::string& limit = finding.limit;
  if (facet == "pattern")
    return "Строка не соответствует ни одному из допустимых шаблонов.\r\nДопустимы строки "
           "вида:\r\n\t" +
           finding.pattern;
  if (facet == "minLength") return "Длина строки должна быть не менее " + limit + " символа(ов)";
  if (facet == "maxLength") return "Длина строки не должна превышать " + limit + " символ(ов)";
  if (facet == "length") return "Длина строки должна составлять " + limit + " символ(ов)";
  if (facet == "minInclusive") return "Допустимы числа, не меньшие " + limit;
  if (facet == "maxInclusive") return "Допустимы числа, не превышающие " + limit;
  if (facet == "minExclusive") return "Допустимы числа, большие " + limit;
  if (facet == "maxExclusive") return "Допустимы числа, меньшие " + limit;
  if (facet == "totalDigits")
    return "Допустимы числа с количеством знаков, не превышающим " + limit;
  if (facet == "fractionDigits")
    return "Допустимы числа с количеством цифр в дробной части, не превышающим " + limit;
  if (facet == "enumeration") return "Значение не входит в список допустимых значений";
  if (facet == "fixed")
    return "Значение должно совпадать с фиксированным значением \"" + limit + "\"";
  const std::string type = quotedAfter(finding.detail, "atomic type");
  if (!type.empty()) return "Значение не является допустимым значением типа " + typeName(type);
  if (finding.detail.find("local atomic type") != std::string::npos ||
      finding.detail.find("local union type") != std::string::npos ||
      finding.detail.find("list type") != std::string::npos)
    return "Значение не является допустимым значением типа элемента";
  return "Значение не соответствует схеме";
}

}  // namespace

namespace {

std::string localNameOf(std::string_view name) {
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  return std::string(name);
}

// The caption of the schema child with the local name, bracketed; the name in brackets when
// the schema node has no such child.
std::string childCaption(const clsXMLViewer& engine, const clsTreeNode* schemaNode,
                         std::string_view localName) {
  if (schemaNode) {
    for (const auto& child : schemaNode->Children)
      if (localNameOf(child.value->sItem) == localName)
        return engine.GetNodeCaption(*child.value, true);
  }
  return "<" + std::string(localName) + ">";
}

std::string expectedCaptions(const clsXMLViewer& engine, const clsTreeNode* schemaNode,
                             const ValidationFinding& finding) {
  std::string list;
  for (const std::string& name : finding.expected) {
    if (!list.empty()) list += "; ";
    list += childCaption(engine, schemaNode, name);
  }
  return list;
}

bool hasChildNamed(const clsTreeNode& docNode, const std::vector<std::string>& localNames) {
  for (const auto& child : docNode.Children) {
    const std::string name = localNameOf(child.value->sItem);
    for (const std::string& wanted : localNames)
      if (name == wanted) return true;
  }
  return false;
}

// The validator's text about an attribute, content or constraint, in Russian.
std::string otherReason(const ValidationFinding& finding) {
  const std::string& detail = finding.detail;
  const std::string attribute = "\"" + finding.attribute + "\"";
  switch (finding.kind) {
    case FindingKind::Attribute:
      if (detail.find("is required but missing") != std::string::npos)
        return "отсутствует обязательный атрибут \"" + quotedAfter(detail, "The attribute") + "\"";
      if (detail.find("is not allowed") != std::string::npos)
        return "атрибут " + attribute + " не допускается";
      if (finding.facet.empty() && finding.value.empty())
        return "атрибут " + attribute + " не соответствует схеме";
      return "атрибут " + attribute + " имеет неверное значение \"" + finding.value +
             "\": " + valueReason(finding);
    case FindingKind::Content:
      if (detail.find("Character content") != std::string::npos)
        return "текст не допускается: элемент может содержать только вложенные элементы";
      if (detail.find("Element content is not allowed") != std::string::npos)
        return "вложенные элементы не допускаются";
      if (detail.find("nil") != std::string::npos)
        return "признак пустого значения (xsi:nil) не допускается";
      if (detail.find("abstract") != std::string::npos)
        return "элемент объявлен абстрактным и не может использоваться в документе";
      return "содержимое элемента не соответствует схеме";
    case FindingKind::Identity:
      if (detail.find("Duplicate key-sequence") != std::string::npos)
        return "значение " + quotedAfter(detail, "key-sequence [") +
               " повторяется, а должно быть уникальным";
      if (detail.find("No match found") != std::string::npos)
        return "значение " + quotedAfter(detail, "key-sequence [") +
               " не найдено среди значений, на которые оно ссылается";
      return "нарушено ограничение уникальности или ссылки";
    default:
      return "элемент не соответствует схеме";
  }
}

}  // namespace

std::string clsXMLViewer::settleWithFindings(std::size_t firstRow, int32_t errorsBefore,
                                             const clsTreeNode* schemaNode, clsTreeNode& docNode,
                                             ElementFindings& findings) {
  bool valueFound = false;
  // Where the validator stopped looking at the children, the structure rows stand as they are.
  bool contentFound = !findings.misplaced.empty() || findings.contentSkipped;
  for (const ValidationFinding& finding : findings.own) {
    if (finding.kind == FindingKind::Value) valueFound = true;
    if (finding.kind == FindingKind::MissingContent || finding.kind == FindingKind::Content)
      contentFound = true;
  }

  // The check's rows stand where the validator finds the same, or did not look.
  std::vector<CheckResultRow> rows(std::make_move_iterator(m_results.begin() + firstRow),
                                   std::make_move_iterator(m_results.end()));
  m_results.resize(firstRow);
  lDocErrorCount = errorsBefore;
  bDocCheckResult = errorsBefore == 0;
  bool unrecognisedRow = false;
  bool valueRow = false;
  bool missingRow = false;
  bool tooManyRow = false;
  bool choiceRow = false;
  bool structureRow = false;
  std::string last;
  for (CheckResultRow& row : rows) {
    const RowKind kind = kindOfRow(row);
    bool stands = !findings.validated;
    // A required element reported missing that stands elsewhere among the children is out of
    // place rather than missing: the validator's row says so.
    if (kind == RowKind::Missing && findings.validated && !findings.misplaced.empty() &&
        hasChildNamed(docNode, {localNameOf(row.errNode.substr(0, row.errNode.find("\r\n")))}))
      continue;
    if (kind == RowKind::Value) stands = stands || valueFound || isBlankRuleReason(row.text);
    if (kind != RowKind::Value && kind != RowKind::Unrecognised) stands = stands || contentFound;
    if (!stands) continue;
    unrecognisedRow = unrecognisedRow || kind == RowKind::Unrecognised;
    valueRow = valueRow || kind == RowKind::Value;
    missingRow = missingRow || kind == RowKind::Missing;
    tooManyRow = tooManyRow || kind == RowKind::TooMany;
    choiceRow = choiceRow || kind == RowKind::Choice;
    structureRow = structureRow || (kind != RowKind::Value && kind != RowKind::Unrecognised);
    last = recordErrorRow(std::move(row));
  }

  // A row of its own for each finding that no row of the check reports.
  const std::string caption = GetNodeCaption(docNode, true);
  auto record = [&](clsTreeNode& node, std::string text, std::string dsc, std::string errNode,
                    std::string parentNode) {
    CheckResultRow row;
    row.index = node.lIndex;
    row.text = std::move(text);
    row.dsc = std::move(dsc);
    row.errNode = std::move(errNode);
    row.parentNode = std::move(parentNode);
    std::string description = recordErrorRow(std::move(row));
    if (&node == &docNode) last = std::move(description);
  };
  std::vector<ValidationFinding> leftOver;
  bool valueReported = valueRow;
  for (ValidationFinding& finding : findings.own) {
    switch (finding.kind) {
      case FindingKind::NotExpected:
        // Out of place: its parent's check reports it, unless it is reported as unknown.
        if (!unrecognisedRow) leftOver.push_back(std::move(finding));
        break;
      case FindingKind::Value: {
        if (valueReported) break;
        valueReported = true;
        std::string value;
        if (const Value* text = docNode.param(keys::TextValue))
          if (const auto* t = std::get_if<std::string>(text)) value = *t;
        const std::string reason = valueReason(finding);
        record(
            docNode, "Введено неверное значение - " + value + "\r\n" + reason,
            "Для элемента " + caption + " введено неверное значение - " + value + "\r\n" + reason,
            GetNodeCaption(docNode, false), "");
        break;
      }
      case FindingKind::MissingContent: {
        if (structureRow) break;
        const std::string list = expectedCaptions(*this, schemaNode, finding);
        if (finding.expected.size() > 1)
          record(
              docNode, "Отсутствует обязательный элемент по списку выбора",
              "В узле " + caption + " отсутствует обязательный элемент по списку выбора: " + list,
              list, GetNodeCaption(docNode, false));
        else
          record(docNode, "Отсутствует обязательный элемент",
                 "В узле " + caption + " отсутствует обязательный элемент " + list, list,
                 GetNodeCaption(docNode, false));
        break;
      }
      case FindingKind::Root:
        record(docNode, "Документ не соответствует схеме",
               "Корневой элемент " + caption +
                   " не объявлен в схеме документа: пространство имён документа не совпадает с "
                   "пространством имён схемы",
               GetNodeCaption(docNode, false), "");
        break;
      case FindingKind::Content:
        if (structureRow) break;
        [[fallthrough]];
      default:
        record(docNode, "Элемент не соответствует схеме",
               "В узле " + caption + " " + otherReason(finding), GetNodeCaption(docNode, false),
               "");
        break;
    }
  }
  for (auto& [child, finding] : findings.misplaced) {
    // The same finding as a row of the structure check: an occurrence too many, a choice
    // broken, or a required element that is not there at all.
    if (tooManyRow || choiceRow || (missingRow && !hasChildNamed(docNode, finding.expected)))
      continue;
    const std::string list = expectedCaptions(*this, schemaNode, finding);
    std::string dsc = "В узле " + caption + " элемент " + GetNodeCaption(*child, true) +
                      " стоит не на своём месте";
    if (!list.empty()) dsc += "; ожидается " + list;
    record(*child, "Элемент стоит не на своём месте", std::move(dsc), GetNodeCaption(*child, false),
           GetNodeCaption(docNode, false));
  }
  findings.own = std::move(leftOver);
  findings.misplaced.clear();
  return last;
}

void clsXMLViewer::recordDocumentFinding(clsTreeNode& documentNode,
                                         const ValidationFinding& finding) {
  CheckResultRow row;
  row.index = documentNode.lIndex;
  row.text = "Документ не соответствует схеме";
  row.dsc = "В документе " + GetNodeCaption(documentNode, true) + " " + otherReason(finding);
  row.errNode = GetNodeCaption(documentNode, false);
  (void)recordErrorRow(std::move(row));
}

void clsXMLViewer::recordEnvelopeFindings(const std::string& envelopeName,
                                          const std::vector<ValidationFinding>& findings) {
  if (!ctnXMLTree || ctnXMLTree->Children.empty() || findings.empty()) return;
  const clsTreeNode& first = *ctnXMLTree->Children.item(1);
  sDocName = envelopeName;
  lDocErrorCount = 0;
  for (const ValidationFinding& finding : findings) {
    const std::string element = "<" + finding.element + ">";
    std::string list;
    for (const std::string& name : finding.expected)
      list += (list.empty() ? "<" : "; <") + name + ">";
    std::string reason;
    switch (finding.kind) {
      case FindingKind::NotExpected:
        reason = "элемент " + element + " стоит не на своём месте";
        if (!list.empty()) reason += "; ожидается " + list;
        break;
      case FindingKind::MissingContent:
        reason = "в элементе " + element +
                 (list.empty() ? " отсутствует обязательное содержимое"
                               : " отсутствует обязательный элемент " + list);
        break;
      case FindingKind::Value:
        reason = "элемент " + element + " имеет неверное значение \"" + finding.value +
                 "\": " + valueReason(finding);
        break;
      case FindingKind::Root:
        reason = "корневой элемент " + element +
                 " не объявлен в схеме: пространство имён контейнера не совпадает с пространством "
                 "имён схемы";
        break;
      default:
        reason = "в элементе " + element + " " + otherReason(finding);
        break;
    }
    CheckResultRow row;
    row.index = first.lIndex;
    row.text = kEnvelopeRowText;
    row.dsc = "Конверт контейнера " + envelopeName + " не соответствует схеме: " + reason;
    row.errNode = element;
    (void)recordErrorRow(std::move(row));
  }
  m_checkResult = false;
}

}  // namespace ostrel
