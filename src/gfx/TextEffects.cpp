#include "gfx/TextEffects.h"

#include "gfx/EffectSupport.h"

namespace gfx {

HRESULT RegisterTextEffects(Factory& f)
{
    return effect_support::lastFailure({CD2DEffectAdjustAlpha::Register(f), CD2DEffectAlphaThreshold::Register(f),
                                        CD2DEffectBumpMapBlend::Register(f), CD2DEffectEmboss::Register(f)});
}

CD2DEffectAdjustAlpha::CD2DEffectAdjustAlpha() : CustomEffect(kClassId, {"Source"}, 4)
{
    addFractions(1);
}

// The premultiplied pixel times Adjust: opacity scaled, colour kept.
Surface CD2DEffectAdjustAlpha::Render(const std::vector<Surface>& in)
{
    const float k = constant(0);
    return mapPixels(in[0], [&](const F4& px, int, int) { return scaled(px, k); });
}

CD2DEffectAlphaThreshold::CD2DEffectAlphaThreshold() : CustomEffect(kClassId, {"Source"}, 8)
{
    addFractions(1);
    addClamped(4, 0, 1, 1.0f);
}

// Alpha below AlphaThreshold (or zero) is cut to 0; what remains is capped
// at MaxOpacity, the colour scaled with it.
Surface CD2DEffectAlphaThreshold::Render(const std::vector<Surface>& in)
{
    const float threshold = constant(0), cap = constant(4);
    return mapPixels(in[0], [&](const F4& px, int, int) {
        if (px.a <= 0 || px.a < threshold)
            return F4{0, 0, 0, 0};
        return px.a > cap ? scaled(px, cap / px.a) : px;
    });
}

CD2DEffectBumpMapBlend::CD2DEffectBumpMapBlend() : CustomEffect(kClassId, {"Source", "SecondaryTex"}, 4)
{
    addClamped(0, 0, 1, 0.5f);
}

// The lighting image's straight brightness l (0.5 where it is transparent)
// lights the base: its straight colour times 1 + (l - 0.5) x 2 x (0.5 +
// Exaggerate), alpha the base's.
Surface CD2DEffectBumpMapBlend::Render(const std::vector<Surface>& in)
{
    const Plane light = toPlane(in[1]);
    const float k = 2 * (0.5f + constant(0));
    return mapPixels(in[0], [&](const F4& px, int x, int y) {
        if (px.a <= 0)
            return px;
        const F4 l = unpremultiply(light.at(x, y));
        const float shade = l.a > 0 ? luma(l.r, l.g, l.b) : 0.5f;
        const float f = 1 + (shade - 0.5f) * k;
        const F4 c = unpremultiply(px);
        return premultiply(c.r * f, c.g * f, c.b * f, px.a);
    });
}

CD2DEffectEmboss::CD2DEffectEmboss() : CustomEffect(kClassId, {"Source"}, 12)
{
    addClamped(0, -1, 1, 0);
    addClamped(4, -1, 1, 0);
    addClamped(8, -1, 1, 0);
}

// A relief of the premultiplied brightness (luma x alpha, so text edges
// count): the surface normal from its central differences times 4 x
// Weight, lit from the direction Azimuth x 180 degrees at the height
// Elevation x 90 degrees; flat areas are mid grey, slopes facing the light
// lighter, the others darker.  Alpha is the source's.
Surface CD2DEffectEmboss::Render(const std::vector<Surface>& in)
{
    const Plane p = toPlane(in[0]);
    constexpr float kPi = 3.14159265358979f;
    const float theta = constant(0) * kPi, phi = constant(4) * kPi * 0.5f, weight = constant(8) * 4;
    const float lx = std::cos(phi) * std::cos(theta), ly = -std::cos(phi) * std::sin(theta), lz = std::sin(phi);
    auto height = [&](int x, int y) {
        const F4 q = p.edge(x, y);
        return luma(q.r, q.g, q.b);
    };
    return shadeRows(outputLike(in[0]), [&](int x, int y) {
        const F4 px = p.at(x, y);
        const float dx = (height(x + 1, y) - height(x - 1, y)) * 0.5f * weight;
        const float dy = (height(x, y + 1) - height(x, y - 1)) * 0.5f * weight;
        const float len = std::sqrt(dx * dx + dy * dy + 1);
        const float shade = (-dx * lx - dy * ly + lz) / len;
        const float v = clamp01(0.5f + 0.5f * (shade - lz));
        return F4{v * px.a, v * px.a, v * px.a, px.a};
    });
}

} // namespace gfx
