#pragma once
// How the engine writes numbers into its texts: a whole-valued number without a fractional
// part ("50", "-2147483648", "4294967295"), any other in the shortest decimal form that reads
// back as the same number, with a point ("0.5"), never with an exponent.

#include <string>

namespace ostrel {

std::string formatNumber(double value);

}  // namespace ostrel
