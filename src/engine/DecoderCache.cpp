#include "engine/DecoderCache.h"

#include "engine/PlayingPlayers.h"
#include "platform/LargeBlockMemory.h"
#include "platform/Trace.h"
#include "platform/UsableProcessors.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace KerboVE {

namespace {
// How often the closer looks whether a player started.
constexpr std::chrono::milliseconds kPlayingLook{500};
// A picture this little after the one asked before it in the file goes
// on decoding from there (as VideoFrameReader decodes forward).
constexpr double kOnwardSeconds = 2.0;
} // namespace

DecoderCache::DecoderCache(std::shared_ptr<MemoryBudget> budget, Limits limits)
    : budget_(budget ? std::move(budget) : std::make_shared<MemoryBudget>(pictureMemoryLimit())), limits_(limits)
{
}

DecoderCache::~DecoderCache()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The closer only waits on wake_ and closes decoders nobody uses.
    if (closer_.joinable())
        closer_.join();
    clear();
}

std::int64_t DecoderCache::shareBytes() const
{
    return std::int64_t(double(budget_->limit()) * std::clamp(limits_.share, 0.0, 1.0));
}

int DecoderCache::threadsFor(const AVCodecParameters& stream) const
{
    std::int64_t room = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        room = std::min(shareBytes() - bytes_, budget_->room());
    }
    // One thread always: a decoder past the room closes the others after
    // its picture, rather than making none.
    return VideoFrameReader::threadsWithin(stream, std::min(limits_.mostThreads, platform::usableProcessors()), room);
}

std::shared_ptr<DecoderCache::Entry> DecoderCache::acquire(const std::u16string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->path == path) {
            auto e = *it;
            entries_.splice(entries_.begin(), entries_, it);
            ++e->users;
            return e;
        }
    }
    auto e = std::make_shared<Entry>();
    e->path = path;
    e->users = 1;
    entries_.push_front(e);
    if (!closer_.joinable())
        closer_ = std::thread([this] { closeIdle(); });
    wake_.notify_all(); // a closer with nothing to watch waits for this
    return e;
}

void DecoderCache::dropLocked(Entries::iterator it, Entries* dropped)
{
    bytes_ -= (*it)->bytes;
    budget_->charge(-(*it)->bytes);
    (*it)->bytes = 0;
    dropped->splice(dropped->begin(), entries_, it);
}

void DecoderCache::release(const std::shared_ptr<Entry>& entry, bool broken)
{
    // Measured under the entry's own lock, before the cache's: the reader
    // is the caller's until it lets go of that.
    std::int64_t held = 0;
    {
        std::lock_guard<std::mutex> lock(entry->mutex);
        held = entry->reader && !broken ? entry->reader->decoderBytes() : 0;
    }
    // Dropped decoders are closed after the lock is let go, so that other
    // threads' look-ups do not wait for a file to close.
    Entries dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --entry->users;
        entry->lastUse = std::chrono::steady_clock::now();
        const auto self = std::find(entries_.begin(), entries_.end(), entry);
        if (self != entries_.end()) {
            bytes_ += held - entry->bytes;
            budget_->charge(held - entry->bytes);
            entry->bytes = held;
            // A changed or broken file is opened afresh next time.
            if (broken)
                dropLocked(self, &dropped);
        }
        // The least recently used first; a decoder in use elsewhere stays
        // until its caller is done.
        for (auto it = entries_.end(); it != entries_.begin() && (bytes_ > shareBytes() || budget_->used() > budget_->limit());) {
            --it;
            if (*it == entry || (*it)->users > 0)
                continue;
            dropLocked(it++, &dropped);
        }
    }
    if (!dropped.empty()) {
        dropped.clear();
        platform::ReturnFreedMemory();
    }
}

void DecoderCache::closeIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (entries_.empty()) {
            wake_.wait(lock);
            continue;
        }
        wake_.wait_for(lock, std::min<std::chrono::milliseconds>(limits_.idle / 4, kPlayingLook)
                                 + std::chrono::milliseconds(1));
        // While the preview plays, what single frames kept open is only in
        // its way: the player's own decoders need the memory.
        const auto now = std::chrono::steady_clock::now();
        const auto before = anyTimelinePlaying() ? now : now - limits_.idle;
        Entries dropped;
        for (auto it = entries_.begin(); it != entries_.end();) {
            const auto next = std::next(it);
            if ((*it)->users == 0 && (*it)->lastUse <= before)
                dropLocked(it, &dropped);
            it = next;
        }
        ++idleLooks_;
        if (dropped.empty())
            continue;
        lock.unlock();
        dropped.clear();
        platform::ReturnFreedMemory();
        lock.lock();
    }
}

bool DecoderCache::holds(const std::u16string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::shared_ptr<Entry>& e : entries_)
        if (e->path == path && e->bytes > 0)
            return true;
    return false;
}

KerboVEMediaSample* DecoderCache::sampleAt(const std::u16string& path, double t, int32_t format, int32_t* width,
                                           int32_t* height)
{
    const auto pick = [this](const AVCodecParameters& stream) { return threadsFor(stream); };
    // A first picture of a file not open here (an imported file's
    // thumbnail) comes from a reader that skips the stream probe where the
    // header suffices; such a reader is not kept, as it knows no times.
    std::unique_ptr<VideoFrameReader> opened;
    if (!(t > 0) && !holds(path)) {
        auto first = std::make_unique<VideoFrameReader>();
        first->setThreadPicker(pick);
        if (first->openForFirstPicture(path, nullptr)) {
            if (first->knowsTimes()) {
                opened = std::move(first);
            } else if (KerboVEMediaSample* s =
                           first->sampleAt(0.0, format, width ? *width : 0, height ? *height : 0, 0, true)) {
                if (width)
                    *width = s->GetWidth();
                if (height)
                    *height = s->GetHeight();
                return s;
            }
        }
    }
    std::shared_ptr<Entry> e = acquire(path);
    KerboVEMediaSample* s = nullptr;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(e->mutex);
        if (!e->reader && opened)
            e->reader = std::move(opened);
        if (!e->reader) {
            auto reader = std::make_unique<VideoFrameReader>();
            reader->setThreadPicker(pick);
            std::string error;
            if (reader->open(path, &error)) {
                e->reader = std::move(reader);
            } else {
                platform::traceWarning(QString::fromStdString("engine: " + error));
                failed = true;
            }
        }
        if (e->reader) {
            // A decoder is kept for the next picture only while the
            // pictures go on through the file (a strip, a scrub): a lone
            // picture from inside a file, a cut's thumbnail, then costs no
            // more than one from its start once it is made.
            const bool onward = e->readerKept ? e->reader->decodesForwardTo(t)
                                              : e->lastAsked >= 0 && t >= e->lastAsked
                                                    && t - e->lastAsked <= kOnwardSeconds;
            s = e->reader->sampleAt(t, format, width ? *width : 0, height ? *height : 0, 0, true);
            failed = !s;
            e->lastAsked = t;
            e->readerKept = onward && !failed;
            if (!e->readerKept)
                e->reader.reset();
        }
    }
    release(e, failed);
    if (failed)
        return nullptr;
    if (width)
        *width = s->GetWidth();
    if (height)
        *height = s->GetHeight();
    return s;
}

void DecoderCache::clear()
{
    Entries dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!entries_.empty())
            dropLocked(entries_.begin(), &dropped);
    }
}

size_t DecoderCache::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return size_t(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->bytes > 0; }));
}

std::int64_t DecoderCache::bytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

} // namespace KerboVE
