#pragma once

#include "engine/KerboVEObject.h"
#include "engine/KerboVETypes.h"
#include "platform/UninitialisedAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KerboVE {

// Which frame of which file a decoded picture is: the file, and the file
// times [from, to) at which any reader of it shows that frame. Given only
// to a picture converted at the frame's own size and unturned, so that a
// decode of any of those times at that size gives the same bytes.
struct SourceFrame {
    std::u16string path;
    double from = 0, to = 0;
    bool IsKnown() const { return !path.empty() && to > from; }
    bool Holds(double t) const { return IsKnown() && t >= from && t < to; }
};

// The 8-bit 4:2:0 planes, BT.709 in limited range (kPlaneColour), a picture
// was converted from (at its own size, top row first), held by `keep`: an
// encoder that takes such planes takes them as they are wherever the picture
// still shows what they convert to.
struct SourcePlanes {
    const uint8_t* data[3] = {};
    int stride[3] = {};
    int width = 0, height = 0;
    std::shared_ptr<const void> keep;
};

namespace SampleKind {
enum Enum { Video = 1, Audio = 2 };
}

// A picture or a block of sound with its time. Read-only queries are safe
// from several threads at once; writers own the sample alone.
class KerboVEMediaSample final : public KerboVEObject {
public:
    int32_t GetKind() const { return kind_; }
    // The writable accessors forget the content stamp: the caller may change
    // the bytes through them.
    uint8_t* GetBuffer() { return touch(); }
    const uint8_t* GetBuffer() const { return base(); }
    // Bytes in use (at most the buffer's size).
    int64_t GetLength() const { return length_; }
    void SetLength(int64_t bytes);
    // With copy, copies bytes into the sample's own buffer (growing it).
    // Without, the sample shows the caller's bytes in place: the caller keeps
    // them valid and unchanged while the sample is in use with them, and
    // they are the buffer (its capacity) until the next SetData. Either way
    // the length is the count and the content gets a new stamp.
    void SetData(const void* bytes, int64_t count, bool copy = true);
    int64_t GetCapacity() const { return capacity(); }
    // Differs for every SetData and for every fresh or reused picture, so a
    // consumer can tell a picture it has already seen again; 0 (not known)
    // once the bytes were reachable for writing through this sample.
    uint64_t GetContentStamp() const { return stamp_.load(std::memory_order_relaxed); }

    double GetTime() const { return time_; }
    void SetTime(double seconds);
    const double* GetTimePointer() const { return &time_; }

    // Pictures.
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetStride() const { return stride_; }
    int32_t GetBitsPerPixel() const { return bitsPerPixel_; }
    int32_t GetPixelFormat() const { return pixelFormat_; }
    // Memory row 0 is the bottom picture row (as the engine's decoded
    // frames), else the top row (as frames made by CreateVideoSample).
    bool IsBottomUp() const { return bottomUp_; }
    void SetBottomUp(bool bottomUp)
    {
        if (bottomUp != bottomUp_)
            stamp_.store(0, std::memory_order_relaxed);
        bottomUp_ = bottomUp;
    }
    // Every pixel's alpha is full (a 32-bit picture converted from a format
    // without alpha); false when not known.
    bool IsOpaque() const { return opaque_; }
    void SetOpaque(bool opaque) { opaque_ = opaque; }
    // Unknown unless the decoder that wrote the picture says; forgotten
    // when the sample is reused for another picture.
    const SourceFrame& GetSourceFrame() const { return source_; }
    void SetSourceFrame(SourceFrame source) { source_ = std::move(source); }
    // Given by the decoder that converted the picture when asked to;
    // drawing on the picture keeps them, reusing it forgets them.
    const std::shared_ptr<const SourcePlanes>& GetSourcePlanes() const { return planes_; }
    // Rows still owed (below) are converted from the old planes first.
    void SetSourcePlanes(std::shared_ptr<const SourcePlanes> planes);
    // Owed rows: a decoder that keeps the planes may leave every picture
    // row unwritten, for a consumer that takes the planes where nothing is
    // drawn; whoever reads or draws on rows pays them first (converts them
    // from the planes, which must be of the picture's size). A 1080p
    // picture costs as much to convert as a logo over it to draw.
    void SetRowsOwed();
    bool HasRowsOwed() const { return anyOwed_.load(std::memory_order_acquire); }
    // Converts the owed rows among picture rows first .. first + count - 1
    // (top row first); rows paid before are left as they are (they may have
    // been drawn on since).
    void PayRows(int32_t first, int32_t count) const;
    void PayAllRows() const { PayRows(0, height_); }
    // The picture rows (top row first) that may no longer show what the
    // source planes convert to: every row, unless whoever drew on the
    // picture last says which (an encoder then looks at no other row).
    // Forgotten with new planes and with any access for writing.
    void SetChangedRows(int32_t first, int32_t count)
    {
        changedRows_.store(uint64_t(uint32_t(std::max(first, 0))) << 32 | uint32_t(std::max(count, 0)),
                           std::memory_order_relaxed);
    }
    // Rows first .. first + count - 1 (all rows when not known).
    void GetChangedRows(int32_t* first, int32_t* count) const
    {
        const uint64_t rows = changedRows_.load(std::memory_order_relaxed);
        *first = rows == kAllRows ? 0 : int32_t(rows >> 32);
        *count = rows == kAllRows ? height_ : int32_t(rows & 0xFFFFFFFFu);
    }
    uint8_t* Row(int32_t memoryRow) { return touch() + static_cast<size_t>(memoryRow) * stride_; }
    const uint8_t* Row(int32_t memoryRow) const { return base() + static_cast<size_t>(memoryRow) * stride_; }

    // Sound: interleaved samples.
    int32_t GetSampleRate() const { return sampleRate_; }
    int32_t GetChannels() const { return channels_; }
    int32_t GetBitsPerSample() const { return bitsPerSample_; }

    // A block of sound read in parts (the audio output's queue): the bytes
    // not yet used start at the offset.
    uint8_t* GetData() { return touch() + offset_; }
    const uint8_t* GetData() const { return base() + offset_; }
    int64_t GetOffset() const { return offset_; }
    int64_t GetRemainingSize() const { return length_ - offset_; }
    // Both are bounded by the buffer; the length becomes offset + remaining.
    void SetPosition(int64_t offset, int64_t remaining);
    // The time of the first unused sample (the block's time at offset 0).
    double GetTimeStamp() const { return timeStamp_; }
    const double* GetTimeStampPointer() const { return &timeStamp_; }

    // An owned copy (one reference, for the caller).
    KerboVEMediaSample* Duplicate() const;

    // A picture of the given size; bits 8 (grey), 24 or 32; null for a
    // size that is not positive or too large.  Uncleared rows are left as
    // the allocator gives them, for callers that write every byte.
    static KerboVEMediaSample* makePicture(int32_t width, int32_t height, int32_t bits, bool bottomUp,
                                           bool cleared = true);
    // Reuses a picture nobody else holds when its size and depth match
    // (rows left as they were), else makes a new one.
    static KerboVEMediaSample* reusePicture(KerboVEMediaSample* old, int32_t width, int32_t height, int32_t bits,
                                            bool bottomUp, bool cleared = true);
    static KerboVEMediaSample* makeSound(int32_t sampleRate, int32_t channels, int32_t bitsPerSample, int64_t bytes);

private:
    KerboVEMediaSample() = default;
    uint8_t* base() const { return external_ ? external_ : const_cast<uint8_t*>(data_.data()); }
    int64_t capacity() const { return external_ ? externalSize_ : static_cast<int64_t>(data_.size()); }
    // Atomic, as workers filling rows of one picture call Row() at once.
    uint8_t* touch()
    {
        stamp_.store(0, std::memory_order_relaxed);
        changedRows_.store(kAllRows, std::memory_order_relaxed);
        return base();
    }
    static constexpr uint64_t kAllRows = ~uint64_t(0);
    static uint64_t nextStamp();
    int32_t kind_ = SampleKind::Video;
    std::vector<uint8_t, platform::UninitialisedAllocator<uint8_t>> data_;
    // The caller's bytes shown in place of data_ (SetData without copy).
    uint8_t* external_ = nullptr;
    int64_t externalSize_ = 0;
    std::atomic<uint64_t> stamp_{0};
    int64_t length_ = 0;
    int64_t offset_ = 0;
    double time_ = 0;
    double timeStamp_ = 0;
    int32_t width_ = 0, height_ = 0, stride_ = 0, bitsPerPixel_ = 0, pixelFormat_ = 0;
    bool bottomUp_ = false;
    bool opaque_ = false;
    SourceFrame source_;
    std::shared_ptr<const SourcePlanes> planes_;
    std::atomic<uint64_t> changedRows_{kAllRows};
    // One mark per picture row (top first), 1 while owed; guarded by
    // owedMutex_, so that readers on several threads pay each row once.
    mutable std::mutex owedMutex_;
    mutable std::vector<uint8_t> owed_;
    mutable std::atomic<bool> anyOwed_{false};
    void forgetOwedRows();
    int32_t sampleRate_ = 0, channels_ = 0, bitsPerSample_ = 0;
};

// A 32-bit BGRA frame, top row first, row pitch width × 4, for callers
// that hand pictures to the engine (composed frames, recorded frames).
KerboVEMediaSample* CreateVideoSample(int32_t width, int32_t height, int32_t bitsPerPixel,
                                      EngineModel::Enum model);

} // namespace KerboVE
