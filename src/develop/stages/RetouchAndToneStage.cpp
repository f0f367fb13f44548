/*
 * Takes a picture through retouching and toning. Clone and heal strokes are drawn on a cached
 * picture that later runs go on from, the result is brought to the preview size, the lighting
 * analysis is made from it, and then the tone passes run. Raw input takes two tone passes with the
 * defringe mask made between them; other input takes one. A step that fails ends the run with an
 * empty picture.
 */
#include "develop/CDevelopProcessor.h"

#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/ResizeDIB.h"

#include <cmath>

namespace develop {

using pimage::CDIBRef;

namespace {

pimage::SIZE sizeOfImage(const CDIBRef& d)
{
    return d.IsEmpty() ? pimage::SIZE{} : pimage::SIZE{d->GetWidth(), d->GetHeight()};
}

} // namespace

CDIBRef CDevelopProcessor::ApplyRetouchAndTone(CDIBRef image, const CDevelopParams& settings,
                                               const pimage::RECT* region, int maskOffsetX, int maskOffsetY)
{
    const RawDevelopInput& r = m_request;
    // Without a preview picture the working picture is its own size.
    const pimage::SIZE preview = r.ImageC.IsEmpty() ? sizeOfImage(image) : sizeOfImage(r.ImageC);

    const auto& cloneHeal = *settings.m_pCloneHeal;
    if (cloneHeal.Active && !cloneHeal.Strokes.empty() && !image.IsEmpty()) {
        if (!m_cloneHealCache)
            m_cloneHealCache = std::make_shared<CCloneHealCacheMgr>();
        if (m_cloneHealCache->GetCachedDIB().IsEmpty()) {
            // The request's cache goes on from strokes drawn before.
            const CloneHealCacheHolder& given = r.RequestCloneHealCache;
            // The holder itself is taken over, so strokes drawn in this run go into the request's
            // cache too.
            if (given && !given->GetCachedDIB().IsEmpty())
                m_cloneHealCache = given;
            else
                m_cloneHealCache->SetCachedDIB(image);
        }
        pimage::SIZE source = sizeOfImage(image);
        // Strokes are placed by the size of the unscaled source: an ImageA 3000 wide at scale 2
        // counts as 6000.
        if (!r.ImageA.IsEmpty() && std::isfinite(r.ImageAScale) && r.ImageAScale > 0)
            source = pimage::SIZE{int(std::lround(r.ImageA->GetWidth() * r.ImageAScale)),
                                  int(std::lround(r.ImageA->GetHeight() * r.ImageAScale))};
        image = RunRepairStage(settings, m_cloneHealCache, source, nullptr);
        if (!image.IsEmpty() && sizeOfImage(image) != preview && preview.cx > 0 && preview.cy > 0) {
            // The resampled picture is a new one, so the marks of the old one are read before and
            // added after.
            const int flags = image->GetUserFlags();
            image = pimage::ResampleDIB(image, preview.cx, preview.cy, 5);
            if (!image.IsEmpty())
                image->AddUserFlags(flags);
        }
    }
    if (image.IsEmpty())
        return CDIBRef();

    if (IsLightingActive(settings)) {
        const CDIBRef analysed = image;
        if (!PrepareLightingAnalysis(analysed, settings, nullptr))
            return CDIBRef();
    }

    const bool sizeDiffers = sizeOfImage(image) != preview;
    pimage::RECT rect = region ? *region : pimage::RECT{};
    ToneStageArgs args;
    args.IsRegionPass = sizeDiffers ? 1 : 0;
    args.FullWidth = preview.cx;
    args.FullHeight = preview.cy;
    args.MaskOffsetX = maskOffsetX;
    args.MaskOffsetY = maskOffsetY;
    // The first pass does the raw steps alone, without statistics or local effects. The second
    // must bypass exposure, since its input already has it, and does the colour, tone and local
    // work.
    if (r.IsRaw) {
        ToneStageArgs first = args;
        first.BypassExposure = 0;
        first.NoStatistics = 1;
        first.DevelopRaw = 1;
        first.LocalEffects = 0;
        const CDIBRef working = ApplyToneAndColor(image, &rect, settings, first);
        if (working.IsEmpty())
            return CDIBRef();
        const auto& ca = *settings.m_pChromaticAberration;
        CDIBRef fringes;
        if (ca.bActive && ca.nDefringeStrength != 0) {
            // The fringes are looked for in the developed picture, so this has to sit between the
            // passes.
            fringes = ApplyDefringe(working, settings, float(r.Scale), true);
            if (fringes.IsEmpty())
                return CDIBRef();
        }
        ToneStageArgs second = args;
        second.BypassExposure = 1;
        second.NoStatistics = r.ForceToneStage ? 0 : 1;
        second.DevelopRaw = 0;
        second.LocalEffects = 1;
        // Worked out anew, because the first pass may return a picture of the region's size.
        second.IsRegionPass = sizeOfImage(working) != preview ? 1 : 0;
        second.DefringeMask = fringes;
        image = ApplyToneAndColor(working, &rect, settings, second);
    } else {
        args.BypassExposure = 0;
        args.NoStatistics = r.ForceToneStage ? 0 : 1;
        args.DevelopRaw = 1;
        args.LocalEffects = 1;
        image = ApplyToneAndLocalAdjustments(image, &rect, settings, args);
    }
    if (image.IsEmpty())
        return CDIBRef();

    if (r.EightBitOutput) {
        // The flags are kept across the change of depth in the same way as across the resampling
        // above.
        const int flags = image->GetUserFlags();
        if (!pimage::ReduceDIBToEightBitChannels(image))
            return CDIBRef();
        image->AddUserFlags(flags);
    }
    return image;
}

} // namespace develop
