// The settings tests by which the processor's chains decide which stages run.
#include "develop/CDevelopProcessor.h"

namespace develop {

namespace {

bool anyDetailSetActive(const CDevelopParams& p)
{
    return p.m_detailBrushes.IsActive() || p.m_detailGradients.IsActive() || p.m_detailRadialGradients.IsActive();
}

bool detailSetHas(const CDevelopParams& p, int kind)
{
    return p.m_detailBrushes.HasAdjustment(kind) || p.m_detailGradients.HasAdjustment(kind) ||
           p.m_detailRadialGradients.HasAdjustment(kind);
}

// Decides for both public sharpening tests; maskKind selects the local adjustment that counts.
// With sharpening off and no detail set active even ForceSharpen is ignored, while an active
// detail set lets Amount and ForceSharpen count although sharpening itself is off.
bool sharpeningWanted(const CDevelopParams& p, const RawDevelopInput& r, int maskKind)
{
    if (!p.m_pSharpening->Active && !anyDetailSetActive(p))
        return false;
    return p.m_pSharpening->Amount != 0 || detailSetHas(p, maskKind) || r.ForceSharpen != 0;
}

// withColour adds the corrections that leave the framing alone, vignette and lens colour; the two
// public wrappers differ in this flag.
bool geometryTerms(const CDevelopParams& p, const RawDevelopInput& r, bool withColour)
{
    // A raw photo's own orientation needs the stage even with every setting at its default.
    if (r.IsRaw && (r.RawInfo.OrientationAngle != 0 || r.RawInfo.OrientationFlip != 0))
        return true;
    if (IsRotate90Active(p) || IsStraightenActive(p) || IsPerspectiveActive(p) || IsLensCorrectionActive(p) ||
        IsCropActive(p))
        return true;
    return withColour && (IsVignetteActive(p) || NeedsLensColorFix(p));
}

} // namespace

bool NeedsLensColorFix(const CDevelopParams& p)
{
    const auto& ca = *p.m_pChromaticAberration;
    const auto& ld = *p.m_pLensDistortion;
    // Automatic TCA counts only with lens correction and its automatic mode both on.
    return (ca.bActive && (ca.nRedCyan || ca.nBlueYellow || ca.nDefringeStrength)) ||
           (ld.bActive && ld.bIsAutoCorrectionEnabled && ld.AutoLensCorrection.m_bDoTCA);
}

bool IsCropActive(const CDevelopParams& p)
{
    const auto& c = *p.m_pCrop;
    // Edges are fractions of the picture, so 0, 0, 1, 1 is the uncut frame and counts as no crop.
    return c.Active && (c.Left != 0 || c.Top != 0 || c.Right != 1 || c.Bottom != 1);
}

bool IsToneCurveActive(const CDevelopParams& p)
{
    const auto& t = *p.m_pToneCurves;
    if (!t.Active)
        return false;
    for (const auto& ch : t.Channels) {
        const int n = ch.UsableNodeCount();
        if (ch.gamma != 1.0 || n > 2)
            return true;
        // At most two nodes are left here. The line from (0, 0) to (1, 1) is the identity; fewer
        // than two nodes count as active, and testing n first keeps missing nodes from being read.
        if (n < 2 || ch.x[0] != 0 || ch.y[0] != 0 || ch.x[1] != 1 || ch.y[1] != 1)
            return true;
    }
    return false;
}

bool IsLensCorrectionActive(const CDevelopParams& p)
{
    const auto& ld = *p.m_pLensDistortion;
    return ld.bActive && (ld.bIsAutoCorrectionEnabled || ld.nCorrection != 0);
}

bool IsPerspectiveActive(const CDevelopParams& p)
{
    const auto& s = *p.m_pPerspective;
    return s.Active && (s.Vertical || s.Horizontal || s.TrapezoidH || s.TrapezoidV);
}

bool IsRotate90Active(const CDevelopParams& p)
{
    return p.m_pRotation->Active && p.m_pRotation->Rotate90 != 0;
}

bool IsStraightenActive(const CDevelopParams& p)
{
    return p.m_pRotation->Active && p.m_pRotation->StraightenAngle != 0;
}

bool IsVignetteActive(const CDevelopParams& p)
{
    return p.m_pVignette->Active && p.m_pVignette->Strength != 0;
}

bool NeedsGeometry(const CDevelopParams& p, const RawDevelopInput& r)
{
    return geometryTerms(p, r, true);
}

bool NeedsGeometryNoColor(const CDevelopParams& p, const RawDevelopInput& r)
{
    return geometryTerms(p, r, false);
}

bool IsLightingActive(const CDevelopParams& p)
{
    const auto& l = *p.m_pLighting;
    if (!l.Active)
        return false;
    // Mode 0 goes by its three amounts and mode 1 by its equaliser points, while mode 2 has no
    // neutral setting and always counts. An unknown mode is inactive.
    switch (l.Mode) {
    case 0: return l.Shadows != 0 || l.Midtones != 0 || l.Highlights != 0;
    case 1:
        for (int i = 0; i < DevelopLightingSettings::kMaxEQPoints; ++i)
            if (l.BrighteningEQPoints[i] != 0 || l.DarkeningEQPoints[i] != 0)
                return true;
        return false;
    case 2: return true;
    default: return false;
    }
}

bool NeedsDetailStage(const CDevelopParams& p, const RawDevelopInput& r)
{
    if (sharpeningWanted(p, r, pimage::kSharpnessAdjustment))
        return true;
    const auto& n = *p.m_pNoiseReduction;
    // The overrides count only while noise reduction is active; they cannot switch it on.
    return n.Active && (n.Luma != 0 || n.Color != 0 || r.NoiseOverrideA || r.NoiseOverrideB || r.NoiseOverrideC);
}

bool NeedsSharpening(const CDevelopParams& p, const RawDevelopInput& r)
{
    // The mask kind differs from the one NeedsDetailStage passes, so a local mask can satisfy one
    // test and not the other.
    return sharpeningWanted(p, r, pimage::kSharpenAdjustment);
}

// Covers the colour corrections of the geometry stage as well as the framing; the post-crop
// vignette is not compared.
bool IsGeometryEqual(const CDevelopParams& a, const CDevelopParams& b)
{
    return a.m_pChromaticAberration->IsEqual(*b.m_pChromaticAberration) && a.m_pRotation->IsEqual(*b.m_pRotation) &&
           a.m_pLensDistortion->IsEqual(*b.m_pLensDistortion) && a.m_pPerspective->IsEqual(*b.m_pPerspective) &&
           a.m_pCrop->IsEqual(*b.m_pCrop) && a.m_pVignette->IsEqual(*b.m_pVignette);
}

} // namespace develop
