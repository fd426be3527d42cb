#pragma once
// How the DOM writes the characters of a text or an attribute value, for the library's writers
// that must give the same bytes.

#include <string>
#include <string_view>

namespace ostrel::xml::detail {

// Appends the text with "<", ">", "&" and CR written as references, and in an attribute value
// also '"', tab and LF.
void appendEscaped(std::string& out, std::string_view text, bool attribute);

}  // namespace ostrel::xml::detail
