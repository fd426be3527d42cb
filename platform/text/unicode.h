#pragma once
// Unicode helpers over UTF-8 strings: case folding and upper-casing (ICU), character counts,
// code points and the Windows-1251 code of a character.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::text {

// Unicode full case folding; ASCII-only input takes a fast path. Text that is not valid UTF-8
// is returned unchanged (its ASCII letters too), so that it only ever equals itself.
std::string foldCase(std::string_view s);

// Unicode upper-casing (root locale); text that is not valid UTF-8 is returned unchanged.
std::string toUpper(std::string_view s);

// Whether text begins with head, letter case ignored (simple case folding, character by
// character); on success headBytes is the length in bytes of the matching beginning of text.
bool startsWithIgnoringCase(std::string_view text, std::string_view head, std::size_t& headBytes);

// Upper-cases only the first character, leaving the rest unchanged.
std::string upperFirst(std::string_view s);

// Number of Unicode characters (code points); an invalid byte counts as one character.
std::size_t charLength(std::string_view s);

// Code points of a UTF-8 text; an invalid byte becomes U+FFFD.
std::u32string toCodePoints(std::string_view s);

// UTF-8 text of code points.
std::string fromCodePoints(std::u32string_view s);
void appendUtf8(std::string& out, char32_t c);

// The byte of the character in the Windows-1251 code page, or 63 ("?") when it has none.
int cp1251Code(char32_t c);
// UTF-8 text in the Windows-1251 code page; a character that it lacks becomes "?".
std::string toWindows1251(std::string_view utf8);

// True when the text is well-formed UTF-8.
bool isValidUtf8(std::string_view s);

}  // namespace ostrel::text
