/*
 * Sizes the picture limit from physical memory, as a share that shrinks while memory grows.
 */
#include "engine/MemoryBudget.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace KerboVE {

std::int64_t pictureMemoryLimit(std::uint64_t physicalBytes)
{
    const double total = double(std::max<std::uint64_t>(physicalBytes, 1 << 20));
    // With 256 MiB, 2.4 / 16 gives 0.15, some 38 MiB; from about 1.2 GiB up the lower bound holds.
    const double factor = std::clamp(2.4 / std::sqrt(total / 1048576.0), 0.07, 0.32);
    return std::int64_t(total * factor);
}

std::int64_t pictureMemoryLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 when it cannot tell; 1 GiB is assumed then, a limit of about 77 MiB.
    if (pages <= 0 || pageSize <= 0)
        return pictureMemoryLimit(std::uint64_t(1) << 30);
    return pictureMemoryLimit(std::uint64_t(pages) * std::uint64_t(pageSize));
}

} // namespace KerboVE
