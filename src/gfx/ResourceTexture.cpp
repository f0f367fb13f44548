/*
 * Builds float look-up tables from caller data and reads them back with bilinear filtering. Both
 * Create overloads check the shape and copy the data into data_, with bytes scaled to 0..1 on the
 * way. Update overwrites that storage in place, so the extents and channel count stay as created.
 * Sample reads through Texel, whose clamping supplies the edge behaviour.
 */
#include "gfx/ResourceTexture.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// The side limit keeps the value count at or below 16384 * 16384 * 4 = 2^30 and lets Texel turn
// the sides into int.
bool validShape(SizeU size, int channels)
{
    return size.width > 0 && size.height > 0 && size.width <= 16384 && size.height <= 16384
        && (channels == 1 || channels == 4);
}

} // namespace

std::shared_ptr<ResourceTexture> ResourceTexture::Create(SizeU size, int channels, const float* data)
{
    if (!validShape(size, channels) || !data)
        return nullptr;
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<ResourceTexture> t(new ResourceTexture);
    t->size_ = size;
    t->channels_ = channels;
    t->data_.assign(data, data + std::size_t(size.width) * size.height * std::size_t(channels));
    return t;
}

std::shared_ptr<ResourceTexture> ResourceTexture::Create(SizeU size, int channels, const std::uint8_t* data)
{
    if (!validShape(size, channels) || !data)
        return nullptr;
    std::shared_ptr<ResourceTexture> t(new ResourceTexture);
    t->size_ = size;
    t->channels_ = channels;
    const std::size_t n = std::size_t(size.width) * size.height * std::size_t(channels);
    t->data_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        t->data_[i] = data[i] * (1.0f / 255.0f);
    return t;
}

HRESULT ResourceTexture::Update(SizeU size, const float* data)
{
    if (!(size == size_) || !data)
        return E_INVALIDARG;
    // The length comes from data_, so the caller must supply width * height * channels values, as
    // at Create.
    std::copy(data, data + data_.size(), data_.begin());
    return S_OK;
}

HRESULT ResourceTexture::Update(SizeU size, const std::uint8_t* data)
{
    if (!(size == size_) || !data)
        return E_INVALIDARG;
    for (std::size_t i = 0; i < data_.size(); ++i)
        data_[i] = data[i] * (1.0f / 255.0f);
    return S_OK;
}

F4 ResourceTexture::Texel(int x, int y) const
{
    // Sample relies on this clamp when it asks for x0 + 1 or y0 + 1 at the last column or row.
    x = std::clamp(x, 0, int(size_.width) - 1);
    y = std::clamp(y, 0, int(size_.height) - 1);
    const float* p = data_.data() + (std::size_t(y) * size_.width + std::size_t(x)) * std::size_t(channels_);
    return channels_ == 1 ? F4{p[0], 0, 0, 0} : F4{p[0], p[1], p[2], p[3]};
}

F4 ResourceTexture::Sample(float u, float v) const
{
    // With 4 texels across, u = 0.5 gives fx = 1.5, so x0 = 1 and ax = 0.5, halfway between texels
    // 1 and 2. Clamping to 0 first makes the int conversion a floor.
    const float fx = std::clamp(u * float(size_.width) - 0.5f, 0.0f, float(size_.width - 1));
    const float fy = std::clamp(v * float(size_.height) - 0.5f, 0.0f, float(size_.height - 1));
    const int x0 = int(fx), y0 = int(fy);
    const float ax = fx - float(x0), ay = fy - float(y0);
    const F4 a = Texel(x0, y0), b = Texel(x0 + 1, y0), c = Texel(x0, y0 + 1), d = Texel(x0 + 1, y0 + 1);
    auto mix = [&](float p, float q, float r, float s) {
        return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + s * ax) * ay;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

} // namespace gfx
