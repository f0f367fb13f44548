#pragma once

#include "pimage/CFilterParams.h"

#include <array>
#include <cstdint>

namespace develop {

// The demosaic of the 6 x 6 colour pattern (green on 20 of 36 sites): the
// 16-pixel frame is filled by 5 x 5 averages, the rest by a tiled linear
// minimum-mean-square-error method - a horizontal and a vertical candidate
// per pixel from directional green stencils, their green-minus-colour
// differences low-passed, and the two directions fused by their estimated
// error variances.
//
// Mosaic samples are read from an unchanged copy and every band writes
// only its own rows, so the picture is the same whatever the number of
// threads and however the rows are split into bands.
class CPattern6x6Demosaic {
public:
    // Colour (0 red, 1 green, 2 blue) of pixel (row, column), rows in
    // stored order.
    static int PatternColour(int row, int column)
    {
        static constexpr std::uint8_t kLayout[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                                       {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};
        return kLayout[((row % 6) + 6) % 6][((column % 6) + 6) % 6];
    }

    // A sensor's own 6 x 6 layout, [row mod 6][column mod 6] in stored rows;
    // a camera's phase differs from the default one, and a crop shifts it.
    using Layout = std::array<std::array<std::uint8_t, 6>, 6>;
    static const Layout& DefaultLayout();

    // The frame every pixel within this distance of an edge belongs to.
    static constexpr int kFrame = 16;
    static constexpr int kBands = 16;

    // Demosaics `rows` (height pointers to width pixels of four 16-bit
    // samples, each pixel's own sample in its colour's channel) in place;
    // channel 3 is left alone.  Progress goes from the calling thread only,
    // mapped onto progressStart .. progressEnd; a callback answering 0
    // stops every band.  `threads` 0 takes OpenMP's thread count.  False
    // when stopped or out of memory; the rows may then be partly written.
    // Without a layout the default one is taken.
    static bool Run(std::uint16_t* const* rows, int width, int height, pimage::FilterProgressCallback callback,
                    void* context, double progressStart, double progressEnd, int threads = 0,
                    const Layout* layout = nullptr);
};

} // namespace develop
