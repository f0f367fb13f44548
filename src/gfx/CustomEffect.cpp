/*
 * Keeps an effect's parameters in one byte block and publishes them as properties that read and
 * write that block. A derived effect sizes the block in its constructor and calls the add
 * functions to lay out its properties; its Render then fetches the values by the same byte offsets
 * through constant and constantInt. The remaining helpers unpack an input into a float plane and
 * obtain an output bitmap that suits the input.
 */
#include "gfx/CustomEffect.h"

namespace gfx {

// The base is initialised first, so the names are counted before they are moved from. The block
// starts as zeros.
CustomEffect::CustomEffect(std::string name, std::vector<std::string> inputNames, std::uint32_t blockSize)
    : Effect(int(inputNames.size())), name_(std::move(name)), inputNames_(std::move(inputNames)), block_(blockSize, 0)
{
}

std::vector<std::uint8_t> CustomEffect::GetConstantBuffer() const
{
    return block_;
}

ResourceTexturePtr CustomEffect::GetResourceTexture(std::uint32_t index) const
{
    auto it = textures_.find(index);
    return it == textures_.end() ? nullptr : it->second;
}

float CustomEffect::constant(std::uint32_t offset) const
{
    float v = 0;
    // Offsets are in bytes, and an offset without 4 bytes left in the block reads as 0: an 8-byte
    // block serves 0 and 4 but not 8.
    if (offset + 4 <= block_.size())
        std::memcpy(&v, block_.data() + offset, 4);
    return v;
}

std::int32_t CustomEffect::constantInt(std::uint32_t offset) const
{
    std::int32_t v = 0;
    if (offset + 4 <= block_.size())
        std::memcpy(&v, block_.data() + offset, 4);
    return v;
}

void CustomEffect::setConstant(std::uint32_t offset, float v)
{
    if (offset + 4 <= block_.size())
        std::memcpy(block_.data() + offset, &v, 4);
}

// The initial value is stored as given, neither scaled nor clamped. The offset must leave 4 bytes
// in the block, as the getter copies without a check. Both lambdas hold this, so the property is
// usable only while this very effect lives.
void CustomEffect::addClamped(std::uint32_t offset, float lo, float hi, float initial, float mul, float add)
{
    setConstant(offset, initial);
    addProperty(Property{4,
                         [=, this](const void* d) {
                             float v;
                             std::memcpy(&v, d, 4);
                             v = v * mul + add;
                             // Limits apply after scaling, and NaN becomes lo. With mul 0.01, add
                             // 0 and limits 0..1, setting 250 stores 1, and reading the property
                             // back gives 1, not 250.
                             setConstant(offset, std::isnan(v) || v < lo ? lo : (v > hi ? hi : v));
                             return S_OK;
                         },
                         [=, this](void* d) { std::memcpy(d, block_.data() + offset, 4); }});
}

void CustomEffect::addFractions(std::uint32_t count)
{
    // Property i sits at byte 4 i, so the block needs at least 4 * count bytes.
    for (std::uint32_t i = 0; i < count; ++i)
        addClamped(i * 4, 0, 1, 0);
}

void CustomEffect::addSwitch(std::uint32_t offset, float initial)
{
    setConstant(offset, initial);
    addProperty(Property{4,
                         [=, this](const void* d) {
                             float v;
                             std::memcpy(&v, d, 4);
                             // Anything below 1 is off, so 0.99 and NaN both store 0.
                             setConstant(offset, v >= 1.0f ? 1.0f : 0.0f);
                             return S_OK;
                         },
                         [=, this](void* d) { std::memcpy(d, block_.data() + offset, 4); }});
}

void CustomEffect::addUnchanged(std::uint32_t offset, float initial)
{
    setConstant(offset, initial);
    addProperty(Property{4,
                         [=, this](const void* d) {
                             std::memcpy(block_.data() + offset, d, 4);
                             return S_OK;
                         },
                         [=, this](void* d) { std::memcpy(d, block_.data() + offset, 4); }});
}

void CustomEffect::addInt32(std::uint32_t offset, std::int32_t initial)
{
    // Copied as raw bits, since setConstant would convert the number to float; read it back with
    // constantInt.
    std::memcpy(block_.data() + offset, &initial, 4);
    addProperty(Property{4,
                         [=, this](const void* d) {
                             std::memcpy(block_.data() + offset, d, 4);
                             return S_OK;
                         },
                         [=, this](void* d) { std::memcpy(d, block_.data() + offset, 4); }});
}

void CustomEffect::addVector2At(std::uint32_t offset, float x, float y)
{
    setConstant(offset, x);
    setConstant(offset + 4, y);
    // One 8-byte property covers both floats, so setting it replaces the pair; Render reads them
    // at offset and offset + 4.
    addProperty(Property{8,
                         [=, this](const void* d) {
                             std::memcpy(block_.data() + offset, d, 8);
                             return S_OK;
                         },
                         [=, this](void* d) { std::memcpy(d, block_.data() + offset, 8); }});
}

Plane CustomEffect::toPlane(const Surface& s)
{
    Plane p;
    const Bitmap& b = *s.bitmap;
    p.width = b.width();
    p.height = b.height();
    p.clamp = s.clampEdges;
    p.px.resize(std::size_t(p.width) * std::size_t(p.height));
    // The plane is sized beforehand and each row fills its own stretch of it, so rows can run in
    // parallel without a lock.
    parallelRows(p.height, [&](int y) { loadRow(b, y, 0, p.width, p.px.data() + std::size_t(y) * std::size_t(p.width)); });
    return p;
}

BitmapPtr CustomEffect::outputLike(const Surface& in0)
{
    // Only 16-bit input keeps its depth; masks and float tables, like 8-bit pictures, get 8-bit
    // BGRA output.
    const DxgiFormat f = in0.bitmap->GetFormat() == DxgiFormat::R16G16B16A16_UNorm ? DxgiFormat::R16G16B16A16_UNorm
                                                                                     : DxgiFormat::B8G8R8A8_UNorm;
    return takeOutput(in0.bitmap->GetPixelSize(), f);
}

} // namespace gfx
