#pragma once
// The engine's internal types: what the readers keep per schema node and between readings, and
// what the structure check reads of a schema element. For the engine's own sources only.

#include "engine/clsXMLViewer.h"
#include "engine/value_rules.h"
#include "platform/xml/event_validator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrel::engine_detail {

// One child node of an element as the structure check sees it: whether the lookup among the
// schema children finds it, and the schema child whose name its schema key equals exactly.
struct ChildMatch {
  bool known = false;
  const clsTreeNode* exact = nullptr;
};

// What the structure check reads of a schema element, taken from its parameters once.
struct StructureInfo {
  bool choice = false;
  bool repeatableChoice = false;
  int16_t sequenceElementsCount = 1;
  int32_t choiceCount = 0;
  bool requiredChoice = false;
  bool required = false;
  std::optional<double> limit;  // nullopt: unlimited
};

// An element's schema node among its parent's schema children, with its facts, and whether
// the element's schema key is that node's own name.
struct SchemaChild {
  clsTreeNode* node = nullptr;
  const SchemaFacts* facts = nullptr;
  bool exact = false;
};

// What the document reader and the element check take from a schema node, gathered once.
struct SchemaFacts {
  std::shared_ptr<const ParamCollection::Layer>
      layer;                            // the parameters its document nodes take over
  ValueRules rules;                     // of its document nodes, read from layer
  std::vector<StructureInfo> children;  // of its schema children, in their order
  // The schema children found for the element names of one reading, names compared by
  // address (the parser's dictionary); for the readings stamped lookupsReading.
  struct ChildLookup {
    const char* localName;
    const char* prefix;
    const char* defaultNamespace;
    SchemaChild child;
  };
  mutable uint64_t lookupsReading = 0;
  mutable std::vector<ChildLookup> lookups;
  mutable std::size_t nextLookup = 0;
};

// The child lookups of SchemaFacts hold for readings with the same stamp: names from the same
// dictionary, and the same root prefix, root namespace and namespace register (the same
// version of it: registers adopted from one reading have that reading's version).
struct LookupStamp {
  uint64_t nameSource = 0;
  std::string docPrefix;
  std::string docNamespace;
  std::size_t namespaces = 0;
  uint64_t registers = 0;
  bool operator==(const LookupStamp&) const = default;
};

// What the schema validator found about one element while the document was read, for the
// element's check. validated is false where the validator did not look at the element (the
// content of an element it did not expect, the rest of a parent whose content was already
// wrong): there the element check's own rows stand as they are.
struct ElementFindings {
  bool validated = true;
  bool contentSkipped = false;  // the validator looked at none of its children from one on
  // The element's value breaks only a rule for blanks, which stands whatever the schema takes.
  bool blankRuleValue = false;
  std::vector<xml::ValidationFinding> own;
  // Elements in its content that the content model did not expect, with their nodes.
  std::vector<std::pair<clsTreeNode*, xml::ValidationFinding>> misplaced;
};

// Which checks of an element can give a row that stands with its findings: all of them where
// the validator did not look; where it did, the structure check only with a finding about the
// element's content or children, the value check only with one about its value.
struct FindingsInterest {
  bool structure = true;
  bool value = true;
};
inline FindingsInterest interestOf(const ElementFindings& findings) {
  if (!findings.validated) return {};
  FindingsInterest interest{!findings.misplaced.empty() || findings.contentSkipped, false};
  for (const xml::ValidationFinding& finding : findings.own) {
    if (finding.kind == xml::FindingKind::Value) interest.value = true;
    if (finding.kind != xml::FindingKind::Value && finding.kind != xml::FindingKind::Attribute)
      interest.structure = true;
  }
  return interest;
}

// The lookup caches of one engine.
struct Caches {
  // The top-level declarations of each mirror by kind and name ("xs:element\nName").
  std::unordered_map<const clsTreeNode*, std::unordered_map<std::string, clsTreeNode*>>
      declarations;
  // The facts of each schema node met by the document reader; they stay where they are.
  std::unordered_map<const clsTreeNode*, std::unique_ptr<SchemaFacts>> schemaFacts;
  LookupStamp lookupStamp;  // of the last reading
};

}  // namespace ostrel::engine_detail
