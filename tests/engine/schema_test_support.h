#pragma once
// Helpers of the schema reader tests: a fresh temporary schema folder, an engine reading from
// it with a recording prompter, and a compact text of a node's parameters.

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/support/temp_dir.h"

namespace ostrel::schema_test {

using TempDir = ::ostrel::test_support::TempDir;

// The text of one value: booleans true/false, integers i:N, doubles d:N, texts in quotes,
// lists in brackets.
inline std::string describeValue(const Value& value) {
  std::ostringstream out;
  if (const auto* b = std::get_if<bool>(&value)) {
    out << (*b ? "true" : "false");
  } else if (const auto* i = std::get_if<int32_t>(&value)) {
    out << "i:" << *i;
  } else if (const auto* d = std::get_if<double>(&value)) {
    out.precision(17);
    out << "d:" << *d;
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    out << '"' << *s << '"';
  } else if (const auto* l = std::get_if<StringList>(&value)) {
    out << '[';
    bool first = true;
    for (const std::string& item : *l) {
      if (!first) out << ',';
      first = false;
      out << item;
    }
    out << ']';
  }
  return out.str();
}

// "Key=value; Key=value ..." in collection order.
inline std::string describeParams(const clsTreeNode* node) {
  if (!node || !node->collParams) return "<none>";
  std::string text;
  for (const auto& entry : *node->collParams) {
    if (!text.empty()) text += "; ";
    text += entry.key() + "=" + describeValue(entry.value);
  }
  return text;
}

// The names of a node's children, joined by ",".
inline std::string childNames(const clsTreeNode* node) {
  std::string text;
  if (!node) return "<none>";
  for (const auto& child : node->Children) {
    if (!text.empty()) text += ",";
    text += child.value->sItem;
  }
  return text;
}

// A schema document of the namespace ns under its own prefix, with further namespace
// declarations (extra, written as attributes) and the body.
inline std::string schema(const std::string& body, const std::string& prefix = "t",
                          const std::string& ns = "urn:t", const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:" +
         prefix + "=\"" + ns + "\" " + extra + " targetNamespace=\"" + ns +
         "\" elementFormDefault=\"qualified\">\n" + body + "</xs:schema>\n";
}

// An xs:import of the namespace from the file.
inline std::string import(const std::string& ns, const std::string& file) {
  return "<xs:import namespace=\"" + ns + "\" schemaLocation=\"" + file + "\"/>\n";
}

// An engine on a fresh schema folder whose messages are recorded.
struct SchemaFixture {
  TempDir dir;
  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope{prompter};
  clsXMLViewer engine;

  SchemaFixture() { engine.sSchemesDir = dir.slashed(); }

  // Writes title.xsd and reads it into the engine's tree.
  bool read(const std::string& title, const std::string& text, bool correction = true) {
    dir.write(title + ".xsd", text);
    return engine.ReadXSD(engine.ctnXSDTree, title, correction);
  }
  clsTreeNode* node(const std::string& path) { return engine.ctnXSDTree->SelectSingleNode(path); }
};

}  // namespace ostrel::schema_test
