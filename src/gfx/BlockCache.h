#pragma once

#include <cstddef>

namespace gfx {

// Freed pixel memory kept for the next picture of the same byte size, for
// the render layer's bitmaps and the image core's pictures alike.  Every
// composition step and every filter run makes and drops frame-sized
// pictures; fresh blocks of that size come straight from the kernel and
// cost a page fault per page, which also serialises the workers that touch
// them first.  Blocks are std::aligned_alloc memory.

// A kept block of exactly bytes, or null (none kept, or below the size
// worth keeping).
void* TakeCachedBlock(std::size_t bytes);
// Keeps mem (bytes long) or frees it; the oldest kept blocks are freed when
// the cache is over its caps.
void GiveCachedBlock(void* mem, std::size_t bytes);

} // namespace gfx
