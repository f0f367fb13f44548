// The re-render chains of a processor kept across interactive changes: each
// starts from the preview picture or from a stage image an earlier run kept,
// and runs only the stages behind the change.
#include "develop/CDevelopProcessor.h"

#include "develop/filters/CDevelopTuningPartIII.h"
#include "develop/stages/GeometryStage.h"
#include "develop/stages/RegionGeometry.h"
#include "develop/stages/ToneAndColorStage.h"
#include "pimage/CCrop.h"
#include "pimage/CDIBFactory.h"
#include "pimage/MaskedBlend.h"
#include "pimage/ResizeDIB.h"
#include "pimage/PixelFormatConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace develop {

using pimage::CDIBRef;

namespace {

// An empty image gives a default SIZE, so callers can compare sizes without testing the reference
// first.
pimage::SIZE renderChainsSizeOf(const CDIBRef& image)
{
    return image.IsEmpty() ? pimage::SIZE{} : pimage::SIZE{image->GetWidth(), image->GetHeight()};
}

// The image must not be empty, as it is dereferenced unchecked.
pimage::RECT wholeOf(const CDIBRef& image)
{
    return pimage::RECT{0, 0, image->GetWidth(), image->GetHeight()};
}

// An 8-bit copy when the request asks for one; the image itself otherwise.
CDIBRef eightBitIfAsked(const CDIBRef& image, const RawDevelopInput& r, const CDIBRef& keep)
{
    if (!r.EightBitOutput || image.IsEmpty())
        return image;
    // The reduction below changes the image it is given, so a picture that is the same object as
    // keep is copied first. With an empty keep nothing matches and the image itself is reduced.
    CDIBRef out = image.Get() == keep.Get() ? pimage::GetDIBFactoryHandle()->CopyDIB(image) : image;
    if (out.IsEmpty() || !pimage::ReduceDIBToEightBitChannels(out))
        return CDIBRef();
    return out;
}

// The picture to hand out: a copy when it is a kept one, which the next
// run starts from.
CDIBRef notTheKept(const CDIBRef& image, const CDIBRef& kept)
{
    // The test is for the same object, not for equal pixels: a stage that had nothing to do may
    // hand back the kept picture itself, and a caller writing into that would spoil the next run's
    // start.
    if (image.IsEmpty() || image.Get() != kept.Get())
        return image;
    return pimage::GetDIBFactoryHandle()->CopyDIB(kept);
}

// The part of an image inside rect (top-down, inside the image).
CDIBRef renderChainsCropped(const CDIBRef& image, const pimage::RECT& rect)
{
    // A rect over the whole image returns the same object and no copy, so a caller must not take
    // the result for its own to write into.
    if (rect.left == 0 && rect.top == 0 && rect.right == image->GetWidth() && rect.bottom == image->GetHeight())
        return image;
    pimage::CCropParams p;
    p.cropRect = rect;
    pimage::CCrop crop;
    return crop.Apply(image, &p);
}

// A grey mask of the image's alpha, 16-bit when wide, else 8-bit; empty
// for an image without alpha.  Full alpha stays full at either width.
CDIBRef alphaMaskOf(const CDIBRef& image, bool wide)
{
    const int bits = image->GetBitCount();
    if (bits != 32 && bits != 64)
        return CDIBRef();
    const int w = image->GetWidth(), h = image->GetHeight();
    CDIBRef mask = wide ? pimage::GetDIBFactoryHandle()->GetDIB(w, h, 16, 0, nullptr, nullptr, true)
                        : pimage::GetDIBFactoryHandle()->GetDIB(w, h, 8, 256);
    if (mask.IsEmpty())
        return mask;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = image->GetRow(y);
        std::uint8_t* out = mask->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Multiplying by 257 spreads 8-bit alpha over 16 bits and the shift by 8 below undoes
            // it exactly: 255 becomes 65535 and then 255 again, 128 becomes 32896 and then 128.
            const int a = bits == 64 ? reinterpret_cast<const std::uint16_t*>(in)[4 * x + 3] : in[4 * x + 3] * 257;
            if (wide)
                reinterpret_cast<std::uint16_t*>(out)[x] = std::uint16_t(a);
            else
                out[x] = std::uint8_t(a >> 8);
        }
    }
    return mask;
}

// The picture of a stroke being drawn, over the area of rect in the
// preview's coordinates, in the destination's format: its colour and a
// mask of its alpha.  False when it cannot be made.
bool strokePicture(const CDIBRef& edit, const pimage::RECT& rect, double toEdit, const CDIBRef& destination,
                   CDIBRef* colour, CDIBRef* mask)
{
    const int W = edit->GetWidth(), H = edit->GetHeight();
    // Rounds outwards so that partly covered pixels are included: with toEdit 0.5, columns 10 to
    // 21 become 5 to 11. The clamps need an edit picture of at least one pixel each way, which the
    // clone-heal chain checks before it calls.
    const pimage::RECT inEdit{std::clamp(int(std::floor(rect.left * toEdit)), 0, W - 1),
                              std::clamp(int(std::floor(rect.top * toEdit)), 0, H - 1),
                              std::clamp(int(std::ceil(rect.right * toEdit)), 1, W),
                              std::clamp(int(std::ceil(rect.bottom * toEdit)), 1, H)};
    if (inEdit.right <= inEdit.left || inEdit.bottom <= inEdit.top)
        return false;
    CDIBRef piece = renderChainsCropped(edit, inEdit);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Brings the piece to the exact size of rect, so that it blends one to one onto the
    // destination.
    if (!piece.IsEmpty() && (piece->GetWidth() != w || piece->GetHeight() != h))
        piece = pimage::ResampleDIB(piece, w, h, 5);
    if (piece.IsEmpty())
        return false;
    // The blend wants 8-bit masks with 8-bit channels, 16-bit with 16-bit.
    *mask = alphaMaskOf(piece, destination->GetBitCount() == 64 || destination->GetBitCount() == 16);
    // Conversion comes after the mask was taken, since the destination's format may have no alpha
    // to take it from.
    if (piece->GetPixelFormat() != destination->GetPixelFormat())
        piece = pimage::ConvertDIBPixelFormat(piece, destination->GetPixelFormat());
    *colour = piece;
    return !piece.IsEmpty();
}

} // namespace

// Returns the input itself when there is nothing to demosaic: an empty or non-raw input,
// demosaicing not enabled, no CFA layout, or an image already marked as demosaiced. The mark keeps
// a chain that is entered again with a processed picture from doing it twice.
CDIBRef CDevelopProcessor::demosaicedWhole(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    if (input.IsEmpty() || !r.IsRaw || !r.DemosaicEnabled || !r.RawInfo.CfaLayout ||
        (input->GetUserFlags() & kMarkDemosaiced))
        return input;
    return DemosaicRegion(input, wholeOf(input), settings, 1, false);
}

// Re-renders from the preview picture: lighting analysis, tone passes, 8-bit reduction, red eye,
// then detail. The analysis has to come before the tone passes. Nothing is stored in the stage
// caches by this method itself, so each call starts again from ImageC.
CDIBRef CDevelopProcessor::RunPreviewToneChain(const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    const bool detail = NeedsDetailStage(settings, r);
    // This early way out gives an empty image together with m_runState 2, which sets it apart from
    // a finished picture, where m_runState is 1. It is taken when the light curve is ready and
    // neither a detail stage nor a final render is asked for.
    if (r.Quality == 1 && !detail && !r.FinalRender && m_lightCurveReady) {
        m_runState = 2;
        return CDIBRef();
    }
    const CDIBRef preview = r.ImageC;
    if (preview.IsEmpty()) {
        refuse(QStringLiteral("a preview tone edit needs the preview picture"));
        return CDIBRef();
    }
    // ForceLightingAnalysis runs the analysis even when the lighting settings themselves are
    // neutral.
    if ((IsLightingActive(settings) || r.ForceLightingAnalysis) && !PrepareLightingAnalysis(preview, settings, nullptr))
        return CDIBRef();
    // A local copy, because the tone passes get its address and the detail stage is then given the
    // same rectangle; the request's own Rect stays as it was.
    pimage::RECT region = IsRectEmpty(r.Rect) ? wholeOf(preview) : r.Rect;
    CDIBRef image = RunTonePasses(preview, settings, &region, renderChainsSizeOf(preview), nullptr);
    m_regionRendered = !IsRectEmpty(r.Rect);
    // Passing the preview as the picture to keep protects ImageC, should the tone passes return it
    // unchanged.
    image = eightBitIfAsked(image, r, preview);
    if (image.IsEmpty())
        return CDIBRef();
    // Red eye is left out while a brush is at work and while a tuning mask overlay is shown. Its
    // reference size is the full source's when there is one, otherwise the preview's.
    if (settings.m_pRedEye->Active && !r.BrushEditing && !(r.MaskOverlay && settings.HasTuningOverlay())) {
        image = ApplyRedEye(image, settings, r.ImageA.IsEmpty() ? renderChainsSizeOf(preview) : renderChainsSizeOf(r.ImageA),
                            image.Get() != preview.Get());
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (r.Quality != 0 && detail) {
        // The sizes differ when the tone passes returned something other than the whole preview,
        // such as the region alone; the detail stage is told so and also gets the full preview
        // size.
        const bool sizeDiffers = !(renderChainsSizeOf(image) == renderChainsSizeOf(preview));
        image = ApplyDetail(image, &region, settings, true, image.Get() == preview.Get(), true, sizeDiffers,
                            renderChainsSizeOf(preview), false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    m_runState = 1;
    return image;
}

// Keeps the toned picture, with red eye applied, in m_stageCache[2] and repeats the detail stage
// alone on later runs. The cache is filled when it is empty; the part after that is the same for a
// fresh and a kept picture.
CDIBRef CDevelopProcessor::RunDetailEditChain(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    // Quality 1 renders nothing here unless the render is final: the result is empty and
    // m_runState 2 tells the caller why.
    if (r.Quality == 1 && !r.FinalRender) {
        m_runState = 2;
        return CDIBRef();
    }
    // The kept picture includes the lens colour fix, so a changed geometry makes it stale.
    // m_pLastParams is dereferenced when the fix is needed, so an earlier run's settings must be
    // present by then.
    if (NeedsLensColorFix(settings) && !IsGeometryEqual(*m_pLastParams, settings))
        m_stageCache[2].Reset();
    const CDIBRef& preview = r.ImageC;
    const bool lighting = IsLightingActive(settings);
    if (m_stageCache[2].IsEmpty()) {
        bool regionAlone = false;
        // The analysis reads the preview, so with lighting active a missing preview ends the run,
        // whichever branch below would have been taken.
        if (lighting && (preview.IsEmpty() || !PrepareLightingAnalysis(preview, settings, nullptr)))
            return CDIBRef();
        CDIBRef image;
        // A changed framing is rendered from the full source through the region geometry, and the
        // result is the region alone if the request has one. Without framing the whole input is
        // carried on, even when Rect is set.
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
            // No framing term is set in this branch, so NeedsGeometry can be true here only for
            // the vignette or the lens colour fix.
            if (!image.IsEmpty() && NeedsGeometry(settings, r))
                image = ApplyGeometry(image, settings, true, false, false, false, 0, CloneHealCacheHolder(), false);
        }
        if (image.IsEmpty())
            return CDIBRef();
        pimage::RECT toned{};
        image = RunTonePasses(image, settings, &toned, preview.IsEmpty() ? renderChainsSizeOf(image) : renderChainsSizeOf(preview), nullptr);
        image = eightBitIfAsked(image, r, input);
        if (!image.IsEmpty() && settings.m_pRedEye->Active)
            image = ApplyRedEye(image, settings, r.ImageA.IsEmpty() ? renderChainsSizeOf(input) : renderChainsSizeOf(r.ImageA),
                                image.Get() != input.Get());
        if (image.IsEmpty())
            return CDIBRef();
        // Stored before the detail stage and after red eye, so runs that find it here do neither
        // toning nor red eye again. The flag beside it has to change together with the picture,
        // because later runs read both.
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
                          preview.IsEmpty() ? renderChainsSizeOf(kept) : renderChainsSizeOf(preview), false);
        if (out.IsEmpty())
            return CDIBRef();
    }
    // Without a detail stage out is still the kept picture, and the caller then gets a copy.
    out = notTheKept(out, kept);
    if (out.IsEmpty())
        return CDIBRef();
    m_runState = 1;
    return out;
}

// Keeps a toned, unframed picture in m_stageCache[0] and applies the framing to it on each run,
// followed by the post-crop vignette and red eye. Whatever is built inside the first block is
// therefore reused while the user turns or crops; whatever depends on the framing has to stay
// behind it.
CDIBRef CDevelopProcessor::RunGeometryEditChain(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    // A final render is toned before the photo's own turn, while masks
    // painted on the turned picture (state 1) lie on it turned: they are
    // turned back, and the picture toned under them serves this render only.
    // Masks of the other states lie on the picture as it is and are kept.
    const int angle = r.RawInfo.OrientationAngle;
    const bool flip = r.RawInfo.OrientationFlip != 0;
    const bool masksTurned = r.IsRaw && r.FinalRender && (angle != 0 || flip);
    // Turned masks force a rebuild even over a filled cache, since the kept picture was toned with
    // the masks as they were painted.
    if (m_stageCache[0].IsEmpty() || masksTurned) {
        // Everything but the framing, so that turns, keystone and crop are
        // edited on a toned picture.
        CDIBRef image = demosaicedWhole(input, settings);
        if (!image.IsEmpty() && r.IsRaw && !IsWarpNoOp(r.RawInfo.RenderParams.Warp) &&
            !(image->GetUserFlags() & kMarkLensOpcodes))
            image = ApplyLensOpcodes(image, settings);
        if (!image.IsEmpty() && IsVignetteActive(settings) && !(image->GetUserFlags() & kMarkVignette)) {
            // The marks are read before the correction and added to its result, so that a new
            // image still tells later stages what has been done to it.
            const int marks = image->GetUserFlags();
            image = ApplyVignetteCorrection(0, image, settings, nullptr, nullptr);
            if (!image.IsEmpty())
                image->AddUserFlags(marks);
        }
        // Framing edits resample the colour planes alike, so the colour fix
        // is made once, here.
        image = ApplyLensColourFix(image, settings, r.IsRaw != 0, pimage::COLORREF(r.BackgroundColor), float(r.Scale));
        const auto& cloneHeal = *settings.m_pCloneHeal;
        if (!image.IsEmpty() && cloneHeal.Active && !cloneHeal.Strokes.empty() && !r.ImageA.IsEmpty() &&
            !(image->GetUserFlags() & kMarkCloneHeal)) {
            // The strokes lie on the unframed picture while the framing is edited.
            const pimage::SIZE size{int(std::lround(r.ImageA->GetWidth() * r.ImageAScale)),
                                    int(std::lround(r.ImageA->GetHeight() * r.ImageAScale))};
            // A cache manager of its own, separate from m_cloneHealCache, so that this picture
            // does not become the source that the clone-heal edit chain repairs from later.
            auto strokes = std::make_shared<CCloneHealCacheMgr>();
            strokes->SetCachedDIB(image);
            image = RunRepairStage(settings, strokes, size, nullptr);
        }
        if (image.IsEmpty())
            return CDIBRef();
        // ImageB is analysed when the request has one; otherwise the picture about to be toned is
        // used, after its strokes are repaired.
        if (IsLightingActive(settings) &&
            !PrepareLightingAnalysis(r.ImageB.IsEmpty() ? image : r.ImageB, settings, nullptr))
            return CDIBRef();
        const CDevelopParams* toneSettings = &settings;
        std::optional<CDevelopParams> turned;
        if (masksTurned) {
            // The masks are turned in a copy of the settings. Toning and detail read it through
            // toneSettings, while geometry, vignette and red eye below go on with the original
            // settings.
            turned.emplace(settings);
            std::vector<pimage::CAdjustmentMaskSet*> sets;
            turned->CollectMaskSets(&sets);
            for (pimage::CAdjustmentMaskSet* set : sets) {
                if (set->MaskState != 1)
                    continue;
                // Back through the photo's turn, then its mirror.
                bool turnedBack = set->RotateMasks(angle);
                // The mirror is undone only after the turn succeeded. One failed flip clears
                // turnedBack, which skips the remaining items and refuses the edit, so a picture
                // with half of its masks turned is not toned.
                for (auto& item : set->Items)
                    if (turnedBack && flip && !item.Mask.IsEmpty()) {
                        item.Mask = pimage::FlipDIB(item.Mask, false, true, nullptr, nullptr, 0.0, 1.0);
                        turnedBack = !item.Mask.IsEmpty();
                    }
                if (!turnedBack) {
                    refuse(QStringLiteral("a local adjustment mask could not be turned with the photo"));
                    return CDIBRef();
                }
            }
            toneSettings = &*turned;
        }
        pimage::RECT toned{};
        image = RunTonePasses(image, *toneSettings, &toned, renderChainsSizeOf(image), nullptr, false);
        image = eightBitIfAsked(image, r, input);
        // The detail stage runs before the framing here and its result is kept, so later framing
        // edits do not repeat it. It is told when the picture is still the caller's input.
        if (!image.IsEmpty() && NeedsDetailStage(*toneSettings, r))
            image = ApplyDetail(image, nullptr, *toneSettings, true, image.Get() == input.Get(), true, false,
                                pimage::SIZE{}, false);
        if (image.IsEmpty())
            return CDIBRef();
        m_stageCache[0] = image;
    }
    // The vignette is in the kept picture already.
    CDIBRef image =
        ApplyGeometry(m_stageCache[0], settings, false, true, false, false, 0, CloneHealCacheHolder(), false);
    // Released after the geometry has read it, so that the next run tones again with masks in
    // their painted position.
    if (masksTurned)
        m_stageCache[0].Reset();
    // m_stageCache[1] may be the very object the geometry returned, and the stages below could
    // then write into it.
    image = notTheKept(image, m_stageCache[1]);
    if (image.IsEmpty())
        return CDIBRef();
    const auto& pcv = *settings.m_pPostCropVignette;
    if (pcv.Active && pcv.Strength != 0) {
        // Around the crop, which an edit of the framing shows uncut.
        const int w = image->GetWidth(), h = image->GetHeight();
        // Turns a crop fraction into a pixel edge, rounded to the nearest with halves going up:
        // 0.5 of 1001 gives 501. The result stays within 0 and size, and a value that is not
        // finite becomes 0.
        const auto at = [](double fraction, int size) {
            const double v = std::floor(fraction * size + 0.5);
            return std::isfinite(v) ? int(std::clamp(v, 0.0, double(size))) : 0;
        };
        const auto& crop = *settings.m_pCrop;
        pimage::RECT frame{0, 0, w, h};
        // A final render, or one with the crop switched off, uses the whole picture as the frame.
        // A crop that rounds to an empty frame skips the vignette.
        if (!r.FinalRender && crop.Active)
            frame = pimage::RECT{at(crop.Left, w), at(crop.Top, h), at(crop.Right, w), at(crop.Bottom, h)};
        if (!IsRectEmpty(frame)) {
            pimage::CDevelopTuningPartIIIParams p;
            FillNeighbourhoodEffects(settings, false, false, true, w, h, &p);
            p.imageSize = pimage::SIZE{w, h};
            p.regionRect = pimage::RECT{0, 0, w, h};
            p.frameRect = frame;
            // The vignette may write into the picture only if that is neither of the two kept
            // ones.
            p.inPlace = image.Get() != m_stageCache[0].Get() && image.Get() != m_stageCache[1].Get();
            const int marks = image->GetUserFlags();
            CDevelopTuningPartIII vignette;
            image = vignette.Apply(image, &p);
            if (image.IsEmpty())
                return CDIBRef();
            image->AddUserFlags(marks);
        }
    }
    if (settings.m_pRedEye->Active) {
        // Outside a final render the picture still shows the area beyond the crop, so red eye gets
        // a copy of the settings with the crop off to place its corrections on the uncut picture.
        CDevelopParams uncropped(settings);
        if (!r.FinalRender)
            uncropped.m_pCrop->Active = 0;
        image = ApplyRedEye(image, uncropped, renderChainsSizeOf(input), true);
        if (image.IsEmpty())
            return CDIBRef();
    }
    m_runState = 1;
    return image;
}

// Repairs the strokes on the picture held by m_cloneHealCache, not on the argument: once the cache
// holds one, image serves merely as a size fallback. Without active strokes the argument comes
// back untouched, as the same object.
CDIBRef CDevelopProcessor::retouchedPreview(CDIBRef image, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    const auto& group = *settings.m_pCloneHeal;
    if (group.Active && !group.Strokes.empty() && !image.IsEmpty()) {
        if (!m_cloneHealCache)
            m_cloneHealCache = std::make_shared<CCloneHealCacheMgr>();
        if (m_cloneHealCache->GetCachedDIB().IsEmpty()) {
            const CloneHealCacheHolder& given = r.RequestCloneHealCache;
            // A filled cache from the request is adopted as a shared holder, not copied; otherwise
            // the current image becomes the source for this and later runs.
            if (given && !given->GetCachedDIB().IsEmpty())
                m_cloneHealCache = given;
            else
                m_cloneHealCache->SetCachedDIB(image);
        }
        const pimage::SIZE a = renderChainsSizeOf(r.ImageA.IsEmpty() ? image : r.ImageA);
        // The full source's size times ImageAScale: 6000 pixels at 0.25 give 1500. Without ImageA
        // the current image stands in for the source.
        const pimage::SIZE size{int(std::lround(a.cx * r.ImageAScale)), int(std::lround(a.cy * r.ImageAScale))};
        image = RunRepairStage(settings, m_cloneHealCache, size, nullptr);
        if (!image.IsEmpty() && !r.ImageC.IsEmpty() && !(renderChainsSizeOf(image) == renderChainsSizeOf(r.ImageC))) {
            const int marks = image->GetUserFlags();
            // Brings the repaired picture to the preview's size, in which the clone-heal chain
            // places its areas, and carries the marks over to the resampled image.
            image = pimage::ResampleDIB(image, r.ImageC->GetWidth(), r.ImageC->GetHeight(), 5);
            if (!image.IsEmpty())
                image->AddUserFlags(marks);
        }
    }
    return image;
}

// Repairs first, so that both the lighting analysis and the tone passes see the retouched pixels.
// region goes straight to the tone passes, which are also told the preview's size if there is a
// preview.
CDIBRef CDevelopProcessor::ApplyRetouchAndTone(CDIBRef image, const CDevelopParams& settings, pimage::RECT* region)
{
    const RawDevelopInput& r = m_request;
    image = retouchedPreview(image, settings);
    if (image.IsEmpty())
        return CDIBRef();
    if (IsLightingActive(settings) && !PrepareLightingAnalysis(image, settings, nullptr))
        return CDIBRef();
    image = RunTonePasses(image, settings, region, r.ImageC.IsEmpty() ? renderChainsSizeOf(image) : renderChainsSizeOf(r.ImageC), nullptr);
    return eightBitIfAsked(image, r, CDIBRef());
}

// Keeps the whole retouched and toned picture in m_stageCache[4]. A stroke being drawn is imitated
// on a copy of it by pasting the source area over the target, then the result is cut to the
// region, corrected for red eye, overlaid with the stroke's own picture and passed to the detail
// stage. input must not be empty, as its size is read at once when the request has no Rect.
CDIBRef CDevelopProcessor::RunCloneHealEditChain(const CDIBRef& input, const CDevelopParams& settings)
{
    const RawDevelopInput& r = m_request;
    pimage::RECT region = IsRectEmpty(r.Rect) ? wholeOf(input) : r.Rect;
    const auto& group = *settings.m_pCloneHeal;
    const CDIBRef& edit = group.EditImage;
    // The stroke being drawn copies the area source onto target, both in
    // the preview's pixels.
    pimage::RECT source{}, target{};
    bool sourceAfresh = false;
    if (!edit.IsEmpty()) {
        const CDIBRef& preview = r.ImageC;
        // The edit picture's width is a divisor below, and strokePicture needs both of its sides
        // to be at least 1.
        if (IsRectEmpty(group.EditRect) || preview.IsEmpty() || edit->GetWidth() < 1 || edit->GetHeight() < 1) {
            refuse(QStringLiteral("a stroke being drawn needs its area and the preview"));
            return CDIBRef();
        }
        // The edit picture may have its own resolution: at 2000 pixels wide over a preview of
        // 1000, its points are halved.
        const double toPreview = double(preview->GetWidth()) / edit->GetWidth();
        // The bounds keep the conversion to int defined and leave room for the differences and
        // edge sums that follow.
        const auto scaled = [&](int v) { return int(std::clamp(std::round(v * toPreview), -16777216.0, 16777216.0)); };
        // dx and dy lead from the target to the source: EditPoint1 lies on the source and
        // EditPoint2 on the target, both in the edit picture's pixels. EditRect is in preview
        // pixels already and is not scaled.
        const int dx = scaled(group.EditPoint1.x) - scaled(group.EditPoint2.x);
        const int dy = scaled(group.EditPoint1.y) - scaled(group.EditPoint2.y);
        const pimage::RECT& e = group.EditRect;
        const int W = preview->GetWidth(), H = preview->GetHeight();
        // What either area loses at the picture's edges both lose, so that
        // they keep one size.
        const int cutLeft = std::max({0, -(e.left + dx), -e.left});
        const int cutTop = std::max({0, -(e.top + dy), -e.top});
        const int cutRight = std::max({0, e.right + dx - W, e.right - W});
        const int cutBottom = std::max({0, e.bottom + dy - H, e.bottom - H});
        // In a preview 100 wide, an area from 5 to 95 with dx -20 loses 15 on the left: the target
        // becomes 20 to 95 and the source 0 to 75, both 75 wide.
        target = pimage::RECT{e.left + cutLeft, e.top + cutTop, e.right - cutRight, e.bottom - cutBottom};
        source = pimage::RECT{target.left + dx, target.top + dy, target.right + dx, target.bottom + dy};
        if (IsRectEmpty(target)) {
            refuse(QStringLiteral("the stroke being drawn lies outside the picture"));
            return CDIBRef();
        }
        const bool outsideRegion = source.left < region.left || source.top < region.top ||
                                   source.right > region.right || source.bottom > region.bottom;
        // Copying finished pixels is enough only when toning does not depend on the place, so an
        // active tuning set calls for toning afresh. A source reaching outside the region does
        // too, as do strokes whose group is switched off.
        sourceAfresh = outsideRegion || settings.AnyTuningSetActive() || (!group.Active && !group.Strokes.empty());
    }
    CDIBRef base = m_stageCache[4];
    if (base.IsEmpty()) {
        pimage::RECT toned{};
        base = ApplyRetouchAndTone(input, settings, &toned);
        if (base.IsEmpty())
            return CDIBRef();
        // A final render is not kept, so the cache holds interactive pictures alone.
        if (!r.FinalRender)
            m_stageCache[4] = base;
    }
    CDIBRef image = base;
    m_regionRendered = !IsRectEmpty(r.Rect);
    if (!edit.IsEmpty()) {
        // Source and target were worked out in preview pixels and would point at the wrong places
        // in a picture of another size.
        if (!(renderChainsSizeOf(base) == renderChainsSizeOf(r.ImageC))) {
            refuse(QStringLiteral("the retouched picture is not of the preview's size"));
            return CDIBRef();
        }
        CDIBRef piece;
        if (sourceAfresh) {
            // The copied pixels toned where they land, under the masks
            // there; the copy's settings have the strokes drawn already.
            const CDIBRef retouched = retouchedPreview(input, settings);
            // The strokes are already in this copy, and it is separate from retouched, from which
            // the source area is cut next. Any failure leaves it empty, which the test of from
            // below catches.
            CDIBRef landed = retouched.IsEmpty() || !(renderChainsSizeOf(retouched) == renderChainsSizeOf(base))
                                 ? CDIBRef()
                                 : pimage::GetDIBFactoryHandle()->CopyDIB(retouched);
            const CDIBRef from = landed.IsEmpty() ? CDIBRef() : renderChainsCropped(retouched, source);
            pimage::BlendOptions at;
            at.x = target.left;
            at.y = target.top;
            if (from.IsEmpty() || !pimage::BlendDIBWithMask(landed, CDIBRef(), from, CDIBRef(), at, nullptr, nullptr))
                return CDIBRef();
            CDevelopParams copy(settings);
            // The clone-heal group must be off here: with it on, retouchedPreview would start from
            // its cached picture and the pixels just pasted into landed would be lost.
            copy.m_pCloneHeal->Active = 0;
            copy.m_pCloneHeal->EditImage.Reset();
            piece = ApplyRetouchAndTone(landed, copy, &target, 0, 0);
            // A result as large as landed is the whole picture and is cut to the target; otherwise
            // it is taken to be the target area already, which the size check below confirms.
            if (!piece.IsEmpty() && renderChainsSizeOf(piece) == renderChainsSizeOf(landed))
                piece = renderChainsCropped(piece, target);
        } else {
            piece = renderChainsCropped(base, source);
        }
        if (piece.IsEmpty() || piece->GetWidth() != target.right - target.left ||
            piece->GetHeight() != target.bottom - target.top || piece->GetBitCount() != base->GetBitCount())
            return CDIBRef();
        // Pasting into a copy keeps the cached base free of the unfinished stroke, so the next
        // move of the brush starts clean.
        image = pimage::GetDIBFactoryHandle()->CopyDIB(base);
        pimage::BlendOptions at;
        at.x = target.left;
        at.y = target.top;
        if (image.IsEmpty() || !pimage::BlendDIBWithMask(image, CDIBRef(), piece, CDIBRef(), at, nullptr, nullptr))
            return CDIBRef();
    }
    // A picture already of the region's size is left alone. A cut one gets the marks of the whole
    // picture again, so that stages are not repeated on it.
    if (!(renderChainsSizeOf(image) == pimage::SIZE{region.right - region.left, region.bottom - region.top})) {
        const CDIBRef whole = image;
        image = renderChainsCropped(whole, region);
        if (image.IsEmpty())
            return CDIBRef();
        image->AddUserFlags(whole->GetUserFlags());
    }
    if (settings.m_pRedEye->Active) {
        image = ApplyRedEye(image, settings, r.ImageA.IsEmpty() ? renderChainsSizeOf(input) : renderChainsSizeOf(r.ImageA),
                            image.Get() != base.Get());
        if (image.IsEmpty())
            return CDIBRef();
    }
    if (!edit.IsEmpty()) {
        // The stroke's own picture over its area, by its alpha.
        CDIBRef colour, mask;
        if (image.Get() == base.Get())
            image = pimage::GetDIBFactoryHandle()->CopyDIB(base);
        const pimage::RECT drawn = group.EditRect;
        // Clipped to the preview, not to the region. The picture may have been cut to the region
        // by now, so the position is taken relative to its corner: a left edge of 120 in a region
        // starting at 100 lands at 20.
        const pimage::RECT clipped{std::max(int(drawn.left), 0), std::max(int(drawn.top), 0),
                                   std::min(int(drawn.right), r.ImageC->GetWidth()),
                                   std::min(int(drawn.bottom), r.ImageC->GetHeight())};
        pimage::BlendOptions at;
        at.x = clipped.left - region.left;
        at.y = clipped.top - region.top;
        // The scale passed here leads from preview pixels to edit pixels, the reverse of toPreview
        // above.
        if (image.IsEmpty() ||
            !strokePicture(edit, clipped, double(edit->GetWidth()) / r.ImageC->GetWidth(), image, &colour, &mask) ||
            !pimage::BlendDIBWithMask(image, CDIBRef(), colour, mask, at, nullptr, nullptr))
            return CDIBRef();
    }
    // Quality 0 leaves the detail stage out. It comes last, so the stroke being drawn is sharpened
    // and denoised together with the rest of the picture.
    if (r.Quality != 0 && NeedsDetailStage(settings, r)) {
        image = ApplyDetail(image, &region, settings, true, image.Get() == base.Get(), true, false, pimage::SIZE{},
                            false);
        if (image.IsEmpty())
            return CDIBRef();
    }
    // With no stroke, cut, red eye or detail the picture is still base, which may be the cached
    // one, so the caller gets a copy.
    image = notTheKept(image, base);
    if (image.IsEmpty())
        return CDIBRef();
    m_runState = 1;
    return image;
}

} // namespace develop
