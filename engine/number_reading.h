#pragma once
// The number reader of the schema facets and of the value checks: an optional sign, digits and
// one optional decimal point followed by digits ("12", "-3.5", "+0.25", ".5", "7."). No exponent,
// no blanks, no group separators; anything else is not a number.

#include <optional>
#include <string_view>

namespace ostrel {

// The value of the text, or nullopt when it is not a number of the form above. At least one
// digit is needed ("-", "." and "" are not numbers); a value beyond the range of a double (too
// large or too small to tell from zero) is not a number either.
std::optional<double> readNumber(std::string_view text);

}  // namespace ostrel
