// ostrel-xmlcheck: the command-line checker. Everything but the process seams is in run().
#include "apps/ostrel-xmlcheck/xmlcheck.h"
#include "platform/process/allocator.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace {

// Under the sanitizers everything is freed, so that their leak check sees a clean end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreeAtEnd = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFreeAtEnd = true;
#else
constexpr bool kFreeAtEnd = false;
#endif
#else
constexpr bool kFreeAtEnd = false;
#endif

}  // namespace

int main(int argc, char** argv) {
  ostrel::process::tuneAllocatorForTrees();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return ostrel::xmlcheck::run(args, std::getenv("OSTREL_SCHEMES_DIR"), std::cout, std::cerr,
                               ::isatty(STDERR_FILENO) == 1, !kFreeAtEnd);
}
