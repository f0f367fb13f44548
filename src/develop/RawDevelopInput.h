#pragma once

#include "develop/dng/RawRecords.h"
#include "develop/settings/DevelopRequestCurves.h"
#include "develop/tables/CloneHealCache.h"
#include "pimage/CDIB.h"
#include "pimage/ClassicFilterParams.h"

#include <cstdint>

namespace develop {

// The render request of one develop run.  Copies share the images and the
// clone-heal cache holder.
struct RawDevelopInput {
    int Mode = 0; // 0 the full chain; 1 to 4 the re-render chains
    int FinalRender = 0;
    int Quality = 2;
    pimage::CDIBRef ImageA, ImageB, ImageC;
    int ShowClipping = 0;
    int ForceSharpen = 0;
    int NoiseOverrideA = 0, NoiseOverrideB = 0, NoiseOverrideC = 0;
    int MaskOverlay = 0;
    pimage::RECT Rect; // region of interest in output coordinates; empty = whole image
    double ImageAScale = 1.0;
    double Scale = 1.0;
    int ForceToneStage = 0;
    int ForceLightingAnalysis = 0;
    int BackgroundColor = 0;
    int EightBitOutput = 0;
    int RegionCrop = 0;
    int IsRaw = 0;
    RawSensorInfo RawInfo;
    double WhiteBalanceMultipliers[4] = {};
    int FromEntry = 0;
    int DemosaicEnabled = 0;
    int DemosaicFlag = 0;
    int HistogramBeforeTone = 0;
    int BrushEditing = 0;
    // The caller gave its source up: nothing reads it after the run, so
    // the stages may write into it (see CDevelopProcessor::MayWriteInto).
    int SourceHandedOver = 0;
    CloneHealCacheHolder RequestCloneHealCache;
    DevelopRequestCurves Curves = IdentityCurves();

    static DevelopRequestCurves IdentityCurves();
};

// The processing marks stages leave in an image's user flags, so that no
// stage is applied twice.
constexpr int kMarkLensOpcodes = 0x01;
constexpr int kMarkVignette = 0x02;
constexpr int kMarkChromaticShift = 0x04;
constexpr int kMarkDefringe = 0x08;
constexpr int kMarkCloneHeal = 0x10;
constexpr int kMarkDemosaiced = 0x20;

inline bool IsRectEmpty(const pimage::RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace develop
