/*
 * Plain value records, one per group of develop settings: the reader fills them from a document,
 * and IsEqual compares two of them. Each pairs an active field and a Version with the group's own
 * values and depends on no other group. Most records reset by assigning a freshly constructed one,
 * so construction and Reset cannot drift apart; the curve and sharpening groups define Reset out
 * of line. The HSL, lighting and noise groups declare a constructor, and their arrays without an
 * initialiser can get defaults only there.
 */
#pragma once

#include "pimage/CDIB.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/DevelopCurveChannel.h"
#include "pimage/DevelopFilterParams.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace develop {

using pimage::CDIBRef;
using pimage::DevelopCurveChannel;

// The setting groups of the develop settings record.  Each is a plain record:
// the defaults are the member initialisers, Reset puts them back, IsEqual is
// the group's rule for "nothing to render again" (doubles nearly equal unless
// a group says otherwise).  Every group's Version is 9 after a reset.
inline constexpr int kGroupVersion = 9;

// In the reader each value key of this group sets a flag of its own, so a document can carry the
// contrast alone. BlackPoint, WhitePoint and the two Reserved fields have no key there and keep
// what the record held.
struct DevelopExposureSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Treatment = 0;
    double Exposure = 0; // stops
    double HighlightRecovery = 0;
    double FillLight = 0;
    int Contrast = 0;
    int BlackPoint = 0;
    int WhitePoint = 255;
    int Saturation = 0;
    int Vibrance = 0;
    int Reserved3 = 0;
    double ClarityStrength = 0;
    int Reserved4 = 50;
    int Dehaze = 0;

    // Assigns a newly built record, so a new member with an initialiser is reset without a change
    // here. IsEqual lives out of line and has to be extended by hand.
    void Reset() { *this = {}; }
    bool IsEqual(const DevelopExposureSettings& o) const;
};

struct DevelopWhiteBalanceSettings {
    int Active = 0;
    int Version = kGroupVersion;
    // While this is set, as it is by default, two records with different Temperature and Tint
    // still compare equal.
    int AsShot = 1;
    int Temperature = 4990; // kelvin
    int Tint = 0;
    int Strength = 100; // percent

    void Reset() { *this = {}; }
    // Temperature and tint count only when the shot's balance is not used.
    bool IsEqual(const DevelopWhiteBalanceSettings& o) const;
};

// ToneCurves and BrightnessContrastCurves.
struct DevelopCurveSettings {
    // The values are indices into Channels. The reader's key names (RGB, R, G, B) stand in the
    // same order, so renumbering here would load curves into the wrong channel.
    enum Channel { kRGB = 0, kRed = 1, kGreen = 2, kBlue = 3 };
    int Active = 0;
    int Version = kGroupVersion;
    // The reader sets this to 1 by itself for a document that has a CameraCurves.Active key, and
    // otherwise takes it from the document.
    int UseLegacyCameraCurve = 0;
    int Reserved = 0;
    DevelopCurveChannel Channels[4]; // RGB, red, green, blue

    void Reset();
    bool IsEqual(const DevelopCurveSettings& o) const;
};

struct DevelopColorProfileSettings {
    static constexpr int kMaxNameLength = 260;
    int Active = 0;
    int Version = kGroupVersion;
    // The record does not enforce the limit; the code that assigns the name has to cut it, as the
    // reader does. It is empty again after reading a document whose profile is unknown or not
    // active.
    QString ProfileName; // at most kMaxNameLength characters

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopColorProfileSettings& o) const;
};

// The four working-space profile names; exact and case-sensitive.
bool IsKnownColorProfileName(const QString& name);

// Holds three forms of the same adjustment side by side, for saturation, hue and brightness alike:
// 256-value curves, eight sliders, and node lists. Mode tells which form is meant; filling one
// does not clear the others.
struct DevelopAdvancedHSLSettings {
    static constexpr int kCurveSize = 256;
    static constexpr int kSliderCount = 8;
    int Active = 0;
    int Version = kGroupVersion;
    int Mode = -1; // -1 unset, 0 curves, 1 sliders, 2 black and white
    int SaturationCurve[kCurveSize] = {};
    int HueCurve[kCurveSize] = {};
    int BrightnessCurve[kCurveSize] = {};
    int SaturationSliders[kSliderCount] = {};
    int BrightnessSliders[kSliderCount] = {};
    int HueSliders[kSliderCount] = {};
    // The number of leading entries in use in the node arrays below. One count serves both the X
    // and the Y array of a curve, so the two must be filled to the same length.
    int NumSaturationNodes = 2;
    int NumBrightnessNodes = 2;
    int NumHueNodes = 2;
    // The six node arrays have no initialiser, so their starting values can come only from the
    // constructor.
    double SaturationNodesX[kCurveSize];
    double SaturationNodesY[kCurveSize];
    double BrightnessNodesX[kCurveSize];
    double BrightnessNodesY[kCurveSize];
    double HueNodesX[kCurveSize];
    double HueNodesY[kCurveSize];
    int VerticalSaturation = 0;
    int VerticalBrightness = 0;
    int VerticalHue = 0;

    // Reset goes through this constructor too, because the empty braces there build a new record
    // with it.
    DevelopAdvancedHSLSettings();
    void Reset() { *this = {}; }
    // A mode of -1 matches any; the 256-value curves take no part.
    bool IsEqual(const DevelopAdvancedHSLSettings& o) const;
};

struct DevelopAdvancedBlackAndWhiteSettings {
    int Active = 0;
    int Version = kGroupVersion;
    // The reader passes the length 8 as a literal, so a change of size has to be made in both
    // places.
    int BrightnessBandValues[8] = {};
    int TintAmount = 0;
    int TintHue = 0;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopAdvancedBlackAndWhiteSettings& o) const;
};

// Carries several descriptions of one lighting adjustment: the two ready curves, the simple
// shadows, midtones and highlights, and the Tonvari and Advanced controls.
struct DevelopLightingSettings {
    static constexpr int kCurveSize = 256;
    static constexpr int kMaxEQPoints = 16;
    int Active = 0;
    int Version = kGroupVersion;
    int Mode = -1;
    // Becomes 1 only when a document gives both curves with all 256 values. The reader writes it
    // for each document it reads, so one without curves turns the default 1 into 0.
    int CurvesValid = 1; // set by the reader
    double BrighteningCurve[kCurveSize];
    double DarkeningCurve[kCurveSize];
    int UseResponseCurves = 0;
    double Shadows = 0;
    double Midtones = 0;
    double Highlights = 0;
    double TonvariBrightening = 0;
    double TonvariDarkening = 0;
    // The number of leading entries in use in both EQ arrays. The reader clamps the stated number,
    // so 20 is stored as 16 and a loop up to it stays inside the arrays.
    int NumEQPoints = 0; // at most kMaxEQPoints
    double BrighteningEQPoints[kMaxEQPoints] = {};
    double DarkeningEQPoints[kMaxEQPoints] = {};
    int TonvariIsAutoBrightenCurve = 1;
    int TonvariIsAutoDarkenCurve = 1;
    double BrighteningComp = 0;
    double DarkeningComp = 0;
    double BrighteningAmp = 1.0;
    double DarkeningAmp = 1.0;
    int AdvancedIsAutoBrightenCurve = 1;
    int AdvancedIsAutoDarkenCurve = 1;

    DevelopLightingSettings();
    void Reset() { *this = {}; }
    // The curves when this record's are valid, the simple values otherwise;
    // the editor's Tonvari and Advanced controls take no part.
    bool IsEqual(const DevelopLightingSettings& o) const;
};

// Reset needs to know the kind of picture here, so a default-constructed record is not necessarily
// what Reset gives.
struct DevelopSharpeningSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Amount = 0;
    int Radius = 2;
    int Threshold = 0;
    int MaskAmount = 0;
    int Detail = 50;

    // Raw pictures are sharpened by default.
    void Reset(bool raw);
    bool IsEqual(const DevelopSharpeningSettings& o) const;
};

struct DevelopNoiseReductionSettings {
    int Active = 0;
    int Version = kGroupVersion;
    double Luma = 0;
    // Its key also tells the reader the age of a document: when present, the noise values are
    // taken as they are, and no older scale is converted.
    double LumaStrength = 1.0;
    double Color = 0;
    double PreserveDetail = 0;
    double PreserveDetailThreshold = 0.85;
    double Reserved = 0.5;
    // Four levels each for luma and chroma. The reader has no keys for them, so reading a document
    // leaves them as they were.
    pimage::CPyramidLevelSettings LumaLevels[4];
    pimage::CPyramidLevelSettings ChromaLevels[4];

    DevelopNoiseReductionSettings();
    void Reset() { *this = {}; }
    bool IsEqual(const DevelopNoiseReductionSettings& o) const;
};

struct DevelopSkinTuneSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Smoothing = 0;
    int Glow = 0;
    int Radius = 50;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopSkinTuneSettings& o) const;
};

struct DevelopChromaticAberrationSettings {
    int bActive = 0;
    int Version = kGroupVersion;
    int nRedCyan = 0;
    int nBlueYellow = 0;
    int nDefringeStrength = 0;
    int nDefringeRadius = 1;
    int nDefringeColor = 50;
    // Not filled by the reader; zero after Reset.
    std::int64_t State[4] = {};

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopChromaticAberrationSettings& o) const;
};

// The camera and lens identity and the lens model of automatic correction.
struct AutoLensCorrectionParams {
    QString strCameraMaker;
    QString m_strCameraModel;
    QString m_strLensMaker;
    QString m_strLensModel;
    double m_dFocalLength = 0;
    double m_dAperture = 0;
    double m_dFocalDistance = 1000.0;
    double m_dScale = 0;
    // Neither flag has a key in the reader, yet both take part in the exact comparison below.
    bool m_bFlag1 = false;
    bool m_bFlag2 = true;
    int m_eDistModel = 0;
    double m_dDistortionTerms[3] = {};
    bool m_bDoTCA = false;
    int m_eTCAModel = 0;
    double m_dTCATerms[6] = {};

    // Every field exactly: the lens database is asked again on any change.
    bool operator==(const AutoLensCorrectionParams& o) const;
};

struct DevelopLensDistortionSettings {
    int bActive = 0;
    int Version = kGroupVersion;
    int nCorrection = 0;
    // Forced to 1 by the reader when the correction is active and the document has a
    // CameraCurves.Active key; only otherwise is its own key consulted.
    int bLegacyScaleCalculation = 0;
    int bIsAutoCorrectionEnabled = 0;
    AutoLensCorrectionParams AutoLensCorrection;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopLensDistortionSettings& o) const;
};

struct DevelopRotationSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Rotate90 = 0; // 0, 1 (90°), 2 (180°), -1 (270°)
    double StraightenAngle = 0; // degrees

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopRotationSettings& o) const;
};

struct DevelopPerspectiveSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Vertical = 0;
    int Horizontal = 0;
    int TrapezoidH = 0;
    int TrapezoidV = 0;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopPerspectiveSettings& o) const;
};

struct DevelopVignetteSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Radius = 50;
    int Strength = 0;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopVignetteSettings& o) const;
};

struct DevelopPostCropVignetteSettings {
    int Active = 0;
    int Version = kGroupVersion;
    double Strength = 0;
    // A fraction, where DevelopVignetteSettings keeps a whole number that starts at 50, so values
    // cannot be copied from one group to the other.
    double Radius = 0.5;
    double Feathering = 0.5;
    double Roundness = 0;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopPostCropVignetteSettings& o) const;
};

struct DevelopSoftFocusSettings {
    int Active = 0;
    int Version = kGroupVersion;
    double Strength = 0;
    double Brightness = 0;
    double Contrast = 0;
    double TonalWidth = 0.5;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopSoftFocusSettings& o) const;
};

struct DevelopStyleSettings {
    // The reader uses these two constants for a missing colour key as well, so a record after
    // Reset and one read without the keys agree.
    static constexpr std::uint32_t kDefaultGradientDark = 0xFF0000;
    static constexpr std::uint32_t kDefaultGradientLight = 31999;
    int Active = 0;
    int Version = kGroupVersion;
    double CrossProcessStrength = 0;
    int EnablePhotoEffect = 0;
    int PhotoEffectOpacity = 100;
    int PhotoEffectBlendMode = 0;
    int PhotoEffect = 0;
    int EnableAddColor = 0;
    int AddColorOpacity = 100;
    int AddColorBlendMode = 0;
    std::uint32_t AddColorColor = 0;
    int EnableGradientMap = 0;
    int GradientMapOpacity = 100;
    int GradientMapBlendMode = 0;
    std::uint32_t GradientMapColorDark = kDefaultGradientDark;
    std::uint32_t GradientMapColorLight = kDefaultGradientLight;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopStyleSettings& o) const;
};

struct DevelopCropSettings {
    int Active = 0;
    int Version = kGroupVersion;
    int Automatic = 1;
    // The reader lets in only 0 <= Left < Right <= 1, and the same for Top and Bottom. Left 0.25
    // with Right 0.75 keeps the middle half of the width.
    double Left = 0; // fractions of the width and height
    double Top = 0;
    double Right = 1.0;
    double Bottom = 1.0;
    int ProportionConstrained = 1;
    int ProportionConstrainedOriginal = 1;
    // The reader puts -1 here when a document has crop keys but no orientation, so -1 must be
    // expected besides the default.
    int ProportionOrientation = 2;
    // Numerator and denominator both start at 0, so a ratio cannot be formed from them without a
    // check.
    int ProportionNum = 0;
    int ProportionDen = 0;

    void Reset() { *this = {}; }
    // The proportion counts only when it is not the original's.
    bool IsEqual(const DevelopCropSettings& o) const;
};

struct DevelopRedEyeSettings {
    struct Position {
        double x = 0;
        double y = 0;
    };
    // The three vectors run in parallel: index i in each describes the same eye. The reader always
    // leaves them equally long, and code that adds or removes an eye must touch all three.
    std::vector<Position> EyePositions;
    std::vector<double> EyeSizes;
    std::vector<double> EyeDarkeningAmounts;
    int Active = 0;
    int Version = kGroupVersion;

    void Reset() { *this = {}; }
    // Positions within 0.001, sizes and amounts exactly.
    bool IsEqual(const DevelopRedEyeSettings& o) const;
};

struct DevelopCloneHealSettings {
    int Active = 0;
    int Version = kGroupVersion;
    std::vector<QString> Strokes; // applied in order
    // From here to EditPoint2 is the editing state, which the reader does not fill.
    CDIBRef EditImage;
    pimage::RECT EditRect;
    pimage::POINT EditPoint1;
    pimage::POINT EditPoint2;

    void Reset() { *this = {}; }
    // The strokes and Active; the version and the editing state take no part.
    bool IsEqual(const DevelopCloneHealSettings& o) const;
};

struct DevelopSplitToneSettings {
    int ShadowsHue = 0;
    int ShadowsSaturation = 0;
    int HighlightsHue = 0;
    int HighlightsSaturation = 0;
    int Balance = 0;
    // Version and Active stand at the end in this group, so initialise by name and not by
    // position.
    int Version = kGroupVersion;
    int Active = 0;

    void Reset() { *this = {}; }
    bool IsEqual(const DevelopSplitToneSettings& o) const;
};

} // namespace develop
