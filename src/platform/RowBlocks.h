#pragma once

#include <functional>

namespace platform {

// Runs fn(row) for rows 0..count-1 cut into one contiguous block per
// thread, the calling thread taking the first, and returns when every row
// is done.  Each row is run by exactly one thread, so a body that writes
// only its own row needs no lock.  `threads` 0 means one per processor the
// process may use; never more threads than rows.  A thread that cannot be
// started leaves its block to the caller.  For the lower modules, which lie
// below the render layer's row pool; fn must not throw.
void runRowBlocks(int count, int threads, const std::function<void(int)>& fn);

// The threads runRowBlocks would use for `count` rows.
int rowBlockThreads(int count, int threads);

} // namespace platform
