#pragma once

#include "pimage/CDIB.h"
#include "pimage/ClassicFilterParams.h"

namespace pimage {

struct BlendOptions {
    int alphaMode = 0;                       // an AlphaMode
    int x = 0;                               // destination column of the source's left edge
    int y = 0;                               // destination picture line of the source's top edge
    int blendMode = 0;                       // a BlendMode
    int opacity = 100;                       // percent; held to 0 .. 100
    const RECT* clipRect = nullptr;          // top-down destination picture coordinates
    const int* screenOverlayWeight = nullptr; // reaches mode 27 on 24-bit images only
};

// Lays the source into the destination in place, by mode, opacity and up to
// two grey masks (8-bit with images of up to 8 bits per channel, 16-bit
// grey with 16 bits per channel; 0 leaves a pixel, the maximum blends it
// fully).  The source is converted to the destination's format first (the
// callback serves that conversion only).  1 when the blend ran to its end.
int BlendDIBWithMask(const CDIBRef& destination, const CDIBRef& destinationMask, const CDIBRef& source,
                     const CDIBRef& sourceMask, const BlendOptions& options, ProgressCallback progress,
                     void* context);
// The same on a copy of the destination, widening 8-bit masks for 16-bit
// images; empty on any failure or a stop.
CDIBRef BlendDIBWithMaskCopy(const CDIBRef& destination, const CDIBRef& destinationMask, const CDIBRef& source,
                             const CDIBRef& sourceMask, const BlendOptions& options, ProgressCallback progress,
                             void* context);
// The checks, placement and row loop shared by both.
int BlendDIBWithMaskCore(const CDIBRef& destination, const CDIBRef& destinationMask, const CDIBRef& source,
                         const CDIBRef& sourceMask, const BlendOptions& options, ProgressCallback progress,
                         void* context);

// An 8-bit grey mask widened to 16-bit grey (v becomes v x 256); the callback
// gets (context, row, height) after every row.  Empty on failure or a stop.
CDIBRef ConvertMask8To16(const CDIBRef& mask, ProgressCallback progress, void* context);

} // namespace pimage
