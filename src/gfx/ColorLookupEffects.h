#pragma once

#include "gfx/CustomEffect.h"

namespace gfx {

// A 3-D colour table applied to input 0.  Input 1 ("LUTTexture") is the
// table as a float bitmap of N x N tiles, one per blue slice, columns x rows
// of them (property 0, Dims, as two floats): texel (c N + r, w N + g) holds
// the colour for red r, green g and blue slice w columns + c.  The whole
// table bitmap is always read.
VELMORA_CUSTOM_EFFECT(3DLUT)

// One of the built-in photo looks: property 0 (ColorLUTID, uint32) names the
// look's picture, a 512 x 512 tiled 3-D table of 64 entries per axis in 8 x
// 8 tiles laid out as above, which the resource source supplies and which
// becomes resource texture 1.
class CD2DEffectPhotoEffect : public CustomEffect {
public:
    class IResourceSource {
    public:
        virtual ~IResourceSource() = default;
        // The look's texture bytes (R, G, B, A per texel, row 0 the top of
        // the picture), or false when there is no such look.
        virtual bool GetLookTexture(std::uint32_t id, SizeU* size, std::vector<std::uint8_t>* rgba) = 0;
    };
    using SourceMaker = std::function<std::shared_ptr<IResourceSource>()>;

    static constexpr const char* kClassId = "PhotoEffect";
    explicit CD2DEffectPhotoEffect(std::shared_ptr<IResourceSource> source);
    // Each created effect gets a new source from the maker.
    static HRESULT Register(Factory& factory, SourceMaker maker);

protected:
    Surface Render(const std::vector<Surface>& in) override;

private:
    std::shared_ptr<IResourceSource> source_;
    std::uint32_t textureId_ = 0;
    bool textureTried_ = false;
};

// Trilinear look-up in a tiled table: colour (r, g, b) in 0..1, tile side n,
// columns tiles per row; texel(x, y) gives a texel.
template <typename Texel>
inline void lookUpTiled(float r, float g, float b, int n, int columns, Texel&& texel, float out[3])
{
    const float fr = clamp01(r) * float(n - 1), fg = clamp01(g) * float(n - 1), fb = clamp01(b) * float(n - 1);
    const int r0 = std::min(int(fr), n - 2), g0 = std::min(int(fg), n - 2), b0 = std::min(int(fb), n - 2);
    const float ar = fr - float(r0), ag = fg - float(g0), ab = fb - float(b0);
    float acc[3] = {0, 0, 0};
    for (int db = 0; db < 2; ++db) {
        const int slice = b0 + db;
        const int ox = (slice % columns) * n, oy = (slice / columns) * n;
        const float wb = db ? ab : 1 - ab;
        for (int dg = 0; dg < 2; ++dg) {
            const float wg = (dg ? ag : 1 - ag) * wb;
            for (int dr = 0; dr < 2; ++dr) {
                const float wgt = (dr ? ar : 1 - ar) * wg;
                if (wgt == 0)
                    continue;
                const F4 t = texel(ox + r0 + dr, oy + g0 + dg);
                acc[0] += t.r * wgt;
                acc[1] += t.g * wgt;
                acc[2] += t.b * wgt;
            }
        }
    }
    out[0] = acc[0];
    out[1] = acc[1];
    out[2] = acc[2];
}

} // namespace gfx
