#pragma once
// Process-wide allocator settings of the executables.

namespace ostrel::process {

// The engine builds and frees trees of many small nodes. glibc keeps freed small blocks in
// "fast bins" that it consolidates whenever a large block is requested, which then costs a
// walk over all of them; without fast bins, small blocks go straight to the per-thread caches
// and the ordinary bins. Call once at the start of main().
void tuneAllocatorForTrees();

}  // namespace ostrel::process
