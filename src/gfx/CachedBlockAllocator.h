#pragma once

#include "gfx/BlockCache.h"
#include "platform/UninitialisedAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace gfx {

// An allocator for large working buffers that takes its blocks from the
// block cache and gives them back, so that a filter run after run writes
// into pages already mapped.  New elements are left uninitialised on
// resize, as platform::UninitialisedAllocator leaves them.
template <class T>
struct CachedBlockAllocator : platform::UninitialisedAllocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = CachedBlockAllocator<U>;
    };
    CachedBlockAllocator() = default;
    template <class U>
    CachedBlockAllocator(const CachedBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > (std::size_t(-1) - 64) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = rounded(n);
        void* mem = TakeCachedBlock(bytes);
        if (!mem)
            mem = std::aligned_alloc(64, bytes);
        if (!mem)
            throw std::bad_alloc();
        return static_cast<T*>(mem);
    }
    void deallocate(T* p, std::size_t n) noexcept { GiveCachedBlock(p, rounded(n)); }

    template <class U>
    bool operator==(const CachedBlockAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    // Whole 64-byte lines, as aligned_alloc needs; never zero bytes.
    static std::size_t rounded(std::size_t n)
    {
        return std::max<std::size_t>(64, (n * sizeof(T) + 63) & ~std::size_t(63));
    }
};

} // namespace gfx
