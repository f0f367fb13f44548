#pragma once

#include "develop/dng/RawRecords.h"
#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"
#include "pimage/ClassicFilterParams.h"

#include <QString>

#include <array>
#include <map>
#include <utility>

namespace develop {

// Mask images for the local adjustment sets, keyed by (mask kind, mask
// group), one image per area (empty: the area keeps its mask).
using DevelopMaskImages = std::map<std::pair<int, int>, std::array<pimage::CDIBRef, 7>>;

// The arguments of one develop.
struct DevelopEntryArgs {
    pimage::CDIBRef source;
    bool raw = false;
    const float* cameraValues = nullptr;    // four as-shot multipliers, or none
    const RawSensorInfo* rawInfo = nullptr; // read for raw input only
    QString cameraCurveDocument;            // the raw decoder's settings
    QString settingsDocument;               // the caller's settings
    double scale = 1.0;                     // how far the source is reduced from the full picture
    bool halfSize = false;                  // a raw mosaic is developed at half its size
    pimage::RECT region;                    // the part of the developed picture wanted; empty: all of it
    pimage::FilterProgressCallback progressCallback = nullptr;
    void* progressContext = nullptr;
    int baseOption = 1;
    bool eightBitOutput = false;
    DevelopMaskImages masks;
    int maskState = 0;
};

// Develops the source with a processor of its own: the settings read over
// the defaults (a document that does not parse leaves them), a raw source
// demosaiced and corrected by its raw information.  Empty when developing
// failed or was stopped from the progress callback; a 64-bit raw result has
// opaque alpha.  The source is never changed.
pimage::CDIBRef ApplyDevelopProcessing(const DevelopEntryArgs& args);
// The same for a caller that hands its source over: when args.source is
// the only handle to its picture, the run writes into it and lets go of it
// as soon as it can, so that a raw mosaic and the develop's pictures are
// not all held at once (else the source is left as it is).
pimage::CDIBRef ApplyDevelopProcessing(DevelopEntryArgs&& args);

} // namespace develop
