#pragma once

#include "develop/filters/CAdvancedColorProcessor.h"
#include "pimage/CDIB.h"
#include "pimage/DevelopFilterParams.h"

#include <cstdint>
#include <vector>

namespace develop {

class CDevelopParams;
struct DevelopSplitToneSettings;

// The split-tone look for values 0..max: the shadow weight of each
// lightness and the shadow and highlight colours (red, green, blue) there.
struct SplitToneTables {
    std::vector<float> balance;
    std::vector<std::uint16_t> shadowColours, highlightColours;
    double shadowSaturation = 0, highlightSaturation = 0;
};
void BuildSplitToneTables(const DevelopSplitToneSettings& st, int max, SplitToneTables* out);
// The clarity, soft focus and post-crop vignette values (those switched on)
// with the settings' progress and the clarity radius of a width x height
// picture.
void FillNeighbourhoodEffects(const CDevelopParams& settings, bool clarity, bool softFocus, bool vignette, int width,
                              int height, pimage::CDevelopTuningPartIIIParams* p);
// The sum of the threads' blocks of four 256-bin histograms.
std::vector<int> SumThreadHistograms(const std::vector<int>& blocks, int threads);
// Tints one pixel (red, green, blue in 0..max) in place.
void ApplySplitTone(const SplitToneTables& t, int max, int v[3]);

// What a caller of the 16-bit tone and colour stage asks of it.  A raw
// develop runs it twice: first the raw steps into the working space
// (DevelopRaw), then, after the defringe mask, the colour and tone steps
// and the output conversion (BypassExposure, LocalEffects).
struct ToneStageArgs {
    int BypassExposure = 0;
    int NoStatistics = 1;
    int DevelopRaw = 1;
    int LocalEffects = 0;
    // The input covers only the region; FullWidth x FullHeight is the image.
    int IsRegionPass = 0;
    int FullWidth = 0, FullHeight = 0;
    pimage::CDIBRef LightingSourceA, LightingSourceB;
    pimage::CDIBRef DefringeMask; // 8-bit, the first pass's size
    int NoPostCropVignette = 0;
    int MaskOffsetX = 0, MaskOffsetY = 0;
};

// The per-pixel hue, saturation and brightness work of the colour
// processor's curve mode on 16-bit (or 8-bit) values, in place; amount is a
// saturation percentage.  Returns the new blue.
int AdjustHsl(const CAdvancedColorProcessor& colour, int& r, int& g, int& b, int amount);
// The colour processor's table modes: the colour look-up, and with an
// amount the saturation look-up (amount -100 .. 100).  Values are left as
// they are without the table.
void TransformColor(const CAdvancedColorProcessor& colour, int& r, int& g, int& b);
void TransformColorAmount(const CAdvancedColorProcessor& colour, int& r, int& g, int& b, int amount);

// Whether the exposure treatment, saturation, vibrance or the colour
// mixer's curves and sliders change colours at all.
bool IsColorAdjustmentActive(const CDevelopParams& p);
// The colour processor's set-up from the colour settings.
CAdvancedColorProcessorParams ColourProcessorParams(const CDevelopParams& settings);

} // namespace develop
