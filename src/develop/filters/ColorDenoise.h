#pragma once

#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"

#include <cstdint>
#include <vector>

namespace develop {

// Turns pixel rows into 16-bit luma and colour-difference planes and back:
// linearised RGB, luma weights, and a power curve re-encoding each plane.
// Cb and Cr samples carry 32768 for no colour difference.
class CLumaChromaConverter {
public:
    static constexpr int kDitherCount = 4093;

    void SetLumaWeights(float kr, float kb);
    void SetPower(float p) { power_ = p; }
    void BuildTables();

    // 24-bit (channels 3) or 32-bit (channels 4) rows in B, G, R(, A) order.
    void RowToPlanes8(const std::uint8_t* pixels, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr, int width,
                      int channels);
    // 64-bit rows of R, G, B, A samples.
    void RowToPlanes16(const std::uint16_t* pixels, std::uint16_t* y, std::uint16_t* cb, std::uint16_t* cr,
                       int width);
    // The three dither positions are where this row starts in the dither
    // table for R, G and B; the alpha bytes are left alone.
    void PlanesToRow8(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr, std::uint8_t* pixels,
                      int width, int channels, const int* ditherStart);
    // Sets alpha to 65535.
    void PlanesToRow16(const std::uint16_t* y, const std::uint16_t* cb, const std::uint16_t* cr,
                       std::uint16_t* pixels, int width);

    const std::vector<float>& DecodeTable() const { return decode_; }
    const std::vector<float>& EncodeTable() const { return encode_; }
    const std::vector<float>& DitherTable() const { return dither_; }

private:
    void ensureTables();
    float encodeSigned(float x) const;
    float encodeUnsigned(float x) const;
    void toPlanes(float r, float g, float b, std::uint16_t& y, std::uint16_t& cb, std::uint16_t& cr) const;
    void fromPlanes(int y, int cb, int cr, float& r, float& g, float& b) const;

    float kr_ = 0.2126f, kb_ = 0.0722f, kg_ = 1.0f - 0.2126f - 0.0722f;
    float power_ = 1.5f;
    std::vector<float> decode_, encode_, dither_;
};

// Colour denoise of a 24-, 32- (DenoiseColor24) or 64-bit (DenoiseColor64)
// image through its luma and chroma planes.  slotB and slotR, when they hold
// planes of the image's size, are taken as the denoised chroma; with
// handOver they receive this run's chroma planes.  8-bit output is dithered
// from a fixed table at positions drawn per row from a seeded generator, so
// the picture is the same for any thread count.  Empty on any failure or a
// stop.
pimage::CDIBRef DenoiseColor24(const pimage::CDIBRef& image, float lumaA, float lumaB, float lumaPreFilter,
                               float chromaA, float chromaB, float chromaPreFilter, bool useTable,
                               bool showLumaNoise, bool showColorNoise, pimage::FilterProgressCallback progress,
                               void* context, double start, double end, bool inPlace, bool handOver,
                               pimage::CDIBRef& slotB, pimage::CDIBRef& slotR);
pimage::CDIBRef DenoiseColor64(const pimage::CDIBRef& image, float lumaA, float lumaB, float lumaPreFilter,
                               float chromaA, float chromaB, float chromaPreFilter, bool useTable,
                               bool showLumaNoise, bool showColorNoise, pimage::FilterProgressCallback progress,
                               void* context, double start, double end, bool inPlace, bool handOver,
                               pimage::CDIBRef& slotB, pimage::CDIBRef& slotR);

} // namespace develop
