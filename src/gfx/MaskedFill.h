#pragma once

#include "gfx/DeviceContext.h"

#include <cmath>
#include <optional>

namespace gfx {

// The masked fill's common case, which the integer and 16-bit paths draw: a
// 1:1 mask (none for a rectangle fill) at a whole-pixel translation, the
// brush solid or an image tiled over whole pixels.  Says which mask pixel and
// which brush texel each target pixel takes.
struct MaskedFillWalk {
    const Bitmap* mask;  // null: every pixel of the destination is covered
    const Bitmap* image; // null: a solid brush
    int tx, ty;          // the translation
    int dl, dt, dr, db;  // the destination rectangle
    int sl, st;          // its corner in the mask
    int tl, tt, tw, th;  // the brush's tile
    int x0, y0, x1, y1;  // the target box, inside the target

    static bool isWhole(float v) { return v == std::floor(v) && std::fabs(v) < 1e7f; }
    static bool wholeRect(const RectF& r)
    {
        return isWhole(r.left) && isWhole(r.top) && isWhole(r.right) && isWhole(r.bottom);
    }

    // Nothing when the geometry is not the walk's; the formats are the
    // caller's to check.
    static std::optional<MaskedFillWalk> Make(const Bitmap* mask, const Brush& brush, const Matrix3x2F& m,
                                              const RectF& src, const RectF& dst, const Bitmap& target, int x0,
                                              int y0, int x1, int y1)
    {
        const RectF& tile = brush.sourceRect;
        if ((brush.image && (!wholeRect(tile) || tile.width() < 1 || tile.height() < 1)) || m._11 != 1 || m._12 != 0
            || m._21 != 0 || m._22 != 1 || !isWhole(m._31) || !isWhole(m._32) || !wholeRect(src) || !wholeRect(dst)
            || src.width() != dst.width() || src.height() != dst.height())
            return std::nullopt;
        return MaskedFillWalk{mask, brush.image.get(), int(m._31), int(m._32), int(dst.left), int(dst.top),
                              int(dst.right), int(dst.bottom), int(src.left), int(src.top), int(tile.left),
                              int(tile.top), int(tile.width()), int(tile.height()), std::max(x0, 0), std::max(y0, 0),
                              std::min(x1, target.width()), std::min(y1, target.height())};
    }

    bool empty() const { return x0 >= x1 || y0 >= y1; }

    // Calls pixel(x, mask row, mask x, brush row, brush x) for each covered
    // pixel of target row y; the rows are null for no mask and a solid brush.
    template <typename Pixel>
    void row(int y, Pixel&& pixel) const
    {
        const int py = y - ty;
        if (py < dt || py >= db)
            return;
        const int my = st + (py - dt);
        if (mask && (my < 0 || my >= mask->height()))
            return;
        const std::uint8_t* mrow = mask ? mask->row(my) : nullptr;
        const std::uint8_t* brow = nullptr;
        if (image) {
            const int by = tt + (((py - tt) % th) + th) % th;
            if (by < 0 || by >= image->height())
                return;
            brow = image->row(by);
        }
        for (int x = x0; x < x1; ++x) {
            const int px = x - tx;
            if (px < dl || px >= dr)
                continue;
            const int mx = sl + (px - dl);
            if (mask && (mx < 0 || mx >= mask->width()))
                continue;
            int bx = 0;
            if (brow) {
                bx = tl + (((px - tl) % tw) + tw) % tw;
                if (bx < 0 || bx >= image->width())
                    continue;
            }
            pixel(x, mrow, mx, brow, bx);
        }
    }
};

} // namespace gfx
