#include "platform/process/allocator.h"

#include <malloc.h>

// mimalloc's collection when the program is linked with it (the executables that take it,
// ostrel_fast_allocator); null otherwise. The name is mimalloc's.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" void mi_collect(bool force) __attribute__((weak));

namespace ostrel::process {

void tuneAllocatorForTrees() {
#ifdef M_MXFAST
  mallopt(M_MXFAST, 0);
#endif
}

void returnFreedMemory() {
  // Forced, from the main thread, it takes over the pages of the threads that have ended.
  if (mi_collect) {
    mi_collect(true);
    return;
  }
  (void)malloc_trim(0);
}

}  // namespace ostrel::process
