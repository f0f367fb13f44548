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
    auto offset = [this](float* slot) {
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

int WhiteBalanceTemperature(float t)
{
    if (t > 0)
        return 4990 + int(45010.0f * t * t);
    return 4990 - int(3070.0f * std::fabs(t));
}

void WhiteBalanceTintColor(float n, int rgb[3])
{
    const int v = int(100.0f * n);
    if (v == 0) {
        rgb[0] = rgb[1] = rgb[2] = 255;
    } else if (v > 0) {
        rgb[0] = 255 - v, rgb[1] = 255, rgb[2] = 255 - v;
    } else {
        const int m = -v;
        rgb[0] = 255 - m / 2, rgb[1] = 255 - m, rgb[2] = 255;
    }
}

// The colour temperature converter: the chromaticity (x, y) of the
// Planckian locus at T kelvin by the cubic approximation of Kim et al.
// (x from 1/T polynomials on 1667..4000 K and above; y a cubic in x on
// 1667..2222, 2222..4000 and above 4000 K), outside 1667 K held at 1667 and
// above 25000 K evaluated as is (the curve flattens toward its limit); XYZ
// with Y = 1 to linear sRGB (IEC 61966-2-1 matrix); a negative channel
// lifts all by its amount; the brightest channel is scaled to 1, the sRGB
// transfer curve applied, and the result rounded to 8 bits.
void BlackBodyColor(int kelvin, int rgb[3])
{
    const double t = std::max(kelvin, 1667);
    double x;
    if (t <= 4000)
        x = -0.2661239e9 / (t * t * t) - 0.2343589e6 / (t * t) + 0.8776956e3 / t + 0.179910;
    else
        x = -3.0258469e9 / (t * t * t) + 2.1070379e6 / (t * t) + 0.2226347e3 / t + 0.240390;
    double y;
    if (t <= 2222)
        y = -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
    const double X = x / y, Y = 1.0, Z = (1 - x - y) / y;
    double c[3] = {3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z, -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z,
                   0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z};
    const double lo = std::min({c[0], c[1], c[2]});
    if (lo < 0)
        for (double& v : c)
            v -= lo;
    const double hi = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        const double v = hi > 0 ? c[i] / hi : 0;
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        rgb[i] = std::clamp(int(std::lround(e * 255)), 0, 255);
    }
}

void ComputeWhiteBalanceGains(float t, float n, float* red, float* green, float* blue)
{
    if (t == 0 && n == 0) {
        *red = *green = *blue = 1.0f;
        return;
    }
    int c[3], tc[3];
    BlackBodyColor(WhiteBalanceTemperature(t), c);
    WhiteBalanceTintColor(n, tc);
    auto luma = [](const int* v) {
        const int l = (306 * v[0] + 601 * v[1] + 117 * v[2]) / 1024;
        return l == 0 ? 1 : l;
    };
    const double lc = luma(c), lt = luma(tc);
    *red = float(double(c[0]) / lc * (double(tc[0]) / lt));
    *green = float(double(c[1]) / lc * (double(tc[1]) / lt));
    *blue = float(double(c[2]) / lc * (double(tc[2]) / lt));
}

} // namespace gfx
