// The element check with the schema validator's findings: which of the check's rows stand, and
// the rows of what the validator alone finds, in Russian, elements named by their captions.

#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"
#include "engine/param_keys.h"
#include "engine/value_reasons.h"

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

// Why a value was refused, in the words of the value checks where they have words for it.
std::string valueReason(const ValidationFinding& finding) {
  const std::string& facet = finding.facet;
  const std::string& limit = finding.limit;
  if (facet == "pattern") return reasons::noForm(StringList{finding.pattern});
  if (facet == "minLength") return reasons::minLength(limit);
  if (facet == "maxLength") return reasons::maxLength(limit);
  if (facet == "length") return reasons::length(limit);
  if (facet == "minInclusive") return reasons::minInclusive(limit);
  if (facet == "maxInclusive") return reasons::maxInclusive(limit);
  if (facet == "minExclusive") return reasons::minExclusive(limit);
  if (facet == "maxExclusive") return reasons::maxExclusive(limit);
  if (facet == "totalDigits") return reasons::totalDigits(limit);
  if (facet == "fractionDigits") return reasons::fractionDigits(limit);
  if (facet == "enumeration") return "Значение не входит в список допустимых значений";
  if (facet == "fixed")
    return "Значение должно совпадать с фиксированным значением \"" + limit + "\"";
  if (!finding.type.empty())
    return "Значение не является допустимым значением типа " + finding.type;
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

// The caption of the schema child with the local name (bracketed, or full: name and
// documentation); the name (in brackets) when the schema node has no such child.
std::string childCaption(const clsXMLViewer& engine, const clsTreeNode* schemaNode,
                         std::string_view localName, bool bracketed = true) {
  if (schemaNode) {
    for (const auto& child : schemaNode->Children)
      if (localNameOf(child.value->sItem) == localName)
        return engine.GetNodeCaption(*child.value, bracketed);
  }
  return bracketed ? "<" + std::string(localName) + ">" : std::string(localName);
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
        return "отсутствует обязательный атрибут " + attribute;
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
        return "значение " + finding.value + " повторяется, а должно быть уникальным";
      if (detail.find("No match found") != std::string::npos)
        return "значение " + finding.value + " не найдено среди значений, на которые оно ссылается";
      return "нарушено ограничение уникальности или ссылки";
    default:
      return "элемент не соответствует схеме";
  }
}

}  // namespace

namespace {

// A row recorded about an element whose own check has ended: the element shows the error as its
// check's rows would have it (its result, the description of the last row about it).
void markInError(clsTreeNode& node, const std::string& description) {
  if (!node.collParams) return;
  ParamCollection& params = *node.collParams;
  if (Value* passed = params.find("CheckNodeResult_Bool"))
    *passed = false;
  else
    params.add(false, keys::CheckNodeResultBool);
  if (Value* text = params.find("CheckNodeResult_Str"))
    *text = description;
  else
    params.add(description, keys::CheckNodeResultStr);
}

}  // namespace

// The settling of one element's check with the validator's findings, step by step: the check's
// rows that stand, then a row for each finding that none of them reports.
class clsXMLViewer::FindingsSettlement {
public:
  FindingsSettlement(clsXMLViewer& engine, const clsTreeNode* schemaNode, clsTreeNode& docNode,
                     ElementFindings& findings)
      : m_engine(engine),
        m_schemaNode(schemaNode),
        m_docNode(docNode),
        m_findings(findings),
        m_caption(engine.GetNodeCaption(docNode, true)),
        m_fullCaption(engine.GetNodeCaption(docNode, false)) {
    // Where the validator stopped looking at the children, the structure rows stand as they are.
    m_contentFound = !findings.misplaced.empty() || findings.contentSkipped;
    for (const ValidationFinding& finding : findings.own) {
      if (finding.kind == FindingKind::Value) m_valueFound = true;
      if (finding.kind == FindingKind::MissingContent || finding.kind == FindingKind::Content)
        m_contentFound = true;
    }
  }

  // The rows of the check stand where the validator finds the same, or did not look.
  void keepStandingRows(std::vector<CheckResultRow> rows) {
    for (CheckResultRow& row : rows) {
      const RowKind kind = kindOfRow(row);
      if (!stands(row, kind)) continue;
      m_kept.unrecognised = m_kept.unrecognised || kind == RowKind::Unrecognised;
      m_kept.value = m_kept.value || kind == RowKind::Value;
      m_kept.missing = m_kept.missing || kind == RowKind::Missing;
      m_kept.tooMany = m_kept.tooMany || kind == RowKind::TooMany;
      m_kept.choice = m_kept.choice || kind == RowKind::Choice;
      m_kept.structure =
          m_kept.structure || (kind != RowKind::Value && kind != RowKind::Unrecognised);
      m_last = m_engine.recordErrorRow(std::move(row));
    }
  }

  // A row for each finding about the element that no row stands for. Its being out of place
  // is left to its parent's check, unless it is reported as unknown.
  void reportOwnFindings() {
    std::vector<ValidationFinding> leftOver;
    for (ValidationFinding& finding : m_findings.own) {
      switch (finding.kind) {
        case FindingKind::NotExpected:
          if (!m_kept.unrecognised) leftOver.push_back(std::move(finding));
          break;
        case FindingKind::Value:
          if (!m_kept.value) reportValue(finding);
          break;
        case FindingKind::MissingContent:
          if (!m_kept.structure) reportMissing(finding);
          break;
        case FindingKind::Root:
          record(m_docNode, "Документ не соответствует схеме",
                 "Корневой элемент " + m_caption +
                     " не объявлен в схеме документа: пространство имён документа не совпадает "
                     "с пространством имён схемы",
                 m_fullCaption, "");
          break;
        case FindingKind::Content:
          if (m_kept.structure) break;
          [[fallthrough]];
        default:
          record(m_docNode, "Элемент не соответствует схеме",
                 "В узле " + m_caption + " " + otherReason(finding), m_fullCaption, "");
          break;
      }
    }
    m_findings.own = std::move(leftOver);
  }

  // A row on each child out of place, unless a row of the structure check is the same finding:
  // an occurrence too many, a choice broken, or a required element that is not there at all.
  void reportMisplaced() {
    for (auto& [child, finding] : m_findings.misplaced) {
      if (m_kept.tooMany || m_kept.choice ||
          (m_kept.missing && !hasChildNamed(m_docNode, finding.expected)))
        continue;
      const std::string list = expectedCaptions(m_engine, m_schemaNode, finding);
      std::string dsc = "В узле " + m_caption + " элемент " +
                        m_engine.GetNodeCaption(*child, true) + " стоит не на своём месте";
      if (!list.empty()) dsc += "; ожидается " + list;
      record(*child, "Элемент стоит не на своём месте", std::move(dsc),
             m_engine.GetNodeCaption(*child, false), m_fullCaption);
    }
    m_findings.misplaced.clear();
  }

  // The description of the last row about the element ("" for none).
  std::string last() { return std::move(m_last); }

private:
  struct Kept {
    bool unrecognised = false;
    bool value = false;
    bool missing = false;
    bool tooMany = false;
    bool choice = false;
    bool structure = false;
  };

  bool stands(const CheckResultRow& row, RowKind kind) const {
    // A required element reported missing that stands elsewhere among the children is out of
    // place rather than missing: the validator's row says so.
    if (kind == RowKind::Missing && m_findings.validated && !m_findings.misplaced.empty() &&
        hasChildNamed(m_docNode, {localNameOf(row.errNode.substr(0, row.errNode.find("\r\n")))}))
      return false;
    if (!m_findings.validated) return true;
    if (kind == RowKind::Value) return m_valueFound || m_findings.blankRuleValue;
    if (kind == RowKind::Unrecognised) return false;
    return m_contentFound;
  }

  void reportValue(const ValidationFinding& finding) {
    m_kept.value = true;  // one row for the value, whatever its findings
    std::string value;
    if (const Value* text = m_docNode.param(keys::TextValue))
      if (const auto* t = std::get_if<std::string>(text)) value = *t;
    const std::string reason = valueReason(finding);
    record(m_docNode, "Введено неверное значение - " + value + "\r\n" + reason,
           "Для элемента " + m_caption + " введено неверное значение - " + value + "\r\n" + reason,
           m_fullCaption, "");
  }

  void reportMissing(const ValidationFinding& finding) {
    const std::string list = expectedCaptions(m_engine, m_schemaNode, finding);
    if (finding.expected.size() > 1)
      record(m_docNode, "Отсутствует обязательный элемент по списку выбора",
             "В узле " + m_caption + " отсутствует обязательный элемент по списку выбора: " + list,
             list, m_fullCaption);
    else
      // The element in error is the missing schema element, by its full caption.
      record(m_docNode, "Отсутствует обязательный элемент",
             "В узле " + m_caption + " отсутствует обязательный элемент " + list,
             finding.expected.empty()
                 ? list
                 : childCaption(m_engine, m_schemaNode, finding.expected.front(), false),
             m_fullCaption);
  }

  void record(clsTreeNode& node, std::string text, std::string dsc, std::string errNode,
              std::string parentNode) {
    CheckResultRow row;
    row.index = node.lIndex;
    row.text = std::move(text);
    row.dsc = std::move(dsc);
    row.errNode = std::move(errNode);
    row.parentNode = std::move(parentNode);
    std::string description = m_engine.recordErrorRow(std::move(row));
    // A child's check has ended: it takes the row itself; the element's own result is set
    // after its check.
    if (&node == &m_docNode)
      m_last = std::move(description);
    else
      markInError(node, description);
  }

  clsXMLViewer& m_engine;
  const clsTreeNode* m_schemaNode;
  clsTreeNode& m_docNode;
  ElementFindings& m_findings;
  const std::string m_caption;      // bracketed
  const std::string m_fullCaption;  // name and documentation
  bool m_valueFound = false;
  bool m_contentFound = false;
  Kept m_kept;
  std::string m_last;
};

std::string clsXMLViewer::settleWithFindings(std::size_t firstRow, int32_t errorsBefore,
                                             const clsTreeNode* schemaNode, clsTreeNode& docNode,
                                             ElementFindings& findings) {
  // Nothing to settle for most elements: no row of the check, no finding.
  if (m_results.size() == firstRow && findings.own.empty() && findings.misplaced.empty()) return {};
  std::vector<CheckResultRow> rows(std::make_move_iterator(m_results.begin() + firstRow),
                                   std::make_move_iterator(m_results.end()));
  m_results.resize(firstRow);
  lDocErrorCount = errorsBefore;
  bDocCheckResult = errorsBefore == 0;
  FindingsSettlement settlement(*this, schemaNode, docNode, findings);
  settlement.keepStandingRows(std::move(rows));
  settlement.reportOwnFindings();
  settlement.reportMisplaced();
  return settlement.last();
}

void clsXMLViewer::recordDocumentFinding(clsTreeNode& documentNode,
                                         const ValidationFinding& finding) {
  CheckResultRow row;
  row.index = documentNode.lIndex;
  row.text = "Документ не соответствует схеме";
  row.dsc = "В документе " + GetNodeCaption(documentNode, true) + " " + otherReason(finding);
  row.errNode = GetNodeCaption(documentNode, false);
  markInError(documentNode, recordErrorRow(std::move(row)));
}

void clsXMLViewer::recordEnvelopeFindings(const std::string& envelopeName,
                                          const std::vector<ValidationFinding>& findings) {
  if (!ctnXMLTree || ctnXMLTree->Children.empty() || findings.empty()) return;
  clsTreeNode& first = *ctnXMLTree->Children.item(1);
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
    markInError(first, recordErrorRow(std::move(row)));
  }
  m_checkResult = false;
}

}  // namespace ostrel
