#include "engine/DecoderCache.h"

#include "platform/Trace.h"

#include <QString>

#include <iterator>

namespace KerboVE {

namespace {
// Many decoders stay open at once; each keeps its threads.
constexpr int kDecoderThreads = 2;
} // namespace

std::shared_ptr<DecoderCache::Entry> DecoderCache::acquire(const std::u16string& path)
{
    // Dropped decoders are closed after the lock is let go, so that other
    // threads' look-ups do not wait for a file to close.
    std::list<std::shared_ptr<Entry>> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->path == path) {
            auto e = *it;
            entries_.splice(entries_.begin(), entries_, it);
            return e;
        }
    }
    auto e = std::make_shared<Entry>();
    e->path = path;
    entries_.push_front(e);
    // Drop the least recently used; a decoder in use elsewhere stays alive
    // through its caller's shared pointer.
    while (entries_.size() > capacity_)
        dropped.splice(dropped.begin(), entries_, std::prev(entries_.end()));
    return e;
}

void DecoderCache::forget(const std::shared_ptr<Entry>& entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.remove(entry);
}

bool DecoderCache::holds(const std::u16string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::shared_ptr<Entry>& e : entries_)
        if (e->path == path)
            return true;
    return false;
}

KerboVEMediaSample* DecoderCache::sampleAt(const std::u16string& path, double t, int32_t format, int32_t* width,
                                           int32_t* height)
{
    // A first picture of a file not open here (an imported file's
    // thumbnail) comes from a reader that skips the stream probe where the
    // header suffices; such a reader is not kept, as it knows no times.
    std::unique_ptr<VideoFrameReader> opened;
    if (!(t > 0) && !holds(path)) {
        auto first = std::make_unique<VideoFrameReader>();
        if (first->openForFirstPicture(path, nullptr, kDecoderThreads)) {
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
            std::string error;
            if (reader->open(path, &error, kDecoderThreads)) {
                e->reader = std::move(reader);
            } else {
                platform::traceWarning(QString::fromStdString("engine: " + error));
                failed = true;
            }
        }
        if (e->reader) {
            s = e->reader->sampleAt(t, format, width ? *width : 0, height ? *height : 0, 0, true);
            failed = !s;
        }
    }
    if (failed) {
        forget(e); // a changed or broken file is opened afresh next time
        return nullptr;
    }
    if (width)
        *width = s->GetWidth();
    if (height)
        *height = s->GetHeight();
    return s;
}

void DecoderCache::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

size_t DecoderCache::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

} // namespace KerboVE
