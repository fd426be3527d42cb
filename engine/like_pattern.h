#pragma once
// The pattern language of clauses and name tests: the whole value matches the whole pattern;
// "?" any one character, "*" any run (none included), "#" one digit 0-9, "[list]" one character
// of the list, "[!list]" one character not in it; a list may hold ranges "a-z" (by code);
// every other character matches itself, letter case included. Characters are Unicode code points.

#include <string_view>

namespace ostrel {

bool matchesLike(std::string_view value, std::string_view pattern);

}  // namespace ostrel
