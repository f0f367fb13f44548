#pragma once

#include <functional>

namespace platform {

// Runs fn(begin, end) over rows 0..count-1 in blocks of `block` rows on the
// calling thread and on up to `threads` - 1 threads of one pool the whole
// process shares (started on first use, as many as the processors it may
// use, less one), and returns when every block is done. Blocks are taken
// as they come: the caller works through them itself and waits only for
// blocks a helper has begun, so a helper that is slow to wake (a busy
// machine, other callers) costs no more than doing the rows alone. Each
// row is run by exactly one thread; fn must not throw. For work done for
// every frame, where runRowBlocks would start threads each time.
void runSharedRowBlocks(int count, int block, int threads, const std::function<void(int begin, int end)>& fn);

} // namespace platform
