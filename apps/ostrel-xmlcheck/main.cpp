// ostrel-xmlcheck: the command-line checker. Everything but the process seams is in run().
#include "apps/ostrel-xmlcheck/xmlcheck.h"
#include "platform/process/allocator.h"
#include "services/schemes_setting.h"

#include <unistd.h>

#ifdef OSTREL_WITH_MIMALLOC
#include <mimalloc.h>
#endif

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
#ifdef OSTREL_WITH_MIMALLOC
  // A check's tree takes hundreds of megabytes for a large document: in 2 MiB pages, where the
  // system gives them, it costs far fewer page faults. MIMALLOC_LARGE_OS_PAGES=0 turns it off.
  mi_option_set_enabled_default(mi_option_large_os_pages, true);
#endif
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return ostrel::xmlcheck::run(args, std::getenv("OSTREL_SCHEMES_DIR"), std::cout, std::cerr,
                               ::isatty(STDERR_FILENO) == 1, !kFreeAtEnd,
                               [] { return ostrel::savedSchemesDir(); });
}
