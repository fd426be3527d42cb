#include "platform/text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::text {
namespace {

// Valid text is folded and upper-cased by Unicode; text that is not valid UTF-8 (a stray byte,
// a cut sequence, an overlong form) comes back as it is, its ASCII letters too.
TEST(Unicode, FoldAndUpperCase) {
  const struct {
    std::string text;
    std::string folded;
    std::string upper;
  } cases[] = {
      {"DataType", "datatype", "DATATYPE"},
      {"Straße", "strasse", "STRASSE"},
      {"ПриВет", "привет", "ПРИВЕТ"},
      {"AbC\xFF", "AbC\xFF", "AbC\xFF"},
      {"Яя\xD0", "Яя\xD0", "Яя\xD0"},
      {"Ab\xC0\xAF", "Ab\xC0\xAF", "Ab\xC0\xAF"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(foldCase(c.text), c.folded);
    EXPECT_EQ(toUpper(c.text), c.upper);
  }
  EXPECT_FALSE(isValidUtf8("AbC\xFF"));
  EXPECT_TRUE(isValidUtf8("ПриВет"));
}

// Only the first character is upper-cased; a first byte that starts no character stays.
TEST(Unicode, UpperFirst) {
  EXPECT_EQ(upperFirst("товар"), "Товар");
  EXPECT_EQ(upperFirst("abc"), "Abc");
  EXPECT_EQ(upperFirst("\xFF"
                       "abc"),
            "\xFF"
            "abc");
  EXPECT_EQ(upperFirst(""), "");
}

// Windows-1251 bytes; a character outside the code page becomes "?".
TEST(Unicode, Windows1251) {
  EXPECT_EQ(toWindows1251("Aя №\r\n"), std::string("A\xFF \xB9\r\n"));
  EXPECT_EQ(toWindows1251("日本 €"), std::string("?? \x88"));
  EXPECT_EQ(toWindows1251("Ё"), std::string("\xA8"));
}

}  // namespace
}  // namespace ostrel::text
