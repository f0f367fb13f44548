/*
 * Flattens a cube-shaped colour table into a float bitmap, with one red-by-green tile for each
 * blue slice. Both builders share one routine that checks the context and tiling, walks the tiles
 * and uploads the pixels; they differ in the callback that supplies a texel's colour. The caller
 * chooses the tiling first and passes it in.
 */
#include "pimage/LUTTexture.h"

#include "platform/Trace.h"

#include <cmath>

namespace pimage {

// Searches outward from the integer square root for a divisor, trying the larger candidate first
// at each distance. For 32 the root is 5; 5 and 6 fail, 4 divides, giving 8 columns by 4 rows. A
// prime such as 17 ends at the divisor 1, as 17 by 1.
std::pair<int, int> GetLUTTileLayout(int n)
{
    if (n <= 0)
        return {8, 4};
    const int s = int(std::sqrt(double(n)));
    for (int i = 0; i < s; ++i) {
        if (n % (s + i) == 0)
            return {s + i, n / (s + i)};
        if (n % (s - i) == 0)
            return {n / (s - i), s - i};
    }
    return {n, 1};
}

namespace {

bool validLayout(int n, std::pair<int, int> layout)
{
    // The 64-bit product keeps two large layout values from overflowing before the comparison.
    return n >= kMinLUTSize && n <= kMaxLUTSize && layout.first > 0 && layout.second > 0
        && std::int64_t(layout.first) * layout.second == n;
}

template <typename Texel>
gfx::BitmapPtr buildTexture(const CDirect2DContextWrapperPtr& wrapper, int n, std::pair<int, int> layout, Texel&& texel)
{
    if (!wrapper || !wrapper->GetDeviceContext() || !validLayout(n, layout))
        return nullptr;
    const int columns = layout.first, rows = layout.second;
    const std::int64_t width = std::int64_t(columns) * n, height = std::int64_t(rows) * n;
    std::vector<float> data;
    try {
        // At 256 entries this asks for 256 MiB whatever the tiling, so a failed allocation has to
        // be expected.
        data.resize(std::size_t(width * height * 4));
    } catch (...) {
        platform::traceException(QStringLiteral("colour table texture of %1 x %2").arg(width).arg(height));
        return nullptr;
    }
    for (int w = 0; w < rows; ++w)
        for (int g = 0; g < n; ++g) {
            float* row = data.data() + std::size_t((std::int64_t(w) * n + g) * width * 4);
            for (int c = 0; c < columns; ++c)
                for (int r = 0; r < n; ++r)
                    texel(r, g, w * columns + c, row + std::size_t((std::int64_t(c) * n + r) * 4));
        }
    gfx::BitmapPtr bitmap;
    const gfx::HRESULT hr = wrapper->GetDeviceContext()->CreateBitmap(
        gfx::SizeU{std::uint32_t(width), std::uint32_t(height)}, data.data(), std::uint32_t(width * 16),
        gfx::DxgiFormat::R32G32B32A32_Float, gfx::AlphaMode::Ignore, gfx::BITMAP_OPTIONS_NONE, &bitmap);
    if (!gfx::Succeeded(hr)) {
        platform::traceWarning(QStringLiteral("HRESULT: %1").arg(hr));
        return nullptr;
    }
    return bitmap;
}

} // namespace

gfx::BitmapPtr CreateIdentityLUTTexture(const CDirect2DContextWrapperPtr& wrapper, int n, std::pair<int, int> layout)
{
    const float step = n > 1 ? 1.0f / float(n - 1) : 0.0f;
    return buildTexture(wrapper, n, layout, [step](int r, int g, int b, float* out) {
        out[0] = float(r) * step;
        out[1] = float(g) * step;
        out[2] = float(b) * step;
        out[3] = 1.0f;
    });
}

gfx::BitmapPtr CreateLUTTexture(const CDirect2DContextWrapperPtr& wrapper, const std::vector<float>& table, int n,
                                std::pair<int, int> layout)
{
    // The callback indexes the table unchecked, so its length has to be proven here.
    if (n < kMinLUTSize || n > kMaxLUTSize || std::uint64_t(table.size()) < 3ull * std::uint64_t(n) * n * n)
        return nullptr;
    return buildTexture(wrapper, n, layout, [&](int r, int g, int b, float* out) {
        // With 32 entries, r 1, g 2 and b 3 give triple 1091, which starts at index 3273.
        const std::size_t i = ((std::size_t(r) * std::size_t(n) + std::size_t(g)) * std::size_t(n) + std::size_t(b)) * 3;
        out[0] = table[i];
        out[1] = table[i + 1];
        out[2] = table[i + 2];
        out[3] = 1.0f;
    });
}

} // namespace pimage
