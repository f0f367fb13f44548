/*
 * Works out how a pointer that masks or inverts the screen looks over a given desktop picture.
 * ComposePointer checks the shape, clips it to the desktop, then combines each visible pointer
 * pixel with the desktop pixel beneath it. The desktop rows must follow one another without
 * padding, and the result is left untouched when the call returns false.
 */
#include "capture/PointerShapes.h"

#include <algorithm>

namespace vorcap {

bool ComposePointer(const PointerShape& shape, int x, int y, const std::uint32_t* desktop, int desktopW, int desktopH,
                    ComposedPointer* out)
{
    const bool mono = shape.kind == PointerShape::Monochrome;
    if ((!mono && shape.kind != PointerShape::MaskedColor) || !shape.data || shape.width <= 0 || shape.height <= 0)
        return false;
    const int shapeH = mono ? shape.height / 2 : shape.height;
    // Mono rows are rounded up to whole bytes: 33 pixels need 5.
    const int minPitch = mono ? (shape.width + 7) / 8 : shape.width * 4;
    if (shape.pitch < minPitch || shapeH <= 0)
        return false;
    auto clip = [](int pos, int size, int limit) { return pos < 0 ? pos + size : std::min(size, limit - pos); };
    const int w = clip(x, shape.width, desktopW), h = clip(y, shapeH, desktopH);
    if (w <= 0 || h <= 0)
        return false;
    const int left = std::max(x, 0), top = std::max(y, 0);
    // Pointer columns and rows cut off at the left and top: at x = -5 drawing starts at desktop
    // column 0 with the pointer's column 5.
    const int skipX = left - x, skipY = top - y;
    out->left = left;
    out->top = top;
    out->width = w;
    out->height = h;
    out->pixels.assign(std::size_t(w) * h, 0);
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* under = desktop + std::size_t(top + row) * desktopW + left;
        std::uint32_t* dst = out->pixels.data() + std::size_t(row) * w;
        for (int col = 0; col < w; ++col) {
            if (mono) {
                const int bit = col + skipX;
                // The leftmost pixel is the highest bit: pixel 10 is mask 0x20 of byte 1.
                const std::uint8_t mask = std::uint8_t(0x80 >> (bit % 8));
                const bool andBit = shape.data[std::size_t(row + skipY) * shape.pitch + bit / 8] & mask;
                const bool xorBit = shape.data[std::size_t(row + skipY + shapeH) * shape.pitch + bit / 8] & mask;
                // AND 0 with XOR 0 gives black, 0 with 1 white, 1 with 0 the screen as it is, and
                // 1 with 1 the screen inverted. The desktop's top byte is kept.
                dst[col] = (under[col] & (andBit ? 0xFFFFFFFFu : 0xFF000000u)) ^ (xorBit ? 0x00FFFFFFu : 0u);
            } else {
                const auto* srcRow = reinterpret_cast<const std::uint32_t*>(shape.data + std::size_t(row + skipY) * shape.pitch);
                const std::uint32_t s = srcRow[col + skipX];
                // The top byte is set afterwards because the XOR can clear it: 0xFFFFFFFF over
                // 0xFF102030 gives 0x00EFDFCF, stored as 0xFFEFDFCF.
                dst[col] = ((s >> 24) ? s ^ under[col] : s) | 0xFF000000u;
            }
        }
    }
    return true;
}

} // namespace vorcap
