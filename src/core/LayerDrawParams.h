#pragma once

#include <array>

// The drawing state handed along when one layer is drawn.
struct LayerDrawParams {
    std::array<float, 16> matrix; // 4 x 4, row by row
    float opacity;                // percent
    struct {
        float left, top, right, bottom;
    } destination;
};

// Identity matrix, opacity 100 and the empty rectangle; every layer's draw
// starts from these.
LayerDrawParams& InitLayerDrawParams(LayerDrawParams& params);
