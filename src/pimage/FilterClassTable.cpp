#include "pimage/FilterClassTable.h"

#include "pimage/CImageFilter.h"
#include "pimage/CHybridNoiseRemoval.h"
#include "pimage/CMedian.h"
#include "pimage/CUnsharpMask.h"
#include "pimage/ColourFilters.h"
#include "pimage/ConvolutionFilters.h"
#include "pimage/LevelFilters.h"
#include "pimage/TileFilters.h"
#include "pimage/WarpFilters.h"

#include <map>
#include <mutex>

namespace pimage {

namespace {

// Sorted by class name.
const std::vector<FilterClassInfo> kClasses = {
    {"CAddColor", 68, 8226, "Add Color", false, false, 0, 1, false, {48, 296}, 0, -1},
    {"CAddNoise", 30, 8135, "Add Noise", true, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CAntialiasAroundCircle", 32, 8136, "Antialias Around Circle", true, true, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CBulge", 20, 8138, "Bulge", true, true, 0, kAlphaFromList, false, {40}, 2, -1},
    {"CChannelMixer", 26, 8139, "Channel Mixer", false, false, 0, 1, false, {40, 296, 48}, 0, -1},
    {"CColorize", 18, 8141, "Colorize", true, false, 0, kAlphaFromList, false, {72, 40}, 0, -1},
    {"CConvolve", 4, 8142, "Convolution", false, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CCrop", 55, 8206, "Crop", false, false, 0, 1, false, {65, 129, 68, 132, 72, 136, 37, 40, 296, 48, 80}, 2, -1},
    {"CCrosshatch", 12, 8144, "Crosshatch", true, false, 3, kAlphaFromList, false, {40}, 0, -1},
    {"CDNGLensCorrection", 0, 8134, "Unknown", false, false, 0, 0, false, {40, 48}, 1, -1},
    {"CDehaze", 64, 8244, "Dehaze", false, false, 0, 1, false, {48, 296}, 0, -1},
    {"CDemosaik", 25, 8148, "Demosaik", false, false, 0, 0, false, {48}, 1, -1},
    {"CDevelopProcessor", 0, 8134, "Unknown", false, false, 0, 1, false, {40, 48, 72, 80}, 3, -1},
    {"CDevelopRedEye", 0, 8134, "Unknown", false, false, 0, 0, false, {48, 40}, 0, -1},
    {"CDevelopTuningPartIII", 52, 8134, "Unknown", false, false, 0, 0, false, {72, 80, 40, 48}, 0, -1},
    {"CDistortionCorrection", 22, 8149, "Distortion Correction", false, false, 0, 1, false, {72, 40, 296, 48}, 2, -1},
    {"CEdgeDetect", 0, 8196, "Edge Detect", false, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CEmboss", 13, 8150, "Emboss", true, false, 3, kAlphaFromList, false, {40}, 0, -1},
    {"CExtractTexture", 0, 8134, "Unknown", false, false, 0, 0, false, {40, 48}, 0, -1},
    {"CFreeAngleRotate", 21, 8151, "Free Angle Rotate", false, false, 0, 1, true, {72, 40, 296, 48}, 2, -1},
    {"CGamma", 0, 8134, "Unknown", false, false, 0, kAlphaFromList, false, {65, 129, 68, 132, 72, 136, 37, 40}, 0, -1},
    {"CGaussianBlur", 10, 8152, "Gaussian Blur", false, false, 0, kAlphaFromList, false, {40, 296, 48, 72, 80}, 2, -1},
    {"CGradientMap", 60, 8236, "Gradient Map", false, false, 0, 1, false, {40, 296, 48}, 0, -1},
    {"CHSL", 1, 8153, "HSL", true, false, 0, 1, false, {40, 48}, 0, -1},
    {"CHybridNoiseRemoval", 9, 8154, "Hybrid Noise Removal", true, false, kOverlapFromParams, 0, false, {40, 48}, 0, -1},
    {"CLocalContrastEnhancement", 0, 8134, "Unknown", false, false, 0, 1, false, {72, 80, 40, 296, 48}, 0, -1},
    {"CMedian", 31, 8155, "Median", true, true, 0, 1, false, {72, 80, 40, 48}, 0, -1},
    {"COilPaint", 17, 8156, "Oil Paint", true, false, kOverlapFromParams, kAlphaFromList, false, {40}, 0, -1},
    {"COutsideIn", 0, 8134, "Unknown", false, false, 0, 0, false, {40, 48}, 0, -1},
    {"CPerspectiveCorrection", 0, 8157, "Perspective Correction", false, false, 0, 1, false, {72, 40, 296, 48}, 2, -1},
    {"CPhotoEffect", 67, 8240, "Photo Effect", false, false, 0, 1, false, {48, 296}, 0, -1},
    {"CPosterize", 33, 8158, "Posterize", true, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CPyramidNLMDenoise", 51, 8159, "Pyramid Noise Removal", false, false, 0, 1, false, {40, 296, 48, 72, 80}, 0, -1},
    {"CPyramidNoiseRemoval", 9, 8159, "Pyramid Noise Removal", false, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CRGB", 39, 8163, "RGB", true, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CRadialWaves", 23, 8161, "Radial Waves", false, false, 0, kAlphaFromList, false, {40, 296}, 2, -1},
    {"CRepair", 0, 8134, "Unknown", false, false, 0, 0, false, {40, 48}, 0, -1},
    {"CRepairBrush", 0, 8134, "Unknown", false, false, 0, 0, false, {40, 48}, 0, -1},
    {"CResample", 7, 8162, "Resample", false, false, 0, kAlphaFromParams, true, {72, 40, 296, 48}, 2, 2},
    {"CRipple", 6, 8164, "Ripple", false, false, 0, kAlphaFromList, false, {40, 296}, 2, -1},
    {"CSaturation", 29, 8165, "Saturation", true, false, 0, 0, false, {40, 48}, 0, -1},
    {"CScatteredTiles", 34, 8186, "Scattered Tiles", false, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CShear", 24, 8166, "Shear", true, true, 0, kAlphaFromList, false, {40}, 2, -1},
    {"CSkinTune", 63, 8238, "Skin Tune", false, false, 0, 1, false, {48, 296}, 0, -1},
    {"CSobel", 2, 8167, "Sobel", true, true, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CSolarize", 11, 8168, "Solarize", true, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CSplitTone", 43, 8200, "Split Tone", false, false, 0, 1, false, {48, 40}, 0, -1},
    {"CSwirl", 19, 8169, "Swirl", true, true, 0, kAlphaFromList, false, {40}, 2, -1},
    {"CThreshold", 14, 8170, "Threshold", false, false, 0, kAlphaFromList, false, {40, 72}, 0, -1},
    {"CUnsharpMask", 40, 8134, "Unknown", false, false, 0, 0, false, {72, 80, 40, 296, 48}, 0, -1},
    {"CVariableBlur", 49, 8152, "Gaussian Blur", false, false, 0, 1, false, {40, 48, 72, 80}, 0, -1},
    {"CVignetteCorrection", 0, 8134, "Unknown", false, false, 0, 1, false, {40, 48}, 0, -1},
    {"CWeave", 35, 8193, "Weave", false, false, 0, kAlphaFromList, false, {40}, 0, -1},
    {"CWhiteBalanceTintTemp", 0, 8134, "Unknown", false, false, 0, 1, false, {296, 48}, 0, -1},
};

std::mutex registryLock; // guards registry()
std::map<int, FilterFactory>& registry()
{
    static std::map<int, FilterFactory> factories;
    return factories;
}

// The filters built into the library that a band worker (or any caller
// holding only a type number) builds by type.
std::unique_ptr<CImageFilter> createBuiltIn(int type)
{
    switch (type) {
    case 1:
        return std::make_unique<CHSL>();
    case 6:
        return std::make_unique<CRipple>();
    case 19:
        return std::make_unique<CSwirl>();
    case 20:
        return std::make_unique<CBulge>();
    case 23:
        return std::make_unique<CRadialWaves>();
    case 24:
        return std::make_unique<CShear>();
    case 11:
        return std::make_unique<CSolarize>();
    case 14:
        return std::make_unique<CThreshold>();
    case 30:
        return std::make_unique<CAddNoise>();
    case 31:
        return std::make_unique<CMedian>();
    case 32:
        return std::make_unique<CAntialiasAroundCircle>();
    case 34:
        return std::make_unique<CScatteredTiles>();
    case 35:
        return std::make_unique<CWeave>();
    case 33:
        return std::make_unique<CPosterize>();
    case 18:
        return std::make_unique<CColorize>();
    case 26:
        return std::make_unique<CChannelMixer>();
    case 29:
        return std::make_unique<CSaturation>();
    case 39:
        return std::make_unique<CRGB>();
    case 43:
        return std::make_unique<CSplitTone>();
    case 2:
        return std::make_unique<CSobel>();
    case 4:
        return std::make_unique<CConvolve>();
    case 9:
        return std::make_unique<CHybridNoiseRemoval>();
    case 12:
        return std::make_unique<CCrosshatch>();
    case 13:
        return std::make_unique<CEmboss>();
    case 17:
        return std::make_unique<COilPaint>();
    case 40:
        return std::make_unique<CUnsharpMask>();
    default:
        return nullptr;
    }
}

} // namespace

std::span<const FilterClassInfo> FilterClasses()
{
    return kClasses;
}

const FilterClassInfo* FindFilterClass(std::string_view className)
{
    for (const FilterClassInfo& c : kClasses)
        if (className == c.className)
            return &c;
    return nullptr;
}

const char* FilterNameText(int nameStringId)
{
    for (const FilterClassInfo& c : kClasses)
        if (c.nameStringId == nameStringId)
            return c.englishName;
    return "Unknown";
}

std::unique_ptr<CImageFilter> CreateFilterOfType(int type)
{
    if (type == 0)
        return nullptr;
    FilterFactory factory;
    {
        std::lock_guard<std::mutex> lock(registryLock);
        auto it = registry().find(type);
        if (it != registry().end())
            factory = it->second;
    }
    if (factory)
        return factory();
    return createBuiltIn(type);
}

void RegisterFilterType(int type, FilterFactory factory)
{
    std::lock_guard<std::mutex> lock(registryLock);
    registry()[type] = std::move(factory);
}

void UnregisterFilterType(int type)
{
    std::lock_guard<std::mutex> lock(registryLock);
    registry().erase(type);
}

} // namespace pimage
