// The element check (structure and value of one element) and the check-results table.

#include "engine/clsXMLViewer.h"
#include "engine/clsXMLViewer_p.h"
#include "engine/number_format.h"
#include "engine/number_reading.h"
#include "engine/param_keys.h"
#include "platform/xml/dom.h"

#include <vector>

namespace ostrel {

using engine_detail::ChildMatch;
using engine_detail::SchemaFacts;
using engine_detail::StructureInfo;

namespace {

// The occurrence limit of a schema element: nullopt for unlimited.
std::optional<double> occurrenceLimit(const clsTreeNode& schemaElement) {
  const Value* value = schemaElement.param(keys::MaxOccurs);
  std::optional<double> number;
  std::string text;
  if (value) {
    number = numberOf(*value);
    if (!number)
      if (const auto* t = std::get_if<std::string>(value)) {
        text = *t;
        number = readNumber(text);
      }
  }
  if (!number) {
    if (!text.empty()) return std::nullopt;  // "unbounded" and any other text
    return 1.0;
  }
  if (*number <= 0) return std::nullopt;
  return number;
}

int32_t integerParam(const clsTreeNode& node, const KeyRecord* key) {
  const Value* value = node.param(key);
  if (!value) return 0;
  if (auto number = numberOf(*value)) return static_cast<int32_t>(*number);
  return 0;
}

// Whether the next child node the schema knows (from the cursor on) is the expected schema
// child; the cursor stops at that node.
bool nextIsPresent(const std::vector<ChildMatch>& children, std::size_t& cursor,
                   const clsTreeNode& expected) {
  while (cursor < children.size() && !children[cursor].known) ++cursor;
  return cursor < children.size() && children[cursor].exact == &expected;
}

// The number of child nodes in a row, from the present one at the cursor, that are the
// expected schema child; the cursor moves past them.
std::size_t takeRun(const std::vector<ChildMatch>& children, std::size_t& cursor,
                    const clsTreeNode& expected) {
  std::size_t run = 1;
  std::size_t next = cursor + 1;
  while (next < children.size() && children[next].exact == &expected) {
    ++run;
    ++next;
  }
  cursor = next;
  return run;
}

// The choice group being walked: its alternatives as the schema children come (a sequence
// within the choice is one alternative, closed by its last element), and how many of them
// are present.
class ChoiceGroup {
public:
  // Takes the next schema child of a choice group; true when it completes the group, which is
  // then read and closed.
  bool add(const StructureInfo& info, const clsTreeNode& expected, bool present) {
    if (!m_open || info.repeatableChoice) {
      m_alternatives.clear();
      m_sequencePosition = 0;
      m_alternativePresent = false;
      m_presentCount = 0;
    }
    ++m_sequencePosition;
    if (m_sequencePosition == info.sequenceElementsCount) {
      m_alternatives.push_back(&expected);
      m_sequencePosition = 0;
      if (m_alternativePresent || present) ++m_presentCount;
      m_alternativePresent = false;
    } else {
      m_alternativePresent = m_alternativePresent || present;
    }
    m_open = info.choiceCount != static_cast<int32_t>(m_alternatives.size());
    return !m_open;
  }
  const std::vector<const clsTreeNode*>& alternatives() const { return m_alternatives; }
  int32_t presentCount() const { return m_presentCount; }
  void close() {
    m_alternatives.clear();
    m_presentCount = 0;
  }

private:
  bool m_open = false;
  std::vector<const clsTreeNode*> m_alternatives;
  int32_t m_sequencePosition = 0;
  bool m_alternativePresent = false;
  int32_t m_presentCount = 0;
};

}  // namespace

void clsXMLViewer::resetCheckResults() {
  m_checkResult = true;
  m_validForAllDocs = true;
  m_results.clear();
}

std::string clsXMLViewer::recordErrorRow(CheckResultRow row) {
  bDocCheckResult = false;
  ++lDocErrorCount;
  row.doc = sDocName;
  row.order = lDocErrorCount;
  std::string description = row.dsc;
  m_results.push_back(std::move(row));
  return description;
}

void clsXMLViewer::recordDocumentRow(const std::string& text) {
  CheckResultRow row;
  if (ctnXMLTree && !ctnXMLTree->Children.empty())
    row.index = ctnXMLTree->Children.item(ctnXMLTree->Children.count())->lIndex;
  row.doc = sDocName;
  row.order = -1;
  row.text = text;
  row.dsc = text;
  m_results.push_back(std::move(row));
}

void clsXMLViewer::EraseXMLTree() {
  if (ctnXMLTree) ctnXMLTree->Terminate();
  ctnXMLTree.reset();
}

void clsXMLViewer::checkElement(bool isRoot, const clsTreeNode* schemaNode,
                                const SchemaFacts* facts, clsTreeNode& docNode,
                                const std::vector<ChildMatch>& children,
                                engine_detail::ElementFindings* findings) {
  const std::size_t firstRow = m_results.size();
  const int32_t errorsBefore = lDocErrorCount;
  std::string resultText;
  static const ValueRules none;
  const ValueRules& rules = facts ? facts->rules : none;
  // Where the validator looked and found nothing, a row of the checks below would not stand:
  // they are not made (but for the rules for blanks, which stand whatever it finds).
  const engine_detail::FindingsInterest interest =
      findings ? engine_detail::interestOf(*findings) : engine_detail::FindingsInterest{};
  const bool blankRules = rules.invalidSymbols || rules.noLeadingSpaces;
  if (interest.structure && !schemaNode) {
    if (!isRoot && docNode.Parent) {
      const clsTreeNode& parent = *docNode.Parent;
      CheckResultRow row;
      row.index = docNode.lIndex;
      row.text = "Элемент не распознан";
      row.dsc = "В узле " + GetNodeCaption(parent, true) + " обнаружен нераспознанный элемент " +
                "<" + docNode.sItem + ">";
      row.errNode = docNode.sItem;
      row.parentNode = GetNodeCaption(parent, false);
      resultText = recordErrorRow(std::move(row));
    }
  } else if (interest.structure) {
    resultText = checkStructure(*schemaNode, *facts, docNode, children);
  }

  const Value* textValue = interest.value || blankRules ? docNode.param(keys::TextValue) : nullptr;
  if (textValue) {
    std::string value;
    if (const auto* t = std::get_if<std::string>(textValue)) value = *t;
    std::string errorInfo;
    // The document node's rules are its schema node's: they come with the parameters it took over.
    const ValueVerdict verdict = decideValue(rules, value, errorInfo, false);
    if (findings) findings->blankRuleValue = verdict == ValueVerdict::BlankRule;
    if (verdict != ValueVerdict::Valid) {
      CheckResultRow row;
      row.index = docNode.lIndex;
      row.text = "Введено неверное значение - " + value + "\r\n" + errorInfo;
      row.dsc = "Для элемента " + GetNodeCaption(docNode, true) + " введено неверное значение - " +
                value + "\r\n" + errorInfo;
      row.errNode = GetNodeCaption(docNode, false);
      resultText = recordErrorRow(std::move(row));
    }
  }
  if (findings)
    resultText = settleWithFindings(firstRow, errorsBefore, schemaNode, docNode, *findings);

  // An element without an error ends its parameters with the results every such element has.
  // One layer per thread: the count of its holders changes with every element, and threads
  // counting on one layer would each wait for the others.
  thread_local const std::shared_ptr<const ParamCollection::Layer> passed = [] {
    auto layer = std::make_shared<ParamCollection::Layer>();
    layer->add(Value(true), keys::CheckNodeResultBool);
    layer->add(Value(std::string()), keys::CheckNodeResultStr);
    return layer;
  }();
  if (resultText.empty() && docNode.collParams && docNode.collParams->addSharedEnd(passed)) return;
  docNode.addParam(keys::CheckNodeResultBool, resultText.empty());
  docNode.addParam(keys::CheckNodeResultStr, std::move(resultText));
}

engine_detail::StructureInfo clsXMLViewer::structureInfo(const clsTreeNode& schemaElement) const {
  StructureInfo info;
  info.choice = ParameterIsInChoiceGroup(schemaElement);
  if (const Value* choiceMax = schemaElement.param(keys::ChoiceMaxOccurs)) {
    const int32_t occurs = occursValue(choiceMax);
    info.repeatableChoice = occurs == -1 || occurs > 1;
  }
  info.sequenceElementsCount = ParameterChoiceSequenceElementsCount(schemaElement);
  info.choiceCount = integerParam(schemaElement, keys::ChoiceCount);
  info.requiredChoice = ParameterIsRequiredChoice(schemaElement);
  info.required = ParameterIsRequired(schemaElement);
  info.limit = occurrenceLimit(schemaElement);
  return info;
}

std::string clsXMLViewer::checkStructure(const clsTreeNode& schemaNode, const SchemaFacts& facts,
                                         const clsTreeNode& docNode,
                                         const std::vector<ChildMatch>& children) {
  std::string lastDescription;
  if (schemaNode.Children.empty()) return lastDescription;

  // The rows about the examined node; its caption is made only when a row needs it.
  std::optional<std::string> bracketedCaption;
  auto nodeBracketed = [&]() -> const std::string& {
    if (!bracketedCaption) bracketedCaption = GetNodeCaption(docNode, true);
    return *bracketedCaption;
  };
  auto record = [&](std::string text, std::string dsc, std::string errNode) {
    CheckResultRow row;
    row.index = docNode.lIndex;
    row.text = std::move(text);
    row.dsc = std::move(dsc);
    row.errNode = std::move(errNode);
    row.parentNode = GetNodeCaption(docNode, false);
    lastDescription = recordErrorRow(std::move(row));
  };
  // A completed choice group needs exactly one present alternative (none when not required).
  auto reportChoice = [&](const ChoiceGroup& group, bool required) {
    const int32_t present = group.presentCount();
    if (present == 1 || (present == 0 && !required)) return;
    std::string list;
    for (const clsTreeNode* alternative : group.alternatives()) {
      if (!list.empty()) list += "; ";
      list += GetNodeCaption(*alternative, true);
    }
    if (present == 0)
      record("Отсутствует обязательный элемент по списку выбора",
             "В узле " + nodeBracketed() +
                 " отсутствует обязательный элемент по списку выбора: " + list,
             list);
    else
      record("Присутствует более, чем один элемент по списку выбора",
             "В узле " + nodeBracketed() +
                 " присутствует более, чем один элемент по списку выбора: " + list,
             list);
  };
  auto reportOccurrences = [&](const clsTreeNode& expected, const std::optional<double>& limit,
                               std::size_t run) {
    if (!limit || static_cast<double>(run) <= *limit) return;
    const std::string limitText = formatNumber(*limit);
    record("Превышено допустимое число вхождений элемента - " + limitText,
           "В узле " + nodeBracketed() + " превышено допустимое число вхождений - " + limitText +
               "- для элемента " + GetNodeCaption(expected, true),
           GetNodeCaption(expected, false));
  };
  auto reportMissing = [&](const clsTreeNode& expected) {
    record("Отсутствует обязательный элемент",
           "В узле " + nodeBracketed() + " отсутствует обязательный элемент " +
               GetNodeCaption(expected, true),
           GetNodeCaption(expected, false));
  };

  // The schema children in their order against the child nodes in theirs.
  std::size_t cursor = 0;
  ChoiceGroup group;
  for (std::size_t i = 0; i < facts.children.size(); ++i) {
    const clsTreeNode& expected = *schemaNode.Children.item(i + 1);
    const StructureInfo& info = facts.children[i];
    const bool present = nextIsPresent(children, cursor, expected);
    if (info.choice && group.add(info, expected, present)) {
      reportChoice(group, info.requiredChoice);
      group.close();
    }
    if (present)
      reportOccurrences(expected, info.limit, takeRun(children, cursor, expected));
    else if (info.required)
      reportMissing(expected);
  }
  return lastDescription;
}

}  // namespace ostrel
