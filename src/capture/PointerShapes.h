#pragma once

#include <cstdint>
#include <vector>

namespace vorcap {

// A pointer shape of the two kinds that combine with the screen below them:
// monochrome (an AND mask over an XOR mask, one bit a pixel, rows of pitch
// bytes, so twice the pointer's height) and masked colour (32-bit pixels
// whose top byte says "XOR with the screen"). The X server hands out only
// colour pointers; these serve shapes that come from elsewhere.
struct PointerShape {
    enum Kind { Monochrome = 1, Color = 2, MaskedColor = 4 };
    int kind = Color;
    int width = 0, height = 0, pitch = 0;
    const std::uint8_t* data = nullptr;
};

// The pointer at (x, y) composed with the desktop picture below it, clipped to
// the desktop: opaque BGRA pixels and their place. False for other kinds or
// when nothing of it is on the desktop.
struct ComposedPointer {
    std::vector<std::uint32_t> pixels;
    int left = 0, top = 0, width = 0, height = 0;
};
bool ComposePointer(const PointerShape& shape, int x, int y, const std::uint32_t* desktop, int desktopW, int desktopH,
                    ComposedPointer* out);

} // namespace vorcap
