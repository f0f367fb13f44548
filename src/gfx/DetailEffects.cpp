#include "gfx/DetailEffects.h"

namespace gfx {

CD2DEffectUnsharpMask::CD2DEffectUnsharpMask() : CustomEffect(kClassId, {"Source"}, 16)
{
    addClamped(0, -1, 1, 0);
    blur_ = CreateGaussianBlurEffect();
    blur_->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 10.0f);
    blur_->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, BORDER_MODE_HARD);
    // Radius: the clamped value is stored and the blur gets half the value
    // passed, before the clamp.
    addProperty(Property{4,
                         [this](const void* d) {
                             float v;
                             std::memcpy(&v, d, 4);
                             setConstant(4, std::isnan(v) || v < 0 ? 0.0f : std::min(v, 1000.0f));
                             if (blur_)
                                 blur_->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, v * 0.5f);
                             return S_OK;
                         },
                         [this](void* d) {
                             const float v = constant(4);
                             std::memcpy(d, &v, 4);
                         }});
    addClamped(8, 0, 1, 0);
    addClamped(12, 0, 100, 0);
}

float CD2DEffectUnsharpMask::GetBlurDeviation() const
{
    float v = 0;
    if (blur_)
        blur_->GetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, &v, 4);
    return v;
}

// out = source + k x (source - blurred) on premultiplied colour, with
// k = 2 Strength (1 + Detail / 100): positive strengths sharpen, negative
// ones soften toward the blur.  Differences whose luma lies below Threshold
// are left alone (a soft step 0.02 wide), so flat noise is not sharpened.
// Alpha is the source's; colour stays within it.
Surface CD2DEffectUnsharpMask::Render(const std::vector<Surface>& in)
{
    // The blur works at 16 bits whatever the source: sharpening multiplies
    // the difference to the blur, and with it an 8-bit blur's rounding.
    BitmapPtr wide = in[0].bitmap;
    if (wide->GetFormat() != DxgiFormat::R16G16B16A16_UNorm) {
        const Bitmap& s = *in[0].bitmap;
        wide = Bitmap::Create(s.GetPixelSize(), DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied, 0);
        if (!wide)
            return {};
        parallelRows(s.height(), [&](int y) {
            thread_local std::vector<F4> row;
            row.resize(std::size_t(s.width()));
            loadRow(s, y, 0, s.width(), row.data());
            storeRow(*wide, y, 0, s.width(), row.data());
        });
    }
    blur_->SetInput(0, wide);
    const Surface blurred = blur_->Evaluate();
    blur_->SetInput(0, nullptr);
    if (!blurred.bitmap)
        return {};
    const Plane b = toPlane(blurred);
    const float k = 2 * constant(0) * (1 + constant(12) / 100), threshold = constant(8);
    return mapPixels(in[0], [&](const F4& s, int x, int y) {
        const F4 bl = b.at(x, y);
        const float dr = s.r - bl.r, dg = s.g - bl.g, db = s.b - bl.b;
        const float w = threshold > 0 ? smoothstep(threshold, threshold + 0.02f, std::fabs(luma(dr, dg, db))) : 1.0f;
        const float kk = k * w;
        return F4{std::clamp(s.r + kk * dr, 0.0f, s.a), std::clamp(s.g + kk * dg, 0.0f, s.a),
                  std::clamp(s.b + kk * db, 0.0f, s.a), s.a};
    });
}

CD2DEffectWhiteBalance::CD2DEffectWhiteBalance() : CustomEffect(kClassId, {"Source"}, 12)
{
    setConstant(0, 1.0f);
    setConstant(4, 1.0f);
    setConstant(8, 1.0f);
    auto offset = [](float* slot) {
        return Property{4,
                        [slot](const void* d) {
                            float v;
                            std::memcpy(&v, d, 4);
                            *slot = std::isnan(v) || v < -1 ? -1.0f : std::min(v, 1.0f);
                            return S_OK;
                        },
                        [slot](void* d) { std::memcpy(d, slot, 4); }};
    };
    addProperty(offset(&temperature_));
    addProperty(offset(&tint_));
}

void CD2DEffectWhiteBalance::ComputeGains(float gains[3]) const
{
    ComputeWhiteBalanceGains(temperature_, tint_, &gains[0], &gains[1], &gains[2]);
}

// Each straight channel is multiplied by its gain, clamped, and
// premultiplied again by its own alpha.
Surface CD2DEffectWhiteBalance::Render(const std::vector<Surface>& in)
{
    float g[3];
    ComputeGains(g);
    setConstant(0, g[0]);
    setConstant(4, g[1]);
    setConstant(8, g[2]);
    return mapPixels(in[0], [&](const F4& px, int, int) {
        const F4 c = unpremultiply(px);
        return premultiply(c.r * g[0], c.g * g[1], c.b * g[2], px.a);
    });
}

void WhiteBalanceTintColor(float n, int rgb[3])
{
    const std::uint32_t c = TintToColor(int(100.0f * n));
    for (int k = 0; k < 3; ++k)
        rgb[k] = int((c >> (8 * k)) & 0xFF);
}

// The converter's black body in the white balance's colour system.
void BlackBodyColor(int kelvin, int rgb[3])
{
    CColorTemperature converter;
    converter.SelectColorSystem(4, 2, 2);
    const std::uint32_t c = converter.TemperatureToRGB(kelvin);
    for (int k = 0; k < 3; ++k)
        rgb[k] = int((c >> (8 * k)) & 0xFF);
}

} // namespace gfx
