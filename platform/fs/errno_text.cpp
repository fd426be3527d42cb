#include "platform/fs/errno_text.h"

#include <cstring>

namespace ostrel::fs {
namespace {

// strerror_r comes in two forms, the C library deciding which; both are thread-safe, unlike
// strerror.
[[maybe_unused]] std::string described(int /*result*/, const char* buffer) { return buffer; }
[[maybe_unused]] std::string described(const char* result, const char* /*buffer*/) {
  return result ? result : "";
}

}  // namespace

std::string errnoText(int err) {
  char buffer[256] = {};
  return described(strerror_r(err, buffer, sizeof buffer), buffer);
}

}  // namespace ostrel::fs
