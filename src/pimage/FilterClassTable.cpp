/*
 * Holds one fixed row of traits per filter class and turns type numbers into filter objects.
 * Lookups by class name or name string id scan the rows in order and return pointers that stay
 * valid, because the table is const. Building an object takes another path: a registered factory
 * is tried first, then a built-in switch, and the rows are not consulted. A row alone therefore
 * does not make a type buildable; it also needs a switch case or a factory. The mutex covers only
 * the factory map, and the table is read without it.
 */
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
    {.className = "CAddColor", .type = 68, .nameStringId = 8226, .englishName = "Add Color", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {48, 296},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CAddNoise", .type = 30, .nameStringId = 8135, .englishName = "Add Noise", .bands = true,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CAntialiasAroundCircle", .type = 32, .nameStringId = 8136,
     .englishName = "Antialias Around Circle", .bands = true, .sharedOutput = true, .overlap = 0,
     .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CBulge", .type = 20, .nameStringId = 8138, .englishName = "Bulge", .bands = true,
     .sharedOutput = true, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 2, .threadLimit = -1},
    {.className = "CChannelMixer", .type = 26, .nameStringId = 8139, .englishName = "Channel Mixer", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {40, 296, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CColorize", .type = 18, .nameStringId = 8141, .englishName = "Colorize", .bands = true,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {72, 40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CConvolve", .type = 4, .nameStringId = 8142, .englishName = "Convolution", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CCrop", .type = 55, .nameStringId = 8206, .englishName = "Crop", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false,
     .formats = {65, 129, 68, 132, 72, 136, 37, 40, 296, 48, 80}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CCrosshatch", .type = 12, .nameStringId = 8144, .englishName = "Crosshatch", .bands = true,
     .sharedOutput = false, .overlap = 3, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CDNGLensCorrection", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 1, .threadLimit = -1},
    {.className = "CDehaze", .type = 64, .nameStringId = 8244, .englishName = "Dehaze", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {48, 296},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CDemosaik", .type = 25, .nameStringId = 8148, .englishName = "Demosaik", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {48}, .alphaMode = 1,
     .threadLimit = -1},
    {.className = "CDevelopProcessor", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {40, 48, 72, 80},
     .alphaMode = 3, .threadLimit = -1},
    {.className = "CDevelopRedEye", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {48, 40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CDevelopTuningPartIII", .type = 52, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {72, 80, 40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CDistortionCorrection", .type = 22, .nameStringId = 8149, .englishName = "Distortion Correction",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false,
     .formats = {72, 40, 296, 48}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CEdgeDetect", .type = 0, .nameStringId = 8196, .englishName = "Edge Detect", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CEmboss", .type = 13, .nameStringId = 8150, .englishName = "Emboss", .bands = true,
     .sharedOutput = false, .overlap = 3, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CExtractTexture", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CFreeAngleRotate", .type = 21, .nameStringId = 8151, .englishName = "Free Angle Rotate",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = true,
     .formats = {72, 40, 296, 48}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CGamma", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {65, 129, 68, 132, 72, 136, 37, 40}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CGaussianBlur", .type = 10, .nameStringId = 8152, .englishName = "Gaussian Blur", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {40, 296, 48, 72, 80}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CGradientMap", .type = 60, .nameStringId = 8236, .englishName = "Gradient Map", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {40, 296, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CHSL", .type = 1, .nameStringId = 8153, .englishName = "HSL", .bands = true, .sharedOutput = false,
     .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {40, 48}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CHybridNoiseRemoval", .type = 9, .nameStringId = 8154, .englishName = "Hybrid Noise Removal",
     .bands = true, .sharedOutput = false, .overlap = kOverlapFromParams, .handlesAlpha = 0, .ownOutputSize = false,
     .formats = {40, 48}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CLocalContrastEnhancement", .type = 0, .nameStringId = 8134, .englishName = "Unknown",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false,
     .formats = {72, 80, 40, 296, 48}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CMedian", .type = 31, .nameStringId = 8155, .englishName = "Median", .bands = true,
     .sharedOutput = true, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {72, 80, 40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "COilPaint", .type = 17, .nameStringId = 8156, .englishName = "Oil Paint", .bands = true,
     .sharedOutput = false, .overlap = kOverlapFromParams, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {40}, .alphaMode = 0, .threadLimit = -1},
    {.className = "COutsideIn", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CPerspectiveCorrection", .type = 0, .nameStringId = 8157, .englishName = "Perspective Correction",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false,
     .formats = {72, 40, 296, 48}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CPhotoEffect", .type = 67, .nameStringId = 8240, .englishName = "Photo Effect", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {48, 296},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CPosterize", .type = 33, .nameStringId = 8158, .englishName = "Posterize", .bands = true,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CPyramidNLMDenoise", .type = 51, .nameStringId = 8159, .englishName = "Pyramid Noise Removal",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false,
     .formats = {40, 296, 48, 72, 80}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CPyramidNoiseRemoval", .type = 9, .nameStringId = 8159, .englishName = "Pyramid Noise Removal",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {40}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CRGB", .type = 39, .nameStringId = 8163, .englishName = "RGB", .bands = true,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CRadialWaves", .type = 23, .nameStringId = 8161, .englishName = "Radial Waves", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {40, 296}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CRepair", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CRepairBrush", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CResample", .type = 7, .nameStringId = 8162, .englishName = "Resample", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromParams, .ownOutputSize = true,
     .formats = {72, 40, 296, 48}, .alphaMode = 2, .threadLimit = 2},
    {.className = "CRipple", .type = 6, .nameStringId = 8164, .englishName = "Ripple", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {40, 296}, .alphaMode = 2, .threadLimit = -1},
    {.className = "CSaturation", .type = 29, .nameStringId = 8165, .englishName = "Saturation", .bands = true,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CScatteredTiles", .type = 34, .nameStringId = 8186, .englishName = "Scattered Tiles",
     .bands = false, .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false,
     .formats = {40}, .alphaMode = 0, .threadLimit = -1},
    {.className = "CShear", .type = 24, .nameStringId = 8166, .englishName = "Shear", .bands = true,
     .sharedOutput = true, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 2, .threadLimit = -1},
    {.className = "CSkinTune", .type = 63, .nameStringId = 8238, .englishName = "Skin Tune", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {48, 296},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CSobel", .type = 2, .nameStringId = 8167, .englishName = "Sobel", .bands = true,
     .sharedOutput = true, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CSolarize", .type = 11, .nameStringId = 8168, .englishName = "Solarize", .bands = true,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CSplitTone", .type = 43, .nameStringId = 8200, .englishName = "Split Tone", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {48, 40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CSwirl", .type = 19, .nameStringId = 8169, .englishName = "Swirl", .bands = true,
     .sharedOutput = true, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 2, .threadLimit = -1},
    {.className = "CThreshold", .type = 14, .nameStringId = 8170, .englishName = "Threshold", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40, 72},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CUnsharpMask", .type = 40, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 0, .ownOutputSize = false, .formats = {72, 80, 40, 296, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CVariableBlur", .type = 49, .nameStringId = 8152, .englishName = "Gaussian Blur", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {40, 48, 72, 80},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CVignetteCorrection", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {40, 48},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CWeave", .type = 35, .nameStringId = 8193, .englishName = "Weave", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = kAlphaFromList, .ownOutputSize = false, .formats = {40},
     .alphaMode = 0, .threadLimit = -1},
    {.className = "CWhiteBalanceTintTemp", .type = 0, .nameStringId = 8134, .englishName = "Unknown", .bands = false,
     .sharedOutput = false, .overlap = 0, .handlesAlpha = 1, .ownOutputSize = false, .formats = {296, 48},
     .alphaMode = 0, .threadLimit = -1},
};

// The mutex has a constexpr constructor, so it is ready before any dynamic initialisation runs. It
// is not recursive: a thread that holds it must not call back into the create, register or
// unregister functions.
std::mutex registryLock; // guards registry()
// Returns a reference to the shared map, so the caller must hold the lock for as long as it uses
// the map or an iterator into it, not just during this call.
std::map<int, FilterFactory>& registry()
{
    // Built on the first call rather than at start-up, so a static object in another source file
    // can register a factory during its own initialisation without depending on the order in which
    // files are initialised.
    static std::map<int, FilterFactory> factories;
    return factories;
}

// The filters built into the library that a band worker (or any caller
// holding only a type number) builds by type.
std::unique_ptr<CImageFilter> createBuiltIn(int type)
{
    // Each label has to equal the type in that class's row, and nothing checks this at compile
    // time. If only one side changes, a caller passing the row's number gets another filter or
    // null. Every class whose row sets bands has a case here, and a new band filter needs one too
    // unless it registers a factory. The order of the cases has no effect.
    switch (type) {
    case 1:
        return std::make_unique<CHSL>();
    // The row for this type has bands false, as do those for 23, 14, 34, 35, 26, 43, 4 and 40. A
    // case here therefore does not mean that the filter can be split into bands; the row's flag
    // tells that.
    case 6:
        return std::make_unique<CRipple>();
    // The rows for types 19, 20, 24, 31, 32 and 2 set sharedOutput as well as bands. That trait is
    // kept in the table alone, so it does not show in this switch.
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
    // Two rows carry type 9, CHybridNoiseRemoval and CPyramidNoiseRemoval, and the number alone
    // cannot tell them apart. It builds the hybrid one, which is the one whose row sets bands.
    // Code that needs the pyramid class cannot get it through this case.
    case 9:
        return std::make_unique<CHybridNoiseRemoval>();
    // The rows for types 12 and 13 fix the overlap at 3. Those for 9 and 17 hold
    // kOverlapFromParams (-1) instead, which is a marker and must not be used as a row count.
    case 12:
        return std::make_unique<CCrosshatch>();
    case 13:
        return std::make_unique<CEmboss>();
    case 17:
        return std::make_unique<COilPaint>();
    // This type can be built, yet its row has name string id 8134, so looking up its name by that
    // id gives "Unknown".
    case 40:
        return std::make_unique<CUnsharpMask>();
    // Having a row is not enough to get here with a result: types 7 (CResample) and 10
    // (CGaussianBlur) are both in the table but have no case, so they come back null unless a
    // factory is registered for them.
    default:
        return nullptr;
    }
}

} // namespace

// The span views the table itself without copying it, so it costs nothing to call and stays valid
// while the program runs. The table is filled during dynamic initialisation of this source file,
// so a static object elsewhere must not count on seeing the rows while it is being constructed.
std::span<const FilterClassInfo> FilterClasses()
{
    return kClasses;
}

// The result points into the table: the caller must not delete it and may keep it. Null means that
// no row has this name, so check it before reading any trait.
const FilterClassInfo* FindFilterClass(std::string_view className)
{
    // Compares the whole text, case included, so "cgamma" does not find "CGamma". The scan does
    // not rely on the rows being sorted, and since class names are unique the first match is the
    // only one. The view need not end in a null character.
    for (const FilterClassInfo& c : kClasses)
        if (className == c.className)
            return &c;
    return nullptr;
}

// Several rows can share an id, and the first one in table order supplies the text. This is
// harmless only while such rows agree: 8152 is on both CGaussianBlur and CVariableBlur, and each
// says "Gaussian Blur". Keep the texts equal when editing one of them.
const char* FilterNameText(int nameStringId)
{
    for (const FilterClassInfo& c : kClasses)
        if (c.nameStringId == nameStringId)
            return c.englishName;
    // Rows with kUnknownFilterNameId (8134) hold this same text, so a caller cannot tell an id
    // that is absent from one that is present but unnamed. The result is never null.
    return "Unknown";
}

// Each successful built-in call makes a new object that the caller owns, so workers that call this
// separately do not share one. The header only forward-declares CImageFilter, so code that lets
// the returned pointer destroy its object must include the full class definition.
std::unique_ptr<CImageFilter> CreateFilterOfType(int type)
{
    // Zero stands for "no type number" and is shared by unrelated rows such as CGamma and CRepair,
    // so it cannot select a class. The test comes before the map lookup, which means a factory
    // registered under 0 is never used.
    if (type == 0)
        return nullptr;
    // Declared outside the locked block so that the copy outlives the lock. It starts empty, and
    // it stays empty when nothing is registered for the type.
    FilterFactory factory;
    {
        // Held only for the lookup and the copy. Running the factory under it would deadlock if
        // the factory itself created or registered a filter, and would make other threads wait for
        // the construction to end.
        std::lock_guard<std::mutex> lock(registryLock);
        // Uses find and not the index operator, which would add an empty entry for every
        // unregistered type that is asked for.
        auto it = registry().find(type);
        if (it != registry().end())
            factory = it->second;
    }
    // An empty function counts as not registered and falls through to the built-in filters. A
    // factory that is set has the last word: if it returns null, the caller gets null, even for a
    // type that the switch could build.
    if (factory)
        return factory();
    // For type 30 with no factory this gives a CAddNoise; with a factory registered under 30 this
    // line is not reached.
    return createBuiltIn(type);
}

// Takes effect for later create calls and wins over a built-in filter with the same number. For
// example, type 10 gives null until a factory is registered for it. The factory may be called from
// several threads at once, since create calls run it without the lock, so any state it captures
// must allow for that.
void RegisterFilterType(int type, FilterFactory factory)
{
    std::lock_guard<std::mutex> lock(registryLock);
    // Adds the entry or replaces the earlier factory, which is not kept. The replaced one is
    // destroyed while the lock is held, so the destructors of its captured state must not call
    // back into these functions.
    registry()[type] = std::move(factory);
}

// Uncovers the built-in filter again if the type has one; otherwise the type goes back to giving
// null. A create call that copied the factory before the erase can still run it after this
// returns, so whatever the factory refers to must outlive such calls.
void UnregisterFilterType(int type)
{
    std::lock_guard<std::mutex> lock(registryLock);
    // Erasing a type that was never registered does nothing, so calling this twice is allowed.
    registry().erase(type);
}

} // namespace pimage
