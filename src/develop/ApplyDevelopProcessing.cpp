/*
 * Runs one develop from an entry's arguments: settings come from the document and take the mask
 * images, a request describes the render, and the processor applies both to the source. A raw
 * source may first be halved or, when the caller gave up its only handle, demosaiced ahead of the
 * main run. The two public overloads differ just in whether the source is handed over. Failure
 * shows as an empty image.
 */
#include "develop/ApplyDevelopProcessing.h"

#include "develop/CDevelopProcessor.h"
#include "develop/settings/ReadDevelopSettings.h"
#include "develop/stages/HalfSizeMosaic.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBOperations.h"
#include "platform/Trace.h"

#include <QDebug>

namespace develop {

using pimage::CDIBRef;

namespace {

// Each entry is keyed by mask kind and group, and its images go by position into every set that
// matches both. It must run after the settings document is read, so that the images land in the
// sets the settings end up with.
void applyMaskImages(CDevelopParams* settings, const DevelopMaskImages& masks, int maskState)
{
    if (masks.empty())
        return;
    std::vector<pimage::CAdjustmentMaskSet*> sets;
    settings->CollectMaskSets(&sets);
    for (const auto& [key, images] : masks)
        for (pimage::CAdjustmentMaskSet* set : sets) {
            if (set->MaskKind != key.first || set->MaskGroup != key.second)
                continue;
            // The shorter list sets the limit: with three images and two items the third is
            // ignored. An empty image leaves its item as it was, and a set's MaskState changes
            // only when an image was placed.
            for (std::size_t i = 0; i < images.size() && i < set->Items.size(); ++i)
                if (!images[i].IsEmpty()) {
                    set->Items[i].Mask = images[i];
                    set->MaskState = maskState;
                }
        }
}

CDIBRef develop(CDIBRef source, const DevelopEntryArgs& args, bool handedOver)
{
    // Both are required, so the raw branch can dereference rawInfo without another check. The flag
    // alone develops as a non-raw image.
    const bool raw = args.raw && args.rawInfo;
    CDevelopParams settings(raw);
    // Without a document the settings stay as their constructor made them.
    if (!args.settingsDocument.isEmpty())
        ReadDevelopSettings(args.settingsDocument, &settings);
    RawDevelopInput request;
    applyMaskImages(&settings, args.masks, args.maskState);
    request.Mode = 0;
    request.Quality = 2;
    request.Scale = args.scale;
    request.EightBitOutput = args.eightBitOutput ? 1 : 0;
    request.IsRaw = raw ? 1 : 0;
    request.FromEntry = 1;
    request.SourceHandedOver = handedOver ? 1 : 0;
    request.Rect = args.region;
    if (raw) {
        // cameraValues must hold four entries when given; without it the request keeps its own
        // multipliers.
        if (args.cameraValues)
            for (int i = 0; i < 4; ++i)
                request.WhiteBalanceMultipliers[i] = double(args.cameraValues[i]);
        request.RawInfo = *args.rawInfo;
        request.DemosaicEnabled = 1;
        if (!args.cameraCurveDocument.isEmpty())
            ReadCameraCurveBlock(args.cameraCurveDocument, &request.Curves);
        // An active profile from the settings takes precedence; the name in the raw information is
        // used just when there is none.
        if (!settings.m_pColorProfile->Active) {
            settings.m_pColorProfile->Active = 1;
            const char16_t* name = request.RawInfo.RenderParams.ProfileName;
            int n = 0;
            // The scan ends at kMaxNameLength even if no NUL has turned up, and the explicit
            // length below keeps fromUtf16 from reading further.
            while (n < DevelopColorProfileSettings::kMaxNameLength && name[n])
                ++n;
            settings.m_pColorProfile->ProfileName = QString::fromUtf16(name, n);
        }
    }
    CDevelopProcessor processor;
    processor.SetRenderRequest(request);
    settings.progressCallback = args.progressCallback;
    settings.progressContext = args.progressContext;
    settings.convertFormat = args.baseOption;
    // Halving is tested first, so a handed-over mosaic that is to be halved never goes through
    // DemosaicAhead. For a non-raw source halfSize has no effect.
    if (raw && args.halfSize) {
        // The mosaic's cells become pixels: the develop runs at half the
        // size, its radii scaled to match.
        source = HalveMosaic(source, request.RawInfo, &processor);
        if (source.IsEmpty()) {
            platform::traceWarning(QStringLiteral("ApplyDevelopProcessing: the mosaic could not be halved"));
            return source;
        }
        // The processor was given the request with the full scale, so it is set again after the
        // change: a scale of 1.0 becomes 0.5.
        request.Scale = args.scale * 0.5;
        processor.SetRenderRequest(request);
    } else if (handedOver) {
        // The mosaic and its demosaiced copy are never held at once past
        // the copy.
        source = processor.DemosaicAhead(std::move(source), settings);
        if (source.IsEmpty())
            return source;
    }
    CDIBRef result = processor.Apply(source, &settings);
    if (result.IsEmpty()) {
        // A reason stated by the processor goes into the trace; otherwise a general message does.
        // The caller gets an empty image either way.
        if (!processor.Refusal().isEmpty())
            platform::traceWarning(QStringLiteral("ApplyDevelopProcessing: ") + processor.Refusal());
        else
            platform::traceWarning(QStringLiteral("ApplyDevelopProcessing: the develop failed"));
        return result;
    }
    // The processor handles alpha itself (no repair after its run): its run
    // left a 16-bit colour result opaque, so no further pass is needed here.
    return result;
}

} // namespace

// The caller's args keep their handle to the source, so it is never treated as handed over.
CDIBRef ApplyDevelopProcessing(const DevelopEntryArgs& args)
{
    return develop(args.source, args, false);
}

CDIBRef ApplyDevelopProcessing(DevelopEntryArgs&& args)
{
    // Moved out before the handle test, so that args does not count as a second holder. develop
    // works on its own source parameter and does not read args.source, which makes passing args on
    // afterwards valid.
    CDIBRef source = std::move(args.source);
    // Handed over only when no one else holds a handle to it.
    const pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    // Without a factory the question cannot be answered, and the source is treated as shared.
    const bool alone = factory && factory->IsOnlyHandle(source);
    return develop(std::move(source), args, alone);
}

} // namespace develop
