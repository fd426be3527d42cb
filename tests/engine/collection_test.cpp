#include "engine/collection.h"
#include "engine/param_collection.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace ostrel
