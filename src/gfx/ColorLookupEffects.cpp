#include "gfx/ColorLookupEffects.h"

namespace gfx {

CD2DEffect3DLUT::CD2DEffect3DLUT() : CustomEffect(kClassId, {"Source", "LUTTexture"}, 8)
{
    addVector2At(0, 0, 0);
}

// Each straight colour is looked up trilinearly in the table (blue picks two
// neighbouring tiles, red runs along x and green along y inside a tile) and
// premultiplied again by its own alpha.  A table whose Dims do not describe
// square tiles of at least 2 entries leaves the picture as it is.
Surface CD2DEffect3DLUT::Render(const std::vector<Surface>& in)
{
    const Plane table = toPlane(in[1]);
    const int columns = int(constant(0)), rows = int(constant(4));
    const int n = columns > 0 ? table.width / columns : 0;
    const bool usable = columns > 0 && rows > 0 && n >= 2 && n * columns == table.width && n * rows == table.height
        && columns * rows >= n;
    return mapPixels(in[0], [&](const F4& px, int, int) {
        if (!usable || px.a <= 0)
            return px;
        const F4 c = unpremultiply(px);
        float o[3];
        lookUpTiled(c.r, c.g, c.b, n, columns, [&](int x, int y) { return table.at(x, y); }, o);
        return premultiply(o[0], o[1], o[2], px.a);
    });
}

CD2DEffectPhotoEffect::CD2DEffectPhotoEffect(std::shared_ptr<IResourceSource> source)
    : CustomEffect(kClassId, {"Source"}, 4), source_(std::move(source))
{
    addInt32(0, 0);
}

HRESULT CD2DEffectPhotoEffect::Register(Factory& factory, SourceMaker maker)
{
    if (!maker)
        return E_INVALIDARG;
    return factory.RegisterEffect(kClassId, [maker] {
        std::shared_ptr<IResourceSource> source = maker();
        return source ? EffectPtr(std::make_shared<CD2DEffectPhotoEffect>(std::move(source))) : EffectPtr();
    });
}

// The look's texture is built once per look id, not per frame.  Each
// straight colour is looked up trilinearly in the look's 64-entry table
// (8 x 8 tiles) and premultiplied by its own alpha.  Without a texture for
// the id the picture passes unchanged.
Surface CD2DEffectPhotoEffect::Render(const std::vector<Surface>& in)
{
    const std::uint32_t id = std::uint32_t(constantInt(0));
    if (!textureTried_ || id != textureId_) {
        textureTried_ = true;
        textureId_ = id;
        SizeU size;
        std::vector<std::uint8_t> bytes;
        ResourceTexturePtr texture;
        if (source_ && source_->GetLookTexture(id, &size, &bytes)
            && bytes.size() >= std::size_t(size.width) * size.height * 4)
            texture = ResourceTexture::Create(size, 4, bytes.data());
        SetResourceTexture(1, texture);
    }
    const ResourceTexturePtr texture = GetResourceTexture(1);
    const bool usable = texture && texture->GetSize() == SizeU{512, 512};
    return mapPixels(in[0], [&](const F4& px, int, int) {
        if (!usable || px.a <= 0)
            return px;
        const F4 c = unpremultiply(px);
        float o[3];
        lookUpTiled(c.r, c.g, c.b, 64, 8, [&](int x, int y) { return texture->Texel(x, y); }, o);
        return premultiply(o[0], o[1], o[2], px.a);
    });
}

} // namespace gfx
