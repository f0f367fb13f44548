#pragma once

#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

namespace develop {

// The 256 x 256 tone table of a 256-entry curve: row the curve index (the
// white level), column the value.  A curve of 1.0 is the identity; the
// sixteen-bit form holds gains (entry / value) for 16-bit samples.
std::vector<float> BuildLocalToneLUT(const double curve[256], bool sixteenBit);

// How the local levels remap the tones.  v1 is the white gain curve, v2
// the black stretch curve (256 entries each).
struct LocalLevelsTone {
    const double* v1 = nullptr;
    const double* v2 = nullptr;
    int colorWeight = 100; // percent of the gain applied per channel
    bool logTone = false;
    bool sineTone = false;
    bool lutMode = false;
    bool gainLast = false;
    int brightening = 0; // 0..100
    int contrast = 0;    // percent
    bool showClipping = false;
    // Part of the source, in pixels and stored rows; empty for all of it.
    QRect region;
};

// Writes every pixel of the region of source into output (the region's
// size and the source's bit count), remapped by its local black and white
// levels (8-bit images of the source's size).  histogram, when given, is
// zeroed and counts the output as the filter's histogram does.  False for
// bad formats or sizes, or after a stop (rows written so far stay).
bool ApplyLocalLevels(const pimage::CDIBRef& output, const pimage::CDIBRef& source, const pimage::CDIBRef& black,
                      const pimage::CDIBRef& white, const LocalLevelsTone& tone,
                      std::array<std::uint32_t, 256>* histogram, pimage::FilterProgressCallback callback,
                      void* context, float start, float end);

} // namespace develop
