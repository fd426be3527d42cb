#include "viewer/tree_search.h"

#include "tests/viewer/document_tree.h"
#include "viewer/tree_list_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::viewer {
namespace {

using testing::DocumentTree;
using testing::group;
using testing::value;

// 1 Doc: 2 Declarant (3 Name, 4 INN), 5 Goods with a text of its own (6 Description, 7 Weight
// without documentation), 8 Total
struct Fixture {
  Fixture() : tree(engine), search(engine.ctnXMLTree), items(numbering) {
    clsTreeNode* doc = tree.add(nullptr, group("Doc", "Документ"));
    clsTreeNode* declarant = tree.add(doc, group("Declarant", "Декларант"));
    tree.add(declarant, value("Name", "Наименование", "АО \"Лесопилка\""));
    tree.add(declarant, value("INN", "ИНН", "5401234567"));
    clsTreeNode* goods = tree.add(doc, value("Goods", "Товары", "груз"));
    tree.add(goods, value("Description", "Описание", "Доски обрезные"));
    tree.add(goods, value("Weight", "", "5000"));
    last = tree.add(doc, value("Total", "Итого", "1"));
    numbering.build(tree.root());
    search.setFoundMode(false);
  }

  clsXMLViewer engine;
  DocumentTree tree;
  TreeNumbering numbering;
  TreeSearch search;
  NumberedItems items;
  clsTreeNode* last = nullptr;
};

// The pattern: the text in capitals between two stars, its pattern characters kept.
TEST(TreeSearch, Pattern) {
  EXPECT_EQ(searchPattern("Декл"), "*ДЕКЛ*");
  EXPECT_EQ(searchPattern("a#[!b]?*"), "*A#[!B]?**");
  EXPECT_EQ(searchPattern(""), "**");
}

// One search from the top: the first hit in document order with its item and found text, or
// none.
TEST(TreeSearch, FirstHitFromTheTop) {
  struct Case {
    const char* name;
    SearchArea area;
    const char* text;
    int32_t item;  // 0: no hit
    bool expand;
    const char* foundText;
  };
  const std::vector<Case> cases = {
      {"small letters find capitals", SearchArea::Names, "декл", 2, true, "Декларант"},
      {"caption before name", SearchArea::Names, "ОПИС", 6, false, "Описание"},
      {"through the element's name", SearchArea::Names, "inn", 4, false, "INN (ИНН)"},
      {"caption is the name", SearchArea::Names, "weig", 7, false, "Weight"},
      {"? is any character", SearchArea::Names, "и?ого", 8, false, "Итого"},
      {"bracket list", SearchArea::Names, "[ДТ]ОВ", 5, true, "Товары"},
      {"negated bracket list", SearchArea::Names, "[!Д]ЕКЛ", 0, false, ""},
      {"empty text: the first node", SearchArea::Names, "", 1, true, "Документ"},
      {"no hit", SearchArea::Names, "Отправитель", 0, false, ""},
      {"value in capitals", SearchArea::Values, "лесопилка", 3, false,
       "Наименование = АО \"ЛЕСОПИЛКА\""},
      {"# is a digit", SearchArea::Values, "5#0", 4, false, "ИНН = 5401234567"},
      {"# is not a letter", SearchArea::Values, "#ос", 0, false, ""},
      {"a group's text is not tested", SearchArea::Values, "груз", 0, false, ""},
      {"empty text: the first value", SearchArea::Values, "", 3, false,
       "Наименование = АО \"ЛЕСОПИЛКА\""},
      {"names are not values", SearchArea::Values, "Итого", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const auto hit = f.search.findNext(c.text, c.area, f.items);
    ASSERT_EQ(hit.has_value(), c.item != 0);
    EXPECT_EQ(f.search.foundMode(), c.item != 0);
    if (!hit) {
      EXPECT_EQ(f.search.position(), f.tree.root());
      continue;
    }
    EXPECT_EQ(hit->item, c.item);
    EXPECT_EQ(hit->node, f.numbering.node(c.item));
    EXPECT_EQ(hit->expand, c.expand);
    EXPECT_EQ(hit->foundText, c.foundText);
  }
}

// Repeated searches find the following hits in document order; after the last one the search
// reports none and starts again at the top.
TEST(TreeSearch, FollowingHitsThenTheTopAgain) {
  Fixture f;
  std::vector<int32_t> found;
  for (int i = 0; i < 5; ++i) {
    const auto hit = f.search.findNext("ОВ", SearchArea::Names, f.items);
    found.push_back(hit ? hit->item : 0);
  }
  // "Наименование" and "Товары" hold "ОВ": 3, 5, then none, then 3 again.
  EXPECT_EQ(found, (std::vector<int32_t>{3, 5, 0, 3, 5}));

  Fixture g;
  found.clear();
  for (int i = 0; i < 5; ++i) {
    const auto hit = g.search.findNext("#", SearchArea::Values, g.items);
    found.push_back(hit ? hit->item : 0);
  }
  EXPECT_EQ(found, (std::vector<int32_t>{4, 7, 8, 0, 4}));
}

// A hit in the last node of the tree: the position is then none, and the next search says no
// hit and goes back to the top.
TEST(TreeSearch, HitInTheLastNode) {
  Fixture f;
  const auto hit = f.search.findNext("итого", SearchArea::Names, f.items);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node, f.last);
  EXPECT_EQ(f.search.position(), nullptr);
  EXPECT_TRUE(f.search.foundMode());
  EXPECT_FALSE(f.search.findNext("итого", SearchArea::Names, f.items));
  EXPECT_FALSE(f.search.foundMode());
  EXPECT_EQ(f.search.position(), f.tree.root());
  EXPECT_EQ(f.search.findNext("итого", SearchArea::Names, f.items)->item, 8);
}

// Leaving found mode (a new text or area) restarts at the top.
TEST(TreeSearch, LeavingFoundModeRestarts) {
  Fixture f;
  EXPECT_EQ(f.search.findNext("О", SearchArea::Names, f.items)->item, 1);
  EXPECT_EQ(f.search.findNext("О", SearchArea::Names, f.items)->item, 3);
  f.search.setFoundMode(false);
  EXPECT_EQ(f.search.position(), f.tree.root());
  EXPECT_EQ(f.search.findNext("О", SearchArea::Names, f.items)->item, 1);
}

// Nodes that the tree view does not show are walked over, and a node with an empty name never
// passes the name test.
TEST(TreeSearch, OnlyShownNamedNodes) {
  Fixture f;
  f.tree.add(f.last, value("Hidden", "Скрытый", "скрытое значение"));
  EXPECT_FALSE(f.search.findNext("скрыт", SearchArea::Names, f.items));
  EXPECT_FALSE(f.search.findNext("скрыт", SearchArea::Values, f.items));

  Fixture g;
  g.last->sItem.clear();
  EXPECT_FALSE(g.search.findNext("итого", SearchArea::Names, g.items));
  // The value test does not ask for the name.
  EXPECT_EQ(g.search.findNext("1", SearchArea::Values, g.items)->item, 4);
  EXPECT_EQ(g.search.findNext("1", SearchArea::Values, g.items)->item, 8);
}

// Without a document tree there is nothing to find.
TEST(TreeSearch, NoTree) {
  clsXMLViewer engine;
  TreeNumbering numbering;
  NumberedItems items(numbering);
  TreeSearch search(engine.ctnXMLTree);
  search.setFoundMode(false);
  EXPECT_FALSE(search.findNext("a", SearchArea::Names, items));
  EXPECT_FALSE(search.findNext("", SearchArea::Values, items));
}

}  // namespace
}  // namespace ostrel::viewer
