/*
 * Builds picture and sound samples and keeps a sample's bytes, read position, content stamp and
 * owed rows in step with each other. Bytes live in an own buffer or in caller memory, and both are
 * reached through base() and capacity(). A picture may carry the YUV planes it came from with its
 * rows still unconverted; PayRows fills those in on demand, so they have to be paid before the
 * planes are replaced or the bytes copied. New content drops the old planes, marks and stamp
 * together.
 */
#include "engine/KerboVEMediaSample.h"

#include "engine/YuvToBgra.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace KerboVE {

namespace {
// Large enough for 8K frames, small enough that a bad size cannot ask for
// gigabytes.
constexpr int32_t kMaxSide = 16384;
// The largest 32-bit picture, 16384 × 16384 × 4 bytes, comes to exactly this limit.
constexpr int64_t kMaxBytes = int64_t(1) << 30;
} // namespace

// One counter serves all samples. The first stamp is 1, which leaves 0 free to mean unknown;
// relaxed order is enough because only uniqueness matters.
uint64_t KerboVEMediaSample::nextStamp()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void KerboVEMediaSample::SetLength(int64_t bytes)
{
    length_ = std::clamp<int64_t>(bytes, 0, capacity());
    // The read offset is kept unless the new length cuts it off: with offset 80 and a length of
    // 50, it moves to 50 with nothing remaining.
    SetPosition(std::min(offset_, length_), length_ - std::min(offset_, length_));
}

void KerboVEMediaSample::SetTime(double seconds)
{
    time_ = seconds;
    // Position and length stay the same; the call is made to derive timeStamp_ again from the new
    // time.
    SetPosition(offset_, length_ - offset_);
}

void KerboVEMediaSample::SetPosition(int64_t offset, int64_t remaining)
{
    const int64_t bytes = capacity();
    offset_ = std::clamp<int64_t>(offset, 0, bytes);
    length_ = offset_ + std::clamp<int64_t>(remaining, 0, bytes - offset_);
    // For 44100 Hz, 2 channels and 16 bits this is 176400, so an offset of 88200 puts the time
    // stamp half a second after time_. Pictures keep the plain time.
    const int64_t bytesPerSecond = int64_t(sampleRate_) * channels_ * (bitsPerSample_ / 8);
    timeStamp_ = time_ + (kind_ == SampleKind::Audio && bytesPerSecond > 0 ? double(offset_) / bytesPerSecond : 0.0);
}

void KerboVEMediaSample::SetSourcePlanes(std::shared_ptr<const SourcePlanes> planes)
{
    // Has to come before planes_ changes, or rows still owed would be converted from the new
    // picture's planes.
    PayAllRows();
    forgetOwedRows();
    planes_ = std::move(planes);
    changedRows_.store(kAllRows, std::memory_order_relaxed);
}

void KerboVEMediaSample::SetRowsOwed()
{
    // Nothing is marked unless the planes match the picture and the buffer holds every row, since
    // PayRows later writes at those sizes without checking them again.
    if (!planes_ || planes_->width != width_ || planes_->height != height_ || bitsPerPixel_ != 32 || height_ <= 0
        || capacity() < int64_t(stride_) * height_)
        return;
    std::lock_guard<std::mutex> lock(owedMutex_);
    owed_.assign(size_t(height_), 1);
    anyOwed_.store(true, std::memory_order_release);
}

void KerboVEMediaSample::forgetOwedRows()
{
    std::lock_guard<std::mutex> lock(owedMutex_);
    owed_.clear();
    anyOwed_.store(false, std::memory_order_release);
}

// The lock is held during conversion, so a second reader of the same rows waits until they are
// complete. Writing goes through base() and not touch(): filling in owed rows is no change of
// content, so stamp and changed rows stay.
void KerboVEMediaSample::PayRows(int32_t first, int32_t count) const
{
    if (!anyOwed_.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(owedMutex_);
    if (!planes_ || owed_.size() != size_t(height_))
        return;
    const int32_t end = std::min(height_, first + std::max(count, 0));
    // Picture row y sits in memory row y, or height - 1 - y bottom-up.
    uint8_t* const top = base() + (bottomUp_ ? std::ptrdiff_t(height_ - 1) * stride_ : 0);
    // Bottom-up with height 4 and stride 16, top is base() + 48 and the step is -16, so picture
    // row 1 lands at byte 32.
    const std::ptrdiff_t step = bottomUp_ ? -std::ptrdiff_t(stride_) : std::ptrdiff_t(stride_);
    for (int32_t y = std::max(first, 0); y < end;) {
        if (!owed_[size_t(y)]) {
            ++y;
            continue;
        }
        // Neighbouring owed rows are converted in one call: marks 0 1 1 0 1 give one run of rows 1
        // to 2 and another of row 4.
        int32_t run = y;
        while (run < end && owed_[size_t(run)])
            owed_[size_t(run++)] = 0;
        convertYuv420ToBgra(planes_->data, planes_->stride, width_, height_, kPlaneColour, top, step, y, run - y);
        y = run;
    }
    // Rows outside the range may still be owed; once none are, later calls return without taking
    // the lock.
    anyOwed_.store(std::find(owed_.begin(), owed_.end(), uint8_t(1)) != owed_.end(), std::memory_order_release);
}

void KerboVEMediaSample::SetData(const void* bytes, int64_t count, bool copy)
{
    stamp_.store(nextStamp(), std::memory_order_relaxed);
    // Marks left over would let a later PayRows write over the new bytes.
    forgetOwedRows();
    planes_.reset();
    changedRows_.store(kAllRows, std::memory_order_relaxed);
    if (count <= 0 || !bytes) {
        external_ = nullptr;
        externalSize_ = 0;
        length_ = 0;
        return;
    }
    count = std::min(count, kMaxBytes);
    if (copy) {
        external_ = nullptr;
        externalSize_ = 0;
        // The buffer never shrinks here, so the capacity may exceed the length set below.
        if (static_cast<int64_t>(data_.size()) < count)
            data_.resize(static_cast<size_t>(count));
        std::memcpy(data_.data(), bytes, static_cast<size_t>(count));
    } else {
        // The caller's frame stands in for the buffer (a recorded frame is
        // 8 MB at 1080p); the own buffer is given up, as nothing reads it.
        decltype(data_)().swap(data_);
        external_ = static_cast<uint8_t*>(const_cast<void*>(bytes));
        externalSize_ = count;
    }
    length_ = count;
    offset_ = 0;
    timeStamp_ = time_;
}

KerboVEMediaSample* KerboVEMediaSample::Duplicate() const
{
    auto* s = new KerboVEMediaSample;
    s->kind_ = kind_;
    // The copy gets no owed marks, so unpaid rows would pass for finished ones in it.
    PayAllRows();
    s->data_.assign(base(), base() + capacity());
    s->length_ = length_;
    s->offset_ = offset_;
    s->time_ = time_;
    s->timeStamp_ = timeStamp_;
    s->width_ = width_;
    s->height_ = height_;
    s->stride_ = stride_;
    s->bitsPerPixel_ = bitsPerPixel_;
    s->pixelFormat_ = pixelFormat_;
    s->bottomUp_ = bottomUp_;
    s->opaque_ = opaque_;
    s->source_ = source_;
    s->planes_ = planes_;
    s->stamp_.store(nextStamp(), std::memory_order_relaxed);
    s->sampleRate_ = sampleRate_;
    s->channels_ = channels_;
    s->bitsPerSample_ = bitsPerSample_;
    return s;
}

KerboVEMediaSample* KerboVEMediaSample::makePicture(int32_t width, int32_t height, int32_t bits, bool bottomUp,
                                                   bool cleared)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    if (bits != 8 && bits != 24 && bits != 32)
        return nullptr;
    auto* s = new KerboVEMediaSample;
    s->kind_ = SampleKind::Video;
    s->width_ = width;
    s->height_ = height;
    s->bitsPerPixel_ = bits;
    // 32-bit rows are packed (callers copy width × 4 per row); others are
    // padded to 4 bytes like DIB rows.
    s->stride_ = bits == 32 ? width * 4 : ((width * bits / 8) + 3) & ~3;
    s->pixelFormat_ = bits == 32 ? PixelFormat::BGRA32 : bits == 8 ? PixelFormat::Gray8 : 0;
    s->bottomUp_ = bottomUp;
    if (cleared)
        s->data_.assign(static_cast<size_t>(s->stride_) * height, 0);
    else
        s->data_.resize(static_cast<size_t>(s->stride_) * height);
    s->length_ = static_cast<int64_t>(s->data_.size());
    s->stamp_.store(nextStamp(), std::memory_order_relaxed);
    return s;
}

KerboVEMediaSample* KerboVEMediaSample::reusePicture(KerboVEMediaSample* old, int32_t width, int32_t height,
                                                    int32_t bits, bool bottomUp, bool cleared)
{
    if (old && !old->IsShared() && !old->external_ && old->kind_ == SampleKind::Video && old->width_ == width &&
        old->height_ == height && old->bitsPerPixel_ == bits) {
        // The result carries a reference of its own, as a new picture would, so the caller still
        // releases old separately.
        old->AddRef();
        old->bottomUp_ = bottomUp;
        old->opaque_ = false;
        old->source_ = SourceFrame();
        old->forgetOwedRows();
        old->planes_.reset();
        old->changedRows_.store(kAllRows, std::memory_order_relaxed);
        old->length_ = static_cast<int64_t>(old->data_.size());
        old->offset_ = 0;
        old->stamp_.store(nextStamp(), std::memory_order_relaxed);
        return old;
    }
    return makePicture(width, height, bits, bottomUp, cleared);
}

// The block starts silent with its whole length unread; zero bytes are allowed. Its content stamp
// stays 0.
KerboVEMediaSample* KerboVEMediaSample::makeSound(int32_t sampleRate, int32_t channels, int32_t bitsPerSample,
                                                  int64_t bytes)
{
    if (sampleRate <= 0 || channels <= 0 || bitsPerSample <= 0 || bytes < 0 || bytes > kMaxBytes)
        return nullptr;
    auto* s = new KerboVEMediaSample;
    s->kind_ = SampleKind::Audio;
    s->sampleRate_ = sampleRate;
    s->channels_ = channels;
    s->bitsPerSample_ = bitsPerSample;
    s->data_.assign(static_cast<size_t>(bytes), 0);
    s->length_ = bytes;
    return s;
}

// The model plays no part in the result; the picture comes zeroed, and the caller owns its one
// reference.
KerboVEMediaSample* CreateVideoSample(int32_t width, int32_t height, int32_t bitsPerPixel, EngineModel::Enum)
{
    if (bitsPerPixel != 32)
        return nullptr;
    return KerboVEMediaSample::makePicture(width, height, 32, false);
}

} // namespace KerboVE
