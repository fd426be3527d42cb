#include "platform/xml/xsd_values.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ostrel::xml {
namespace {

// A pattern matches whole values; one that is no expression does not compile.
TEST(XsdValues, Regexps) {
  const auto digits = XsdRegexp::compile("\\d{2}|[A-Z]{2}\\d{5}");
  ASSERT_NE(digits, nullptr);
  EXPECT_TRUE(digits->matches("12"));
  EXPECT_TRUE(digits->matches("RU01001"));
  EXPECT_FALSE(digits->matches("123"));
  EXPECT_FALSE(digits->matches("x12"));
  EXPECT_FALSE(digits->matches(""));
  EXPECT_TRUE(XsdRegexp::compile("\\d{0,2}")->matches(""));
  EXPECT_TRUE(XsdRegexp::compile("[А-Я]{2}")->matches("ЖЯ"));
  EXPECT_EQ(XsdRegexp::compile("(\\d{2"), nullptr);
  EXPECT_EQ(XsdRegexp::compile("[z-a]"), nullptr);
}

// A pattern is compiled once, whichever thread asks first.
TEST(XsdValues, OneCompiledFormPerPattern) {
  const std::string pattern = "[0-9]{4}-shared";
  std::vector<std::shared_ptr<const XsdRegexp>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, &pattern, i] { seen[i] = XsdRegexp::compile(pattern); });
  for (auto& thread : threads) thread.join();
  for (const auto& compiled : seen) {
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled, seen.front());
    EXPECT_TRUE(compiled->matches("2024-shared"));
  }
}

// Lexical spaces with their ranges, and values ordered by the type.
TEST(XsdValues, BuiltInTypes) {
  EXPECT_EQ(inLexicalSpace("dateTime", "2024-05-24T00:00:00.000+03:00"), true);
  EXPECT_EQ(inLexicalSpace("date", "2024-13-45"), false);
  EXPECT_EQ(inLexicalSpace("byte", "128"), false);
  EXPECT_EQ(inLexicalSpace("noSuchType", "1"), std::nullopt);
  EXPECT_TRUE(isBuiltInType("gYearMonth"));
  EXPECT_FALSE(isBuiltInType("Date"));
  EXPECT_EQ(compareValues("date", "2024-05-24", "2024-05-25"), -1);
  EXPECT_EQ(compareValues("double", "1E3", "1000"), 0);
  EXPECT_EQ(compareValues("decimal", "2", "1.999"), 1);
  EXPECT_EQ(compareValues("decimal", "x", "1"), std::nullopt);
}

}  // namespace
}  // namespace ostrel::xml
