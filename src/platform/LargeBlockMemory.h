#pragma once

namespace platform {

// Called first thing in the main of every program that holds frames (the
// editor, the recorder, the picture decoder's helper): every block of
// 1 MiB or more (a frame, a decoded picture) is mapped on its own and goes
// back to the system when it is freed.  Without it glibc raises its
// threshold after each large free, and the frames of a finished produce or
// of a 4K clip that played stay in its heaps: the idle program keeps
// hundreds of megabytes.  The threads share at most one heap a usable
// processor.  A setting the user gave glibc (GLIBC_TUNABLES,
// MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_, MALLOC_ARENA_MAX) is left
// as given.
void ReturnLargeBlocksWhenFreed();

// Whether the user's environment sets the allocator's tunable `name`
// ("mmap_threshold", "trim_threshold"): `tunables` is GLIBC_TUNABLES,
// `alias` the old variable of the same tunable (MALLOC_..._); either may
// be null.
bool UserTunesAllocator(const char* tunables, const char* alias, const char* name);

// Once a job that held many frames is over: the free pages left inside the
// allocator's heaps (the decoder threads' smaller blocks) go back too,
// except what the other threads' heaps keep free at their tops.
void ReturnFreedMemory();

} // namespace platform
