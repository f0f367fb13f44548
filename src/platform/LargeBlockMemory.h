#pragma once

namespace platform {

// Called first thing in a program's main: every block of 1 MiB or more
// (a frame, a decoded picture) is mapped on its own and goes back to the
// system when it is freed.  Without it glibc raises its threshold after
// each large free, and the frames of a finished produce or a 4K clip that
// played stay in its heaps: the idle program keeps hundreds of megabytes.
void ReturnLargeBlocksWhenFreed();

// Once a job that held many frames is over: the free pages left inside the
// allocator's heaps (the decoder threads' smaller blocks) go back too.
void ReturnFreedMemory();

} // namespace platform
