#pragma once
// Document trees built by hand for the viewer's tests, the way the document reader leaves them:
// a bare container root, one root element per document, elements with their documentation,
// value and check result.

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"

#include <memory>
#include <string>
#include <utility>

namespace ostrel::viewer::testing {

struct Element {
  std::string name;
  std::string documentation;
  std::string value;
  // Absent, true or false (an error); the message goes with an error.
  enum class Check { None, Passed, Failed } check = Check::Passed;
  std::string message;
};

inline Element value(std::string name, std::string documentation, std::string text) {
  Element e;
  e.name = std::move(name);
  e.documentation = std::move(documentation);
  e.value = std::move(text);
  return e;
}
inline Element group(std::string name, std::string documentation) {
  return value(std::move(name), std::move(documentation), "");
}
inline Element failed(Element e, std::string message) {
  e.check = Element::Check::Failed;
  e.message = std::move(message);
  return e;
}

class DocumentTree {
public:
  explicit DocumentTree(clsXMLViewer& engine) : m_engine(engine) {
    engine.ctnXMLTree = clsTreeNode::create();
    engine.ctnXMLTree->Init(nullptr, "XMLTree", m_counter, "", std::make_shared<ParamCollection>());
  }
  clsTreeNode* root() const { return m_engine.ctnXMLTree.get(); }

  // Adds an element as the last child of parent (the container root when nullptr).
  clsTreeNode* add(clsTreeNode* parent, const Element& e) {
    auto params = std::make_shared<ParamCollection>();
    if (!e.documentation.empty()) params->add(Value(e.documentation), "Documentation");
    if (!e.value.empty()) params->add(Value(e.value), "TextValue");
    if (e.check != Element::Check::None) {
      params->add(Value(e.check == Element::Check::Passed), "CheckNodeResult_Bool");
      params->add(Value(e.message), "CheckNodeResult_Str");
    }
    auto node = clsTreeNode::create();
    node->Init(parent ? parent : root(), e.name, m_counter, "", params);
    return node.get();
  }

private:
  clsXMLViewer& m_engine;
  int32_t m_counter = 0;
};

}  // namespace ostrel::viewer::testing
