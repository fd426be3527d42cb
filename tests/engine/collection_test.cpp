#include "engine/collection.h"
#include "engine/param_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace ostrel {
namespace {

// Lookups fold case (Cyrillic too) in small collections and in indexed large ones alike, and
// the first item under a key stands.
TEST(KeyedCollection, FoldedLookupsSmallAndLarge) {
  for (int extra : {0, 40}) {
    SCOPED_TRACE(extra);
    KeyedCollection<int> c;
    for (int i = 0; i < extra; ++i) ASSERT_TRUE(c.add(i, "k" + std::to_string(i)));
    ASSERT_TRUE(c.add(1, "Documentation"));
    ASSERT_TRUE(c.add(2, "Наименование"));
    EXPECT_FALSE(c.add(3, "DOCUMENTATION"));
    EXPECT_FALSE(c.add(4, "НАИМЕНОВАНИЕ"));
    ASSERT_TRUE(c.add(5));  // no key
    EXPECT_EQ(c.count(), static_cast<std::size_t>(extra) + 3);
    ASSERT_NE(c.find("documentation"), nullptr);
    EXPECT_EQ(*c.find("documentation"), 1);
    ASSERT_NE(c.find("наименование"), nullptr);
    EXPECT_EQ(*c.find("наименование"), 2);
    EXPECT_EQ(c.find(""), nullptr);
    EXPECT_EQ(c.find("Documentatio"), nullptr);
    EXPECT_EQ(c.keyAt(static_cast<std::size_t>(extra) + 1), "Documentation");
    c.remove(static_cast<std::size_t>(extra) + 1);
    EXPECT_EQ(c.find("Documentation"), nullptr);
    EXPECT_EQ(*c.find("НаИменование"), 2);
  }
}

// Entries stay in order and found through growth, copies, removal and giving back the room:
// small and indexed collections alike, with values that own memory.
TEST(KeyedCollection, EntriesSurviveGrowthCopiesAndShrinking) {
  for (int n : {1, 5, 40}) {
    SCOPED_TRACE(n);
    KeyedCollection<std::string> c;
    c.reserve(3);
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(c.add(std::string(20, static_cast<char>('a' + i % 26)), "k" + std::to_string(i)));
    c.shrinkToFit();
    KeyedCollection<std::string> copy = c;
    ASSERT_TRUE(copy.add("tail", "tail"));
    copy.remove(1);
    KeyedCollection<std::string> moved = std::move(copy);
    EXPECT_EQ(c.count(), static_cast<std::size_t>(n));
    EXPECT_EQ(moved.count(), static_cast<std::size_t>(n));
    EXPECT_EQ(c.find("tail"), nullptr);
    ASSERT_NE(moved.find("tail"), nullptr);
    EXPECT_EQ(*moved.find("tail"), "tail");
    EXPECT_EQ(moved.find("k0"), nullptr);
    for (int i = 0; i < n; ++i) {
      const std::string key = "k" + std::to_string(i);
      ASSERT_NE(c.find(key), nullptr);
      EXPECT_EQ(*c.find(key), std::string(20, static_cast<char>('a' + i % 26)));
      EXPECT_EQ(c.keyAt(static_cast<std::size_t>(i) + 1), key);
      if (i > 0) {
        EXPECT_EQ(moved.keyAt(static_cast<std::size_t>(i)), key);
      }
    }
    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.find("k0"), nullptr);
  }
}

// A layered parameter collection reads as one: shared entries first, their keys not added
// again, and a change of a shared value stays with the one node that made it.
TEST(ParamCollection, SharedLayer) {
  auto layer = std::make_shared<ParamCollection::Layer>();
  layer->add(Value{std::string("Doc")}, "Documentation");
  layer->add(Value{int32_t{8}}, "DataType");
  ParamCollection a(layer), b(layer);
  EXPECT_FALSE(a.add(Value{int32_t{3}}, "datatype"));
  EXPECT_TRUE(a.add(Value{std::string("x")}, "TextValue"));
  ASSERT_EQ(a.count(), 3u);
  EXPECT_EQ(a.keyAt(1), "Documentation");
  EXPECT_EQ(a.keyAt(3), "TextValue");
  std::string keys;
  for (const auto& entry : a) keys += entry.key() + ";";
  EXPECT_EQ(keys, "Documentation;DataType;TextValue;");

  *a.find("DataType") = Value{int32_t{5}};
  EXPECT_EQ(std::get<int32_t>(*std::as_const(a).find("DataType")), 5);
  EXPECT_EQ(std::get<int32_t>(*std::as_const(b).find("DataType")), 8);
  EXPECT_EQ(a.keyAt(3), "TextValue");
  a.clear();
  EXPECT_EQ(a.count(), 0u);
  EXPECT_EQ(b.count(), 2u);
}

// A trailing shared layer ends the collection; an addition or a change takes it over in order.
TEST(ParamCollection, TrailingSharedLayer) {
  auto front = std::make_shared<ParamCollection::Layer>();
  front->add(Value{std::string("Doc")}, "Documentation");
  auto end = std::make_shared<ParamCollection::Layer>();
  end->add(Value{true}, "CheckNodeResult_Bool");
  end->add(Value{std::string()}, "CheckNodeResult_Str");
  ParamCollection a(front), b(front);
  ASSERT_TRUE(a.add(Value{std::string("x")}, "TextValue"));
  EXPECT_FALSE(a.addSharedEnd(nullptr));
  ASSERT_TRUE(a.addSharedEnd(end));
  EXPECT_FALSE(a.addSharedEnd(end));
  ASSERT_TRUE(b.addSharedEnd(end));
  auto keys = [](const ParamCollection& c) {
    std::string out;
    for (const auto& entry : c) out += entry.key() + ";";
    return out;
  };
  EXPECT_EQ(keys(a), "Documentation;TextValue;CheckNodeResult_Bool;CheckNodeResult_Str;");
  EXPECT_EQ(a.count(), 4u);
  EXPECT_EQ(a.keyAt(4), "CheckNodeResult_Str");
  EXPECT_TRUE(std::get<bool>(*std::as_const(a).find("checknoderesult_bool")));
  EXPECT_FALSE(a.add(Value{false}, "CheckNodeResult_Bool"));
  ASSERT_TRUE(a.add(Value{std::string("f.xml")}, "XMLFile"));
  EXPECT_EQ(keys(a), "Documentation;TextValue;CheckNodeResult_Bool;CheckNodeResult_Str;XMLFile;");
  *b.find("CheckNodeResult_Bool") = Value{false};
  EXPECT_FALSE(std::get<bool>(*std::as_const(b).find("CheckNodeResult_Bool")));
  EXPECT_TRUE(std::get<bool>(*std::as_const(a).find("CheckNodeResult_Bool")));
  EXPECT_EQ(keys(b), "Documentation;CheckNodeResult_Bool;CheckNodeResult_Str;");
  // A layer whose key is present already is refused.
  ParamCollection c;
  c.add(Value{true}, "CheckNodeResult_Bool");
  EXPECT_FALSE(c.addSharedEnd(end));
  EXPECT_EQ(c.count(), 1u);
}

// A query's folded view points into the query: it can be neither copied nor moved, so that no
// copy can be left viewing a buffer that has gone.
static_assert(!std::is_copy_constructible_v<collection_detail::FoldedQuery>);
static_assert(!std::is_copy_assignable_v<collection_detail::FoldedQuery>);
static_assert(!std::is_move_constructible_v<collection_detail::FoldedQuery>);
static_assert(!std::is_move_assignable_v<collection_detail::FoldedQuery>);

// The folded form of short and long ASCII keys, Cyrillic and invalid UTF-8 (kept as it is),
// with the hash of that form.
TEST(FoldedQuery, FoldsKeys) {
  const std::string longKey = "Key" + std::string(70, 'X');
  const std::string longFolded = "key" + std::string(70, 'x');
  const struct {
    std::string key;
    std::string folded;
  } cases[] = {
      {"DataType", "datatype"},
      {longKey, longFolded},
      {"НаИменование", "наименование"},
      {"AB\xD0", "AB\xD0"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const collection_detail::FoldedQuery query(c.key);
    EXPECT_EQ(query.folded(), c.folded);
    EXPECT_EQ(query.hash(), collection_detail::foldedHash(c.folded));
  }
}

}  // namespace
}  // namespace ostrel
