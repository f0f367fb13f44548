#include "plugins/MappedPageBlocks.h"
#include "platform/Trace.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/mman.h>

namespace {

struct Registry {
    std::mutex mutex; // guards blocks
    std::map<void*, std::uint64_t> blocks; // mapped block to its size
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void* MapPageBlock(int fd, std::uint64_t size)
{
    if (fd < 0 || size == 0)
        return nullptr;
    void* at = ::mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED)
        return nullptr;
    try {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().blocks.emplace(at, size);
    } catch (...) {
        platform::traceException(QStringLiteral("shared page block: keeping it"));
        ::munmap(at, std::size_t(size));
        return nullptr;
    }
    return at;
}

namespace {
// The size of a mapped block, no longer registered; 0 for any other block.
std::uint64_t unregister(void* block)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    const auto it = registry().blocks.find(block);
    if (it == registry().blocks.end())
        return 0;
    const std::uint64_t size = it->second;
    registry().blocks.erase(it);
    return size;
}
} // namespace

std::shared_ptr<void> TakeMappedPageBlock(void* block)
{
    const std::uint64_t size = unregister(block);
    if (size == 0)
        return nullptr;
    // Should the holder not be made, the block is unmapped there and then.
    return std::shared_ptr<void>(block, [size](void* p) { ::munmap(p, std::size_t(size)); });
}

void FreePageBlock(void* block)
{
    if (!block)
        return;
    if (const std::uint64_t size = unregister(block))
        ::munmap(block, std::size_t(size));
    else
        std::free(block);
}
