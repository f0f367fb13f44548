/*
 * Holds the settings of individual image filters as plain values, one CFilterParams subclass for
 * each kind of filter. Code fills the public fields, some of them from the develop settings
 * through the key names at the end, and passes the object on by its base type. IsEqual and Clone
 * are the virtual pair that lets such code compare and copy settings without knowing the concrete
 * class, so a field added to a class has to be covered by both. The pyramid level struct is
 * shared: the noise reduction part of CDevelopParams stores arrays of it as well.
 */
#pragma once

#include "pimage/ClassicFilterParams.h"

#include <array>
#include <utility>
#include <vector>

namespace pimage {

// The raw toolkit's 3 x 3 colour matrix as the tuning filter keeps it: the
// row and column counts (0 when cleared) and the values.
struct ColorMatrix3 {
    // The counts, not the values, tell whether a matrix is present: a default object holds nine
    // zeros in m, but with rows and cols at 0 it means no matrix rather than one that turns every
    // colour black.
    int rows = 0;
    int cols = 0;
    std::array<std::array<double, 3>, 3> m{};
    bool operator==(const ColorMatrix3& other) const;
};

// The raw toolkit's rectilinear warp parameters, kept as a photo's own
// correction data gives them; compared by their stored bytes.
struct RectilinearWarpParams {
    int planes = 1;
    int padding = 0; // explicit, so that the byte comparison sees no stray bytes
    std::array<std::array<double, 4>, 4> radial{};     // kr0 .. kr3 per plane
    std::array<std::array<double, 2>, 4> tangential{}; // kt0, kt1 per plane
    std::array<double, 2> center{0.5, 0.5};
    RectilinearWarpParams();
    // A byte comparison is stricter than == on doubles: 0.0 and -0.0 count as different, while two
    // NaNs with the same bits count as equal. The padding field is among the compared bytes, so it
    // should stay 0.
    bool SameBytes(const RectilinearWarpParams& other) const;
};

class CAddSolidColorParams : public CFilterParams {
public:
    // The argument has the base type, so an override has to establish that it is of its own class
    // before it reads any field of that class. The same holds for the other classes below.
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    COLORREF color = 0;
};

class CDehazeParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    float amount = 0.0f;
};

class CPhotoEffectParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int effect = 0;
};

class CGradientMapParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    // COLORREF keeps red in the lowest byte, so these do not read like web colours: 0xFF0000 is
    // pure blue, and 0x007CFF is red 255, green 124, blue 0, an orange.
    COLORREF colorDark = 0xFF0000;
    COLORREF colorLight = 0x007CFF;
};

class CSkinTuneParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    float smoothing = 0.0f;
    float glow = 0.0f;
    float radius = 0.003f;
    SIZE referenceSize;
};

class CExtractTextureParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int baseLevel = 1;
};

class CRepairParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int reserved = 0;
    CDIBRef texture;
    CDIBRef base;
};

class COutsideInParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int bandWidth = 0;
    int useOutline = 1;
    RECT regionRect;
    std::vector<POINT> outline;
};

class CRepairBrushParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int blurRadius = 0;
    int size = 0;
    CDIBRef image;
    RECT targetRect;
    POINT sourceOffset;
    std::vector<POINT> stroke;
};

class CRedEyeParams : public CFilterParams {
public:
    // Positions equal within 0.001 per coordinate; sizes and amounts exactly.
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    // Equality within a tolerance does not carry over a chain: x values of 0, 0.0008 and 0.0016
    // match from neighbour to neighbour, but the first and the last differ by more than 0.001.
    // Compare against the settings a result was really made with, not against the latest ones that
    // matched, or small moves can add up unnoticed.
    std::vector<std::pair<double, double>> eyePositions;
    std::vector<double> eyeSizes;
    std::vector<double> darkeningAmounts;
};

class CVignetteCorrectionParams : public CFilterParams {
public:
    // Puts its own six fields back to their defaults; the base fields stay.
    void Reset() override;
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    // Reset restores these same defaults, so a changed default or a new field here has to reach
    // Reset too.
    int radius = 50;
    int strength = 0;
    int maxLevel = 0xFFFF;
    int direct16Bit = 0;
    RECT regionRect;
    SIZE wholeSize;
};

class CVariableBlurParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    float maxRadius = 50.0f;
    CDIBRef mask;
    int passes = 2;
    // Copying the parameters copies only this address, so the settings object has to outlive every
    // copy that still uses it. It can only be a pointer here: the full CDevelopParams needs
    // CPyramidLevelSettings from this header, and its own header includes this one.
    CDevelopParams* developParams = nullptr; // not owned
    int useDetailMasks = 0;
    RECT regionRect;
    SIZE imageSize;
};

class CPyramidNLMDenoiseParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    float imageScale = 1.0f;
    float luma = 0.0f;
    float lumaStrength = 1.0f;
    float color = 0.0f;
    // Unlike lumaStrength, this has no key in DevelopKeys, so it stays at 1 unless code sets it
    // directly.
    float colorStrength = 1.0f;
    int engineOption1 = 0;
    int engineOption2 = 0;
    int engineOption3 = 0;
    float preserveDetail = 0.0f;
    float preserveDetailThreshold = 0.5f;
    int useDirect2D = 0;
    int useDetailCache = 0;
};

// One level of the pyramid noise removal.
struct CPyramidLevelSettings {
    double amount = 0.0;
    double detailThreshold = 0.0;
    double medianWeight = 0.0;
    // SetDefaultPyramidLevels skips this field, so after a call it still holds its earlier value.
    // Assign a fresh CPyramidLevelSettings first where it must be 0.
    double reserved = 0.0;
    double rangeScale = 0.0;
    int radius = 0;
    int iterations = 0;
};

// Writes the default luminance and chroma levels, finest first; the
// reserved doubles are left as they are.
void SetDefaultPyramidLevels(CPyramidLevelSettings* luminance, CPyramidLevelSettings* chroma);

class CDemosaikParams : public CFilterParams {
public:
    // Declaring the copy constructor stops the compiler from supplying a default one, hence this
    // line. It also means there is no implicit move constructor, so moving an object copies it.
    CDemosaikParams() = default;
    CDemosaikParams(const CDemosaikParams& other) = default;
    // The gains compare by their bit patterns.
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int method = 0;
    int noFastPath = 0;
    int variant = 1;
    int binX = 1;
    int binY = 1;
    int colorCount = 3;
    // Comparing bit patterns makes 0.0 and -0.0 different gains, although they multiply alike. The
    // default of 1.0 leaves a channel unchanged even with applyChannelGains set.
    std::array<double, 4> channelGains{1.0, 1.0, 1.0, 1.0};
    int applyChannelGains = 1;
    // The 6 x 6 mosaic's colours, [row mod 6][column mod 6] in stored rows;
    // all zero takes the default layout.
    std::array<std::array<std::uint8_t, 6>, 6> layout6x6{};
};

class CDevelopTuningPartIIIParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    // The strengths start at 0 while the radii, widths and feathering start at middle values, so
    // raising a strength alone already meets a usable shape. Keep that split when adding an
    // effect.
    double clarityStrength = 0.0;
    int clarityRadius = 50;
    double softFocusStrength = 0.0;
    double softFocusBrightness = 0.0;
    double softFocusContrast = 0.0;
    double softFocusTonalWidth = 0.5;
    int softClip = 0;
    int softClipOption = 0;
    int softClipLimit = 255;
    int engineFlag = 0;
    int option1 = 1;
    int option2 = 0;
    ColorMatrix3 colorMatrix;
    double postCropVignetteStrength = 0.0;
    double postCropVignetteRadius = 0.5;
    double postCropVignetteFeathering = 0.5;
    double postCropVignetteRoundness = 0.0;
    SIZE imageSize;
    RECT regionRect;
    RECT frameRect;
    CDevelopParams* developParams = nullptr; // not owned
};

class CDNGLensCorrectionParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    RectilinearWarpParams warpParams;
    RECT regionRect;
    SIZE wholeSize;
};

// No fields: any two are equal.
class CEdgeDetectParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
};

// The develop settings keys that fill fields of these classes directly.
namespace DevelopKeys {
// These are the names under which settings are looked up, so each string has to match the stored
// key exactly; renaming the constant is harmless, changing its text is not. They are plain char
// pointers, so == between two of them compares addresses, not text.
inline constexpr const char* AddColorColor = "Style.AddColorColor";
inline constexpr const char* PhotoEffect = "Style.PhotoEffect";
inline constexpr const char* GradientMapColorDark = "Style.GradientMapColorDark";
inline constexpr const char* GradientMapColorLight = "Style.GradientMapColorLight";
inline constexpr const char* Dehaze = "Exposure.Dehaze";
inline constexpr const char* ClarityStrength = "Exposure.ClarityStrength";
inline constexpr const char* SkinSmoothing = "SkinTune.Smoothing";
inline constexpr const char* SkinGlow = "SkinTune.Glow";
inline constexpr const char* SkinRadius = "SkinTune.Radius";
// X and Y come under separate keys but end up in one vector of pairs, so the two lists have to be
// joined index by index when eyePositions is filled.
inline constexpr const char* EyePositionsX = "RedEye.EyePositionsX";
inline constexpr const char* EyePositionsY = "RedEye.EyePositionsY";
inline constexpr const char* EyeSizes = "RedEye.EyeSizes";
inline constexpr const char* EyeDarkeningAmounts = "RedEye.EyeDarkeningAmounts";
inline constexpr const char* VignetteRadius = "Vignette.Radius";
inline constexpr const char* VignetteStrength = "Vignette.Strength";
inline constexpr const char* NoiseLuma = "NoiseReduction.Luma";
inline constexpr const char* NoiseLumaStrength = "NoiseReduction.LumaStrength";
inline constexpr const char* NoiseColor = "NoiseReduction.Color";
inline constexpr const char* NoisePreserveDetail = "NoiseReduction.PreserveDetail";
inline constexpr const char* NoisePreserveDetailThreshold = "NoiseReduction.PreserveDetailThreshold";
inline constexpr const char* SoftFocusStrength = "SoftFocus.Strength";
inline constexpr const char* SoftFocusBrightness = "SoftFocus.Brightness";
inline constexpr const char* SoftFocusContrast = "SoftFocus.Contrast";
inline constexpr const char* SoftFocusTonalWidth = "SoftFocus.TonalWidth";
inline constexpr const char* PostCropVignetteStrength = "PostCropVignette.Strength";
inline constexpr const char* PostCropVignetteRadius = "PostCropVignette.Radius";
inline constexpr const char* PostCropVignetteFeathering = "PostCropVignette.Feathering";
inline constexpr const char* PostCropVignetteRoundness = "PostCropVignette.Roundness";
} // namespace DevelopKeys

} // namespace pimage
