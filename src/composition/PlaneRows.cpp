/*
 * Converts a frame in 32-row bands, each call given the whole planes and its own first row.
 */
#include "composition/PlaneRows.h"

#include "engine/YuvToBgra.h"
#include "gfx/Parallel.h"

#include <algorithm>

void ConvertPlanesToRows(const KerboVE::SourcePlanes& planes, std::uint8_t* top, std::ptrdiff_t stride)
{
    const int w = planes.width, h = planes.height;
    constexpr int kRows = 32;
    // Rounds up to keep a short last band: 100 rows make 4, the last with 4 rows.
    gfx::parallelRows((h + kRows - 1) / kRows, [&](int i) {
        const int first = i * kRows;
        KerboVE::convertYuv420ToBgra(planes.data, planes.stride, w, h, KerboVE::kPlaneColour, top, stride, first,
                                     std::min(kRows, h - first));
    });
}
