/*
 * Removes noise from a colour picture by splitting it into a luma and two colour-difference planes
 * of 16 bits, denoising each and merging them back into pixels. CLumaChromaConverter does both
 * conversions through lookup tables: samples are decoded to linear light, weighted, and re-encoded
 * for the planes. denoiseColor runs the whole sequence for both public entry points and returns an
 * empty reference as soon as a step fails. The chroma planes can be taken from, or left in, the
 * caller's two slots, so another pass can skip that work.
 */
#include "develop/filters/ColorDenoise.h"

#include "develop/filters/DenoiseProgress.h"
#include "develop/filters/PyramidNLMGrey.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/RowRandom.h"

#include <algorithm>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::FilterProgressCallback;

namespace {

// Room for signed values from -65536 to 65536, with value v stored at kZero + v.
constexpr int kTableSize = 131073;
constexpr int kZero = 65536;
// The seed of the per-row dither positions.
constexpr std::uint32_t kColorDenoiseDitherSeed = 1;

} // namespace

// Green takes the remainder so the weights sum to 1. A grey with r = g = b = v therefore has luma
// v and no colour difference. kg_ must not be 0, because fromPlanes divides by it.
void CLumaChromaConverter::SetLumaWeights(float kr, float kb)
{
    kr_ = kr;
    kb_ = kb;
    kg_ = 1.0f - kr - kb;
}

// Fills decode_ with the power curve and encode_ with its inverse, both mirrored around kZero for
// negative values. SetPower has to come first: a later change does not reach tables already built,
// as ensureTables looks only at whether they are empty. The luma weights are not part of the
// tables and may be set at any time before converting.
void CLumaChromaConverter::BuildTables()
{
    decode_.assign(kTableSize, 0.0f);
    encode_.assign(kTableSize, 0.0f);
    const float p = power_;
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= 65535; ++i) {
        const float x = float(i) / 65535.0f;
        // A straight segment replaces the curve near black. With power 1.5 the pieces meet: at x =
        // 1/256 both give 1/4096, and the encoder's limit 0.00024414 is that same 1/4096, where
        // both of its forms give 1/256.
        const float d = 65535.0f * (x > 1.0f / 256.0f ? std::pow(x, p) : x / 16.0f);
        const float e = 65535.0f * (x > 0.00024414f ? std::pow(x, 1.0f / p) : 16.0f * x);
        decode_[std::size_t(kZero + i)] = d;
        decode_[std::size_t(kZero - i)] = -d;
        encode_[std::size_t(kZero + i)] = e;
        encode_[std::size_t(kZero - i)] = -e;
    }
    // The loop stops at 65535 either side of zero. The outermost entries repeat their neighbours,
    // so interpolation that reads one entry beyond stays in bounds and flat.
    decode_[0] = decode_[1];
    encode_[0] = encode_[1];
    decode_[kTableSize - 1] = decode_[kTableSize - 2];
    encode_[kTableSize - 1] = encode_[kTableSize - 2];
    // The dither values do not depend on the power, so a rebuild keeps them. They run from 0 to
    // 0.9999 and are drawn in sequence, since each draw depends on the one before.
    if (dither_.empty()) {
        // The C library's generator after srand(1), as a local state.
        pimage::CrtRandom random(1);
        dither_.resize(kDitherCount);
        for (float& v : dither_)
            v = float(random.Next() % 10000) * 0.0001f;
    }
}

void CLumaChromaConverter::ensureTables()
{
    if (decode_.empty() || encode_.empty() || dither_.empty())
        BuildTables();
}

// Interpolates between the entry at the truncated value and the next one away from zero. For x =
// -2.25 these are -2 and -3 with weight 0.25. The direction comes from x and not from i, because
// -0.5 truncates to index 0 and still needs -1 as its neighbour.
float CLumaChromaConverter::encodeSigned(float x) const
{
    const float tx = std::trunc(x);
    const int i = int(std::clamp(tx, -65535.0f, 65535.0f));
    const int next = x >= 0 ? i + 1 : i - 1;
    const float f = std::min(std::fabs(x - tx), 1.0f);
    const float a = encode_[std::size_t(kZero + i)], b = encode_[std::size_t(kZero + next)];
    return a + (b - a) * f;
}

// Values below 0 or above 65535, which altered planes can produce on the way back, are clamped to
// the nearest end.
float CLumaChromaConverter::encodeUnsigned(float x) const
{
    x = std::clamp(x, 0.0f, 65535.0f);
    const float tx = std::trunc(x);
    const int i = int(tx);
    const float a = encode_[std::size_t(kZero + i)], b = encode_[std::size_t(kZero + i + 1)];
    return a + (b - a) * (x - tx);
}

// Takes linear light. Cb is (b - Y) / (1 - kb_) and Cr is (r - Y) / (1 - kr_), so both span -65535
// to 65535. Encoding and halving fit that around 32768: full yellow lands near 1, while full blue
// reaches about 65536 and is clamped to 65535.
void CLumaChromaConverter::toPlanes(float r, float g, float b, std::uint16_t& y, std::uint16_t& cb,
                                    std::uint16_t& cr) const
{
    const float Y = kr_ * r + kg_ * g + kb_ * b;
    const float Cb = (-kr_ * r - kg_ * g + (1.0f - kb_) * b) / (1.0f - kb_);
    const float Cr = ((1.0f - kr_) * r - kg_ * g - kb_ * b) / (1.0f - kr_);
    auto sample = [](float v) { return std::uint16_t(std::clamp(std::trunc(v), 0.0f, 65535.0f)); };
    y = sample(encodeUnsigned(Y) + 0.5f);
    cb = sample(encodeSigned(Cb) * 0.5f + 32768.5f);
    cr = sample(encodeSigned(Cr) * 0.5f + 32768.5f);
}

// Doubling the sample undoes the halving and doubles the 32768 offset to kZero, so index 2 * cb is
// already the signed position: 32768 reads entry 65536, which is zero. Blue and red follow from
// their differences, and green is what the luma equation leaves over.
void CLumaChromaConverter::fromPlanes(int y, int cb, int cr, float& r, float& g, float& b) const
{
    const float Y = decode_[std::size_t(kZero + y)];
    const float Cb = decode_[std::size_t(2 * cb)];
    const float Cr = decode_[std::size_t(2 * cr)];
    b = encodeUnsigned(Y + (1.0f - kb_) * Cb);
    r = encodeUnsigned(Y + (1.0f - kr_) * Cr);
    g = encodeUnsigned(Y - (kb_ / kg_) * (1.0f - kb_) * Cb - (kr_ / kg_) * (1.0f - kr_) * Cr);
}

void CLumaChromaConverter::RowToPlanes8(const std::uint8_t* pixels, std::uint16_t* y, std::uint16_t* cb,
                                        std::uint16_t* cr, int width, int channels)
{
    ensureTables();
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = pixels + std::size_t(x) * std::size_t(channels);
        // An 8-bit value stands for the middle of its 256-wide step, so 0 reads entry 127 and 255
        // reads entry 65407.
        auto lin = [&](int v) { return decode_[std::size_t(kZero + 256 * v + 127)]; };
        toPlanes(lin(p[2]), lin(p[1]), lin(p[0]), y[x], cb[x], cr[x]);
    }
}

void CLumaChromaConverter::RowToPlanes16(const std::uint16_t* pixels, std::uint16_t* y, std::uint16_t* cb,
                                         std::uint16_t* cr, int width)
{
    ensureTables();
    for (int x = 0; x < width; ++x) {
        const std::uint16_t* p = pixels + 4 * std::size_t(x);
        toPlanes(decode_[std::size_t(kZero + p[0])], decode_[std::size_t(kZero + p[1])],
                 decode_[std::size_t(kZero + p[2])], y[x], cb[x], cr[x]);
    }
}

void CLumaChromaConverter::PlanesToRow8(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                                        std::uint8_t* pixels, int width, int channels, const int* ditherStart)
{
    ensureTables();
    int pos[3];
    // The % operator keeps the sign of a negative start, so the second step brings it into 0 to
    // kDitherCount - 1.
    for (int c = 0; c < 3; ++c)
        pos[c] = ((ditherStart[c] % kDitherCount) + kDitherCount) % kDitherCount;
    for (int x = 0; x < width; ++x) {
        float r, g, b;
        fromPlanes(y[x], cb[x], cr[x], r, g, b);
        auto sample = [&](float v, int c) {
            const float d = dither_[std::size_t(pos[c])];
            pos[c] = pos[c] + 1 == kDitherCount ? 0 : pos[c] + 1;
            // Adding 0 to 0.9999 before truncating rounds up in proportion to the fraction. A
            // value of 25727 is 100.496, which becomes 101 when d is at least about 0.504 and 100
            // otherwise, so smooth areas keep their average.
            return std::uint8_t(std::clamp(std::trunc(v / 256.0f + d), 0.0f, 255.0f));
        };
        std::uint8_t* p = pixels + std::size_t(x) * std::size_t(channels);
        p[2] = sample(r, 0);
        p[1] = sample(g, 1);
        p[0] = sample(b, 2);
    }
}

void CLumaChromaConverter::PlanesToRow16(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                                         std::uint16_t* pixels, int width)
{
    ensureTables();
    for (int x = 0; x < width; ++x) {
        float r, g, b;
        fromPlanes(y[x], cb[x], cr[x], r, g, b);
        auto sample = [](float v) { return std::uint16_t(std::clamp(std::trunc(v + 0.5f), 0.0f, 65535.0f)); };
        std::uint16_t* p = pixels + 4 * std::size_t(x);
        p[0] = sample(r);
        p[1] = sample(g);
        p[2] = sample(b);
        p[3] = 65535;
    }
}

namespace {

bool colorDenoiseSameSize(const CDIBRef& a, const CDIBRef& b)
{
    return !a.IsEmpty() && !b.IsEmpty() && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight()
           && a->GetBitCount() == 16;
}

// Runs split, luma, Cb, Cr and merge in that order, each with a fifth of the progress range. For
// start 0 and end 100 the luma pass reports 20 to 40. wide selects 64-bit pixels; otherwise the
// image must have 24 or 32 bits.
CDIBRef denoiseColor(const CDIBRef& image, bool wide, float lumaA, float lumaB, float lumaPre, float chromaA,
                     float chromaB, float chromaPre, bool useTable, bool showLuma, bool showColor,
                     FilterProgressCallback progress, void* context, double start, double end, bool inPlace,
                     bool handOver, CDIBRef& slotB, CDIBRef& slotR)
{
    if (image.IsEmpty())
        return CDIBRef();
    const int bpp = image->GetBitCount();
    if (wide ? bpp != 64 : (bpp != 24 && bpp != 32))
        return CDIBRef();
    const int w = image->GetWidth(), h = image->GetHeight();
    if (w <= 0 || h <= 0)
        return CDIBRef();
    const double share = 0.2 * (end - start);
    auto from = [&](int k) { return start + share * k; };
    auto factory = pimage::GetDIBFactoryHandle();
    CDIBRef Y = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    CDIBRef Cb = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    CDIBRef Cr = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    if (Y.IsEmpty() || Cb.IsEmpty() || Cr.IsEmpty())
        return CDIBRef();
    CLumaChromaConverter converter;
    converter.SetPower(1.5f);
    converter.SetLumaWeights(0.2126f, 0.0722f);
    // Built here, before any rows are processed, so ensureTables finds filled tables in the row
    // callbacks and does not change the shared converter.
    converter.BuildTables();
    const int channels = image->GetChannelCount();
    auto plane = [](const CDIBRef& p, int y) { return reinterpret_cast<std::uint16_t*>(p->GetRow(y)); };

    DenoiseProgress in(progress, context, from(0), from(1));
    if (!in.rows(
            h,
            [&](int y) {
                if (wide)
                    converter.RowToPlanes16(reinterpret_cast<const std::uint16_t*>(image->GetRow(y)), plane(Y, y),
                                            plane(Cb, y), plane(Cr, y), w);
                else
                    converter.RowToPlanes8(image->GetRow(y), plane(Y, y), plane(Cb, y), plane(Cr, y), w, channels);
            },
            0.0, 1.0))
        return CDIBRef();

    Y = DenoiseLumaGrey16(Y, lumaA, lumaB, lumaPre, useTable, false, progress, context, from(1), from(2), true);
    if (Y.IsEmpty())
        return CDIBRef();
    // A slot plane that fits is used as it stands: the Cb just split from the image is dropped and
    // no chroma denoising runs for it. Cr is decided separately below.
    if (colorDenoiseSameSize(slotB, image) && slotB.Get() != Cb.Get())
        Cb = slotB;
    else
        Cb = DenoiseChromaGrey16(Cb, chromaA, chromaB, chromaPre, useTable, false, progress, context, from(2),
                                 from(3), true);
    if (Cb.IsEmpty())
        return CDIBRef();
    if (colorDenoiseSameSize(slotR, image))
        Cr = slotR;
    else
        Cr = DenoiseChromaGrey16(Cr, chromaA, chromaB, chromaPre, useTable, false, progress, context, from(3),
                                 from(4), true);
    if (Cr.IsEmpty())
        return CDIBRef();
    const bool views = showLuma || showColor;
    // The noise views overwrite the planes, so planes that another pass will
    // take over are never shown.
    if (handOver && !views) {
        // The slots refer to the same bitmaps as Cb and Cr, so nothing after this may write to
        // those planes.
        slotB = Cb;
        slotR = Cr;
    }
    if (views) {
        auto factory16 = pimage::GetDIBFactoryHandle();
        // A plane taken from a slot still belongs to the caller, so the view works on a copy.
        if (Cb.Get() == slotB.Get())
            Cb = factory16->CopyDIB(Cb);
        if (Cr.Get() == slotR.Get())
            Cr = factory16->CopyDIB(Cr);
        // With either view on, all three planes go through the call, with 5 for the kind being
        // shown and 0 for the other. The first failure skips the rest.
        if (Cb.IsEmpty() || Cr.IsEmpty() || !AmplifyFinestDetail16(Y, 0, showLuma ? 5 : 0, progress, context)
            || !AmplifyFinestDetail16(Cb, 0, showColor ? 5 : 0, progress, context)
            || !AmplifyFinestDetail16(Cr, 0, showColor ? 5 : 0, progress, context))
            return CDIBRef();
    }

    // Writing into the source is possible because its colours are already in the planes. Otherwise
    // the copy supplies the alpha bytes that the 8-bit path leaves untouched.
    CDIBRef out = inPlace ? image : factory->CopyDIB(image);
    if (out.IsEmpty())
        return CDIBRef();
    DenoiseProgress back(progress, context, from(4), end);
    const bool ok = back.rows(
        h,
        [&](int y) {
            if (wide) {
                auto* o = reinterpret_cast<std::uint16_t*>(out->GetRow(y));
                const auto* s = reinterpret_cast<const std::uint16_t*>(image->GetRow(y));
                // Same image when in place: keep the alpha before it is overwritten.
                std::vector<std::uint16_t> alpha(static_cast<std::size_t>(w));
                for (int x = 0; x < w; ++x)
                    alpha[std::size_t(x)] = s[4 * x + 3];
                // This call sets alpha to 65535, so the saved values have to go back after it.
                converter.PlanesToRow16(plane(Y, y), plane(Cb, y), plane(Cr, y), o, w);
                for (int x = 0; x < w; ++x)
                    o[4 * x + 3] = alpha[std::size_t(x)];
            } else {
                // Seeding from the row number gives a row the same three positions whichever
                // thread handles it and in whatever order. The braces guarantee the draws happen
                // left to right, for R, G and B.
                pimage::RowRandom random(kColorDenoiseDitherSeed, y);
                const int starts[3] = {random.Next() % CLumaChromaConverter::kDitherCount,
                                       random.Next() % CLumaChromaConverter::kDitherCount,
                                       random.Next() % CLumaChromaConverter::kDitherCount};
                // Alpha bytes are never written, so they stay the source's.
                converter.PlanesToRow8(plane(Y, y), plane(Cb, y), plane(Cr, y), out->GetRow(y), w, channels,
                                       starts);
            }
        },
        0.0, 1.0);
    // A stop here returns an empty reference, but with inPlace some rows of the image may already
    // be rewritten.
    return ok ? out : CDIBRef();
}

} // namespace

// Takes 32-bit images as well as 24-bit ones; other depths give an empty result.
CDIBRef DenoiseColor24(const CDIBRef& image, float lumaA, float lumaB, float lumaPreFilter, float chromaA,
                       float chromaB, float chromaPreFilter, bool useTable, bool showLumaNoise, bool showColorNoise,
                       FilterProgressCallback progress, void* context, double start, double end, bool inPlace,
                       bool handOver, CDIBRef& slotB, CDIBRef& slotR)
{
    return denoiseColor(image, false, lumaA, lumaB, lumaPreFilter, chromaA, chromaB, chromaPreFilter, useTable,
                        showLumaNoise, showColorNoise, progress, context, start, end, inPlace, handOver, slotB,
                        slotR);
}

CDIBRef DenoiseColor64(const CDIBRef& image, float lumaA, float lumaB, float lumaPreFilter, float chromaA,
                       float chromaB, float chromaPreFilter, bool useTable, bool showLumaNoise, bool showColorNoise,
                       FilterProgressCallback progress, void* context, double start, double end, bool inPlace,
                       bool handOver, CDIBRef& slotB, CDIBRef& slotR)
{
    return denoiseColor(image, true, lumaA, lumaB, lumaPreFilter, chromaA, chromaB, chromaPreFilter, useTable,
                        showLumaNoise, showColorNoise, progress, context, start, end, inPlace, handOver, slotB,
                        slotR);
}

} // namespace develop
