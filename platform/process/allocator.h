#pragma once
// Process-wide allocator settings of the executables.

namespace ostrel::process {

// The engine builds and frees trees of many small nodes. glibc keeps freed small blocks in
// "fast bins" that it consolidates whenever a large block is requested, which then costs a
// walk over all of them; without fast bins, small blocks go straight to the per-thread caches
// and the ordinary bins. Call once at the start of main().
void tuneAllocatorForTrees();

// Hands the memory that the allocator keeps free back to the system: with mimalloc (where the
// program is linked with it) its free pages, also those of threads that have ended; else the free
// space of glibc's arenas. A program that goes on after a large tree has been built calls it
// once the work that freed much memory is done, so that what it allocates next comes on top of
// what it holds rather than of what it held.
void returnFreedMemory();

}  // namespace ostrel::process
