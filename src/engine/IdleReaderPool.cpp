/*
 * Holds video readers between cells, passing ownership in through give and out through take. One
 * mutex covers the list and its byte total, which change together, so bytes_ stays the sum over
 * idle_.
 */
#include "engine/IdleReaderPool.h"

#include <cmath>

namespace KerboVE {

void IdleReaderPool::give(const std::u16string& path, double ended, std::unique_ptr<VideoFrameReader> reader)
{
    // wanted_ is called before the lock is taken, so a slow answer does not hold up other threads.
    if (!reader || !reader->isOpen() || (wanted_ && !wanted_(path, ended, keepSeconds_)))
        return;
    const std::int64_t bytes = reader->decoderBytes();
    std::lock_guard<std::mutex> lock(mutex_);
    // Filling the budget exactly is allowed: with a budget of 100 and 80 held, a reader of 20 is
    // kept and one of 21 refused.
    if (idle_.size() >= most_ || bytes_ + bytes > budget_)
        return; // the reader is freed after the lock, with the arguments
    bytes_ += bytes;
    idle_.push_back(Idle{path, ended, bytes, std::move(reader)});
}

std::unique_ptr<VideoFrameReader> IdleReaderPool::take(const std::u16string& path, double source)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = idle_.end();
    double bestDistance = 0;
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->path != path)
            continue;
        double distance = 0;
        if (!it->reader->decodesForwardTo(source, &distance))
            distance = HUGE_VAL; // it seeks, as a new reader would, without opening the file
        // The first match is taken even at HUGE_VAL; a later one must be strictly nearer, so a tie
        // goes to the earliest given.
        if (best == idle_.end() || distance < bestDistance) {
            best = it;
            bestDistance = distance;
        }
    }
    if (best == idle_.end())
        return {};
    std::unique_ptr<VideoFrameReader> reader = std::move(best->reader);
    bytes_ -= best->bytes;
    idle_.erase(best);
    return reader;
}

void IdleReaderPool::dropFarFrom(double t)
{
    std::list<Idle> dropped; // freed after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = idle_.begin(); it != idle_.end();) {
        // Found before the splice, which moves the node into dropped, where ++it would go on.
        const auto next = std::next(it);
        if (std::abs(t - it->ended) > keepSeconds_) {
            bytes_ -= it->bytes;
            dropped.splice(dropped.end(), idle_, it);
        }
        it = next;
    }
}

std::size_t IdleReaderPool::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_.size();
}

std::int64_t IdleReaderPool::bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

} // namespace KerboVE
