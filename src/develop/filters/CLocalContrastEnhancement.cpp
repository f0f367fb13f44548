/*
 * Enhances local contrast in two steps: it derives a black and a white 8-bit level image from the
 * whole source, then tones the requested region against them. Run drives both steps, while
 * ComputeLocalLevels lets a caller prepare the levels beforehand. Both go through
 * updateLocalLevels, which keeps the pair in black_ and white_ with the settings and source
 * checksum they came from. A later run that matches these skips the expensive first step. The
 * level images must exist before the tone step or the histograms can read them.
 */
#include "develop/filters/CLocalContrastEnhancement.h"

#include "develop/filters/LocalLevelsTone.h"
#include "develop/filters/LocalMinMax.h"

#include "pimage/CDIBFactory.h"
#include "pimage/ImageCaches.h"
#include "platform/Trace.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

// A null pointer or another parameter type fails the cast and compares unequal. A new setting that
// affects the result has to be added here too, or two different settings would pass as equal.
// Progress range and callback are not compared.
bool CLocalContrastEnhancementParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = dynamic_cast<const CLocalContrastEnhancementParams*>(other);
    return o && whiteGain == o->whiteGain && blackStretch == o->blackStretch && whiteRadius == o->whiteRadius
           && blackRadius == o->blackRadius && colorWeight == o->colorWeight && logTone == o->logTone
           && sineTone == o->sineTone && lutMode == o->lutMode && levelMode == o->levelMode
           && gainLast == o->gainLast && smoothingKind == o->smoothingKind && brightening == o->brightening
           && contrast == o->contrast && showClipping == o->showClipping && region == o->region
           && normalizeLevels == o->normalizeLevels;
}

CFilterParams* CLocalContrastEnhancementParams::Clone() const
{
    return pimage::CloneFilterParams(*this);
}

namespace {

// The palette maps index i to grey i, so a level image can also be shown directly as a greyscale
// picture, which the debug views in Run do.
CDIBRef levelImage(int w, int h)
{
    pimage::RGBQUAD greys[256];
    for (int i = 0; i < 256; ++i)
        greys[i] = pimage::RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    return pimage::GetDIBFactoryHandle()->GetDIB(w, h, 8, 256, greys);
}

// Stretches each level image to the full 0..255 range, in place: the array holds handles to the
// caller's pixels, not copies. The two images are measured and stretched separately, but the loops
// use the size of black for both, so the sizes must match.
void normalizeLevels(const CDIBRef& black, const CDIBRef& white)
{
    int lo[2] = {255, 255}, hi[2] = {0, 0};
    const CDIBRef images[2] = {black, white};
    const int w = black->GetWidth(), h = black->GetHeight();
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                lo[i] = std::min<int>(lo[i], images[i]->GetRow(y)[x]);
                hi[i] = std::max<int>(hi[i], images[i]->GetRow(y)[x]);
            }
    // Nothing to gain when both images already reach 0 and 255. If just one does, the table built
    // for it below is the identity.
    if (lo[0] <= 0 && hi[0] > 254 && lo[1] <= 0 && hi[1] > 254)
        return;
    for (int i = 0; i < 2; ++i) {
        std::uint8_t table[256];
        // With lo 50 and hi 150, level 100 becomes 50 * 255 / 100 = 127. A flat image has hi equal
        // to lo; it gets the middle value 128, which also avoids dividing by zero.
        for (int v = 0; v < 256; ++v)
            table[v] = hi[i] == lo[i] ? 128 : std::uint8_t(std::clamp((v - lo[i]) * 255 / (hi[i] - lo[i]), 0, 255));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                images[i]->GetRow(y)[x] = table[images[i]->GetRow(y)[x]];
    }
}

} // namespace

CLocalContrastEnhancement::CLocalContrastEnhancement()
{
    supportedFormats = {pimage::PF_GREY8, pimage::PF_GREY16, pimage::PF_BGR24, pimage::PF_BGRA32, pimage::PF_RGBA64};
}

CLocalContrastEnhancement::~CLocalContrastEnhancement() = default;

// Turning the cache off drops the levels at once. Later runs still store their levels in the
// members, because the tone step reads them from there, but reusable then refuses them.
void CLocalContrastEnhancement::SetCacheEnabled(bool enable)
{
    CImageFilter::SetCacheEnabled(enable);
    cacheOn_ = enable ? 1 : 0;
    if (!enable)
        ClearCache();
}

void CLocalContrastEnhancement::ClearCache()
{
    black_ = CDIBRef();
    white_ = CDIBRef();
    origin_ = QPoint();
}

bool CLocalContrastEnhancement::ComputeLocalLevels(const CDIBRef& source, int whiteRadius, int blackRadius, int mode,
                                                   int kind, bool normalize, pimage::FilterProgressCallback callback,
                                                   void* context, float start, float end, const QPoint* origin)
{
    if (!updateLocalLevels(source, whiteRadius, blackRadius, mode, kind, normalize, callback, context, start, end,
                           origin))
        return false;
    // Recorded after success, so that the next call with the same origin can find these levels.
    if (origin)
        origin_ = *origin;
    return true;
}

// Tells whether the stored pair can stand in for a new computation. Empty images never match,
// which is how a failed or cleared computation is kept from being reused.
bool CLocalContrastEnhancement::reusable(const CDIBRef& source, int whiteRadius, int blackRadius, int mode, int kind,
                                         const QPoint* origin) const
{
    if (!cacheOn_ || black_.IsEmpty() || white_.IsEmpty() || cachedWhiteRadius_ != whiteRadius
        || cachedBlackRadius_ != blackRadius || cachedMode_ != mode || cachedKind_ != kind)
        return false;
    // With an origin, position alone identifies the source; its size and pixels are not looked at.
    if (origin)
        return *origin == origin_;
    // Levels stored under a non-zero origin are not taken for a call without one. The checksum
    // reads the source, so it comes last, after the cheap comparisons have passed.
    return origin_.isNull() && black_->GetSize() == source->GetSize() && white_->GetSize() == source->GetSize()
           && cachedFingerprint_ == pimage::ImageChecksum(source);
}

bool CLocalContrastEnhancement::updateLocalLevels(const CDIBRef& source, int whiteRadius, int blackRadius, int mode,
                                                  int kind, bool normalize, pimage::FilterProgressCallback callback,
                                                  void* context, float start, float end, const QPoint* origin)
{
    if (source.IsEmpty())
        return false;
    if (reusable(source, whiteRadius, blackRadius, mode, kind, origin))
        return true;
    black_ = levelImage(source->GetWidth(), source->GetHeight());
    white_ = levelImage(source->GetWidth(), source->GetHeight());
    // The key is written before the computation has succeeded. That is harmless because the
    // failure path below empties both images. The counter likewise includes attempts that fail.
    cachedWhiteRadius_ = whiteRadius;
    cachedBlackRadius_ = blackRadius;
    cachedMode_ = mode;
    cachedKind_ = kind;
    ++computations_;
    if (black_.IsEmpty() || white_.IsEmpty()
        || !ComputeLocalMinMax(source, black_, white_, blackRadius, whiteRadius, mode, kind, callback, context, start,
                               end)) {
        black_ = CDIBRef();
        white_ = CDIBRef();
        return false;
    }
    // Taken from the source, not from the levels, so normalizing them afterwards does not affect a
    // later match.
    cachedFingerprint_ = pimage::ImageChecksum(source);
    if (normalize)
        normalizeLevels(black_, white_);
    // Only for inspection: its result does not decide the computation's.
    if (levelHistogramsEnabled_)
        BuildLevelHistograms(source);
    return true;
}

// Counts how source values spread over the local levels. Each table has 256 rows, one per level,
// of 256 values: level 12 with value 200 is entry 12 * 256 + 200 = 3272. Returns false on missing
// or differently sized images and on unsupported formats.
bool CLocalContrastEnhancement::BuildLevelHistograms(const CDIBRef& source)
{
    const LocalLevelsTuning tuning = LoadLocalLevelsTuning();
    // A negative tuning value means automatic: black counts luminance in mode 0 and the largest
    // channel otherwise, white counts luminance in mode 0 and every channel otherwise.
    const int blackType = tuning.BlackClippingType >= 0 ? tuning.BlackClippingType : cachedMode_ == 0 ? 2 : 1;
    const int whiteType = tuning.WhiteClippingType >= 0 ? tuning.WhiteClippingType : cachedMode_ != 0 ? 3 : 2;
    if (source.IsEmpty() || black_.IsEmpty() || white_.IsEmpty() || source->GetSize() != black_->GetSize()
        || white_->GetSize() != black_->GetSize())
        return false;
    constexpr std::size_t kCounts = 256 * 256;
    blackHistogram_ = std::make_unique<std::uint32_t[]>(kCounts);
    whiteHistogram_ = std::make_unique<std::uint32_t[]>(kCounts);
    luminanceHistogram_.fill(0);
    std::uint32_t* blackCounts = blackHistogram_.get();
    std::uint32_t* whiteCounts = whiteHistogram_.get();
    const int bits = source->GetBitCount();
    const bool grey16 = bits == 16 && source->GetPixelFormat() == pimage::PF_GREY16;
    if (bits != 8 && !grey16 && bits != 24 && bits != 32 && bits != 64)
        return false;
    // What a histogram of this type counts for one colour pixel.
    auto count = [](std::uint32_t* counts, int level, int type, int r, int g, int b, int y, bool black) {
        std::uint32_t* row = counts + std::size_t(level) * 256;
        const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
        // Types 0 and 1 mirror each other: type 0 takes the smallest channel for black and the
        // largest for white, type 1 the reverse. An unknown type counts nothing.
        switch (type) {
        case 0: ++row[black ? lo : hi]; break;
        case 1: ++row[black ? hi : lo]; break;
        case 2: ++row[y]; break;
        case 3: ++row[r], ++row[g], ++row[b]; break;
        default: break;
        }
    };
    const int w = source->GetWidth(), h = source->GetHeight();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = source->GetRow(y);
        const std::uint8_t* bl = black_->GetRow(y);
        const std::uint8_t* wh = white_->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Grey pixels have a single value, so the types play no part; 16-bit samples are
            // reduced to their high byte.
            if (bits <= 16) {
                const int v = bits == 8 ? in[x] : reinterpret_cast<const std::uint16_t*>(in)[x] >> 8;
                ++blackCounts[std::size_t(bl[x]) * 256 + std::size_t(v)];
                ++whiteCounts[std::size_t(wh[x]) * 256 + std::size_t(v)];
                ++luminanceHistogram_[std::size_t(v)];
                continue;
            }
            int r, g, b;
            // 64-bit pixels store red first, 24- and 32-bit ones blue first.
            if (bits == 64) {
                const auto* px = reinterpret_cast<const std::uint16_t*>(in) + 4 * std::size_t(x);
                r = px[0] >> 8, g = px[1] >> 8, b = px[2] >> 8;
            } else {
                const std::uint8_t* px = in + std::size_t(x) * std::size_t(bits / 8);
                b = px[0], g = px[1], r = px[2];
            }
            // The weights add up to 1024, so the shift by 10 keeps white at 255 and the index
            // within the table; 512 rounds to nearest.
            const int lum = (306 * r + 601 * g + 117 * b + 512) >> 10;
            ++luminanceHistogram_[std::size_t(lum)];
            count(blackCounts, bl[x], blackType, r, g, b, lum, true);
            count(whiteCounts, wh[x], whiteType, r, g, b, lum, false);
        }
    }
    // A type that counts each channel counts every pixel three times.
    if (bits >= 24)
        for (auto [counts, type] : {std::pair{blackCounts, blackType}, std::pair{whiteCounts, whiteType}})
            if (type == 3)
                for (std::size_t i = 0; i < kCounts; ++i)
                    counts[i] = (counts[i] + 2) / 3;
    return true;
}

CDIBRef CLocalContrastEnhancement::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CLocalContrastEnhancementParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    const QRect all = source->GetRect();
    // A null region means the whole image; one reaching outside the source gives an empty result.
    const QRect region = p->region.isNull() ? all : p->region;
    if (!region.isValid() || !all.contains(region))
        return CDIBRef();
    const float start = float(p->progressStart), end = float(p->progressEnd);

    const int debug = LoadLocalLevelsTuning().Debug;
    if (debug != 0) {
        if (!updateLocalLevels(source, p->whiteRadius, p->blackRadius, p->levelMode, p->smoothingKind,
                               p->normalizeLevels != 0, p->progressCallback, p->progressContext, start, end, nullptr))
            return CDIBRef();
        // The view takes its own handle before the cache is cleared, so the image survives for the
        // caller. It covers the whole source, not the region, and other debug values return empty.
        const CDIBRef view = debug == 1 ? black_ : debug == 2 ? white_ : CDIBRef();
        ClearCache();
        return view;
    }

    // Fresh levels take the first nine tenths of the progress range: from 0 to 1, toning starts at
    // 0.9. With reused levels, toning gets the full range.
    float toneStart = start;
    if (!reusable(source, p->whiteRadius, p->blackRadius, p->levelMode, p->smoothingKind, nullptr)) {
        const float split = start + 0.9f * (end - start);
        if (!updateLocalLevels(source, p->whiteRadius, p->blackRadius, p->levelMode, p->smoothingKind,
                               p->normalizeLevels != 0, p->progressCallback, p->progressContext, start, split,
                               nullptr))
            return CDIBRef();
        toneStart = split;
    }
    const int bpp = source->GetBitCount();
    const CDIBRef output = pimage::GetDIBFactoryHandle()->GetDIB(region.width(), region.height(), bpp,
                                                                 source->GetColorCount(), source->GetColorTable(),
                                                                 nullptr, bpp == 16);
    if (output.IsEmpty())
        return CDIBRef();
    if (p->whiteGain.size() < 256 || p->blackStretch.size() < 256)
        throw std::out_of_range("local contrast curves need 256 entries");
    // Borrows the curve data from the parameters, so they must stay alive and unchanged until
    // ApplyLocalLevels returns.
    LocalLevelsTone tone;
    tone.v1 = p->whiteGain.data();
    tone.v2 = p->blackStretch.data();
    tone.colorWeight = p->colorWeight;
    tone.logTone = p->logTone != 0;
    tone.sineTone = p->sineTone != 0;
    tone.lutMode = p->lutMode != 0;
    tone.gainLast = p->gainLast != 0;
    tone.brightening = p->brightening;
    tone.contrast = p->contrast;
    tone.showClipping = p->showClipping != 0;
    tone.region = region;
    if (!ApplyLocalLevels(output, source, black_, white_, tone, outputHistogramEnabled_ ? &outputHistogram_ : nullptr,
                          p->progressCallback, p->progressContext, toneStart, end))
        return CDIBRef();
    return output;
}

} // namespace develop
