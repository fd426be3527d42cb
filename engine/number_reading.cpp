#include "engine/number_reading.h"

#include <charconv>
#include <string>

namespace ostrel {

std::optional<double> readNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  // from_chars wants no sign and at least one digit before a point in some forms; give it
  // "0" in front so ".5" and "7." read the same everywhere.
  std::string body = "0";
  body.append(text.substr(start));
  if (body.back() == '.') body.pop_back();
  double value = 0;
  auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace ostrel
