#pragma once

#include "pimage/CDirect2DContextWrapper.h"

#include <utility>
#include <vector>

namespace pimage {

// Table sizes accepted from files and settings: 2 to 256 entries per axis.
constexpr int kMinLUTSize = 2;
constexpr int kMaxLUTSize = 256;

// How the N blue slices of an N-entry table are tiled: (columns, rows) with
// columns x rows = N, as square as the divisors allow; (8, 4) for N = 0.
std::pair<int, int> GetLUTTileLayout(int n);

// The table as a float bitmap (R32G32B32A32, alpha ignored) of columns x N
// by rows x N texels: texel (c N + r, w N + g) belongs to red r, green g and
// blue slice b = w columns + c.  The given table holds N³ RGB triples with
// blue fastest, then green, then red.  Null for N outside 2..256, a layout
// that does not tile N, a table shorter than 3 N³ or no memory.
gfx::BitmapPtr CreateIdentityLUTTexture(const CDirect2DContextWrapperPtr& wrapper, int n, std::pair<int, int> layout);
gfx::BitmapPtr CreateLUTTexture(const CDirect2DContextWrapperPtr& wrapper, const std::vector<float>& table, int n,
                                std::pair<int, int> layout);

} // namespace pimage
