#include "composition/RenderProduceFrame.h"

#include "composition/PlaneRows.h"
#include "composition/SamplePictures.h"
#include "engine/FramePlanes.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/PictureToYuv.h"
#include "engine/PlaneMix.h"
#include "engine/YuvToBgra.h"
#include "gfx/Parallel.h"
#include "model/CMediaInfo.h"
#include "platform/Trace.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

// Whether the frame shows the picture unchanged with its top left corner
// at (left, top) in picture order: nothing drawn over it, under it or on it.
// Both keep their bottom row first.
bool showsPictureAt(const gfx::Bitmap& frame, const pimage::CDIBRef& picture, int left, int top)
{
    const int w = picture->GetWidth(), h = picture->GetHeight(), H = frame.height();
    std::atomic<bool> same{true};
    constexpr int kRows = 64;
    gfx::parallelRows((h + kRows - 1) / kRows, [&](int i) {
        for (int r = i * kRows; r < std::min(h, (i + 1) * kRows) && same.load(std::memory_order_relaxed); ++r)
            if (std::memcmp(frame.row(H - 1 - (top + r)) + 4 * std::ptrdiff_t(left), picture->GetRow(h - 1 - r),
                            4 * std::size_t(w))
                != 0)
                same = false;
    });
    return same;
}

// The planes of a whole frame, held together.
struct FramePlaneBytes {
    std::vector<std::uint8_t> y, u, v;
};

// The frame's planes where it shows a photo of the stills alone as its
// picture is, texel onto pixel: the photo's own planes where it lies, the
// frame's pixels converted elsewhere (the background), which then become
// what those planes show.  Null for any other frame, which the encoder
// converts as it is.
PlanesPtr photoPlanes(ProduceFrameContext& c, const gfx::BitmapPtr& frame, double time)
{
    const ProduceStills::Alone& alone = c.stills ? c.stills->ShownAlone() : ProduceStills::Alone();
    if (!alone.layer || !alone.planes || !c.manager)
        return nullptr;
    const int W = frame->width(), H = frame->height();
    const KerboVE::SourcePlanes& photo = *alone.planes;
    const int pw = photo.width, ph = photo.height;
    if (W % 2 || H % 2 || pw % 2 || ph % 2 || pw > W || ph > H)
        return nullptr;
    const pimage::CDIBRef picture = alone.layer->GetDIB(0);
    if (picture.IsEmpty() || picture->GetWidth() != pw || picture->GetHeight() != ph || picture->GetBitCount() != 32)
        return nullptr;
    // Where the compositor lays it: moved by whole pixels only (in the
    // bottom-up frame), whole, at full opacity and in plain mixing.
    const LayerKey key = c.manager->FindLayerIndexByElement(alone.layer->GetOwner().get());
    const LayerTransformState state = c.manager->GetLayerTransformState(key, QSize(W, H), time, 1.0f);
    const gfx::Matrix4x4F& m = state.matrix;
    const int dx = int(m._41), dy = int(m._42);
    if (!(state.opacity >= 100.0f) || c.manager->GetLayerBlendMode(key) != 0 || m._11 != 1 || m._12 != 0
        || m._13 != 0 || m._14 != 0 || m._21 != 0 || m._22 != 1 || m._23 != 0 || m._24 != 0 || m._44 != 1
        || m._41 != float(dx) || m._42 != float(dy)
        || !(state.destination == gfx::RectF{0, 0, float(pw), float(ph)}))
        return nullptr;
    const int left = dx, top = H - ph - dy;
    if (left < 0 || top < 0 || left + pw > W || top + ph > H || left % 2 || top % 2
        || !showsPictureAt(*frame, picture, left, top))
        return nullptr;
    if (pw == W && ph == H)
        return alone.planes;
    auto bytes = std::make_shared<FramePlaneBytes>();
    bytes->y.resize(std::size_t(W) * H);
    bytes->u.resize(std::size_t(W / 2) * (H / 2));
    bytes->v.resize(bytes->u.size());
    auto planes = std::make_shared<KerboVE::SourcePlanes>();
    planes->data[0] = bytes->y.data();
    planes->data[1] = bytes->u.data();
    planes->data[2] = bytes->v.data();
    planes->stride[0] = W;
    planes->stride[1] = planes->stride[2] = W / 2;
    planes->width = W;
    planes->height = H;
    std::uint8_t* const out[3] = {bytes->y.data(), bytes->u.data(), bytes->v.data()};
    for (int r = 0; r < ph; ++r)
        std::memcpy(out[0] + std::ptrdiff_t(top + r) * W + left, photo.data[0] + std::ptrdiff_t(r) * photo.stride[0],
                    std::size_t(pw));
    for (int p = 1; p < 3; ++p)
        for (int r = 0; r < ph / 2; ++r)
            std::memcpy(out[p] + std::ptrdiff_t(top / 2 + r) * (W / 2) + left / 2,
                        photo.data[p] + std::ptrdiff_t(r) * photo.stride[p], std::size_t(pw / 2));
    // Bottom-up rows: picture row 0 is the frame's last.
    std::uint8_t* first = frame->row(H - 1);
    const std::ptrdiff_t stride = -std::ptrdiff_t(frame->stride());
    // A part of the frame around the photo (even corners) into the planes,
    // and its pixels back from them.
    const auto around = [&](int x, int y, int w, int h) {
        if (w <= 0 || h <= 0)
            return;
        std::uint8_t* pixels = first + std::ptrdiff_t(y) * stride + 4 * std::ptrdiff_t(x);
        const std::ptrdiff_t chroma = std::ptrdiff_t(y / 2) * (W / 2) + x / 2;
        std::uint8_t* const into[3] = {out[0] + std::ptrdiff_t(y) * W + x, out[1] + chroma, out[2] + chroma};
        const std::uint8_t* const from[3] = {into[0], into[1], into[2]};
        constexpr int kPairs = 16;
        const int pairs = h / 2;
        gfx::parallelRows((pairs + kPairs - 1) / kPairs, [&](int i) {
            const int pair = i * kPairs, count = std::min(kPairs, pairs - pair);
            KerboVE::convertBgraToYuv420(pixels, stride, w, h, into, planes->stride, pair, count);
            KerboVE::convertYuv420ToBgra(from, planes->stride, w, h, KerboVE::kPlaneColour, pixels, stride, 2 * pair, 2 * count);
        });
    };
    around(0, 0, W, top);
    around(0, top + ph, W, H - top - ph);
    around(0, top, left, ph);
    around(left + pw, top, W - left - pw, ph);
    planes->keep = std::move(bytes);
    return planes;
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
    PlanesPtr mixed;
    const CMoLayerRenderer::DissolveTaker mixes = [&](const CMoLayerRenderer::DissolveSides& sides,
                                                      const gfx::BitmapPtr& frame) {
        return frame == rows && mixDissolve(sides, frame, &mixed);
    };
    c.wrapper->BeginDraw();
    const gfx::BitmapPtr frame =
        c.renderer->RenderFrameOnPicture(c.wrapper, rows, QRect(0, 0, width, height), QPoint(0, 0), 1.0f,
                                         QSize(width, height), input.time, c.watermark, c.background, takes, mixes);
    c.wrapper->EndDraw();
    if (!frame)
        return -1;
    if (mixed && taken < 0)
        sample->SetSourcePlanes(std::move(mixed));
    else if (taken < 0 && frame == rows)
        if (PlanesPtr photo = photoPlanes(c, rows, input.time))
            sample->SetSourcePlanes(std::move(photo));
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
