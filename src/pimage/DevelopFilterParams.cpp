/*
 * Implements copying and comparison for the parameter classes of the develop and retouch filters,
 * together with a few defaults. Comparison takes a base pointer, casts it to the class at hand and
 * goes on to the fields only if the cast succeeds, so null or parameters of an unrelated class
 * compare as unequal. Most fields are compared exactly; eye positions have a tolerance, while warp
 * data and channel gains are compared by their bits. A field added to a class needs a term in its
 * IsEqual, or two different settings will pass as equal.
 */
#include "pimage/DevelopFilterParams.h"

#include <cmath>
#include <cstring>

namespace pimage {

// Only the part within rows and cols is compared, so leftovers outside it make no difference. The
// extra limit of 3 keeps the loops inside the storage if the counts are larger. Values have to
// match exactly.
bool ColorMatrix3::operator==(const ColorMatrix3& other) const
{
    if (rows != other.rows || cols != other.cols)
        return false;
    for (int r = 0; r < rows && r < 3; ++r)
        for (int c = 0; c < cols && c < 3; ++c)
            if (m[std::size_t(r)][std::size_t(c)] != other.m[std::size_t(r)][std::size_t(c)])
                return false;
    return true;
}

RectilinearWarpParams::RectilinearWarpParams()
{
    for (auto& plane : radial)
        plane = {1.0, 0.0, 0.0, 0.0};
}

// Comparing raw memory works only if no padding lies between the fields, as padding bytes may hold
// anything. The assertion adds up the fields to 8 + 128 + 64 + 16 = 216 bytes and stops the build
// when a change to the structure breaks that sum. By this test 0.0 and -0.0 differ, while a NaN
// equals an identical NaN.
bool RectilinearWarpParams::SameBytes(const RectilinearWarpParams& other) const
{
    static_assert(sizeof(RectilinearWarpParams) == 8 + 16 * 8 + 8 * 8 + 2 * 8, "no padding inside");
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

namespace {

// Gives null for a null pointer and for an object that is not a C, so each caller checks the
// result before it reads a field. An object of a class derived from C passes too.
template <typename C>
const C* same(const CFilterParams* other)
{
    return dynamic_cast<const C*>(other);
}

// Compares the stored bits, where == would call a NaN different from itself and 0.0 equal to -0.0.
// The bytes are copied into integers because reading a double through an integer pointer is not
// allowed.
bool bitsEqual(double a, double b)
{
    std::uint64_t x, y;
    std::memcpy(&x, &a, 8);
    std::memcpy(&y, &b, 8);
    return x == y;
}

} // namespace

// Inside each generated method *this has the type C and not the base, so CloneFilterParams is
// given the full class. A new parameter class needs its own line in the list below.
#define VELMORA_CLONE(C)                                                                                            \
    CFilterParams* C::Clone() const { return CloneFilterParams(*this); }

VELMORA_CLONE(CAddSolidColorParams)
VELMORA_CLONE(CDehazeParams)
VELMORA_CLONE(CPhotoEffectParams)
VELMORA_CLONE(CGradientMapParams)
VELMORA_CLONE(CSkinTuneParams)
VELMORA_CLONE(CExtractTextureParams)
VELMORA_CLONE(CRepairParams)
VELMORA_CLONE(COutsideInParams)
VELMORA_CLONE(CRepairBrushParams)
VELMORA_CLONE(CRedEyeParams)
VELMORA_CLONE(CVignetteCorrectionParams)
VELMORA_CLONE(CVariableBlurParams)
VELMORA_CLONE(CPyramidNLMDenoiseParams)
VELMORA_CLONE(CDemosaikParams)
VELMORA_CLONE(CDevelopTuningPartIIIParams)
VELMORA_CLONE(CDNGLensCorrectionParams)
VELMORA_CLONE(CEdgeDetectParams)

#undef VELMORA_CLONE

bool CAddSolidColorParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CAddSolidColorParams>(other);
    return o && color == o->color;
}

bool CDehazeParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CDehazeParams>(other);
    return o && amount == o->amount;
}

bool CPhotoEffectParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CPhotoEffectParams>(other);
    return o && effect == o->effect;
}

bool CGradientMapParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CGradientMapParams>(other);
    return o && colorDark == o->colorDark && colorLight == o->colorLight;
}

bool CSkinTuneParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CSkinTuneParams>(other);
    return o && smoothing == o->smoothing && glow == o->glow && radius == o->radius
           && referenceSize == o->referenceSize;
}

bool CExtractTextureParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CExtractTextureParams>(other);
    return o && baseLevel == o->baseLevel;
}

bool CRepairParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CRepairParams>(other);
    return o && reserved == o->reserved && texture == o->texture && base == o->base;
}

bool COutsideInParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<COutsideInParams>(other);
    return o && bandWidth == o->bandWidth && useOutline == o->useOutline && regionRect == o->regionRect
           && outline == o->outline;
}

bool CRepairBrushParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CRepairBrushParams>(other);
    return o && blurRadius == o->blurRadius && size == o->size && image == o->image && targetRect == o->targetRect
           && sourceOffset == o->sourceOffset && stroke == o->stroke;
}

bool CRedEyeParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CRedEyeParams>(other);
    // The lengths have to agree first, since the loop uses one index for both lists.
    if (!o || eyePositions.size() != o->eyePositions.size())
        return false;
    for (std::size_t i = 0; i < eyePositions.size(); ++i)
        if (!(std::fabs(eyePositions[i].first - o->eyePositions[i].first) < 0.001)
            || !(std::fabs(eyePositions[i].second - o->eyePositions[i].second) < 0.001))
            return false;
    return eyeSizes == o->eyeSizes && darkeningAmounts == o->darkeningAmounts;
}

void CVignetteCorrectionParams::Reset()
{
    radius = 50;
    strength = 0;
    maxLevel = 0xFFFF;
    direct16Bit = 0;
    regionRect = RECT{};
    wholeSize = SIZE{};
}

// The region and the whole size take part as well, so the same strength and radius on another
// section of a picture count as different parameters.
bool CVignetteCorrectionParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CVignetteCorrectionParams>(other);
    return o && radius == o->radius && strength == o->strength && maxLevel == o->maxLevel
           && direct16Bit == o->direct16Bit && regionRect == o->regionRect && wholeSize == o->wholeSize;
}

bool CVariableBlurParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CVariableBlurParams>(other);
    return o && maxRadius == o->maxRadius && mask == o->mask && passes == o->passes
           && developParams == o->developParams && useDetailMasks == o->useDetailMasks
           && regionRect == o->regionRect && imageSize == o->imageSize;
}

bool CPyramidNLMDenoiseParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CPyramidNLMDenoiseParams>(other);
    return o && imageScale == o->imageScale && luma == o->luma && lumaStrength == o->lumaStrength
           && color == o->color && colorStrength == o->colorStrength && engineOption1 == o->engineOption1
           && engineOption2 == o->engineOption2 && engineOption3 == o->engineOption3
           && preserveDetail == o->preserveDetail && preserveDetailThreshold == o->preserveDetailThreshold
           && useDirect2D == o->useDirect2D && useDetailCache == o->useDetailCache;
}

// Fills four levels for luminance and four for chroma. Either pointer may be null and is then
// skipped; otherwise it has to point to at least four elements. Only the six fields written below
// change.
void SetDefaultPyramidLevels(CPyramidLevelSettings* luminance, CPyramidLevelSettings* chroma)
{
    struct Row {
        double amount, threshold, median, range;
        int radius, iterations;
    };
    // Columns follow the order of Row: amount, threshold, median, range, radius, iterations. The
    // luminance levels differ in their threshold, which falls from 200 to 6, and only the first
    // has a median weight.
    static const Row kLuma[4] = {
        {0.8, 200.0, 1.0, 0.0, 3, 3}, {0.8, 50.0, 0.0, 0.0, 3, 3}, {0.8, 12.0, 0.0, 0.0, 3, 3},
        {0.8, 6.0, 0.0, 0.0, 3, 3}};
    // The first chroma level is all zero, iterations included; on the next three the range halves
    // each time, from 0.8 to 0.2.
    static const Row kChroma[4] = {
        {0.0, 0.0, 0.0, 0.0, 0, 0}, {1.0, 0.0, 0.0, 0.8, 2, 5}, {1.0, 0.0, 0.0, 0.4, 2, 5},
        {1.0, 0.0, 0.0, 0.2, 2, 5}};
    auto write = [](CPyramidLevelSettings* levels, const Row* rows) {
        if (!levels)
            return;
        for (int i = 0; i < 4; ++i) {
            levels[i].amount = rows[i].amount;
            levels[i].detailThreshold = rows[i].threshold;
            levels[i].medianWeight = rows[i].median;
            levels[i].rangeScale = rows[i].range;
            levels[i].radius = rows[i].radius;
            levels[i].iterations = rows[i].iterations;
        }
    };
    write(luminance, kLuma);
    write(chroma, kChroma);
}

bool CDemosaikParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CDemosaikParams>(other);
    if (!o)
        return false;
    // Gains are compared by their bits, so parameters holding a NaN gain still equal an exact copy
    // of themselves.
    for (std::size_t i = 0; i < 4; ++i)
        if (!bitsEqual(channelGains[i], o->channelGains[i]))
            return false;
    return method == o->method && noFastPath == o->noFastPath && variant == o->variant && binX == o->binX
           && binY == o->binY && colorCount == o->colorCount && applyChannelGains == o->applyChannelGains
           && layout6x6 == o->layout6x6;
}

// The colour matrix goes through its own operator above, which looks only at the rows and columns
// in use; the strengths and radii get no tolerance.
bool CDevelopTuningPartIIIParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CDevelopTuningPartIIIParams>(other);
    return o && clarityStrength == o->clarityStrength && clarityRadius == o->clarityRadius
           && softFocusStrength == o->softFocusStrength && softFocusBrightness == o->softFocusBrightness
           && softFocusContrast == o->softFocusContrast && softFocusTonalWidth == o->softFocusTonalWidth
           && softClip == o->softClip && softClipOption == o->softClipOption && softClipLimit == o->softClipLimit
           && engineFlag == o->engineFlag && option1 == o->option1 && option2 == o->option2
           && colorMatrix == o->colorMatrix && postCropVignetteStrength == o->postCropVignetteStrength
           && postCropVignetteRadius == o->postCropVignetteRadius
           && postCropVignetteFeathering == o->postCropVignetteFeathering
           && postCropVignetteRoundness == o->postCropVignetteRoundness && imageSize == o->imageSize
           && regionRect == o->regionRect && frameRect == o->frameRect && developParams == o->developParams;
}

bool CDNGLensCorrectionParams::IsEqual(const CFilterParams* other) const
{
    const auto* o = same<CDNGLensCorrectionParams>(other);
    return o && warpParams.SameBytes(o->warpParams) && regionRect == o->regionRect && wholeSize == o->wholeSize;
}

// There are no settings to compare here, so being of the same class is enough.
bool CEdgeDetectParams::IsEqual(const CFilterParams* other) const
{
    return same<CEdgeDetectParams>(other) != nullptr;
}

} // namespace pimage
