/*
 * Builds, copies, compares and resets the develop settings of a picture by passing each operation
 * on to the group records it holds through pointers. The constructors create every record, and the
 * code after them dereferences the pointers without a null test, so a record must not be moved out
 * or released while the object is in use. Assign and IsEqual share forEachGroup, while Reset,
 * CopyGroupsTo and SetGroupVersions name the groups line by line. A new group therefore has to be
 * considered in each of those lists and in both constructors.
 */
#include "develop/settings/CDevelopParams.h"

#include <type_traits>

namespace develop {

static_assert(std::is_base_of_v<pimage::CAdjustmentMaskSets, CDevelopParams>,
              "the image filters reach the masks through this base");

namespace {

// Makes a new record from the one p holds, so that source and copy own separate records. p must
// not be null.
template <typename T>
std::unique_ptr<T> copyOf(const std::unique_ptr<T>& p)
{
    return std::make_unique<T>(*p);
}

// Every group record in field order, as a visitor over two records.
template <typename A, typename B, typename Visit>
void forEachGroup(A& a, B& b, Visit visit)
{
    // Assign passes a writable left side, IsEqual two const ones, which is why A and B are
    // separate types. Both arguments of a call name the same member, so a generic lambda can treat
    // them as one record type. A group left out here would be neither assigned nor compared, and a
    // change to it alone would look like no change.
    visit(a.m_pExposure, b.m_pExposure);
    visit(a.m_pWhiteBalance, b.m_pWhiteBalance);
    visit(a.m_pAdvancedHSL, b.m_pAdvancedHSL);
    visit(a.m_pAdvancedBlackAndWhite, b.m_pAdvancedBlackAndWhite);
    visit(a.m_pColorProfile, b.m_pColorProfile);
    visit(a.m_pToneCurves, b.m_pToneCurves);
    visit(a.m_pCameraCurves, b.m_pCameraCurves);
    visit(a.m_pLighting, b.m_pLighting);
    visit(a.m_pSharpening, b.m_pSharpening);
    visit(a.m_pNoiseReduction, b.m_pNoiseReduction);
    visit(a.m_pSkinTune, b.m_pSkinTune);
    visit(a.m_pChromaticAberration, b.m_pChromaticAberration);
    visit(a.m_pLensDistortion, b.m_pLensDistortion);
    visit(a.m_pRotation, b.m_pRotation);
    visit(a.m_pPerspective, b.m_pPerspective);
    visit(a.m_pVignette, b.m_pVignette);
    visit(a.m_pPostCropVignette, b.m_pPostCropVignette);
    visit(a.m_pSoftFocus, b.m_pSoftFocus);
    visit(a.m_pStyle, b.m_pStyle);
    visit(a.m_pCrop, b.m_pCrop);
    visit(a.m_pRedEye, b.m_pRedEye);
    visit(a.m_pCloneHeal, b.m_pCloneHeal);
    visit(a.m_pSplitTone, b.m_pSplitTone);
}

} // namespace

// The records are created before the body runs because Reset writes through the pointers. Tone and
// camera curves share one record type, so only the member name tells them apart.
CDevelopParams::CDevelopParams(bool raw)
    : m_pExposure(std::make_unique<DevelopExposureSettings>()),
      m_pWhiteBalance(std::make_unique<DevelopWhiteBalanceSettings>()),
      m_pAdvancedHSL(std::make_unique<DevelopAdvancedHSLSettings>()),
      m_pAdvancedBlackAndWhite(std::make_unique<DevelopAdvancedBlackAndWhiteSettings>()),
      m_pColorProfile(std::make_unique<DevelopColorProfileSettings>()),
      m_pToneCurves(std::make_unique<DevelopCurveSettings>()),
      m_pCameraCurves(std::make_unique<DevelopCurveSettings>()),
      m_pLighting(std::make_unique<DevelopLightingSettings>()),
      m_pSharpening(std::make_unique<DevelopSharpeningSettings>()),
      m_pNoiseReduction(std::make_unique<DevelopNoiseReductionSettings>()),
      m_pSkinTune(std::make_unique<DevelopSkinTuneSettings>()),
      m_pChromaticAberration(std::make_unique<DevelopChromaticAberrationSettings>()),
      m_pLensDistortion(std::make_unique<DevelopLensDistortionSettings>()),
      m_pRotation(std::make_unique<DevelopRotationSettings>()),
      m_pPerspective(std::make_unique<DevelopPerspectiveSettings>()),
      m_pVignette(std::make_unique<DevelopVignetteSettings>()),
      m_pPostCropVignette(std::make_unique<DevelopPostCropVignetteSettings>()),
      m_pSoftFocus(std::make_unique<DevelopSoftFocusSettings>()),
      m_pStyle(std::make_unique<DevelopStyleSettings>()),
      m_pCrop(std::make_unique<DevelopCropSettings>()),
      m_pRedEye(std::make_unique<DevelopRedEyeSettings>()),
      m_pCloneHeal(std::make_unique<DevelopCloneHealSettings>()),
      m_pSplitTone(std::make_unique<DevelopSplitToneSettings>())
{
    // Construction and a later reset go through the same code, mask sets and platform included.
    Reset(raw);
}

// A unique_ptr cannot be copied, so each record is listed by hand. A pointer missing from this
// list would start out null and be dereferenced by the first Assign, IsEqual or Reset that reaches
// it.
CDevelopParams::CDevelopParams(const CDevelopParams& other)
    : pimage::CAdjustmentMaskSets(other), m_platform(other.m_platform), m_pExposure(copyOf(other.m_pExposure)),
      m_pWhiteBalance(copyOf(other.m_pWhiteBalance)), m_pAdvancedHSL(copyOf(other.m_pAdvancedHSL)),
      m_pAdvancedBlackAndWhite(copyOf(other.m_pAdvancedBlackAndWhite)),
      m_pColorProfile(copyOf(other.m_pColorProfile)), m_pToneCurves(copyOf(other.m_pToneCurves)),
      m_pCameraCurves(copyOf(other.m_pCameraCurves)), m_pLighting(copyOf(other.m_pLighting)),
      m_pSharpening(copyOf(other.m_pSharpening)), m_pNoiseReduction(copyOf(other.m_pNoiseReduction)),
      m_pSkinTune(copyOf(other.m_pSkinTune)), m_pChromaticAberration(copyOf(other.m_pChromaticAberration)),
      m_pLensDistortion(copyOf(other.m_pLensDistortion)), m_pRotation(copyOf(other.m_pRotation)),
      m_pPerspective(copyOf(other.m_pPerspective)), m_pVignette(copyOf(other.m_pVignette)),
      m_pPostCropVignette(copyOf(other.m_pPostCropVignette)), m_pSoftFocus(copyOf(other.m_pSoftFocus)),
      m_pStyle(copyOf(other.m_pStyle)), m_pCrop(copyOf(other.m_pCrop)), m_pRedEye(copyOf(other.m_pRedEye)),
      m_pCloneHeal(copyOf(other.m_pCloneHeal)), m_pSplitTone(copyOf(other.m_pSplitTone)), m_skipStyle(0)
{
}

CDevelopParams::~CDevelopParams() = default;

// Values are written into the existing records, so references to this object's records stay valid.
void CDevelopParams::Assign(const CDevelopParams& other)
{
    if (&other == this)
        return;
    // The base carries the mask sets, which forEachGroup does not visit.
    pimage::CAdjustmentMaskSets::operator=(other);
    m_platform = other.m_platform;
    forEachGroup(*this, other, [](auto& mine, const auto& theirs) { *mine = *theirs; });
}

bool CDevelopParams::IsEqual(const pimage::CFilterParams* other) const
{
    // The cast gives null for a null argument and for parameters of another type, so both simply
    // count as unequal.
    const auto* o = dynamic_cast<const CDevelopParams*>(other);
    if (!o)
        return false;
    // Platform and mask sets lie outside forEachGroup and are tested first; if either differs, no
    // group is looked at.
    if (m_platform != o->m_platform || !MaskSetsEqual(*o))
        return false;
    bool equal = true;
    // The walk itself cannot stop early, but the && skips the remaining IsEqual calls after the
    // first difference. Each group applies its own rule and may ignore fields: with AsShot set on
    // both sides, white balances that differ only in Temperature are equal.
    forEachGroup(*this, *o, [&equal](const auto& mine, const auto& theirs) { equal = equal && mine->IsEqual(*theirs); });
    return equal;
}

pimage::CFilterParams* CDevelopParams::Clone() const
{
    return pimage::CloneFilterParams(*this);
}

void CDevelopParams::Reset(bool raw)
{
    m_platform = kWindows;
    ResetMaskSets();
    m_pExposure->Reset();
    m_pWhiteBalance->Reset();
    m_pAdvancedHSL->Reset();
    m_pAdvancedBlackAndWhite->Reset();
    m_pColorProfile->Reset();
    m_pToneCurves->Reset();
    m_pCameraCurves->Reset();
    m_pLighting->Reset();
    // Sharpening is the one group whose own defaults depend on raw: it then starts with Active 1
    // and Amount 75.
    m_pSharpening->Reset(raw);
    m_pNoiseReduction->Reset();
    m_pSkinTune->Reset();
    m_pChromaticAberration->Reset();
    m_pLensDistortion->Reset();
    m_pRotation->Reset();
    m_pPerspective->Reset();
    m_pVignette->Reset();
    m_pPostCropVignette->Reset();
    m_pSoftFocus->Reset();
    m_pStyle->Reset();
    m_pCrop->Reset();
    m_pRedEye->Reset();
    m_pCloneHeal->Reset();
    m_pSplitTone->Reset();
    // This has to stay last: the stored groups are laid over the defaults, and a group reset after
    // it would lose them. A newly made DevelopGroupFlags has every flag set, so the flags hold
    // nothing back here.
    if (raw)
        ApplyStoredDefaultRawSettings(QStringLiteral("Generic"), this, DevelopGroupFlags());
}

// Overwrites in the target what the flags select and leaves the rest alone; platform and
// m_skipStyle are not copied. A null target, or this object as its own target, does nothing.
void CDevelopParams::CopyGroupsTo(CDevelopParams* target, const DevelopGroupFlags& f) const
{
    if (!target || target == this)
        return;
    using F = DevelopGroupFlags;
    // Exposure is one record with nine flags, so it is copied field by field. With only
    // ExposureContrast set, the target takes Contrast and keeps its own Exposure, Saturation and
    // the others.
    DevelopExposureSettings& e = *target->m_pExposure;
    const DevelopExposureSettings& s = *m_pExposure;
    if (f.Has(F::ExposureTreatment))
        e.Treatment = s.Treatment;
    if (f.Has(F::ExposureExposure))
        e.Exposure = s.Exposure;
    if (f.Has(F::ExposureHighlightRecovery))
        e.HighlightRecovery = s.HighlightRecovery;
    if (f.Has(F::ExposureContrast))
        e.Contrast = s.Contrast;
    if (f.Has(F::ExposureFillLight))
        e.FillLight = s.FillLight;
    if (f.Has(F::ExposureSaturation))
        e.Saturation = s.Saturation;
    if (f.Has(F::ExposureDehaze))
        e.Dehaze = s.Dehaze;
    if (f.Has(F::ExposureVibrance))
        e.Vibrance = s.Vibrance;
    if (f.Has(F::ExposureClarityStrength))
        e.ClarityStrength = s.ClarityStrength;
    // Active and Version belong to the whole record, so a single selected field brings them along.
    // Copying just Contrast from a source with Active 0 therefore also switches the target's
    // exposure group off.
    if (f.AnyExposure()) {
        e.Active = s.Active;
        e.Version = s.Version;
    }
    // Copies the record, not the pointer, so both objects keep their own. Active and Version
    // travel with the other fields.
    auto copy = [&f](F::Flag flag, auto& to, const auto& from) {
        if (f.Has(flag))
            *to = *from;
    };
    copy(F::WhiteBalance, target->m_pWhiteBalance, m_pWhiteBalance);
    copy(F::ColorProfile, target->m_pColorProfile, m_pColorProfile);
    copy(F::ToneCurves, target->m_pToneCurves, m_pToneCurves);
    copy(F::CameraCurves, target->m_pCameraCurves, m_pCameraCurves);
    copy(F::AdvancedHSL, target->m_pAdvancedHSL, m_pAdvancedHSL);
    copy(F::AdvancedBlackAndWhite, target->m_pAdvancedBlackAndWhite, m_pAdvancedBlackAndWhite);
    copy(F::Lighting, target->m_pLighting, m_pLighting);
    copy(F::Sharpening, target->m_pSharpening, m_pSharpening);
    copy(F::NoiseReduction, target->m_pNoiseReduction, m_pNoiseReduction);
    copy(F::SkinTune, target->m_pSkinTune, m_pSkinTune);
    copy(F::ChromaticAberration, target->m_pChromaticAberration, m_pChromaticAberration);
    copy(F::LensDistortion, target->m_pLensDistortion, m_pLensDistortion);
    copy(F::Rotation, target->m_pRotation, m_pRotation);
    copy(F::Perspective, target->m_pPerspective, m_pPerspective);
    copy(F::Vignette, target->m_pVignette, m_pVignette);
    copy(F::Crop, target->m_pCrop, m_pCrop);
    copy(F::PostCropVignette, target->m_pPostCropVignette, m_pPostCropVignette);
    copy(F::SoftFocus, target->m_pSoftFocus, m_pSoftFocus);
    copy(F::SplitTone, target->m_pSplitTone, m_pSplitTone);
    copy(F::RedEye, target->m_pRedEye, m_pRedEye);
    copy(F::CloneHeal, target->m_pCloneHeal, m_pCloneHeal);
    copy(F::Style, target->m_pStyle, m_pStyle);
    // The mask sets are direct members of the base and not held by pointer, hence a second helper
    // without the dereference.
    auto copySet = [&f](F::Flag flag, pimage::CAdjustmentMaskSet& to, const pimage::CAdjustmentMaskSet& from) {
        if (f.Has(flag))
            to = from;
    };
    copySet(F::TuningBrushes, target->m_tuningBrushes, m_tuningBrushes);
    copySet(F::TuningGradients, target->m_tuningGradients, m_tuningGradients);
    copySet(F::TuningRadialGradients, target->m_tuningRadialGradients, m_tuningRadialGradients);
    copySet(F::DetailBrushes, target->m_detailBrushes, m_detailBrushes);
    copySet(F::DetailGradients, target->m_detailGradients, m_detailGradients);
    copySet(F::DetailRadialGradients, target->m_detailRadialGradients, m_detailRadialGradients);
}

void CDevelopParams::SetGroupVersions(int version, const DevelopGroupFlags& f)
{
    using F = DevelopGroupFlags;
    // The nine exposure flags share this one Version, so any of them is enough to stamp it.
    if (f.AnyExposure())
        m_pExposure->Version = version;
    // Only version fields change here. The group comparisons look at Version too, so stamping one
    // of two equal white balances with another number makes them unequal.
    auto stamp = [&f, version](F::Flag flag, int& field) {
        if (f.Has(flag))
            field = version;
    };
    stamp(F::WhiteBalance, m_pWhiteBalance->Version);
    stamp(F::AdvancedHSL, m_pAdvancedHSL->Version);
    stamp(F::AdvancedBlackAndWhite, m_pAdvancedBlackAndWhite->Version);
    stamp(F::ColorProfile, m_pColorProfile->Version);
    stamp(F::ToneCurves, m_pToneCurves->Version);
    stamp(F::CameraCurves, m_pCameraCurves->Version);
    stamp(F::Lighting, m_pLighting->Version);
    stamp(F::Sharpening, m_pSharpening->Version);
    stamp(F::NoiseReduction, m_pNoiseReduction->Version);
    stamp(F::ChromaticAberration, m_pChromaticAberration->Version);
    stamp(F::LensDistortion, m_pLensDistortion->Version);
    stamp(F::Rotation, m_pRotation->Version);
    stamp(F::Perspective, m_pPerspective->Version);
    stamp(F::Vignette, m_pVignette->Version);
    stamp(F::PostCropVignette, m_pPostCropVignette->Version);
    stamp(F::SoftFocus, m_pSoftFocus->Version);
    stamp(F::Style, m_pStyle->Version);
    stamp(F::Crop, m_pCrop->Version);
    stamp(F::SplitTone, m_pSplitTone->Version);
    stamp(F::RedEye, m_pRedEye->Version);
    stamp(F::TuningBrushes, m_tuningBrushes.Version);
    stamp(F::TuningGradients, m_tuningGradients.Version);
    stamp(F::TuningRadialGradients, m_tuningRadialGradients.Version);
    stamp(F::DetailBrushes, m_detailBrushes.Version);
    stamp(F::DetailGradients, m_detailGradients.Version);
    stamp(F::DetailRadialGradients, m_detailRadialGradients.Version);
    stamp(F::CloneHeal, m_pCloneHeal->Version);
}

bool CDevelopParams::NeedsStyleStage() const
{
    // Each part counts only while its group is Active: Dehaze 10 with Active 0 asks for nothing,
    // while Dehaze -10 with Active 1 does. An enabled look counts whatever its opacity.
    // m_skipStyle is not consulted, so a caller that honours it has to test it separately.
    return (m_pExposure->Active && m_pExposure->Dehaze != 0)
           || (m_pSkinTune->Active && (m_pSkinTune->Smoothing != 0 || m_pSkinTune->Glow != 0))
           || (m_pStyle->Active
               && (m_pStyle->EnablePhotoEffect || m_pStyle->EnableAddColor || m_pStyle->EnableGradientMap));
}

} // namespace develop
