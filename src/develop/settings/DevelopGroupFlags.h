#pragma once

#include <cstdint>
#include <initializer_list>

namespace develop {

// Which setting groups a settings document held; also selects groups for
// copying and version stamping.  The packed mask's bit numbers are fixed:
// stored defaults and callers keep masks.
class DevelopGroupFlags {
public:
    // In record order.
    enum Flag {
        ExposureTreatment,
        ExposureExposure,
        ExposureHighlightRecovery,
        ExposureContrast,
        ExposureFillLight,
        ExposureSaturation,
        ExposureDehaze,
        ExposureVibrance,
        WhiteBalance,
        ColorProfile,
        ToneCurves,
        CameraCurves, // the brightness and contrast curves
        Lighting,
        Sharpening,
        NoiseReduction,
        ChromaticAberration,
        LensDistortion,
        Rotation,
        Perspective,
        Vignette,
        Crop,
        AdvancedHSL,
        AdvancedBlackAndWhite,
        SplitTone,
        RedEye,
        ExposureClarityStrength,
        TuningBrushes,
        TuningGradients,
        TuningRadialGradients,
        DetailBrushes,
        DetailGradients,
        DetailRadialGradients,
        PostCropVignette,
        SoftFocus,
        Style, // cross process
        CloneHeal,
        StylePhotoEffect,
        StyleAddColor,
        StyleGradientMap,
        SkinTune,
        kCount
    };
    static constexpr int kBits[kCount] = {0,  1,  2,  3,  4,  7,  41, 8,  9,  10, 11, 12, 14, 15,
                                          16, 17, 18, 19, 20, 24, 21, 22, 23, 25, 26, 27, 28, 29,
                                          30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42};

    DevelopGroupFlags() { SetAll(1); }

    void SetAll(int value);
    std::uint64_t ToMask() const;
    void FromMask(std::uint64_t mask);
    void Intersect(const DevelopGroupFlags& other);

    int& operator[](Flag flag) { return flags_[flag]; }
    int operator[](Flag flag) const { return flags_[flag]; }
    bool Has(Flag flag) const { return flags_[flag] != 0; }
    void Set(Flag flag) { flags_[flag] = 1; }
    // Any of the nine Exposure key flags.
    bool AnyExposure() const;

private:
    int flags_[kCount];
};

} // namespace develop
