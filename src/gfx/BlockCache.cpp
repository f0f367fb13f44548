#include "gfx/BlockCache.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace gfx {

namespace {

class BlockCache {
public:
    static constexpr std::size_t kMinBytes = std::size_t(1) << 20;
    static constexpr std::size_t kMaxBytes = std::size_t(384) << 20;
    static constexpr std::size_t kMaxBlocks = 24;

    void* take(std::size_t bytes)
    {
        if (bytes < kMinBytes)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        // The most recently freed block first: it is the likeliest in cache.
        for (std::size_t i = blocks_.size(); i-- > 0;) {
            if (blocks_[i].bytes == bytes) {
                void* mem = blocks_[i].mem;
                blocks_.erase(blocks_.begin() + std::ptrdiff_t(i));
                held_ -= bytes;
                return mem;
            }
        }
        return nullptr;
    }

    void give(void* mem, std::size_t bytes)
    {
        if (bytes < kMinBytes || bytes > kMaxBytes / 4) {
            std::free(mem);
            return;
        }
        std::vector<void*> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_.push_back(Block{mem, bytes});
            held_ += bytes;
            // The oldest blocks go first when the cache is over its caps.
            while (held_ > kMaxBytes || blocks_.size() > kMaxBlocks) {
                dropped.push_back(blocks_.front().mem);
                held_ -= blocks_.front().bytes;
                blocks_.erase(blocks_.begin());
            }
        }
        for (void* d : dropped)
            std::free(d);
    }

private:
    struct Block {
        void* mem;
        std::size_t bytes;
    };
    std::mutex mutex_; // guards blocks_ and held_
    std::vector<Block> blocks_;
    std::size_t held_ = 0;
};

// Never destroyed: pictures held by static objects may be released after
// any destructor of this file would have run.
BlockCache& blockCache()
{
    static BlockCache* cache = new BlockCache;
    return *cache;
}

} // namespace

void* TakeCachedBlock(std::size_t bytes)
{
    return blockCache().take(bytes);
}

void GiveCachedBlock(void* mem, std::size_t bytes)
{
    blockCache().give(mem, bytes);
}

} // namespace gfx
