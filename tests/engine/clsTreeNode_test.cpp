#include "engine/clsTreeNode.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Builds root(a(a1, a2), b, a(x)) with numbers in pre-order.
struct Tree {
  NodePtr root = clsTreeNode::create();
  int32_t counter = 0;
  NodePtr add(clsTreeNode* parent, const std::string& name, const std::string& key = {}) {
    auto node = clsTreeNode::create();
    node->Init(parent, name, counter, key, std::make_shared<ParamCollection>());
    return node;
  }
  NodePtr a, a1, a2, b, a3, x;
  Tree() {
    root->Init(nullptr, "root", counter, "", std::make_shared<ParamCollection>());
    a = add(root.get(), "a");
    a1 = add(a.get(), "a1");
    a2 = add(a.get(), "a2");
    b = add(root.get(), "b");
    a3 = add(root.get(), "a");
    x = add(a3.get(), "x");
  }
};

// Fresh nodes: empty children, no sibling, never-initialised max index -1.
TEST(TreeNode, FreshNode) {
  auto n = clsTreeNode::create();
  EXPECT_EQ(n->Children.count(), 0u);
  EXPECT_EQ(n->NextSibling(), nullptr);
  EXPECT_EQ(n->CalculateMaxIndex(), -1);
  EXPECT_FALSE(n->Initialized());
  EXPECT_EQ(n->lIndex, -1);
}

// Navigation in document order, max index and search by number.
TEST(TreeNode, Navigation) {
  Tree t;
  EXPECT_EQ(t.a1->NextSibling(), t.a2.get());
  EXPECT_EQ(t.a2->NextSibling(), nullptr);
  EXPECT_EQ(t.a2->NextByOrder(), t.b.get());
  EXPECT_EQ(t.x->NextByOrder(), nullptr);
  EXPECT_EQ(t.root->NextSibling(), nullptr);
  EXPECT_EQ(t.root->CalculateMaxIndex(), 6);
  EXPECT_EQ(t.a->CalculateMaxIndex(), 3);
  EXPECT_EQ(t.root->SearchByIndex(6), t.x.get());
  EXPECT_EQ(t.root->SearchByIndex(99), nullptr);
  EXPECT_EQ(t.a3->lIndexAsChild, 3);
}

// Keys differing in letter case (Cyrillic too): only the first child is attached.
TEST(TreeNode, DuplicateKeysFoldCase) {
  for (auto [k1, k2] : {std::pair{"Name", "NAME"}, std::pair{"Имя", "ИМЯ"}}) {
    SCOPED_TRACE(k1);
    Tree t;
    auto first = t.add(t.b.get(), "n1", k1);
    auto second = t.add(t.b.get(), "n2", k2);
    EXPECT_EQ(t.b->Children.count(), 1u);
    EXPECT_EQ(second->Parent, t.b.get());
    EXPECT_EQ(second->lIndexAsChild, 1);
    EXPECT_EQ(*t.b->Children.find(k2), first);
  }
}

// A node's key reads back as it was given, letter case kept, "" for none, also for a node that
// a key of the same folded form kept out of the children.
TEST(TreeNode, KeyInParentReadsAsGiven) {
  Tree t;
  auto keyed = t.add(t.b.get(), "n1", "i:X");
  auto refused = t.add(t.b.get(), "n2", "I:x");
  EXPECT_EQ(keyed->sKeyInParent, "i:X");
  EXPECT_EQ(static_cast<const std::string&>(keyed->sKeyInParent), "i:X");
  EXPECT_EQ(refused->sKeyInParent, "I:x");
  EXPECT_EQ(t.b->Children.keyAt(1), "i:X");
  EXPECT_EQ(t.a->sKeyInParent, "");
  EXPECT_EQ(t.a->sKeyInParent.str(), "");
  EXPECT_EQ(t.root->Children.keyAt(1), "");
}

// Path selection: no backtracking for "/", all matches for "\", exact letter case.
TEST(TreeNode, Selection) {
  Tree t;
  EXPECT_EQ(t.root->SelectSingleNode(""), t.root.get());
  EXPECT_TRUE(t.root->SelectNodes("").empty());
  EXPECT_EQ(t.root->SelectSingleNode("a/x"), nullptr);
  auto found = t.root->SelectNodes("a\\x");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], t.x.get());
  EXPECT_EQ(t.root->SelectSingleNode("A"), nullptr);
  EXPECT_EQ(t.root->SelectNodes("a").size(), 2u);
  EXPECT_EQ(t.root->SelectSingleNode("a/a2"), t.a2.get());
  EXPECT_EQ(t.root->SelectSingleNode("a/"), nullptr);
}

// Terminate empties the shared parameter collection for every holder.
TEST(TreeNode, TerminateEmptiesSharedParams) {
  auto params = std::make_shared<ParamCollection>();
  params->add(Value{true}, "Required");
  auto n = clsTreeNode::create();
  int32_t c = 0;
  n->Init(nullptr, "n", c, "", params);
  n->Terminate();
  EXPECT_EQ(params->count(), 0u);
  EXPECT_EQ(n->collParams, nullptr);
}

}  // namespace
}  // namespace ostrel
