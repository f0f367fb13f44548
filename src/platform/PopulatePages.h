#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

// Makes the pages of [begin, begin + bytes) present and writable in one call,
// their contents as they are (fresh ones zero): about half the kernel's time
// of faulting them in one by one as a first write goes.  For large buffers
// about to be written whole; a thread populates the part it will write.
// Nothing happens where the system cannot do it.
inline void PopulatePages(void* begin, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    static const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || bytes == 0)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(begin) & ~std::uintptr_t(page - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)begin, (void)bytes;
#endif
}

} // namespace platform
