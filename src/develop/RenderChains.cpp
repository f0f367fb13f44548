// The re-render chains of a processor kept across interactive changes: each
// starts from the preview picture or from a stage image an earlier run kept,
// and runs only the stages behind the change.
#include "develop/CDevelopProcessor.h"

#include "develop/stages/RegionGeometry.h"
#include "pimage/CCrop.h"
#include "pimage/CDIBFactory.h"
#include "pimage/ResizeDIB.h"
#include "pimage/PixelFormatConversion.h"

#include <cmath>

namespace develop {

using pimage::CDIBRef;

namespace {

pimage::SIZE sizeOf(const CDIBRef& image)
{
    return image.IsEmpty() ? pimage::SIZE{} : pimage::SIZE{image->GetWidth(), image->GetHeight()};
}

pimage::RECT wholeOf(const CDIBRef& image)
{
    return pimage::RECT{0, 0, image->GetWidth(), image->GetHeight()};
}

// An 8-bit copy when the request asks for one; the image itself otherwise.
CDIBRef eightBitIfAsked(const CDIBRef& image, const RawDevelopInput& r, const CDIBRef& keep)
{
    if (!r.EightBitOutput || image.IsEmpty())
        return image;
    CDIBRef out = image.Get() == keep.Get() ? pimage::GetDIBFactoryHandle()->CopyDIB(image) : image;
    if (out.IsEmpty() || !pimage::ReduceDIBToEightBitChannels(out))
        return CDIBRef();
    return out;
}

// The picture to hand out: a copy when it is a kept one, which the next
// run starts from.
CDIBRef notTheKept(const CDIBRef& image, const CDIBRef& kept)
{
    if (image.IsEmpty() || image.Get() != kept.Get())
        return image;
    return pimage::GetDIBFactoryHandle()->CopyDIB(kept);
}

} // namespace

CDIBRef CDevelopProcessor::demosaicedWhole(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    if (input.IsEmpty() || !r.IsRaw || !r.DemosaicEnabled || !r.RawInfo.CfaLayout ||
        (input->GetUserFlags() & kMarkDemosaiced))
        return input;
    return DemosaicRegion(input, wholeOf(input), settings, 1, false);
}

CDIBRef CDevelopProcessor::RunPreviewToneChain(const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    const bool detail = NeedsDetailStage(settings, r);
    if (r.Quality == 1 && !detail && !r.FinalRender && m_lightCurveReady) {
        m_runState = 2;
        return CDIBRef();
    }
    const CDIBRef preview = r.ImageC;
    if (preview.IsEmpty()) {
        refuse(QStringLiteral("a preview tone edit needs the preview picture"));
        return CDIBRef();
    }
    if ((IsLightingActive(settings) || r.ForceLightingAnalysis) && !PrepareLightingAnalysis(preview, settings, nullptr))
        return CDIBRef();
    pimage::RECT region = IsRectEmpty(r.Rect) ? wholeOf(preview) : r.Rect;
    CDIBRef image = RunTonePasses(preview, settings, &region, sizeOf(preview), nullptr);
    m_regionRendered = !IsRectEmpty(r.Rect);
    image = eightBitIfAsked(image, r, preview);
    if (image.IsEmpty())
        return CDIBRef();
    if (settings.m_pRedEye->Active && !r.BrushEditing && !(r.MaskOverlay && settings.HasTuningOverlay())) {
        image = ApplyRedEye(image, settings, r.ImageA.IsEmpty() ? sizeOf(preview) : sizeOf(r.ImageA),
                            image.Get() != preview.Get());
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (r.Quality != 0 && detail) {
        const bool sizeDiffers = !(sizeOf(image) == sizeOf(preview));
        image = ApplyDetail(image, &region, settings, true, image.Get() == preview.Get(), true, sizeDiffers,
                            sizeOf(preview), false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    m_runState = 1;
    return image;
}

CDIBRef CDevelopProcessor::RunDetailEditChain(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    if (r.Quality == 1 && !r.FinalRender) {
        m_runState = 2;
        return CDIBRef();
    }
    if (NeedsLensColorFix(settings) && !IsGeometryEqual(*m_pLastParams, settings))
        m_stageCache[2].Reset();
    const CDIBRef& preview = r.ImageC;
    const bool lighting = IsLightingActive(settings);
    if (m_stageCache[2].IsEmpty()) {
        bool regionAlone = false;
        if (lighting && (preview.IsEmpty() || !PrepareLightingAnalysis(preview, settings, nullptr)))
            return CDIBRef();
        CDIBRef image;
        if (NeedsGeometryNoColor(settings, r)) {
            if (r.ImageA.IsEmpty() || preview.IsEmpty()) {
                refuse(QStringLiteral("a framed detail edit needs the full source and the preview"));
                return CDIBRef();
            }
            const CDIBRef source = demosaicedWhole(r.ImageA, settings);
            image = RenderRegionGeometry(settings, &source);
            regionAlone = !IsRectEmpty(r.Rect);
        } else {
            image = demosaicedWhole(input, settings);
            if (!image.IsEmpty() && NeedsGeometry(settings, r))
                image = ApplyGeometry(image, settings, true, false, false, false, 0, CloneHealCacheHolder(), false);
        }
        if (image.IsEmpty())
            return CDIBRef();
        pimage::RECT toned{};
        image = RunTonePasses(image, settings, &toned, preview.IsEmpty() ? sizeOf(image) : sizeOf(preview), nullptr);
        image = eightBitIfAsked(image, r, input);
        if (!image.IsEmpty() && settings.m_pRedEye->Active)
            image = ApplyRedEye(image, settings, r.ImageA.IsEmpty() ? sizeOf(input) : sizeOf(r.ImageA),
                                image.Get() != input.Get());
        if (image.IsEmpty())
            return CDIBRef();
        m_stageCache[2] = image;
        m_keptDetailIsRegion = regionAlone;
    }
    // A kept region render is the region already, whichever run made it.
    m_regionRendered = m_keptDetailIsRegion;
    const CDIBRef& kept = m_stageCache[2];
    CDIBRef out = kept;
    if (NeedsDetailStage(settings, r)) {
        // The kept image is the detail stage's source, never changed by it.
        out = ApplyDetail(kept, nullptr, settings, true, true, true, !preview.IsEmpty(),
                          preview.IsEmpty() ? sizeOf(kept) : sizeOf(preview), false);
        if (out.IsEmpty())
            return CDIBRef();
    }
    out = notTheKept(out, kept);
    if (out.IsEmpty())
        return CDIBRef();
    m_runState = 1;
    return out;
}

CDIBRef CDevelopProcessor::RunGeometryEditChain(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    if (m_stageCache[0].IsEmpty()) {
        // Everything but the framing, so that turns, keystone and crop are
        // edited on a toned picture.
        CDIBRef image = demosaicedWhole(input, settings);
        if (!image.IsEmpty() && r.IsRaw && !IsWarpNoOp(r.RawInfo.RenderParams.Warp) &&
            !(image->GetUserFlags() & kMarkLensOpcodes))
            image = ApplyLensOpcodes(image, settings);
        if (!image.IsEmpty() && IsVignetteActive(settings) && !(image->GetUserFlags() & kMarkVignette)) {
            const int marks = image->GetUserFlags();
            image = ApplyVignetteCorrection(0, image, settings, nullptr, nullptr);
            if (!image.IsEmpty())
                image->AddUserFlags(marks);
        }
        if (image.IsEmpty())
            return CDIBRef();
        if (IsLightingActive(settings) &&
            !PrepareLightingAnalysis(r.ImageB.IsEmpty() ? image : r.ImageB, settings, nullptr))
            return CDIBRef();
        pimage::RECT toned{};
        image = RunTonePasses(image, settings, &toned, sizeOf(image), nullptr);
        image = eightBitIfAsked(image, r, input);
        if (!image.IsEmpty() && NeedsDetailStage(settings, r))
            image = ApplyDetail(image, nullptr, settings, true, image.Get() == input.Get(), true, false,
                                pimage::SIZE{}, false);
        if (image.IsEmpty())
            return CDIBRef();
        m_stageCache[0] = image;
    }
    // The vignette is in the kept picture already.
    CDIBRef image =
        ApplyGeometry(m_stageCache[0], settings, false, true, false, false, 0, CloneHealCacheHolder(), false);
    image = notTheKept(image, m_stageCache[1]);
    if (image.IsEmpty())
        return CDIBRef();
    if (settings.m_pRedEye->Active) {
        CDevelopParams uncropped(settings);
        if (!r.FinalRender)
            uncropped.m_pCrop->Active = 0;
        image = ApplyRedEye(image, uncropped, sizeOf(input), true);
        if (image.IsEmpty())
            return CDIBRef();
    }
    m_runState = 1;
    return image;
}

CDIBRef CDevelopProcessor::ApplyRetouchAndTone(CDIBRef image, const CDevelopParams& settings, pimage::RECT* region)
{
    const RawDevelopInput& r = m_request;
    const auto& group = *settings.m_pCloneHeal;
    if (group.Active && !group.Strokes.empty() && !image.IsEmpty()) {
        if (!m_cloneHealCache)
            m_cloneHealCache = std::make_shared<CCloneHealCacheMgr>();
        if (m_cloneHealCache->GetCachedDIB().IsEmpty()) {
            const CloneHealCacheHolder& given = r.RequestCloneHealCache;
            if (given && !given->GetCachedDIB().IsEmpty())
                m_cloneHealCache = given;
            else
                m_cloneHealCache->SetCachedDIB(image);
        }
        const pimage::SIZE a = sizeOf(r.ImageA.IsEmpty() ? image : r.ImageA);
        const pimage::SIZE size{int(std::lround(a.cx * r.ImageAScale)), int(std::lround(a.cy * r.ImageAScale))};
        image = RunRepairStage(settings, m_cloneHealCache, size, nullptr);
        if (!image.IsEmpty() && !r.ImageC.IsEmpty() && !(sizeOf(image) == sizeOf(r.ImageC))) {
            const int marks = image->GetUserFlags();
            image = pimage::ResampleDIB(image, r.ImageC->GetWidth(), r.ImageC->GetHeight(), 5);
            if (!image.IsEmpty())
                image->AddUserFlags(marks);
        }
    }
    if (image.IsEmpty())
        return CDIBRef();
    if (IsLightingActive(settings) && !PrepareLightingAnalysis(image, settings, nullptr))
        return CDIBRef();
    image = RunTonePasses(image, settings, region, r.ImageC.IsEmpty() ? sizeOf(image) : sizeOf(r.ImageC), nullptr);
    return eightBitIfAsked(image, r, CDIBRef());
}

CDIBRef CDevelopProcessor::RunCloneHealEditChain(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    if (!settings.m_pCloneHeal->EditImage.IsEmpty()) {
        // The overlay of a stroke being drawn is not composed here.
        refuse(QStringLiteral("the clone and heal edit overlay is not drawn by this processor"));
        return CDIBRef();
    }
    pimage::RECT region = IsRectEmpty(r.Rect) ? wholeOf(input) : r.Rect;
    CDIBRef base = m_stageCache[4];
    if (base.IsEmpty()) {
        pimage::RECT toned{};
        base = ApplyRetouchAndTone(input, settings, &toned);
        if (base.IsEmpty())
            return CDIBRef();
        if (!r.FinalRender)
            m_stageCache[4] = base;
    }
    CDIBRef image = base;
    m_regionRendered = !IsRectEmpty(r.Rect);
    if (!(sizeOf(image) == pimage::SIZE{region.right - region.left, region.bottom - region.top})) {
        pimage::CCropParams p;
        p.cropRect = region;
        pimage::CCrop crop;
        image = crop.Apply(base, &p);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(base->GetUserFlags());
    }
    if (settings.m_pRedEye->Active) {
        image = ApplyRedEye(image, settings, r.ImageA.IsEmpty() ? sizeOf(input) : sizeOf(r.ImageA),
                            image.Get() != base.Get());
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (r.Quality != 0 && NeedsDetailStage(settings, r)) {
        image = ApplyDetail(image, &region, settings, true, image.Get() == base.Get(), true, false, pimage::SIZE{},
                            false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    image = notTheKept(image, base);
    if (image.IsEmpty())
        return CDIBRef();
    m_runState = 1;
    return image;
}

} // namespace develop
