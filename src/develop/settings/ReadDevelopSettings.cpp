/*
 * Fills the develop settings from a parsed key and value document and records in flags which
 * groups the document contained. The entry function parses the text, hands a document of the
 * legacy kind to its own reader, and otherwise clears the flags and runs a Reader over all groups.
 * Settings are not reset first: as a rule a missing key leaves the field as the caller had it,
 * with a few exceptions noted where they occur. Within a group the order matters, since the value
 * keys set the flag that decides whether the Version is read, and some groups then convert older
 * values by that Version.
 */
#include "develop/settings/ReadDevelopSettings.h"

#include "pimage/CEITCCXMLParser.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace develop {

namespace {

using ReadDevelopSettingsF = DevelopGroupFlags;
using pimage::CAdjustmentMaskSet;
using pimage::CEITCCXMLParser;

// Works for one document and keeps only references, so the parser, the settings and the flags must
// outlive it. The group methods share no other state, and what passes between them goes through
// the settings and the flags.
class Reader {
public:
    Reader(const CEITCCXMLParser& p, CDevelopParams& s, DevelopGroupFlags& f) : p_(p), s_(s), f_(f) {}

    void Run();

private:
    // Each reads one key into the field and, when found, sets the flag.
    bool Int(const QString& key, int* value, ReadDevelopSettingsF::Flag flag)
    {
        // The value goes straight into the field, and the parser's answer goes through mark, so
        // storing a value and flagging its group cannot come apart.
        return mark(p_.GetIntParameter(key, value), flag);
    }
    bool Double(const QString& key, double* value, ReadDevelopSettingsF::Flag flag)
    {
        return mark(p_.GetFloatParameter(key, value), flag);
    }
    bool Ints(const QString& key, int* values, int room, int* count, ReadDevelopSettingsF::Flag flag)
    {
        // Goes in as the room in the array and comes back as the number of values delivered.
        int n = room;
        const bool found = mark(p_.GetIntArrayParameter(key, values, &n), flag);
        // The count is written only for an array that was found. A count read earlier from its own
        // key thus survives when the array is missing.
        if (found && count)
            *count = n;
        return found;
    }
    bool Doubles(const QString& key, double* values, int room, int* count, ReadDevelopSettingsF::Flag flag)
    {
        // The same exchange as in Ints: capacity in, number of values out.
        int n = room;
        const bool found = mark(p_.GetFloatArrayParameter(key, values, &n), flag);
        if (found && count)
            *count = n;
        return found;
    }
    bool mark(bool found, ReadDevelopSettingsF::Flag flag)
    {
        // Sets and never clears, so one key found is enough to make the group present, and a later
        // missing key does not undo it.
        if (found)
            f_.Set(flag);
        return found;
    }
    // A group present in the document reads its Version, -1 without one.
    void Version(ReadDevelopSettingsF::Flag flag, const QString& key, int* version)
    {
        // Call this after the group's other keys, because they set the flag it looks at. The -1
        // replaces the current version set by the defaults, so a document without a version is not
        // mistaken for a new one. A group that is absent keeps its Version.
        if (f_.Has(flag)) {
            *version = -1;
            p_.GetIntParameter(key, version);
        }
    }
    // A count the document states, bounded by what it could hold.
    int statedCount(const QString& key) const
    {
        // Stays 0 without the key, so the caller's loop makes no round.
        int n = 0;
        p_.GetIntParameter(key, &n);
        // Each counted item needs a parameter of its own, so no true count can exceed the number
        // of parameters. A document of 40 parameters that states 1000000 strokes costs 40 lookups,
        // and a negative count gives none.
        return std::clamp(n, 0, p_.ParameterCount());
    }

    void exposure();
    void whiteBalance();
    void curves(const QString& prefix, DevelopCurveSettings& record, ReadDevelopSettingsF::Flag flag);
    void colorProfile();
    void advancedHSL();
    void blackAndWhite();
    void lighting();
    void simpleGroups();
    void noiseReduction();
    void lensDistortion();
    void style();
    void crop();
    void redEye();
    void cloneHeal();
    void maskSet(const QString& prefix, CAdjustmentMaskSet& set, ReadDevelopSettingsF::Flag flag);

    // The parser is only read; results go to the other two.
    const CEITCCXMLParser& p_;
    CDevelopParams& s_;
    DevelopGroupFlags& f_;
};

// The one group with a flag for each value, so that a document can bring a single slider and leave
// the rest alone. Its shared parts, Active and Version, therefore need separate handling.
void Reader::exposure()
{
    DevelopExposureSettings& e = *s_.m_pExposure;
    p_.GetIntParameter(QStringLiteral("Exposure.Active"), &e.Active); // does not count
    Int(QStringLiteral("Exposure.Treatment"), &e.Treatment, ReadDevelopSettingsF::ExposureTreatment);
    Double(QStringLiteral("Exposure.Exposure"), &e.Exposure, ReadDevelopSettingsF::ExposureExposure);
    Double(QStringLiteral("Exposure.HighlightRecovery"), &e.HighlightRecovery, ReadDevelopSettingsF::ExposureHighlightRecovery);
    Double(QStringLiteral("Exposure.FillLight"), &e.FillLight, ReadDevelopSettingsF::ExposureFillLight);
    Int(QStringLiteral("Exposure.Contrast"), &e.Contrast, ReadDevelopSettingsF::ExposureContrast);
    Int(QStringLiteral("Exposure.Saturation"), &e.Saturation, ReadDevelopSettingsF::ExposureSaturation);
    Int(QStringLiteral("Exposure.Dehaze"), &e.Dehaze, ReadDevelopSettingsF::ExposureDehaze);
    Int(QStringLiteral("Exposure.Vibrance"), &e.Vibrance, ReadDevelopSettingsF::ExposureVibrance);
    Double(QStringLiteral("Exposure.ClarityStrength"), &e.ClarityStrength, ReadDevelopSettingsF::ExposureClarityStrength);
    // The Version helper tests a single flag, and here any of the exposure flags makes the group
    // present, so its steps are written out. Active alone does not lead here.
    if (f_.AnyExposure()) {
        e.Version = -1;
        p_.GetIntParameter(QStringLiteral("Exposure.Version"), &e.Version);
    }
}

// All five keys share one flag: a document with only a Tint marks the whole white balance as
// present, and the other fields keep the caller's values.
void Reader::whiteBalance()
{
    DevelopWhiteBalanceSettings& w = *s_.m_pWhiteBalance;
    Int(QStringLiteral("WhiteBalance.Active"), &w.Active, ReadDevelopSettingsF::WhiteBalance);
    Int(QStringLiteral("WhiteBalance.AsShot"), &w.AsShot, ReadDevelopSettingsF::WhiteBalance);
    Int(QStringLiteral("WhiteBalance.Temperature"), &w.Temperature, ReadDevelopSettingsF::WhiteBalance);
    Int(QStringLiteral("WhiteBalance.Tint"), &w.Tint, ReadDevelopSettingsF::WhiteBalance);
    Int(QStringLiteral("WhiteBalance.Strength"), &w.Strength, ReadDevelopSettingsF::WhiteBalance);
    Version(ReadDevelopSettingsF::WhiteBalance, QStringLiteral("WhiteBalance.Version"), &w.Version);
}

// Reads the four channels of one curve record. The prefix includes its dot, so "ToneCurves." gives
// keys such as ToneCurves.RGBNodeCount and ToneCurves.RNodesX. Active and Version are left to Run,
// because the two forms of the camera curves treat them differently.
void Reader::curves(const QString& prefix, DevelopCurveSettings& record, ReadDevelopSettingsF::Flag flag)
{
    static const char* const names[4] = {"RGB", "R", "G", "B"};
    for (int c = 0; c < 4; ++c) {
        DevelopCurveChannel& ch = record.Channels[c];
        const QString key = prefix + QLatin1String(names[c]);
        // Bounded at once, since the arrays below may be missing and the stated count then stays
        // as the final one.
        if (Int(key + QStringLiteral("NodeCount"), &ch.nodeCount, flag))
            ch.nodeCount = std::clamp(ch.nodeCount, 0, kMaxNodeCount);
        // An array that is found replaces the stated count with its own, and NodesY comes last.
        // With NodeCount 5 and three values in each array, nodeCount ends as 3.
        Doubles(key + QStringLiteral("NodesX"), ch.x, DevelopCurveChannel::kMaxNodes, &ch.nodeCount, flag);
        Doubles(key + QStringLiteral("NodesY"), ch.y, DevelopCurveChannel::kMaxNodes, &ch.nodeCount, flag);
        Double(key + QStringLiteral("Gamma"), &ch.gamma, flag);
        Int(key + QStringLiteral("BlackPoint"), &ch.blackPoint, flag);
        Int(key + QStringLiteral("WhitePoint"), &ch.whitePoint, flag);
    }
}

// A profile counts only when its name is one of the known ones and it is active. In every other
// case the group ends up empty and unflagged, also when the document does not mention a profile
// and the caller's settings had one.
void Reader::colorProfile()
{
    DevelopColorProfileSettings& c = *s_.m_pColorProfile;
    if (auto name = p_.GetStringParameter(QStringLiteral("ColorProfile.ProfileName"))) {
        // Cut before it is stored, which keeps the limit stated at the record.
        c.ProfileName = name->left(DevelopColorProfileSettings::kMaxNameLength);
        f_.Set(ReadDevelopSettingsF::ColorProfile);
    }
    // Read into a local first, because the record's field must not be touched, nor the flag set
    // for it, before the name has been checked. Without the key it stays 0 and the profile is
    // dropped.
    int active = 0;
    p_.GetIntParameter(QStringLiteral("ColorProfile.Active"), &active);
    // Tests the name in the record, which is the caller's own when the document gave none.
    if (IsKnownColorProfileName(c.ProfileName) && active) {
        Int(QStringLiteral("ColorProfile.Active"), &c.Active, ReadDevelopSettingsF::ColorProfile);
        Version(ReadDevelopSettingsF::ColorProfile, QStringLiteral("ColorProfile.Version"), &c.Version);
    } else {
        c.Active = 0;
        c.ProfileName.clear();
        // The name alone has already set the flag above, so it has to be taken back here.
        f_[ReadDevelopSettingsF::ColorProfile] = 0;
    }
}

// Reads all three forms of the adjustment, whatever Mode says, and leaves the choice to the users
// of the record. The last step converts the mode of older documents and depends on the Version
// read just before it.
void Reader::advancedHSL()
{
    DevelopAdvancedHSLSettings& h = *s_.m_pAdvancedHSL;
    constexpr int curve = DevelopAdvancedHSLSettings::kCurveSize, sliders = DevelopAdvancedHSLSettings::kSliderCount;
    Int(QStringLiteral("AdvancedHSL.Active"), &h.Active, ReadDevelopSettingsF::AdvancedHSL);
    Int(QStringLiteral("AdvancedHSL.Mode"), &h.Mode, ReadDevelopSettingsF::AdvancedHSL);
    // The curves and sliders have a fixed length, so no count is kept for them.
    Ints(QStringLiteral("AdvancedHSL.SaturationCurve"), h.SaturationCurve, curve, nullptr, ReadDevelopSettingsF::AdvancedHSL);
    Ints(QStringLiteral("AdvancedHSL.BrightnessCurve"), h.BrightnessCurve, curve, nullptr, ReadDevelopSettingsF::AdvancedHSL);
    Ints(QStringLiteral("AdvancedHSL.HueCurve"), h.HueCurve, curve, nullptr, ReadDevelopSettingsF::AdvancedHSL);
    Ints(QStringLiteral("AdvancedHSL.SaturationSliders"), h.SaturationSliders, sliders, nullptr, ReadDevelopSettingsF::AdvancedHSL);
    Ints(QStringLiteral("AdvancedHSL.BrightnessSliders"), h.BrightnessSliders, sliders, nullptr, ReadDevelopSettingsF::AdvancedHSL);
    Ints(QStringLiteral("AdvancedHSL.HueSliders"), h.HueSliders, sliders, nullptr, ReadDevelopSettingsF::AdvancedHSL);
    // The key spellings are not uniform: the brightness and hue counts have an extra i and the
    // saturation count has none. They must match the documents, so do not align them. The pairs
    // hold plain character pointers, which gives keys of different length one type and lets them
    // stand in one list.
    for (auto [key, count] : {std::pair{"AdvancedHSL.NumSaturationNodes", &h.NumSaturationNodes},
                              std::pair{"AdvancedHSL.iNumBrightnessNodes", &h.NumBrightnessNodes},
                              std::pair{"AdvancedHSL.iNumHueNodes", &h.NumHueNodes}})
        if (Int(QLatin1String(key), count, ReadDevelopSettingsF::AdvancedHSL))
            *count = std::clamp(*count, 0, kMaxNodeCount);
    // The arrays follow the counts on purpose: one that is found overrides the stated number, and
    // the Y array, being last, has the final say.
    Doubles(QStringLiteral("AdvancedHSL.SaturationNodesX"), h.SaturationNodesX, curve, &h.NumSaturationNodes,
            ReadDevelopSettingsF::AdvancedHSL);
    Doubles(QStringLiteral("AdvancedHSL.SaturationNodesY"), h.SaturationNodesY, curve, &h.NumSaturationNodes,
            ReadDevelopSettingsF::AdvancedHSL);
    Doubles(QStringLiteral("AdvancedHSL.BrightnessNodesX"), h.BrightnessNodesX, curve, &h.NumBrightnessNodes,
            ReadDevelopSettingsF::AdvancedHSL);
    Doubles(QStringLiteral("AdvancedHSL.BrightnessNodesY"), h.BrightnessNodesY, curve, &h.NumBrightnessNodes,
            ReadDevelopSettingsF::AdvancedHSL);
    Doubles(QStringLiteral("AdvancedHSL.HueNodesX"), h.HueNodesX, curve, &h.NumHueNodes, ReadDevelopSettingsF::AdvancedHSL);
    Doubles(QStringLiteral("AdvancedHSL.HueNodesY"), h.HueNodesY, curve, &h.NumHueNodes, ReadDevelopSettingsF::AdvancedHSL);
    Int(QStringLiteral("AdvancedHSL.VerticalSaturation"), &h.VerticalSaturation, ReadDevelopSettingsF::AdvancedHSL);
    Int(QStringLiteral("AdvancedHSL.VerticalBrightness"), &h.VerticalBrightness, ReadDevelopSettingsF::AdvancedHSL);
    Int(QStringLiteral("AdvancedHSL.VerticalHue"), &h.VerticalHue, ReadDevelopSettingsF::AdvancedHSL);
    // Has to come before the mode rule below, which reads h.Version. A document without the key
    // gets -1, which is below 6 and so counts as old: its unset mode becomes 0, curves. With
    // version 6 or later the -1 is kept.
    Version(ReadDevelopSettingsF::AdvancedHSL, QStringLiteral("AdvancedHSL.Version"), &h.Version);
    // Older generations had no "unset" mode.
    if (f_.Has(ReadDevelopSettingsF::AdvancedHSL) && h.Version < 6 && h.Mode == -1)
        h.Mode = 0;
}

void Reader::blackAndWhite()
{
    DevelopAdvancedBlackAndWhiteSettings& b = *s_.m_pAdvancedBlackAndWhite;
    Int(QStringLiteral("AdvancedBlackAndWhite.Active"), &b.Active, ReadDevelopSettingsF::AdvancedBlackAndWhite);
    // The 8 is the length of BrightnessBandValues and bounds what the parser may write.
    Ints(QStringLiteral("AdvancedBlackAndWhite.BrightnessBandValues"), b.BrightnessBandValues, 8, nullptr,
         ReadDevelopSettingsF::AdvancedBlackAndWhite);
    Int(QStringLiteral("AdvancedBlackAndWhite.TintAmount"), &b.TintAmount, ReadDevelopSettingsF::AdvancedBlackAndWhite);
    Int(QStringLiteral("AdvancedBlackAndWhite.TintHue"), &b.TintHue, ReadDevelopSettingsF::AdvancedBlackAndWhite);
    Version(ReadDevelopSettingsF::AdvancedBlackAndWhite, QStringLiteral("AdvancedBlackAndWhite.Version"), &b.Version);
}

// Reads every description of the lighting the record can hold and works out whether the two curves
// can be relied on. The EQ points have a stricter rule for setting the flag than the other keys.
void Reader::lighting()
{
    DevelopLightingSettings& l = *s_.m_pLighting;
    constexpr int size = DevelopLightingSettings::kCurveSize;
    Int(QStringLiteral("Lighting.Active"), &l.Active, ReadDevelopSettingsF::Lighting);
    Int(QStringLiteral("Lighting.Mode"), &l.Mode, ReadDevelopSettingsF::Lighting);
    // Start at 0, so that a missing curve fails the length test as a short one does. With 256
    // brightening and 200 darkening values CurvesValid becomes 0, though the values read stay in
    // the record.
    int brightening = 0, darkening = 0;
    const bool b = Doubles(QStringLiteral("Lighting.BrighteningCurve"), l.BrighteningCurve, size, &brightening,
                           ReadDevelopSettingsF::Lighting);
    const bool d = Doubles(QStringLiteral("Lighting.DarkeningCurve"), l.DarkeningCurve, size, &darkening, ReadDevelopSettingsF::Lighting);
    // Made from the curves, it counts through them.
    l.CurvesValid = b && d && brightening == size && darkening == size ? 1 : 0;
    Double(QStringLiteral("Lighting.Simple.Shadows"), &l.Shadows, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Simple.Midtones"), &l.Midtones, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Simple.Highlights"), &l.Highlights, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Tonvari.Brightening"), &l.TonvariBrightening, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Tonvari.Darkening"), &l.TonvariDarkening, ReadDevelopSettingsF::Lighting);
    Int(QStringLiteral("Lighting.Tonvari.IsAutoBrightenCurve"), &l.TonvariIsAutoBrightenCurve, ReadDevelopSettingsF::Lighting);
    Int(QStringLiteral("Lighting.Tonvari.IsAutoDarkenCurve"), &l.TonvariIsAutoDarkenCurve, ReadDevelopSettingsF::Lighting);
    int points = 0;
    // Read without the flag, because a count alone does not make the group present; that takes
    // both arrays as well.
    if (p_.GetIntParameter(QStringLiteral("Lighting.Tonvari.NumEQPoints"), &points)) {
        // Bounded before use, since the number serves below as the room in arrays of kMaxEQPoints
        // entries.
        points = std::clamp(points, 0, int(DevelopLightingSettings::kMaxEQPoints));
        l.NumEQPoints = points;
        // Each array gets its own copy of the count, as the parser changes it to the number it
        // delivered.
        int nb = points, nd = points;
        const bool hb = p_.GetFloatArrayParameter(QStringLiteral("Lighting.Tonvari.BrighteningEQPoints"),
                                                  l.BrighteningEQPoints, &nb);
        const bool hd = p_.GetFloatArrayParameter(QStringLiteral("Lighting.Tonvari.DarkeningEQPoints"),
                                                  l.DarkeningEQPoints, &nd);
        // Both arrays must have been found with exactly the stated number of points. With 5 stated
        // and 4 darkening values, these keys do not set the flag, but another lighting key still
        // may.
        if (hb && hd && nb == points && nd == points)
            f_.Set(ReadDevelopSettingsF::Lighting);
    }
    Double(QStringLiteral("Lighting.Advanced.BrighteningComp"), &l.BrighteningComp, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Advanced.DarkeningComp"), &l.DarkeningComp, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Advanced.BrighteningAmp"), &l.BrighteningAmp, ReadDevelopSettingsF::Lighting);
    Double(QStringLiteral("Lighting.Advanced.DarkeningAmp"), &l.DarkeningAmp, ReadDevelopSettingsF::Lighting);
    Int(QStringLiteral("Lighting.Advanced.IsAutoBrightenCurve"), &l.AdvancedIsAutoBrightenCurve, ReadDevelopSettingsF::Lighting);
    Int(QStringLiteral("Lighting.Advanced.IsAutoDarkenCurve"), &l.AdvancedIsAutoDarkenCurve, ReadDevelopSettingsF::Lighting);
    Version(ReadDevelopSettingsF::Lighting, QStringLiteral("Lighting.Version"), &l.Version);
}

// Drives the split tone and sharpening groups from tables of keys and field addresses. A new int
// or double field needs just one more table row, unless it calls for clamping or conversion.
void Reader::simpleGroups()
{
    // Groups of plain int or double keys, every one counting.
    struct IntKey {
        const char* key;
        int* field;
    };
    struct DoubleKey {
        const char* key;
        double* field;
    };
    // Keeps the order that the Version helper needs: all value keys first, then the version. The
    // lists live only for the duration of the call, which is enough as nothing here stores them.
    auto group = [this](ReadDevelopSettingsF::Flag flag, std::initializer_list<IntKey> ints, std::initializer_list<DoubleKey> doubles,
                        const char* versionKey, int* version) {
        for (const IntKey& k : ints)
            Int(QLatin1String(k.key), k.field, flag);
        for (const DoubleKey& k : doubles)
            Double(QLatin1String(k.key), k.field, flag);
        Version(flag, QLatin1String(versionKey), version);
    };
    DevelopSplitToneSettings& t = *s_.m_pSplitTone;
    group(ReadDevelopSettingsF::SplitTone,
          {{"SplitTone.Active", &t.Active},
           {"SplitTone.HighlightsHue", &t.HighlightsHue},
           {"SplitTone.HighlightsSaturation", &t.HighlightsSaturation},
           {"SplitTone.ShadowsHue", &t.ShadowsHue},
           {"SplitTone.ShadowsSaturation", &t.ShadowsSaturation},
           {"SplitTone.Balance", &t.Balance}},
          {}, "SplitTone.Version", &t.Version);
    DevelopSharpeningSettings& sh = *s_.m_pSharpening;
    group(ReadDevelopSettingsF::Sharpening,
          {{"Sharpening.Active", &sh.Active},
           {"Sharpening.Amount", &sh.Amount},
           {"Sharpening.Radius", &sh.Radius},
           {"Sharpening.Threshold", &sh.Threshold},
           {"Sharpening.MaskAmount", &sh.MaskAmount},
           {"Sharpening.Detail", &sh.Detail}},
          {}, "Sharpening.Version", &sh.Version);
}

// Reads the noise values and brings those of older documents to the present scale. The conversion
// changes the fields in place, so it must run once only, after all values and the version are in.
void Reader::noiseReduction()
{
    DevelopNoiseReductionSettings& n = *s_.m_pNoiseReduction;
    Int(QStringLiteral("NoiseReduction.Active"), &n.Active, ReadDevelopSettingsF::NoiseReduction);
    Double(QStringLiteral("NoiseReduction.Luma"), &n.Luma, ReadDevelopSettingsF::NoiseReduction);
    // Remembered because the presence of this key decides below which scale the other values are
    // on.
    const bool strength = Double(QStringLiteral("NoiseReduction.LumaStrength"), &n.LumaStrength, ReadDevelopSettingsF::NoiseReduction);
    Double(QStringLiteral("NoiseReduction.Color"), &n.Color, ReadDevelopSettingsF::NoiseReduction);
    Double(QStringLiteral("NoiseReduction.PreserveDetail"), &n.PreserveDetail, ReadDevelopSettingsF::NoiseReduction);
    Double(QStringLiteral("NoiseReduction.PreserveDetailThreshold"), &n.PreserveDetailThreshold, ReadDevelopSettingsF::NoiseReduction);
    Version(ReadDevelopSettingsF::NoiseReduction, QStringLiteral("NoiseReduction.Version"), &n.Version);
    // Without the group the record still holds the caller's values, which must not be rescaled.
    if (!f_.Has(ReadDevelopSettingsF::NoiseReduction))
        return;
    // A document that knows the strength is of the newer scale already.
    if (n.Version < 6 && strength)
        n.Version = 6;
    // Reached with a low or missing version and no strength key. For example, version 5 with Luma
    // 40 and Color 20 becomes LumaStrength 0.5, Luma 20 and Color 15.
    if (n.Version < 6) {
        n.LumaStrength = 0.5;
        n.Luma *= 0.5;
        n.Color *= 0.75;
    }
}

// Reads the manual correction first, and the lens identity and lens model only when one of its
// three keys was found. The scale rule at the end looks at a key of another group.
void Reader::lensDistortion()
{
    DevelopLensDistortionSettings& l = *s_.m_pLensDistortion;
    Int(QStringLiteral("LensDistortion.bActive"), &l.bActive, ReadDevelopSettingsF::LensDistortion);
    Int(QStringLiteral("LensDistortion.nCorrection"), &l.nCorrection, ReadDevelopSettingsF::LensDistortion);
    Int(QStringLiteral("LensDistortion.bIsAutoCorrectionEnabled"), &l.bIsAutoCorrectionEnabled, ReadDevelopSettingsF::LensDistortion);
    // The keys in this block set no flag, since the group is already known to be present. A
    // document with only lens parameters is passed over.
    if (f_.Has(ReadDevelopSettingsF::LensDistortion)) {
        l.Version = -1;
        AutoLensCorrectionParams& a = l.AutoLensCorrection;
        // The rest of each key is the field's own name, so these names are part of the document
        // format and renaming a field must not change the string.
        const QString prefix = QStringLiteral("LensDistortion.AutoLensCorrectionParams.");
        // Each string is replaced only when its key exists; otherwise the caller's value stays.
        for (auto [key, field] : {std::pair{"strCameraMaker", &a.strCameraMaker},
                                  std::pair{"m_strCameraModel", &a.m_strCameraModel},
                                  std::pair{"m_strLensMaker", &a.m_strLensMaker},
                                  std::pair{"m_strLensModel", &a.m_strLensModel}})
            if (auto text = p_.GetStringParameter(prefix + QLatin1String(key)))
                *field = *text;
        for (auto [key, field] : {std::pair{"m_dFocalLength", &a.m_dFocalLength},
                                  std::pair{"m_dAperture", &a.m_dAperture},
                                  std::pair{"m_dFocalDistance", &a.m_dFocalDistance},
                                  std::pair{"m_dScale", &a.m_dScale}})
            p_.GetFloatParameter(prefix + QLatin1String(key), field);
        p_.GetIntParameter(prefix + QStringLiteral("m_eDistModel"), &a.m_eDistModel);
        // The index is part of the key, so the three terms are separate parameters that end in
        // [0], [1] and [2], and any of them may be missing.
        for (int i = 0; i < 3; ++i)
            p_.GetFloatParameter(prefix + QStringLiteral("m_dDistortionTerms[%1]").arg(i), &a.m_dDistortionTerms[i]);
        // The field is a bool and the parser writes an int, so the value takes a detour through a
        // local that starts from the present setting. Any number but 0 means true.
        int doTca = a.m_bDoTCA ? 1 : 0;
        if (p_.GetIntParameter(prefix + QStringLiteral("m_bDoTCA"), &doTca))
            a.m_bDoTCA = doTca != 0;
        p_.GetIntParameter(prefix + QStringLiteral("m_eTCAModel"), &a.m_eTCAModel);
        // Six terms, as many as m_dTCATerms holds; the keys are built like those of the distortion
        // terms.
        for (int i = 0; i < 6; ++i)
            p_.GetFloatParameter(prefix + QStringLiteral("m_dTCATerms[%1]").arg(i), &a.m_dTCATerms[i]);
        p_.GetIntParameter(QStringLiteral("LensDistortion.Version"), &l.Version);
    }
    // Only the presence of the key matters, not its value. A document with the CameraCurves form
    // of the curves gets the legacy scale when the correction is active, and its own scale key is
    // then not read. Needs bActive, so it has to follow the reads above.
    int unused = 0;
    if (p_.GetIntParameter(QStringLiteral("CameraCurves.Active"), &unused) && l.bActive)
        l.bLegacyScaleCalculation = 1;
    else
        Int(QStringLiteral("LensDistortion.bLegacyScaleCalculation"), &l.bLegacyScaleCalculation, ReadDevelopSettingsF::LensDistortion);
}

// Spreads the group over four flags: the general one for Active and cross processing, and one each
// for the photo effect, the added colour and the gradient map. A document can therefore bring one
// effect without claiming the others.
void Reader::style()
{
    DevelopStyleSettings& s = *s_.m_pStyle;
    Int(QStringLiteral("Style.Active"), &s.Active, ReadDevelopSettingsF::Style);
    Double(QStringLiteral("Style.CrossProcessStrength"), &s.CrossProcessStrength, ReadDevelopSettingsF::Style);
    // These are always written: a missing key gives the default.
    auto always = [this](const char* key, auto* field, auto missing, ReadDevelopSettingsF::Flag flag) {
        // The type of the missing value picks the conversion, which matters for colours: the
        // parser gives a signed int, and -1 becomes 0xFFFFFFFF in an unsigned field. The flag is
        // set only when the key was found, while the field is written either way and loses what
        // the caller had.
        int value = 0;
        if (Int(QLatin1String(key), &value, flag))
            *field = decltype(missing)(value);
        else
            *field = missing;
    };
    Int(QStringLiteral("Style.EnablePhotoEffect"), &s.EnablePhotoEffect, ReadDevelopSettingsF::StylePhotoEffect);
    Int(QStringLiteral("Style.PhotoEffectOpacity"), &s.PhotoEffectOpacity, ReadDevelopSettingsF::StylePhotoEffect);
    always("Style.PhotoEffectBlendMode", &s.PhotoEffectBlendMode, 0, ReadDevelopSettingsF::StylePhotoEffect);
    Int(QStringLiteral("Style.PhotoEffect"), &s.PhotoEffect, ReadDevelopSettingsF::StylePhotoEffect);
    Int(QStringLiteral("Style.EnableAddColor"), &s.EnableAddColor, ReadDevelopSettingsF::StyleAddColor);
    Int(QStringLiteral("Style.AddColorOpacity"), &s.AddColorOpacity, ReadDevelopSettingsF::StyleAddColor);
    always("Style.AddColorBlendMode", &s.AddColorBlendMode, 0, ReadDevelopSettingsF::StyleAddColor);
    // The zero is spelled with its type so that the colour is converted as unsigned.
    always("Style.AddColorColor", &s.AddColorColor, std::uint32_t(0), ReadDevelopSettingsF::StyleAddColor);
    Int(QStringLiteral("Style.EnableGradientMap"), &s.EnableGradientMap, ReadDevelopSettingsF::StyleGradientMap);
    Int(QStringLiteral("Style.GradientMapOpacity"), &s.GradientMapOpacity, ReadDevelopSettingsF::StyleGradientMap);
    always("Style.GradientMapBlendMode", &s.GradientMapBlendMode, 0, ReadDevelopSettingsF::StyleGradientMap);
    always("Style.GradientMapColorDark", &s.GradientMapColorDark, DevelopStyleSettings::kDefaultGradientDark,
           ReadDevelopSettingsF::StyleGradientMap);
    always("Style.GradientMapColorLight", &s.GradientMapColorLight, DevelopStyleSettings::kDefaultGradientLight,
           ReadDevelopSettingsF::StyleGradientMap);
    // The key begins with CrossProcess and not with Style. It is read only under the general flag,
    // so a document with just a photo effect, an added colour or a gradient map leaves Version as
    // it was.
    Version(ReadDevelopSettingsF::Style, QStringLiteral("CrossProcess.Version"), &s.Version);
}

// Reads the crop rectangle and accepts it only as a whole, then the proportion. The group stays
// flagged even when the rectangle is refused, because its other keys still count.
void Reader::crop()
{
    DevelopCropSettings& c = *s_.m_pCrop;
    Int(QStringLiteral("Crop.Active"), &c.Active, ReadDevelopSettingsF::Crop);
    Int(QStringLiteral("Crop.Automatic"), &c.Automatic, ReadDevelopSettingsF::Crop);
    // Copied before the four edges are read, so that a refused rectangle can be put back.
    const DevelopCropSettings before = c;
    Double(QStringLiteral("Crop.Left"), &c.Left, ReadDevelopSettingsF::Crop);
    Double(QStringLiteral("Crop.Top"), &c.Top, ReadDevelopSettingsF::Crop);
    Double(QStringLiteral("Crop.Right"), &c.Right, ReadDevelopSettingsF::Crop);
    Double(QStringLiteral("Crop.Bottom"), &c.Bottom, ReadDevelopSettingsF::Crop);
    // A crop is a part of the picture with some width and height; any other
    // rectangle would develop into no picture at all.
    const auto isPart = [](const DevelopCropSettings& r) {
        // Written so that each comparison must hold: an edge that is not a number fails them all
        // and is refused too. Left 0.8 with Right 0.2 fails, as does any edge outside 0 to 1.
        return 0 <= r.Left && r.Left < r.Right && r.Right <= 1 && 0 <= r.Top && r.Top < r.Bottom && r.Bottom <= 1;
    };
    if (!isPart(c)) {
        // Falls back to the caller's rectangle, or to the whole picture when that is no part
        // either. This also runs for a document without crop keys and then replaces an unusable
        // rectangle the caller passed in.
        const DevelopCropSettings fallback = isPart(before) ? before : DevelopCropSettings{};
        // All four edges go back together, since mixing old and new ones could give a rectangle
        // that neither side meant. With the default before, Left 0.2 and Right 1.4 end as 0 and 1.
        c.Left = fallback.Left;
        c.Top = fallback.Top;
        c.Right = fallback.Right;
        c.Bottom = fallback.Bottom;
    }
    Int(QStringLiteral("Crop.ProportionConstrained"), &c.ProportionConstrained, ReadDevelopSettingsF::Crop);
    Int(QStringLiteral("Crop.ProportionConstrainedOriginal"), &c.ProportionConstrainedOriginal, ReadDevelopSettingsF::Crop);
    Int(QStringLiteral("Crop.ProportionNum"), &c.ProportionNum, ReadDevelopSettingsF::Crop);
    Int(QStringLiteral("Crop.ProportionDen"), &c.ProportionDen, ReadDevelopSettingsF::Crop);
    // Marks the orientation as not stated, in place of the default 2, before its own key is read.
    // It follows the other crop keys because they set the flag.
    if (f_.Has(ReadDevelopSettingsF::Crop))
        c.ProportionOrientation = -1;
    Int(QStringLiteral("Crop.ProportionOrientation"), &c.ProportionOrientation, ReadDevelopSettingsF::Crop);
    Version(ReadDevelopSettingsF::Crop, QStringLiteral("Crop.Version"), &c.Version);
}

// Reads the eyes into temporary arrays and then replaces the three lists of the record together,
// so they always end up equally long. The lists are replaced even when the document has no red eye
// keys, which leaves them empty.
void Reader::redEye()
{
    DevelopRedEyeSettings& r = *s_.m_pRedEye;
    Int(QStringLiteral("RedEye.Active"), &r.Active, ReadDevelopSettingsF::RedEye);
    // Kept apart from n because the stated number is not yet bounded.
    int eyes = 0;
    Int(QStringLiteral("RedEye.EyeCount"), &eyes, ReadDevelopSettingsF::RedEye);
    // The stated count sizes the arrays: bound it before allocating.
    const int n = std::clamp(eyes, 0, std::min(kMaxRedEyes, p_.ParameterCount()));
    const std::size_t room = std::size_t(n);
    // All zero at the start, so an array missing from the document gives zeros for its part of
    // each eye.
    std::vector<double> x(room), y(room), sizes(room), amounts(room);
    int taken = 0;
    // The four arrays are read alike. The last one found decides the number of eyes taken, so a
    // document with EyeCount 3 and no arrays gives none.
    for (auto [key, values] : {std::pair{"RedEye.EyePositionsX", &x}, std::pair{"RedEye.EyePositionsY", &y},
                               std::pair{"RedEye.EyeSizes", &sizes},
                               std::pair{"RedEye.EyeDarkeningAmounts", &amounts}}) {
        // Set anew in each round, because the parser overwrites it with the number it delivered.
        int count = n;
        if (Doubles(QLatin1String(key), values->data(), n, &count, ReadDevelopSettingsF::RedEye))
            taken = count;
    }
    // Keeps the ranges below inside the arrays, which have n entries.
    taken = std::clamp(taken, 0, n);
    r.EyePositions.clear();
    r.EyeSizes.assign(sizes.begin(), sizes.begin() + taken);
    r.EyeDarkeningAmounts.assign(amounts.begin(), amounts.begin() + taken);
    for (int i = 0; i < taken; ++i)
        r.EyePositions.push_back({x[std::size_t(i)], y[std::size_t(i)]});
    Version(ReadDevelopSettingsF::RedEye, QStringLiteral("RedEye.Version"), &r.Version);
}

// Active is the key that makes this group present; without it neither the version nor the strokes
// are looked at.
void Reader::cloneHeal()
{
    DevelopCloneHealSettings& c = *s_.m_pCloneHeal;
    Int(QStringLiteral("CloneHeal.Active"), &c.Active, ReadDevelopSettingsF::CloneHeal);
    if (!f_.Has(ReadDevelopSettingsF::CloneHeal))
        return;
    c.Version = -1;
    p_.GetIntParameter(QStringLiteral("CloneHeal.Version"), &c.Version);
    p_.GetIntParameter(QStringLiteral("CloneHeal.Active"), &c.Active);
    // The strokes are stored under CloneHealBrushes, not CloneHeal, as CloneHealBrushes.[0],
    // CloneHealBrushes.[1] and so on.
    const int strokes = statedCount(QStringLiteral("CloneHealBrushes.NumStrokes"));
    // Goes by number, because strokes are applied in the order they are stored. A number without
    // text is left out and the next one moves up.
    for (int i = 0; i < strokes; ++i)
        if (auto text = p_.GetStringParameter(QStringLiteral("CloneHealBrushes.[%1]").arg(i)))
            c.Strokes.push_back(*text);
}

// Serves all six mask sets, brushes, gradients and radial gradients for tuning and for detail. The
// set's own MaskKind and MaskGroup, which must be right beforehand, decide which keys are read, so
// the prefix, the set and the flag passed in have to belong together.
void Reader::maskSet(const QString& prefix, CAdjustmentMaskSet& set, ReadDevelopSettingsF::Flag flag)
{
    // The field is unsigned and the parser writes an int, so a local stands between them.
    int active = int(set.Active);
    // Unlike in most groups, the Active key alone decides: without it nothing else of the set is
    // read, even if items are there.
    if (!Int(prefix + QStringLiteral(".Active"), &active, flag))
        return;
    set.Active = unsigned(active);
    set.Version = -1;
    p_.GetIntParameter(prefix + QStringLiteral(".Version"), &set.Version);
    const bool radial = set.MaskKind == CAdjustmentMaskSet::kRadialGradients;
    const bool tuning = set.MaskGroup == CAdjustmentMaskSet::kTuning;
    // Bounded by the items the set really has as well as by the fixed maximum, since either may be
    // the smaller one.
    for (int i = 0; i < int(set.Items.size()) && i < CAdjustmentMaskSet::kItemCount; ++i) {
        pimage::CAdjustmentMaskItem& item = set.Items[std::size_t(i)];
        const QString area = prefix + QStringLiteral(".[%1]").arg(i);
        p_.GetIntParameter(area + QStringLiteral(".Enabled"), &item.Enabled);
        // An item that is not enabled keeps its other fields and gets no strokes. Without the
        // Enabled key the item's present value decides.
        if (!item.Enabled)
            continue;
        p_.GetIntParameter(area + QStringLiteral(".Active"), &item.Active);
        // Only radial gradients have a feathering key.
        if (radial)
            p_.GetIntParameter(area + QStringLiteral(".Feathering"), &item.Feathering);
        // Tuning sets change tone and colour, while detail sets carry just a sharpness; the fields
        // of the other kind stay as they were.
        if (tuning) {
            p_.GetFloatParameter(area + QStringLiteral(".Exposure"), &item.Exposure);
            p_.GetIntParameter(area + QStringLiteral(".Saturation"), &item.Saturation);
            p_.GetIntParameter(area + QStringLiteral(".Contrast"), &item.Contrast);
            p_.GetFloatParameter(area + QStringLiteral(".FillLight"), &item.FillLight);
            p_.GetIntParameter(area + QStringLiteral(".Clarity"), &item.Clarity);
        } else {
            p_.GetIntParameter(area + QStringLiteral(".Sharpness"), &item.Sharpness);
        }
        // The count sits beside the item's values, as in TuningBrushes.[0].NumStrokes, while a
        // stroke has a second index after the item: TuningBrushes.[0][2] is the third stroke of
        // the first item.
        const int strokes = statedCount(area + QStringLiteral(".NumStrokes"));
        for (int j = 0; j < strokes; ++j)
            if (auto text = p_.GetStringParameter(QStringLiteral("%1.[%2][%3]").arg(prefix).arg(i).arg(j)))
                set.AddStroke(i, *text);
    }
}

// Goes through all groups once. Nearly all are independent, each with its own record and flag, so
// the order inside a group matters more than the order of the groups.
void Reader::Run()
{
    if (auto platform = p_.GetStringParameter(QStringLiteral("Platform"))) {
        // Only the exact spellings below are accepted; any other name, or none, leaves the
        // platform as the caller set it.
        const QString name = platform->left(260);
        if (name == u"Mac")
            s_.m_platform = CDevelopParams::kMac;
        else if (name == u"Windows")
            s_.m_platform = CDevelopParams::kWindows;
    }
    exposure();
    whiteBalance();
    // The channels come before Active and Version here, which is fine as all of them set the same
    // flag. Just the version has to be last, after every key that may make the group present.
    curves(QStringLiteral("ToneCurves."), *s_.m_pToneCurves, ReadDevelopSettingsF::ToneCurves);
    Int(QStringLiteral("ToneCurves.Active"), &s_.m_pToneCurves->Active, ReadDevelopSettingsF::ToneCurves);
    Version(ReadDevelopSettingsF::ToneCurves, QStringLiteral("ToneCurves.Version"), &s_.m_pToneCurves->Version);
    DevelopCurveSettings& camera = *s_.m_pCameraCurves;
    int cameraActive = 0;
    // The camera curves come in two forms that fill the same record under the same flag. The
    // presence of CameraCurves.Active picks the first; its value is not used, so even a 0 leads
    // here and switches the curves on.
    if (p_.GetIntParameter(QStringLiteral("CameraCurves.Active"), &cameraActive)) {
        camera.Active = 1;
        camera.UseLegacyCameraCurve = 1;
        // Set by hand, because the key was read without the flag. This form reads no version, so
        // the record's Version is left alone.
        f_.Set(ReadDevelopSettingsF::CameraCurves);
        curves(QStringLiteral("CameraCurves."), camera, ReadDevelopSettingsF::CameraCurves);
    } else {
        // The second form states all for itself: active, the legacy choice, the channels and a
        // version.
        Int(QStringLiteral("BrightnessContrastCurves.Active"), &camera.Active, ReadDevelopSettingsF::CameraCurves);
        Int(QStringLiteral("BrightnessContrastCurves.UseLegacyCameraCurve"), &camera.UseLegacyCameraCurve,
            ReadDevelopSettingsF::CameraCurves);
        curves(QStringLiteral("BrightnessContrastCurves."), camera, ReadDevelopSettingsF::CameraCurves);
        Version(ReadDevelopSettingsF::CameraCurves, QStringLiteral("BrightnessContrastCurves.Version"), &camera.Version);
    }
    colorProfile();
    advancedHSL();
    blackAndWhite();
    lighting();
    simpleGroups();
    noiseReduction();

    struct IntKey {
        const char* key;
        int* field;
    };
    // The table-driven reading of simpleGroups again, for groups that have int keys only. Groups
    // with a double among their keys are read line by line below.
    auto ints = [this](ReadDevelopSettingsF::Flag flag, std::initializer_list<IntKey> keys, const char* versionKey, int* version) {
        for (const IntKey& k : keys)
            Int(QLatin1String(k.key), k.field, flag);
        Version(flag, QLatin1String(versionKey), version);
    };
    DevelopSkinTuneSettings& skin = *s_.m_pSkinTune;
    ints(ReadDevelopSettingsF::SkinTune,
         {{"SkinTune.Active", &skin.Active}, {"SkinTune.Smoothing", &skin.Smoothing}, {"SkinTune.Glow", &skin.Glow},
          {"SkinTune.Radius", &skin.Radius}},
         "SkinTune.Version", &skin.Version);
    DevelopChromaticAberrationSettings& ca = *s_.m_pChromaticAberration;
    // The State array of this group has no key and is not touched.
    ints(ReadDevelopSettingsF::ChromaticAberration,
         {{"ChromaticAberration.bActive", &ca.bActive},
          {"ChromaticAberration.nRedCyan", &ca.nRedCyan},
          {"ChromaticAberration.nBlueYellow", &ca.nBlueYellow},
          {"ChromaticAberration.nDefringeStrength", &ca.nDefringeStrength},
          {"ChromaticAberration.nDefringeRadius", &ca.nDefringeRadius},
          {"ChromaticAberration.nDefringeColor", &ca.nDefringeColor}},
         "ChromaticAberration.Version", &ca.Version);
    // Reads the CameraCurves.Active key itself, so it does not depend on the branch taken above.
    lensDistortion();
    DevelopRotationSettings& rotation = *s_.m_pRotation;
    Int(QStringLiteral("Rotation.Active"), &rotation.Active, ReadDevelopSettingsF::Rotation);
    Int(QStringLiteral("Rotation.Rotate90"), &rotation.Rotate90, ReadDevelopSettingsF::Rotation);
    Double(QStringLiteral("Rotation.StraightenAngle"), &rotation.StraightenAngle, ReadDevelopSettingsF::Rotation);
    // Rotate90 and the angle are stored as the document gives them; no range is applied here.
    Version(ReadDevelopSettingsF::Rotation, QStringLiteral("Rotation.Version"), &rotation.Version);
    DevelopPerspectiveSettings& perspective = *s_.m_pPerspective;
    ints(ReadDevelopSettingsF::Perspective,
         {{"Perspective.Active", &perspective.Active},
          {"Perspective.Vertical", &perspective.Vertical},
          {"Perspective.Horizontal", &perspective.Horizontal},
          {"Perspective.TrapezoidH", &perspective.TrapezoidH},
          {"Perspective.TrapezoidV", &perspective.TrapezoidV}},
         "Perspective.Version", &perspective.Version);
    DevelopVignetteSettings& vignette = *s_.m_pVignette;
    ints(ReadDevelopSettingsF::Vignette,
         {{"Vignette.Active", &vignette.Active},
          {"Vignette.Radius", &vignette.Radius},
          {"Vignette.Strength", &vignette.Strength}},
         "Vignette.Version", &vignette.Version);
    DevelopPostCropVignetteSettings& pcv = *s_.m_pPostCropVignette;
    Int(QStringLiteral("PostCropVignette.Active"), &pcv.Active, ReadDevelopSettingsF::PostCropVignette);
    Double(QStringLiteral("PostCropVignette.Strength"), &pcv.Strength, ReadDevelopSettingsF::PostCropVignette);
    Double(QStringLiteral("PostCropVignette.Radius"), &pcv.Radius, ReadDevelopSettingsF::PostCropVignette);
    Double(QStringLiteral("PostCropVignette.Feathering"), &pcv.Feathering, ReadDevelopSettingsF::PostCropVignette);
    Double(QStringLiteral("PostCropVignette.Roundness"), &pcv.Roundness, ReadDevelopSettingsF::PostCropVignette);
    Version(ReadDevelopSettingsF::PostCropVignette, QStringLiteral("PostCropVignette.Version"), &pcv.Version);
    DevelopSoftFocusSettings& soft = *s_.m_pSoftFocus;
    Int(QStringLiteral("SoftFocus.Active"), &soft.Active, ReadDevelopSettingsF::SoftFocus);
    Double(QStringLiteral("SoftFocus.Strength"), &soft.Strength, ReadDevelopSettingsF::SoftFocus);
    Double(QStringLiteral("SoftFocus.Brightness"), &soft.Brightness, ReadDevelopSettingsF::SoftFocus);
    Double(QStringLiteral("SoftFocus.Contrast"), &soft.Contrast, ReadDevelopSettingsF::SoftFocus);
    Double(QStringLiteral("SoftFocus.TonalWidth"), &soft.TonalWidth, ReadDevelopSettingsF::SoftFocus);
    Version(ReadDevelopSettingsF::SoftFocus, QStringLiteral("SoftFocus.Version"), &soft.Version);
    style();
    crop();
    redEye();
    // For all six sets, the prefix is also the first part of the stroke keys, so it carries no
    // dot.
    maskSet(QStringLiteral("TuningBrushes"), s_.m_tuningBrushes, ReadDevelopSettingsF::TuningBrushes);
    maskSet(QStringLiteral("TuningGradients"), s_.m_tuningGradients, ReadDevelopSettingsF::TuningGradients);
    maskSet(QStringLiteral("TuningRadialGradients"), s_.m_tuningRadialGradients, ReadDevelopSettingsF::TuningRadialGradients);
    cloneHeal();
    maskSet(QStringLiteral("DetailBrushes"), s_.m_detailBrushes, ReadDevelopSettingsF::DetailBrushes);
    maskSet(QStringLiteral("DetailGradients"), s_.m_detailGradients, ReadDevelopSettingsF::DetailGradients);
    maskSet(QStringLiteral("DetailRadialGradients"), s_.m_detailRadialGradients, ReadDevelopSettingsF::DetailRadialGradients);
    // Receives the flags and therefore comes last, when every group has had its chance to set
    // them. The conversions in advancedHSL and noiseReduction have by then used the versions of
    // the document.
    s_.SetGroupVersions(kGroupVersion, f_);
}

} // namespace

// False for a null argument or a text that does not parse, in both cases before the settings or
// flags are touched. A document that parses but has no known key still gives true, with no flag
// set.
bool ReadDevelopSettings(const QString& text, CDevelopParams* settings, DevelopGroupFlags* flags)
{
    if (!settings || !flags)
        return false;
    CEITCCXMLParser parser;
    if (!parser.Parse(text))
        return false;
    // Receives the value because the parser needs somewhere to write; only whether the key exists
    // is of interest.
    int legacy = 0;
    // This key marks the legacy kind of document, whose result is passed on unchanged. The flags
    // are not cleared on this path, so the legacy reader gets them as the caller left them.
    if (parser.GetIntParameter(QStringLiteral("ExposureCompensationAmount"), &legacy))
        return ReadLegacyDevelopSettings(parser, settings, flags);
    // The Reader only adds flags, apart from the colour profile, so leftovers from an earlier
    // document would make absent groups look present and set their versions to -1.
    flags->SetAll(0);
    // A temporary is enough, as all results are in the caller's objects when Run returns.
    Reader(parser, *settings, *flags).Run();
    return true;
}

// For callers that do not need to know which groups were present. The flags are still needed
// during reading, so a local set is used and dropped; a null settings pointer is handled by the
// call.
bool ReadDevelopSettings(const QString& text, CDevelopParams* settings)
{
    DevelopGroupFlags flags;
    return ReadDevelopSettings(text, settings, &flags);
}

} // namespace develop
