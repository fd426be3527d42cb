#pragma once
// Shared pieces of the document reader and structure check tests: a fresh temporary folder,
// schema trees built by hand the way the schema reader builds them, and row access.

#include "engine/clsXMLViewer.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "tests/support/temp_dir.h"

namespace ostrel::testing {

using Params = std::vector<std::pair<std::string, Value>>;

using TempDir = ::ostrel::test_support::TempDir;

// Adds a schema element node under parent, keyed by its name, numbered by the engine's counter.
inline clsTreeNode* addSchemaNode(clsXMLViewer& engine, clsTreeNode* parent,
                                  const std::string& name, const Params& params = {}) {
  auto collection = std::make_shared<ParamCollection>();
  for (const auto& [key, value] : params) collection->add(value, key);
  auto node = clsTreeNode::create();
  node->Init(parent, name, engine.lXSDIndex, name, collection);
  return node.get();  // owned by the parent
}

// A plain required element with its documentation, as the schema reader leaves it.
inline Params required(const std::string& documentation, Params more = {}) {
  Params p{{"Required", true}, {"MaxOccurs", std::string("")}, {"Documentation", documentation}};
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

inline Params optional(const std::string& documentation, Params more = {}) {
  Params p{{"Required", false}, {"MaxOccurs", std::string("")}, {"Documentation", documentation}};
  p.insert(p.end(), more.begin(), more.end());
  return p;
}

// A member of a choice of choiceCount alternatives; sequenceCount > 0 for a member of a
// sequence of that many children inside the choice.
inline Params choiceMember(const std::string& documentation, int32_t choiceCount,
                           bool choiceRequired, int32_t sequenceCount = 0,
                           const char* choiceMaxOccurs = nullptr) {
  Params p{{"Required", false},
           {"Choice", true},
           {"SequenceElementInChoice", sequenceCount > 0},
           {"Choice_Required", choiceRequired},
           {"ChoiceCount", choiceCount},
           {"MaxOccurs", std::string("")},
           {"Documentation", documentation}};
  if (sequenceCount > 0) p.emplace_back("ChoiceSequenceElementsCount", sequenceCount);
  if (choiceMaxOccurs) p.emplace_back("Choice_MaxOccurs", std::string(choiceMaxOccurs));
  return p;
}

// The rows as short texts, for whole-table comparisons.
inline std::vector<std::string> rowTexts(const clsXMLViewer& engine) {
  std::vector<std::string> texts;
  for (const auto& row : engine.checkResults()) texts.push_back(row.text);
  return texts;
}

inline std::vector<std::string> rowDescriptions(const clsXMLViewer& engine) {
  std::vector<std::string> texts;
  for (const auto& row : engine.checkResults()) texts.push_back(row.dsc);
  return texts;
}

inline std::string textParam(const clsTreeNode& node, const char* key) {
  const Value* value = node.param(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string("<none>");
}

}  // namespace ostrel::testing
