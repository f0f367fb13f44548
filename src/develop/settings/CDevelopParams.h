#pragma once

#include "develop/settings/DevelopGroupFlags.h"
#include "develop/settings/DevelopGroups.h"
#include "pimage/CAdjustmentMaskSets.h"

#include <memory>

namespace develop {

// The develop settings of one picture: the platform that made them, one
// record per setting group and the six local adjustment sets (inherited, so
// that the image filters reach them through the forward-declared pointer).
// The processor compares it with its last run's copy to decide what to
// render again; the framework clones it per band.
class CDevelopParams : public pimage::CAdjustmentMaskSets {
public:
    enum Platform { kMac = 0, kWindows = 1 };

    // Defaults; with raw, the stored default raw settings over them.
    explicit CDevelopParams(bool raw = false);
    // Deep; m_skipStyle starts at 0.
    CDevelopParams(const CDevelopParams& other);
    CDevelopParams& operator=(const CDevelopParams&) = delete;
    ~CDevelopParams() override;

    // Copies into the records held (no allocation); m_skipStyle stays.
    void Assign(const CDevelopParams& other);
    // Platform, every group by its rule and every mask set; the base's
    // fields and m_skipStyle take no part.
    bool IsEqual(const pimage::CFilterParams* other) const override;
    pimage::CFilterParams* Clone() const override;
    void Reset(bool raw);
    using pimage::CAdjustmentMaskSets::Reset; // the base's own fields

    void CopyGroupsTo(CDevelopParams* target, const DevelopGroupFlags& flags) const;
    // The skin-tune group is never stamped.
    void SetGroupVersions(int version, const DevelopGroupFlags& flags);

    bool NeedsStyleStage() const;

    int m_platform = kWindows;
    std::unique_ptr<DevelopExposureSettings> m_pExposure;
    std::unique_ptr<DevelopWhiteBalanceSettings> m_pWhiteBalance;
    std::unique_ptr<DevelopAdvancedHSLSettings> m_pAdvancedHSL;
    std::unique_ptr<DevelopAdvancedBlackAndWhiteSettings> m_pAdvancedBlackAndWhite;
    std::unique_ptr<DevelopColorProfileSettings> m_pColorProfile;
    std::unique_ptr<DevelopCurveSettings> m_pToneCurves;
    std::unique_ptr<DevelopCurveSettings> m_pCameraCurves;
    std::unique_ptr<DevelopLightingSettings> m_pLighting;
    std::unique_ptr<DevelopSharpeningSettings> m_pSharpening;
    std::unique_ptr<DevelopNoiseReductionSettings> m_pNoiseReduction;
    std::unique_ptr<DevelopSkinTuneSettings> m_pSkinTune;
    std::unique_ptr<DevelopChromaticAberrationSettings> m_pChromaticAberration;
    std::unique_ptr<DevelopLensDistortionSettings> m_pLensDistortion;
    std::unique_ptr<DevelopRotationSettings> m_pRotation;
    std::unique_ptr<DevelopPerspectiveSettings> m_pPerspective;
    std::unique_ptr<DevelopVignetteSettings> m_pVignette;
    std::unique_ptr<DevelopPostCropVignetteSettings> m_pPostCropVignette;
    std::unique_ptr<DevelopSoftFocusSettings> m_pSoftFocus;
    std::unique_ptr<DevelopStyleSettings> m_pStyle;
    std::unique_ptr<DevelopCropSettings> m_pCrop;
    std::unique_ptr<DevelopRedEyeSettings> m_pRedEye;
    std::unique_ptr<DevelopCloneHealSettings> m_pCloneHeal;
    std::unique_ptr<DevelopSplitToneSettings> m_pSplitTone;
    int m_skipStyle = 0; // the processor leaves out the style stage
};

// The stored default raw settings named name (the raw reset uses "Generic"):
// the groups that both the stored document and flags select are copied into
// target.  The store is read and parsed once per name and process, however
// many threads ask first.
void ApplyStoredDefaultRawSettings(const QString& name, CDevelopParams* target, DevelopGroupFlags flags);

// Tests: how many stored documents were parsed, and forgetting the cache.
int StoredDefaultRawSettingsParseCount();
void ClearStoredDefaultRawSettingsForTests();

} // namespace develop
