/*
 * Keeps a blurred copy and an HSL buffer of an image, and rebuilds them when the source's key no
 * longer matches. A key takes in the address, size, format and a checksum over rows and palette,
 * so a plain lookup reads the whole source; handing in a ready key avoids that. Rows are summed in
 * parallel into slots of their own and folded together in row order afterwards. A rebuild clears
 * the old result first and records the new key only on success. The caches take no lock, so one
 * cache must not be used from two threads at once.
 */
#include "pimage/ImageCaches.h"

#include "gfx/Parallel.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/HslConversion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace pimage {

namespace {

// The result depends on the order of the values as well as on the values. For a given h, two
// different v cannot give the same result, as the addition, the xor and the odd multiplier are
// each reversible.
std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

// The sums of N rows of the same length, side by side.
template <int N>
void rowChecksums(const std::uint8_t* const* rows, std::size_t bytes, std::uint64_t* sums)
{
    std::uint64_t h[N];
    for (int k = 0; k < N; ++k)
        h[k] = 0xCBF29CE484222325ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8)
        for (int k = 0; k < N; ++k) {
            std::uint64_t v;
            std::memcpy(&v, rows[k] + i, 8);
            h[k] = mix(h[k], v);
        }
    // The last 0 to 7 bytes go in padded with zeros, together with the row's length. A row of ten
    // 24-bit pixels has 30 bytes: three whole words and a tail of 6.
    for (int k = 0; k < N; ++k) {
        std::uint64_t tail = 0;
        std::memcpy(&tail, rows[k] + i, bytes - i);
        sums[k] = mix(h[k], tail ^ bytes);
    }
}

std::uint64_t rowChecksum(const std::uint8_t* row, std::size_t bytes)
{
    std::uint64_t sum;
    rowChecksums<1>(&row, bytes, &sum);
    return sum;
}

} // namespace

// Keeps a reference, so the image must outlive this object. The row length is rounded up to whole
// bytes: ten 1-bit pixels take 2. It is worked out in 64 bits so that width times depth cannot
// overflow an int.
RowChecksums::RowChecksums(const CDIB& image)
    : image_(image), bytes_(std::size_t((std::int64_t(image.GetWidth()) * image.GetBitCount() + 7) / 8)),
      rows_(std::size_t(std::max(0, image.GetHeight())))
{
}

// Writes only the slot of row y, which is why different rows may be added from different threads
// without a lock.
void RowChecksums::AddRow(int y)
{
    rows_[std::size_t(y)] = rowChecksum(image_.GetRow(y), bytes_);
}

// Gives the same sums as AddRow on each row: 7 rows make one batch of four and three single calls.
void RowChecksums::AddRows(int first, int count)
{
    constexpr int kSideBySide = 4;
    int y = first;
    for (; y + kSideBySide <= first + count; y += kSideBySide) {
        const std::uint8_t* rows[kSideBySide];
        for (int k = 0; k < kSideBySide; ++k)
            rows[k] = image_.GetRow(y + k);
        rowChecksums<kSideBySide>(rows, bytes_, rows_.data() + y);
    }
    for (; y < first + count; ++y)
        AddRow(y);
}

// Call it after the last row has been added; a row left out counts as a sum of 0. Folding in row
// order makes the result independent of the order in which threads finished.
std::uint64_t RowChecksums::Sum() const
{
    std::uint64_t sum = 0x84222325CBF29CE4ull;
    for (std::uint64_t r : rows_)
        sum = mix(sum, r);
    // The palette is part of what the pixels mean.
    for (int i = 0; i < image_.GetColorCount(); ++i) {
        std::uint32_t entry;
        std::memcpy(&entry, &image_.GetColorTable()[i], 4);
        sum = mix(sum, entry);
    }
    return sum;
}

std::uint64_t ImageChecksum(const CDIBRef& image)
{
    if (image.IsEmpty())
        return 0;
    RowChecksums sums(*image);
    const int h = image->GetHeight();
    // Groups of four rows, the last one shorter: h = 10 gives three groups, of rows 0 to 3, 4 to
    // 7, and 8 and 9.
    gfx::parallelRows((h + 3) / 4, [&](int g) { sums.AddRows(4 * g, std::min(4, h - 4 * g)); });
    return sums.Sum();
}

CachedImageKey CachedImageKey::Of(const CDIBRef& image)
{
    return Of(image, ImageChecksum(image));
}

// An empty image gives the default key, with a null address. The address is only compared and does
// not keep the image alive.
CachedImageKey CachedImageKey::Of(const CDIBRef& image, std::uint64_t checksum)
{
    CachedImageKey key;
    if (image.IsEmpty())
        return key;
    key.address = image.Get();
    key.width = image->GetWidth();
    key.height = image->GetHeight();
    key.format = image->GetPixelFormat();
    key.checksum = checksum;
    return key;
}

// ------------------------------------------------------------ blurred image

bool CBlurredImageCache::IsValidFor(float radius) const
{
    return !image.IsEmpty() && std::fabs(radius - key) < 1e-5f;
}

bool CBlurredImageCache::IsValidFor(const CDIBRef& source, float radius, int alternateKernel) const
{
    // The cheap tests come first, because making the source's key reads all its pixels.
    return IsValidFor(radius) && alternateKernel == alternateKernel_ && !source.IsEmpty()
           && source_ == CachedImageKey::Of(source);
}

void CBlurredImageCache::Clear()
{
    image.Reset();
    key = kNoKey;
    source_ = CachedImageKey();
    alternateKernel_ = 0;
}

CDIBRef CBlurredImageCache::Get(const CDIBRef& source, float radius, int alternateKernel,
                                FilterProgressCallback callback, void* context, double start, double end)
{
    if (source.IsEmpty())
        return CDIBRef();
    return Get(source, CachedImageKey::Of(source), radius, alternateKernel, callback, context, start, end);
}

CDIBRef CBlurredImageCache::Get(const CDIBRef& source, const CachedImageKey& wanted, float radius,
                                int alternateKernel, FilterProgressCallback callback, void* context, double start,
                                double end)
{
    if (source.IsEmpty())
        return CDIBRef();
    // The caller's key is taken at its word and the source is not summed again. Radii closer than
    // 1e-5 share one result: asking for 2.000001 after 2.0 returns the blur made with 2.0.
    if (IsValidFor(radius) && alternateKernel == alternateKernel_ && wanted == source_)
        return image;
    Clear();
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.radius = radius;
    params.alternateKernel = alternateKernel;
    params.progressCallback = callback;
    params.progressContext = context;
    params.progressStart = start;
    params.progressEnd = end;
    image = blur.Apply(source, &params);
    // A failed or cancelled blur leaves the cache cleared, so the next call tries again.
    if (!image.IsEmpty()) {
        key = radius;
        source_ = wanted;
        alternateKernel_ = alternateKernel;
    }
    return image;
}

// ------------------------------------------------------------ HSL buffer

HSLTriple RgbToHslTriple(float r, float g, float b, float m)
{
    return HslTripleOf(r, g, b, m);
}

void CHSLBuffer::Clear()
{
    triples_.reset();
    source_ = CachedImageKey();
}

namespace {

// A row's triples from pixels of Step bytes (B, G, R first) or of four
// 16-bit words (R, G, B first); the AVX clones take eight pixels at a time
// where the processor has it (the same float steps, no fused multiply-add).
template <int Step>
[[gnu::always_inline]] inline void triplesOfBytes(const std::uint8_t* __restrict row, HSLTriple* __restrict out, int w)
{
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = row + std::size_t(x) * Step;
        out[x] = HslTripleOf(p[2], p[1], p[0], 255.0f);
    }
}

// The shared loop has to be inlined into each clone; as a separate function it would be built for
// the baseline processor only.
__attribute__((target_clones("avx2", "default"))) void triplesOf24(const std::uint8_t* row, HSLTriple* out, int w)
{
    triplesOfBytes<3>(row, out, w);
}

__attribute__((target_clones("avx2", "default"))) void triplesOf32(const std::uint8_t* row, HSLTriple* out, int w)
{
    triplesOfBytes<4>(row, out, w);
}

__attribute__((target_clones("avx2", "default"))) void triplesOf64(const std::uint8_t* row, HSLTriple* out, int w)
{
    const auto* words = reinterpret_cast<const std::uint16_t*>(row);
    for (int x = 0; x < w; ++x)
        out[x] = HslTripleOf(words[4 * x], words[4 * x + 1], words[4 * x + 2], 65535.0f);
}

} // namespace

// Any depth other than 24 or 32 is read as 64, so the caller must rule out the rest beforehand.
void HslTriplesOfRow(const std::uint8_t* row, int bits, HSLTriple* out, int w)
{
    if (bits == 24)
        triplesOf24(row, out, w);
    else if (bits == 32)
        triplesOf32(row, out, w);
    else
        triplesOf64(row, out, w);
}

// The buffer keeps ownership of the returned array, which is valid until the next Clear or
// rebuild. Null also means an empty image or an unsupported depth.
HSLTriple* CHSLBuffer::GetOrBuild(const CDIBRef& image, FilterProgressCallback callback, void* context)
{
    if (image.IsEmpty())
        return nullptr;
    const CachedImageKey wanted = CachedImageKey::Of(image);
    if (triples_ && wanted == source_)
        return triples_.get();
    Clear();
    const int w = image->GetWidth(), h = image->GetHeight();
    // Multiplied as size_t, since 50000 x 50000 pixels would already overflow an int.
    const std::size_t count = std::size_t(w) * std::size_t(h);
    std::unique_ptr<HSLTriple[]> triples(new (std::nothrow) HSLTriple[count]);
    if (!triples)
        return nullptr;
    const int bpp = image->GetBitCount();
    const bool bytes = bpp == 24 || bpp == 32;
    if (!bytes && bpp != 64)
        return nullptr; // no layout of three channels to read
    // Rows finish in any order, so progress reports the number completed, not a row index.
    std::atomic<int> done{0};
    const bool go = gfx::parallelRowsWithProgress(
        h,
        [&](int, int total) { return !callback || callback(context, std::uint32_t(done.load()), std::uint32_t(total)); },
        [&](int y) {
            const std::uint8_t* row = image->GetRow(y);
            HSLTriple* out = triples.get() + std::size_t(y) * std::size_t(w);
            HslTriplesOfRow(row, bpp, out, w);
            done.fetch_add(1);
        });
    if (!go)
        return nullptr;
    // Stored only once every row is done; a stopped build frees its local array on return.
    triples_ = std::move(triples);
    source_ = wanted;
    return triples_.get();
}

} // namespace pimage
