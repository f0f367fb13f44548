#include "composition/RenderProduceFrame.h"

#include "composition/PlaneRows.h"
#include "composition/SamplePictures.h"
#include "engine/FramePlanes.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/PlaneMix.h"
#include "model/CMediaInfo.h"
#include "platform/Trace.h"

#include <exception>
#include <string>
#include <vector>

namespace {

using SampleRef = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>;

// A sample of the frame's size that the engine no longer holds, else a new
// one; the pool keeps a few (the engine holds some while it encodes).  The
// caller gets its own reference.
KerboVE::KerboVEMediaSample* takeSample(ProduceFrameContext& c, int width, int height)
{
    // Up to twelve frames wait for the encoder, besides the one it encodes,
    // this one and those the tests keep.
    constexpr std::size_t kKept = 16;
    // One sample nobody holds is taken; any other the engine has let go
    // of goes.  The pool thus follows what is in flight: a dissolve at 4K
    // needs a few, the clips composed on their own decoded pictures after
    // it need one, and a spare kept would hold 33 MB and its planes until
    // the run ends.
    KerboVE::KerboVEMediaSample* reused = nullptr;
    for (auto it = c.samples.begin(); it != c.samples.end();) {
        SampleRef& kept = *it;
        if (kept->IsShared()) {
            ++it;
        } else if (!reused && kept->GetWidth() == width && kept->GetHeight() == height) {
            reused = KerboVE::KerboVEMediaSample::reusePicture(kept.get(), width, height, 32, true);
            ++it;
        } else {
            it = c.samples.erase(it);
        }
    }
    if (reused)
        return reused;
    KerboVE::KerboVEMediaSample* made = KerboVE::KerboVEMediaSample::makePicture(width, height, 32, true, false);
    if (made && c.samples.size() < kKept)
        c.samples.push_back(SampleRef::share(made));
    return made;
}

// Whether a frame may be composed on the sample's own rows: a video frame
// decoded for this very frame (it says which frame it is, which a still
// handed over every frame does not) laid out as the produced frame is.
// A frame decoded for this call: one that names its source frame, or one
// scaled to the frame's size that carries the planes it was made from (the
// cell decoders hand out kept still pictures with neither).
bool mayComposeOn(const KerboVE::KerboVEMediaSample& s, int width, int height)
{
    return s.GetKind() == KerboVE::SampleKind::Video && s.GetWidth() == width && s.GetHeight() == height
           && s.GetBitsPerPixel() == 32 && s.IsBottomUp() && s.IsOpaque()
           && (s.GetSourceFrame().IsKnown() || s.GetSourcePlanes());
}

using PlanesPtr = std::shared_ptr<const KerboVE::SourcePlanes>;

bool planesOfSize(const PlanesPtr& planes, int width, int height)
{
    return planes && planes->width == width && planes->height == height;
}

// The planes a picture was converted from.  The pictures of a dissolve
// were never drawn on: this frame's decoded pictures, a neighbour layer's
// last frame as it was decoded, or a neighbour frame read for the dissolve.
PlanesPtr planesOfPicture(const pimage::CDIBRef& picture, int width, int height)
{
    const KerboVE::KerboVEMediaSample* s = SampleOfLayerPicture(picture);
    return s && planesOfSize(s->GetSourcePlanes(), width, height) ? s->GetSourcePlanes() : nullptr;
}

// A dissolve's neighbour frame read from its file as the run's clips are
// decoded, with the 4:2:0 planes it was converted from; false where those
// cannot be had (the frame is then read the usual way).
bool decodeNeighbourFrame(const MediaFrameCachePtr& frames, const MediaFrameKey& key, QSize size,
                          pimage::CDIBRef* picture)
{
    MediaFrameSource source;
    if (!frames || !key.IsValid() || !frames->FindSource(key.mediaId, &source) || source.kind != MediaKind::Video
        || source.rotation != 0)
        return false;
    std::string error;
    const SampleRef frame = SampleRef::adopt(KerboVE::DecodeFrameWithPlanes(
        source.path.toStdU16String(), key.Seconds(), size.width(), size.height(), &error));
    if (!frame) {
        platform::traceWarning(QStringLiteral("A transition's neighbour frame could not be read in its own format: %1")
                                   .arg(QString::fromStdString(error)));
        return false;
    }
    if (frame->GetWidth() != size.width() || frame->GetHeight() != size.height()
        || !planesOfSize(frame->GetSourcePlanes(), size.width(), size.height()))
        return false;
    *picture = LayerPictureOfSample(frame.get());
    return !picture->IsEmpty();
}

// The dissolve mixed in the clips' own 4:2:0 planes: a mix through 8-bit
// RGB clips the colours it cannot hold (saturated footage reaches the
// encoder paler).  The frame shows what the mixed planes convert to, so
// that the encoder takes them wherever nothing is drawn on top.
bool mixDissolve(const CMoLayerRenderer::DissolveSides& sides, const gfx::BitmapPtr& frame, PlanesPtr* mixed)
{
    const int w = frame->width(), h = frame->height();
    if (h % 2)
        return false;
    const PlanesPtr outgoing = planesOfPicture(sides.outgoing, w, h);
    const PlanesPtr incoming = planesOfPicture(sides.incoming, w, h);
    if (!outgoing || !incoming)
        return false;
    PlanesPtr planes = KerboVE::MixYuv420Planes(*outgoing, *incoming, sides.outgoingShare);
    if (!planes)
        return false;
    // Bottom-up rows: picture row 0 is the frame's last.
    ConvertPlanesToRows(*planes, frame->row(h - 1), -std::ptrdiff_t(frame->stride()));
    *mixed = std::move(planes);
    return true;
}

// The one decoded picture left with rows owed, the likely picture the
// frame is composed on; -1 where there is none. Any other pays all rows.
int owingPicture(ProduceFrameContext& c, const KerboVE::KerboVEFrameInput& input, int width, int height)
{
    for (KerboVE::KerboVEMediaSample* mask : input.masks)
        if (mask)
            mask->PayAllRows();
    std::vector<std::size_t> owed;
    for (std::size_t i = 0; i < input.samples.size(); ++i)
        if (input.samples[i] && input.samples[i]->HasRowsOwed())
            owed.push_back(i);
    // A frame that is looked at whole (c.composed) needs every row.
    if (owed.size() == 1 && !c.paysAllRows && !c.composed
        && mayComposeOn(*input.samples[owed.front()], width, height))
        return int(owed.front());
    for (const std::size_t i : owed)
        input.samples[i]->PayAllRows();
    return -1;
}

int composeInto(ProduceFrameContext& c, KerboVE::KerboVEMediaSample** out, const KerboVE::KerboVEFrameInput& input,
                int width, int height)
{
    if (!c.renderer || !c.manager || !c.wrapper || width <= 0 || height <= 0)
        return -1;
    if (c.stills)
        c.stills->Supply(*c.manager, input.time, QSize(width, height));
    std::vector<pimage::CDIBRef> images(input.samples.size()), masks(input.samples.size());
    for (std::size_t i = 0; i < input.samples.size(); ++i) {
        images[i] = LayerPictureOfSample(input.samples[i]);
        masks[i] = i < input.masks.size() ? LayerMaskOfSample(input.masks[i]) : pimage::CDIBRef();
        const KerboVE::SourceFrame source =
            input.samples[i] ? input.samples[i]->GetSourceFrame() : KerboVE::SourceFrame();
        c.manager->SetMovingLayerImages(images[i], masks[i], int(i), input.time, &source);
    }
    c.renderer->SetLayerManager(c.manager);
    if (!c.sourcesHandedOver) {
        TransitionFrameSources sources;
        sources.frames = c.frames;
        sources.produceRunning = [] { return true; };
        sources.decodeFrame = [frames = c.frames](const MediaFrameKey& key, QSize size, pimage::CDIBRef* picture) {
            return decodeNeighbourFrame(frames, key, size, picture);
        };
        c.renderer->SetTransitionFrameSources(std::move(sources));
        c.sourcesHandedOver = true;
    }
    // The frame is composed in the sample's own rows, bottom row first as
    // the compositor draws; the bitmap over them holds a reference of its
    // own, so whoever keeps the frame keeps the rows.
    SampleRef sample = SampleRef::adopt(takeSample(c, width, height));
    if (!sample)
        return -1;
    sample->AddRef();
    const std::shared_ptr<const void> holder(sample.get(), [](const KerboVE::KerboVEMediaSample* s) {
        const_cast<KerboVE::KerboVEMediaSample*>(s)->Release();
    });
    const gfx::BitmapPtr rows = gfx::Bitmap::Wrap({std::uint32_t(width), std::uint32_t(height)},
                                                  gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                                  sample->GetBuffer(), sample->GetStride(), holder);
    if (!rows)
        return -1;
    // A decoded frame that is the whole frame as it is, is not copied: the
    // frame is composed on its rows and handed on in its sample.
    int taken = -1;
    const CMoLayerRenderer::PictureTaker takes = [&](LayerKey, const gfx::Bitmap& picture) {
        for (std::size_t i = 0; i < input.samples.size(); ++i) {
            const KerboVE::KerboVEMediaSample* s = input.samples[i];
            if (s && mayComposeOn(*s, width, height) && picture.row(0) == s->GetBuffer()
                && picture.stride() == s->GetStride()) {
                taken = int(i);
                return true;
            }
        }
        return false;
    };
    // A decoded picture may come with its rows owed (converted only where
    // read): the one picture the frame is likely composed on pays just the
    // rows drawn on, as they are drawn on; every other picture is read
    // whole by the compositor and pays all of them first.
    const int owing = owingPicture(c, input, width, height);
    PlanesPtr mixed;
    // Whether the owing picture was a side of a dissolve mixed in planes,
    // which reads none of its rows.
    bool mixedOwing = false;
    const CMoLayerRenderer::DissolveTaker mixes = [&](const CMoLayerRenderer::DissolveSides& sides,
                                                      const gfx::BitmapPtr& frame) {
        if (frame != rows || !mixDissolve(sides, frame, &mixed))
            return false;
        const KerboVE::KerboVEMediaSample* owingSample = owing >= 0 ? input.samples[std::size_t(owing)] : nullptr;
        mixedOwing = owingSample
                     && (SampleOfLayerPicture(sides.outgoing) == owingSample
                         || SampleOfLayerPicture(sides.incoming) == owingSample);
        return true;
    };
    const CMoLayerRenderer::PictureReader reads = [&](const QRect& part) {
        if (taken < 0 || taken != owing)
            return;
        const QRect rowsRead = part & QRect(0, 0, width, height);
        // The bitmap's rows are bottom-up.
        if (!rowsRead.isEmpty())
            input.samples[std::size_t(taken)]->PayRows(height - 1 - rowsRead.bottom(), rowsRead.height());
    };
    QRect changed;
    gfx::BitmapPtr frame;
    for (int attempt = 0; attempt < 2; ++attempt) {
        taken = -1;
        mixed.reset();
        mixedOwing = false;
        c.wrapper->BeginDraw();
        frame = c.renderer->RenderFrameOnPicture(c.wrapper, rows, QRect(0, 0, width, height), QPoint(0, 0), 1.0f,
                                                 QSize(width, height), input.time, c.watermark, c.background, takes,
                                                 mixes, &changed, reads);
        c.wrapper->EndDraw();
        // A dissolve mixed in planes read none of the picture's rows; taken
        // for a read, it left every frame after it paying all its rows on
        // this thread, for the rest of the run.
        if (owing < 0 || taken == owing || mixedOwing || attempt > 0)
            break;
        // The picture was read as a layer, rows owed and all: composed
        // again once it holds them.
        input.samples[std::size_t(owing)]->PayAllRows();
        c.paysAllRows = true;
    }
    if (!frame)
        return -1;
    if (mixed && taken < 0)
        sample->SetSourcePlanes(std::move(mixed));
    if (taken >= 0) {
        // Those rows hold the frame now: the layer no longer has the decoded
        // picture to give as a transition's neighbour frame.
        const KerboVE::SourceFrame none;
        c.manager->SetMovingLayerImages(images[std::size_t(taken)], masks[std::size_t(taken)], taken, input.time, &none);
        if (frame != rows) {
            sample = SampleRef::share(input.samples[std::size_t(taken)]);
            sample->SetSourceFrame(KerboVE::SourceFrame());
            // Drawn on behind the sample's back: its content stamp goes.
            sample->GetBuffer();
        }
    }
    if (c.composed)
        c.composed(input.time, frame);
    sample->SetTime(input.time);
    // The encoder compares only the rows drawn on with what their planes
    // convert to (the bitmap's rows are bottom-up); a logo over a clip
    // leaves most rows as they were decoded.
    if (sample->GetSourcePlanes() && (frame == rows || taken >= 0)) {
        const QRect drawn = changed & QRect(0, 0, width, height);
        sample->SetChangedRows(drawn.isEmpty() ? 0 : height - 1 - drawn.bottom(), drawn.isEmpty() ? 0 : drawn.height());
    }
    *out = sample.detach();
    return 0;
}

void releaseContext(void* context)
{
    delete static_cast<std::shared_ptr<ProduceFrameContext>*>(context);
}

} // namespace

int RenderProduceFrame(KerboVE::EngineModel::Enum, KerboVE::KerboVEMediaSample** out,
                       const KerboVE::KerboVEFrameInput* input, std::int32_t width, std::int32_t height, void* context)
{
    if (!out || !input || !context)
        return -1;
    auto* holder = static_cast<std::shared_ptr<ProduceFrameContext>*>(context);
    if (!*holder)
        return -1;
    // The engine's thread calls this: nothing may escape into it.
    try {
        return composeInto(**holder, out, *input, width, height);
    } catch (const std::exception& e) {
        platform::traceFailure(
            QStringLiteral("A produce frame could not be composed: %1").arg(QString::fromUtf8(e.what())));
        return -1;
    }
}

KerboVE::KerboVEFrameCallback MakeProduceFrameCallback(std::shared_ptr<ProduceFrameContext> context)
{
    KerboVE::KerboVEFrameCallback callback;
    callback.function = &RenderProduceFrame;
    callback.drawsStills = context && context->stills;
    callback.context = new std::shared_ptr<ProduceFrameContext>(std::move(context));
    callback.owned = true;
    callback.release = &releaseContext;
    return callback;
}
