/*
 * Remembers which page blocks are shared-memory mappings, keyed by address in one process-wide
 * table, so that a bare pointer can later be told from a malloc block. Mapping adds an entry;
 * taking or freeing a block first removes it under the lock. The unmapping and its callback run
 * after the lock is released.
 */
#include "plugins/MappedPageBlocks.h"
#include "platform/Trace.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/mman.h>

namespace {

struct Mapped {
    std::uint64_t size = 0;
    std::function<void()> unmapped;
};

struct Registry {
    std::mutex mutex; // guards blocks
    std::map<void*, Mapped> blocks; // by where each is mapped
};

Registry& registry()
{
    static Registry r;
    return r;
}

void unmap(void* block, Mapped& m)
{
    ::munmap(block, std::size_t(m.size));
    if (m.unmapped)
        m.unmapped();
}

} // namespace

void* MapPageBlock(int fd, std::uint64_t size, std::function<void()> unmapped)
{
    if (fd < 0 || size == 0)
        return nullptr;
    void* at = ::mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED)
        return nullptr;
    try {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().blocks.emplace(at, Mapped{size, std::move(unmapped)});
    } catch (...) {
        platform::traceException(QStringLiteral("shared page block: keeping it"));
        ::munmap(at, std::size_t(size));
        return nullptr;
    }
    return at;
}

namespace {
// The block's record, no longer registered; a size of 0 for any other block.
Mapped unregister(void* block)
{
    // Lookup and removal share one lock, so when two callers pass the same address only one of
    // them gets the record.
    std::lock_guard<std::mutex> lock(registry().mutex);
    const auto it = registry().blocks.find(block);
    if (it == registry().blocks.end())
        return Mapped{};
    Mapped m = std::move(it->second);
    registry().blocks.erase(it);
    return m;
}
} // namespace

std::shared_ptr<void> TakeMappedPageBlock(void* block)
{
    Mapped m = unregister(block);
    if (m.size == 0)
        return nullptr;
    std::shared_ptr<Mapped> record;
    try {
        // Copied rather than moved, so m still has its size and callback if this throws. The entry
        // has already left the registry, so the catch below must do the unmapping.
        record = std::make_shared<Mapped>(m);
    } catch (...) {
        unmap(block, m);
        throw;
    }
    // Should the holder not be made, the block is unmapped there and then.
    return std::shared_ptr<void>(block, [record](void* p) { unmap(p, *record); });
}

void FreePageBlock(void* block)
{
    if (!block)
        return;
    if (Mapped m = unregister(block); m.size)
        unmap(block, m);
    else
        std::free(block);
}
