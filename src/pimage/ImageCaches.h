#pragma once

#include "pimage/CFilterParams.h"

#include <cstdint>
#include <vector>
#include <memory>

namespace pimage {

// What a cached result was made from: the image's identity and geometry and
// a checksum of its rows.  An address alone is not enough: a freed image's
// block is handed out again, and an image may be written in place between
// two runs; the checksum catches both.
struct CachedImageKey {
    const void* address = nullptr;
    int width = 0;
    int height = 0;
    int format = 0;
    std::uint64_t checksum = 0;

    static CachedImageKey Of(const CDIBRef& image);
    // With the image's ImageChecksum worked out already.
    static CachedImageKey Of(const CDIBRef& image, std::uint64_t checksum);
    bool IsEmpty() const { return address == nullptr; }
    bool operator==(const CachedImageKey&) const = default;
};

// A 64-bit checksum of the pixel rows (padding bytes excluded).
std::uint64_t ImageChecksum(const CDIBRef& image);

// ImageChecksum summed by a pass of the caller's own that reads every row
// anyway: each row once, in any order, from any thread; the image must not
// change meanwhile.
class RowChecksums {
public:
    explicit RowChecksums(const CDIB& image);
    void AddRow(int y);
    // Rows first .. first + count - 1, several side by side: each row's sum
    // is a serial chain, and a few chains at once overlap.
    void AddRows(int first, int count);
    std::uint64_t Sum() const;

private:
    const CDIB& image_;
    std::size_t bytes_;
    std::vector<std::uint64_t> rows_;
};

// A Gaussian-blurred copy of an image, with the radius and kernel family it
// was made with.
class CBlurredImageCache {
public:
    static constexpr float kNoKey = -99999.0f;

    // An image is cached and |radius - key| < 1e-5 (any source).
    bool IsValidFor(float radius) const;
    // The same, and the cached image was made from this source.
    bool IsValidFor(const CDIBRef& source, float radius, int alternateKernel) const;
    void Clear();
    // The cached blur when it was made from this image with this radius and
    // kernel family; otherwise blurs the image and caches the result.  Empty
    // when the blur fails or is cancelled.
    CDIBRef Get(const CDIBRef& source, float radius, int alternateKernel, FilterProgressCallback callback,
                void* context, double start, double end);
    // The same with the source's key worked out already (for a source that
    // has not changed since).
    CDIBRef Get(const CDIBRef& source, const CachedImageKey& sourceKey, float radius, int alternateKernel,
                FilterProgressCallback callback, void* context, double start, double end);

    CDIBRef image;
    float key = kNoKey;

private:
    CachedImageKey source_;
    int alternateKernel_ = 0;
};

struct HSLTriple {
    float hue;
    float saturation;
    float lightness;
};

// Per-pixel hue, saturation and lightness of an image; the triple of pixel
// (x, y) is element y * width + x in stored row order.
class CHSLBuffer {
public:
    // The buffer of this image, built when it is missing or was made from
    // another image.  Null when the allocation fails or the callback stops
    // the build (nothing is kept then).
    HSLTriple* GetOrBuild(const CDIBRef& image, FilterProgressCallback callback, void* context);
    void Clear();
    HSLTriple* Data() const { return triples_.get(); }

private:
    std::unique_ptr<HSLTriple[]> triples_;
    CachedImageKey source_;
};

// One pixel's triple, single precision; m is the channel maximum (255 or
// 65535).  Grey gives hue -1 and saturation 0.
HSLTriple RgbToHslTriple(float r, float g, float b, float m);

} // namespace pimage
