/*
 * Sets glibc's fast-bin size limit to zero, where M_MXFAST exists.
 */
#include "platform/process/allocator.h"

#include <malloc.h>

namespace ostrel::process {

void tuneAllocatorForTrees() {
#ifdef M_MXFAST
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace ostrel::process
