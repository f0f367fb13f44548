/*
 * Smooths and brightens pixels of skin-like reds and oranges. CSkinTune::Run turns the filter
 * parameters into effect properties, with the radius rescaled by SkinTuneRadiusValue, and hands
 * the effect to the render layer. CD2DEffectSkinTune::Render blurs the input, feeds input and blur
 * to the hybrid smoother, and mixes the three images pixel by pixel. The strength of the mix comes
 * from the colour cube of BuildSkinTuneTable, which Render keeps until smoothing or glow changes.
 */
#include "develop/filters/CSkinTune.h"

#include "gfx/DeviceContext.h"
#include "gfx/ResourceTexture.h"
#include "gfx/ToneMapEffects.h"

#include "pimage/FilterClassTable.h"
#include "pimage/RunD2DEffectOnDIB.h"

#include <algorithm>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

constexpr float kE = 2.7182817f;

// Takes hue and saturation as in HSL, both 0 to 1, and weighs the colour by its closeness to red.
// For (0.8, 0.6, 0.4) the hue is 1/12 and the saturation 0.5, which gives about 0.71.
float skinWeight(float R, float G, float B)
{
    const float mx = std::max({R, G, B}), mn = std::min({R, G, B});
    // Grey has no hue, and d = 0 would divide by zero below.
    if (mx == mn)
        return 0.0f;
    const float d = mx - mn, sum = mx + mn, m = 0.16666667f / d;
    const float S = sum * 0.5f > 0.5f ? d / (2 - sum) : d / sum;
    float H;
    if (R == mx)
        H = G == mn ? 0.8333333f + (mx - B) * m : 0.16666667f - (mx - G) * m;
    else if (G == mx)
        H = B == mn ? 0.16666667f + (mx - R) * m : 0.5f - (mx - B) * m;
    else
        H = R == mn ? 0.5f + (mx - G) * m : 0.8333333f - (mx - R) * m;
    // Hue wraps round, so red is met from both ends: one bell stands at 0, the other at 0.999. The
    // saturation factor then fades near-greys out, to about 0.86 at S = 0.2.
    const float hw = std::min(1.0f, std::pow(kE, -50 * H * H) + std::pow(kE, -50 * (0.999f - H) * (0.999f - H)));
    return hw * (1 - std::pow(kE, -50 * S * S));
}

} // namespace

std::vector<float> BuildSkinTuneTable(float smoothing, float glow)
{
    std::vector<float> t(256 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x) {
            // Column 37 of row 8 is red 5/15, green 8/15 and blue 2/15, since 37 = 2 * 16 + 5.
            // Render's lookup relies on this layout.
            const float R = float(x % 16) * 0.06666667f, G = float(y) * 0.06666667f, B = float(x / 16) * 0.06666667f;
            const float w = skinWeight(R, G, B);
            float* texel = t.data() + (std::size_t(y) * 256 + std::size_t(x)) * 4;
            texel[0] = w * smoothing;
            texel[1] = std::sqrt(w) * glow;
            texel[2] = std::pow(kE, -0.0001230296f * float(x) * float(x));
            texel[3] = 1;
        }
    return t;
}

float SkinTuneRadiusValue(float radius, int width, int height, int referenceWidth, int referenceHeight)
{
    const float d = std::hypot(float(width), float(height));
    const float dRef = std::hypot(float(referenceWidth), float(referenceHeight));
    // Render multiplies by the image diagonal again, so with a reference the blur in pixels
    // follows the reference diagonal alone. Radius 1 gives 0.0205; an image diagonal of 5000 and a
    // reference of 2500 make it 0.01025, and the deviation 5000 * 0.01025 / 2 = 25.6 pixels.
    const float k = referenceWidth != 0 && d > 0 ? dRef / d : 1.0f;
    return (0.02f * radius * radius + 0.0005f) * k;
}

CD2DEffectSkinTune::CD2DEffectSkinTune() : gfx::CustomEffect(kClassId, {"Source"}, 20)
{
    // The first number is the byte offset that constant() reads in Render; the order of these
    // calls gives the indexes 0 to 3 that Run sets.
    addClamped(0, 0, 1, 0);     // Smoothing
    addClamped(4, 0, 1, 0);     // Glow
    addClamped(8, 0, 1, 0.003f); // Radius
    addVector2At(12, 1000, 1000); // ImageSize
    blur_ = gfx::CreateGaussianBlurEffect();
}

gfx::Surface CD2DEffectSkinTune::Render(const std::vector<gfx::Surface>& in)
{
    if (in.empty() || !in[0].bitmap || !blur_)
        return {};
    const float smoothing = constant(0), glow = constant(4);
    // The starting pair of -1 lies outside the 0 to 1 range, so the first call builds the table.
    // One that could not be made is tried again on the next call.
    if (tableFor_[0] != smoothing || tableFor_[1] != glow || !GetResourceTexture(2)) {
        const std::vector<float> table = BuildSkinTuneTable(smoothing, glow);
        SetResourceTexture(2, gfx::ResourceTexture::Create(gfx::SizeU{256, 16}, 4, table.data()));
        tableFor_ = {smoothing, glow};
    }
    const gfx::ResourceTexturePtr table = GetResourceTexture(2);
    if (!table)
        return {};
    const float W = constant(12), H = constant(16);
    const float sigma = std::sqrt(W * W + H * H) * constant(8) * 0.5f;
    blur_->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
    blur_->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, gfx::BORDER_MODE_HARD);
    blur_->SetInput(0, in[0].bitmap);
    const gfx::Surface blurred = blur_->Evaluate();
    // blur_ outlives this call, so its input is cleared to leave it no hold on the source bitmap.
    blur_->SetInput(0, nullptr);
    if (!blurred.bitmap)
        return {};
    auto hybrid = std::make_shared<gfx::CD2DTransformHybridSmooth>();
    hybrid->SetLuminanceMode(0);
    hybrid->SetRadius(4 * sigma);
    hybrid->SetInput(0, in[0].bitmap);
    hybrid->SetInput(1, blurred.bitmap);
    const gfx::Surface smooth = hybrid->Evaluate();
    if (!smooth.bitmap)
        return {};
    const gfx::Plane hs = toPlane(smooth), bl = toPlane(blurred);
    return mapPixels(in[0], [&](const gfx::F4& px, int x, int y) {
        if (px.a <= 0)
            return px;
        const gfx::F4 c = gfx::unpremultiply(px);
        // Trilinear in the cube: bilinear in red and green inside the two
        // nearest blue blocks, then between them.
        const float fr = std::clamp(c.r, 0.0f, 1.0f) * 15, fg = std::clamp(c.g, 0.0f, 1.0f) * 15,
                    fb = std::clamp(c.b, 0.0f, 1.0f) * 15;
        // Capping the cell at 14 keeps its upper neighbour inside the cube: full red gives fr =
        // 15, cell 14 and tr = 1, which lands on step 15.
        const int r0 = std::min(int(fr), 14), g0 = std::min(int(fg), 14), b0 = std::min(int(fb), 14);
        const float tr = fr - float(r0), tg = fg - float(g0), tb = fb - float(b0);
        float weight[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int block = (b0 + k) * 16;
            const gfx::F4 t00 = table->Texel(block + r0, g0), t10 = table->Texel(block + r0 + 1, g0),
                          t01 = table->Texel(block + r0, g0 + 1), t11 = table->Texel(block + r0 + 1, g0 + 1);
            const float s0[2] = {t00.r + (t10.r - t00.r) * tr, t00.g + (t10.g - t00.g) * tr};
            const float s1[2] = {t01.r + (t11.r - t01.r) * tr, t01.g + (t11.g - t01.g) * tr};
            weight[0] += (k ? tb : 1 - tb) * (s0[0] + (s1[0] - s0[0]) * tg);
            weight[1] += (k ? tb : 1 - tb) * (s0[1] + (s1[1] - s0[1]) * tg);
        }
        // Returning the stored pixel spares it the rounding of a premultiply round trip.
        if (weight[0] <= 0 && weight[1] <= 0)
            return px;
        const gfx::F4 h = gfx::unpremultiply(hs.at(x, y)), b = gfx::unpremultiply(bl.at(x, y));
        float v[3] = {c.r + weight[0] * (h.r - c.r), c.g + weight[0] * (h.g - c.g), c.b + weight[0] * (h.b - c.b)};
        const float bv[3] = {b.r, b.g, b.b};
        for (int i = 0; i < 3; ++i) {
            // Screen does not darken values between 0 and 1: 0.5 with a blur of 0.6 gives 0.8, and
            // a glow weight of 0.5 then lands at 0.65.
            const float screen = 1 - (1 - v[i]) * (1 - bv[i]);
            v[i] = std::clamp(v[i] + weight[1] * (screen - v[i]), 0.0f, 1.0f);
        }
        return gfx::premultiply(v[0], v[1], v[2], px.a);
    });
}

CSkinTune::CSkinTune()
{
    SetClassDefaults(*pimage::FindFilterClass("CSkinTune"));
}

CDIBRef CSkinTune::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CSkinTuneParams>(source, params);
    if (!p)
        return CDIBRef();
    const int w = source->GetWidth(), h = source->GetHeight();
    const float smoothing = p->smoothing, glow = p->glow;
    const float radius = SkinTuneRadiusValue(p->radius, w, h, p->referenceSize.cx, p->referenceSize.cy);
    const CDIBRef result = pimage::RunD2DEffectOnDIB(
        this, source, w, h, [=](const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) {
            // A null effect stands for any failed step. The class is registered with the context's
            // own factory first, so that CreateEffect can find it by id.
            std::shared_ptr<gfx::DeviceContext> dc = wrapper ? wrapper->GetDeviceContext() : nullptr;
            gfx::EffectPtr effect;
            if (!dc || !input || !gfx::Succeeded(CD2DEffectSkinTune::Register(*dc->GetFactory()))
                || !gfx::Succeeded(dc->CreateEffect(CD2DEffectSkinTune::kClassId, &effect)) || !effect)
                return gfx::EffectPtr();
            const float size[2] = {float(w), float(h)};
            effect->SetValue(0, smoothing);
            effect->SetValue(1, glow);
            effect->SetValue(2, radius);
            effect->SetValue(3, size, 8);
            effect->SetInput(0, input, true);
            return effect;
        });
    currentInput = CDIBRef();
    return result;
}

} // namespace develop
