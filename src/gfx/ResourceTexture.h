#pragma once

#include "gfx/Types.h"

#include <memory>
#include <vector>

namespace gfx {

// A look-up table that kernels sample: a 2-D grid of 1 or 4 float channels,
// read bilinearly at normalised coordinates (texel centres at (i + 0.5) / n)
// and clamped at its edges.  Byte data is stored normalised (÷ 255).
class ResourceTexture {
public:
    // Null for a zero side, a channel count other than 1 or 4, or no data.
    static std::shared_ptr<ResourceTexture> Create(SizeU size, int channels, const float* data);
    static std::shared_ptr<ResourceTexture> Create(SizeU size, int channels, const std::uint8_t* data);

    // Replaces the whole table; E_INVALIDARG when the extents differ.
    HRESULT Update(SizeU size, const float* data);
    HRESULT Update(SizeU size, const std::uint8_t* data);

    SizeU GetSize() const { return size_; }
    int GetChannelCount() const { return channels_; }
    // Channel values of texel (x, y); one-channel tables fill r only.
    F4 Texel(int x, int y) const;
    F4 Sample(float u, float v) const;
    float SampleScalar(float u, float v) const { return Sample(u, v).r; }
    // The texels row by row, channels interleaved: for kernels that sample
    // many pixels in one loop.
    const float* Data() const { return data_.data(); }

private:
    ResourceTexture() = default;
    SizeU size_;
    int channels_ = 0;
    std::vector<float> data_;
};

using ResourceTexturePtr = std::shared_ptr<ResourceTexture>;

} // namespace gfx
