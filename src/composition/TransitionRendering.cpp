#include "composition/CD2DTransition.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/CMoImageLayer.h"
#include "gfx/Pixels.h"

#include "document/CProject.h"
#include "engine/KerboVEMediaSample.h"
#include "media/DecodeMediaFrame.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CTransitionProperty.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// One image's builder and the progress it is given.
struct Slot {
    TransitionBuilderPtr builder;
    float progress = 0;
};

bool isOutgoingOnlyKind(int kind)
{
    switch (kind) {
    case TransitionKind::Barn: case TransitionKind::Insert: case TransitionKind::DepositUp:
    case TransitionKind::Blinds: case TransitionKind::Checkerboard: case TransitionKind::Skew:
    case TransitionKind::RoundZoom: case TransitionKind::ZigZag: case TransitionKind::Iris:
    case TransitionKind::RadialWipe: case TransitionKind::Wheel: case TransitionKind::Strips:
    case TransitionKind::PuzzleOut: case TransitionKind::Spiral: case TransitionKind::RandomDissolve:
    case TransitionKind::RandomBars:
        return true;
    default:
        return false;
    }
}

// A rectangle given by its edges, as the transition clips are worked out.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

} // namespace

MediaFrameKey TransitionBoundaryFrameKey(const CTElement& neighbour, int direction, double fps)
{
    switch (neighbour.GetTypeCode()) {
    case ElementTypeCode::Image:
        return MakeMediaFrameKey(neighbour.GetMediaId(), 0.0);
    case ElementTypeCode::Video:
        return MakeMediaFrameKey(neighbour.GetMediaId(), direction == 0
                                                             ? neighbour.GetSourceEnd() - (fps > 0 ? 1.0 / fps : 0.0)
                                                             : neighbour.GetSourceBegin());
    default:
        return MediaFrameKey();
    }
}

void CMoLayerRenderer::SetTransitionFrameSources(TransitionFrameSources sources)
{
    std::lock_guard<std::mutex> lock(sourcesMutex_);
    options_.transitions = std::move(sources);
    direct_ = DirectFrame();
}

TransitionFrameSources CMoLayerRenderer::transitionSources() const
{
    std::lock_guard<std::mutex> lock(sourcesMutex_);
    return options_.transitions;
}

bool CMoLayerRenderer::PrepareTransition(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                         const std::shared_ptr<CTransitionProperty>& transition, float scale,
                                         QSize project, double time, TransitionRenderInfo& info)
{
    const LayerManagerPtr manager = manager_;
    if (!manager || !wrapper || !transition)
        return false;
    const double begin = transition->GetBeginTime();
    const double duration = transition->GetEndTime() - begin;
    // A transition without length has no defined progress; it counts as
    // run through, never as infinite or not a number.
    float p = 1.0f;
    if (duration >= 1e-6 && std::isfinite(time)) {
        const double v = (time - begin) / duration;
        p = std::isfinite(v) ? float(v) : 1.0f;
    }
    const int direction = transition->GetDirection() ? 1 : 0;
    CTElement* connected = transition->GetConnectedElement();
    info.atEnd = direction;
    // A connected pair shares one run: 0 to 0.5 over the end of the
    // outgoing clip, 0.5 to 1 over the beginning of the incoming one.
    if (connected) {
        p *= 0.5f;
        if (direction == 0)
            p += 0.5f;
    }
    const float q = 1.0f - p;

    // Slot a is the drawn layer's image, slot b the neighbour's.
    Slot a, b;
    Slot& outgoing = direction ? a : b;
    Slot& incoming = direction ? b : a;
    const int kind = transition->GetKind();
    auto fill = [kind](Slot& slot, float progress) {
        slot.builder = MakeTransitionBuilder(kind);
        slot.progress = progress;
    };
    const double W = std::trunc(double(project.width()) * double(scale) + 0.5);
    const double H = std::trunc(double(project.height()) * double(scale) + 0.5);
    constexpr double kPi = 3.1415927;
    auto lay = [&info](int outgoingOnTop, int useBackdrop) {
        info.outgoingOnTop = outgoingOnTop;
        info.useBackdrop = useBackdrop;
    };

    switch (kind) {
    case TransitionKind::SlideLeft:
    case TransitionKind::SlideRight:
    case TransitionKind::SlideTop:
    case TransitionKind::SlideBottom:
        fill(outgoing, p);
        outgoing.builder->size = std::int32_t(kind == TransitionKind::SlideTop || kind == TransitionKind::SlideBottom ? H : W);
        lay(1, 0);
        break;
    case TransitionKind::Fade:
        fill(outgoing, p);
        fill(incoming, q);
        lay(1, 1);
        break;
    case TransitionKind::Fold: {
        fill(a, p);
        const double half = double(float(W) / 2.0f);
        if (direction == 0) {
            const double c = std::cos(double(q) * kPi);
            const int s = int(std::trunc(half - c * half + 0.5));
            a.builder->left = 0;
            a.builder->size = s;
            info.outgoingClip = edges(0, 0, s, int(H));
            lay(0, 0);
        } else {
            const double c = std::cos(double(p) * kPi);
            a.builder->left = 1;
            info.incomingClip = edges(int(W) / 2 + int(std::trunc(c * half)), 0, int(W), int(H));
            lay(1, 0);
        }
        break;
    }
    case TransitionKind::Pixelate:
        fill(a, p);
        fill(b, p);
        info.currentOpacity = direction == 0 ? int(std::trunc(100.0 * double(p))) : int(std::trunc(100.0 - 100.0 * double(p)));
        info.neighbourOpacity = 100 - info.currentOpacity;
        lay(0, 0);
        break;
    case TransitionKind::FadeThroughBlack: {
        fill(a, p);
        fill(b, q);
        info.currentOpacity = 100;
        info.neighbourOpacity = 0;
        // At v = 1 the clip is drawn at its full fade: hiding it there too
        // left the cut of a connected pair, where neither side shows, a
        // frame of whatever lies beneath.
        const float v = direction == 0 ? 2.0f - 2.0f * p : 2.0f * p;
        const bool hidden = v > 1.0f && v <= 2.0f;
        if (hidden)
            info.currentOpacity = 0;
        if (direction == 0) {
            a.progress = v;
            b.progress = hidden ? 2.0f - v : v;
        } else {
            a.progress = hidden ? 2.0f - v : v;
        }
        lay(0, 1);
        break;
    }
    case TransitionKind::PuzzleIn:
        if (connected) {
            fill(incoming, q);
            incoming.builder->left = 0;
        } else {
            fill(a, direction == 0 ? q : p);
            a.builder->left = direction;
        }
        lay(0, 0);
        break;
    case TransitionKind::Stretch:
        if (connected) {
            fill(a, p);
            fill(b, p);
            outgoing.builder->left = 1;
            incoming.builder->left = 0;
        } else {
            fill(a, p);
            a.builder->left = direction;
        }
        lay(0, 0);
        break;
    case TransitionKind::Flip:
        if (connected) {
            fill(a, p);
            fill(b, 0.5f);
        } else {
            fill(a, direction == 0 ? std::max(p, 0.5f) : std::min(p, 0.5f));
        }
        lay(0, 0);
        break;
    case TransitionKind::FadeThroughWhite: {
        fill(a, p);
        info.currentOpacity = 100;
        info.neighbourOpacity = 0;
        const float v = direction == 0 ? 2.0f - 2.0f * p : 2.0f * p;
        if (v > 1.0f && v <= 2.0f) { // drawn at v = 1, as fading through black
            info.currentOpacity = 0;
            a.progress = 2.0f - v;
        } else {
            a.progress = v;
        }
        lay(0, 0);
        break;
    }
    case TransitionKind::Ripple:
        fill(outgoing, p);
        fill(incoming, q);
        lay(0, 0);
        break;
    case TransitionKind::CircleStretch:
        fill(a, p);
        fill(b, p);
        incoming.builder->left = 1;
        outgoing.builder->left = 0;
        lay(0, 0);
        break;
    case TransitionKind::Cube:
        fill(a, p);
        a.builder->left = direction;
        if (connected) {
            fill(b, p);
            b.builder->left = 1 - direction;
        }
        lay(0, 0);
        break;
    case TransitionKind::GradientWipe:
        fill(outgoing, p);
        outgoing.builder->left = 1;
        fill(incoming, q);
        incoming.builder->left = 0;
        if (!connected && direction == 0)
            b.progress = q;
        lay(0, 0);
        break;
    default:
        if (isOutgoingOnlyKind(kind)) {
            fill(outgoing, p);
            lay(1, 1);
        }
        // Any other kind: both images unchanged, the outgoing one on top.
        break;
    }

    if (a.builder) {
        a.builder->progress = a.progress;
        info.currentChain = a.builder->CreateEffects(wrapper);
        info.currentMatrix = a.builder->GetTransform();
    }
    if (b.builder) {
        b.builder->progress = b.progress;
        info.neighbourChain = b.builder->CreateEffects(wrapper);
        info.neighbourMatrix = b.builder->GetTransform();
    }

    if (!connected) {
        info.neighbourPicture.Reset();
        info.neighbourKey = kNoLayerKey;
        return false;
    }
    // The neighbour is the track's previous layer for a transition at the
    // beginning, the next one at the end; a stack that left an element out
    // is searched instead.
    LayerKey neighbourKey = MakeLayerKey(LayerKeyTrack(key), LayerKeyLayer(key) + (direction ? 1 : -1));
    MoLayerPtr layer = manager->GetLayer(neighbourKey);
    if (!layer || layer->GetOwner().get() != connected) {
        neighbourKey = manager->FindLayerIndexByElement(connected);
        layer = manager->GetLayer(neighbourKey);
    }
    // Held while the neighbour is read.
    const ElementPtr neighbour = layer ? layer->GetOwner() : connected->weak_from_this().lock();
    info.neighbourKey = layer ? neighbourKey : kNoLayerKey;
    if (!neighbour) {
        info.neighbourPicture.Reset();
        return false;
    }
    info.neighbourPicture = neighbourFrame(*neighbour, info.neighbourKey, direction, project);
    const bool found = neighbour->GetTypeCode() == ElementTypeCode::Text || !info.neighbourPicture.IsEmpty();
    // With both clips at hand the incoming one lies whole under the fading
    // outgoing one, so the pair mixes as (1 - p) out + p in; fading it in as
    // well would darken the middle towards what lies beneath.  Alone it
    // still fades in from the background.
    if (found && kind == TransitionKind::Fade) {
        (direction ? info.neighbourChain : info.currentChain).reset();
        // The outgoing picture fades by its progress over the incoming one.
        info.dissolveShare = std::clamp(1.0f - p, 0.0f, 1.0f);
    }
    return found;
}

bool CMoLayerRenderer::showsWholeFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                       const pimage::CDIBRef& picture, QSize frame, float scale, QSize project,
                                       double time)
{
    const LayerManagerPtr manager = manager_;
    if (!manager || picture.IsEmpty() || picture->GetSize() != frame || !manager->IsMovingImageLayer(key)
        || manager->GetLayerBlendMode(key) != 0)
        return false;
    const FilterEffectChains chains = BuildFilterEffectChains(wrapper, manager, key, 1.0f, scale, time);
    if (!chains.image->empty() || !chains.backdrop->empty())
        return false;
    const LayerTransformState state = manager->GetLayerTransformState(key, project, time, 1.0f);
    gfx::Matrix4x4F place;
    place._11 = scale;
    place._22 = scale;
    const gfx::Matrix4x4F m = MultiplyMatrix4x4F(state.matrix, place);
    // Unmoved at full size, as a picture that becomes the background is.
    if (!(state.opacity >= 100.0f) || m._11 != 1 || m._12 != 0 || m._14 != 0 || m._21 != 0 || m._22 != 1
        || m._24 != 0 || m._44 != 1 || m._41 != 0 || m._42 != 0)
        return false;
    const gfx::RectF& r = state.destination;
    if (r.right > r.left && r.bottom > r.top
        && (r.left > 0 || r.top > 0 || r.right < float(frame.width()) || r.bottom < float(frame.height())))
        return false;
    int pooled = 0;
    const LayerDrawContext context = MakeLayerDrawContext(wrapper, nullptr, project, scale, QPoint(), time, &pooled);
    return !manager->RenderLayerMask(key, context);
}

bool CMoLayerRenderer::offerDissolve(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                     const std::shared_ptr<CTransitionProperty>& transition,
                                     const gfx::BitmapPtr& target, QRect rect, QPoint offset, float scale,
                                     QSize project, double time, const DissolveTaker& dissolves)
{
    const LayerManagerPtr manager = manager_;
    if (!manager || !target || !transition || transition->GetKind() != TransitionKind::Fade
        || !transition->GetConnectedElement() || !gfx::isPremultipliedBgra8(*target) || offset != QPoint()
        || rect != QRect(0, 0, target->width(), target->height()) || !manager->IsLayerReady(key))
        return false;
    TransitionRenderInfo info;
    if (!PrepareTransition(wrapper, key, transition, scale, project, time, info) || info.dissolveShare < 0
        || info.neighbourKey == kNoLayerKey)
        return false;
    const MoLayerPtr neighbour = manager->GetLayer(info.neighbourKey);
    if (!neighbour)
        return false;
    // The neighbour's boundary frame at the time the transition drawing
    // shows it.
    const double fps = frameRate();
    const double neighbourTime = info.atEnd ? neighbour->GetStartTime()
                                            : neighbour->GetStartTime() + neighbour->GetDuration()
                                                  - (fps > 0 ? 1.0 / fps : 0.0);
    const QSize frame = rect.size();
    const pimage::CDIBRef own = manager->GetLayerDIB(key);
    if (!showsWholeFrame(wrapper, key, own, frame, scale, project, time)
        || !showsWholeFrame(wrapper, info.neighbourKey, info.neighbourPicture, frame, scale, project, neighbourTime))
        return false;
    DissolveSides sides;
    sides.outgoing = info.atEnd ? own : info.neighbourPicture;
    sides.incoming = info.atEnd ? info.neighbourPicture : own;
    sides.outgoingShare = info.dissolveShare;
    return dissolves(sides, target);
}

pimage::CDIBRef CMoLayerRenderer::neighbourFrame(const CTElement& neighbour, LayerKey neighbourKey, int direction,
                                                 QSize project)
{
    const int type = neighbour.GetTypeCode();
    if (type != ElementTypeCode::Image && type != ElementTypeCode::Video)
        return pimage::CDIBRef();
    const LayerManagerPtr manager = manager_;
    if (type == ElementTypeCode::Image && manager && neighbourKey != kNoLayerKey) {
        const pimage::CDIBRef own = manager->GetLayerDIB(neighbourKey);
        if (!own.IsEmpty())
            return own;
    }
    const TransitionFrameSources sources = transitionSources();
    if (!sources.frames)
        return pimage::CDIBRef();
    const MediaFrameKey key = TransitionBoundaryFrameKey(neighbour, direction, frameRate());
    // The neighbour's layer often still holds that very frame, as the
    // engine decoded it (the outgoing clip's last frame just drawn).
    const auto ownFrame = [&](QSize size) {
        if (type != ElementTypeCode::Video || !manager || neighbourKey == kNoLayerKey)
            return pimage::CDIBRef();
        KerboVE::SourceFrame source;
        const pimage::CDIBRef own = manager->GetLayerFramePicture(neighbourKey, &source);
        if (own.IsEmpty() || !sources.frames->DecodesTo(key, size, source, own->GetSize()))
            return pimage::CDIBRef();
        return own;
    };
    pimage::CDIBRef picture;
    if (sources.produceRunning && sources.produceRunning()) {
        {
            std::lock_guard<std::mutex> lock(sourcesMutex_);
            if (direct_.key == key && direct_.size == project && !direct_.picture.IsEmpty())
                return direct_.picture;
        }
        QSize size = project;
        picture = ownFrame(project);
        if (picture.IsEmpty()) {
            if (!sources.decodeFrame || !sources.decodeFrame(key, project, &picture))
                DecodeMediaFrame(*sources.frames, key, &picture, &size);
            ++boundaryDecodes_;
        }
        std::lock_guard<std::mutex> lock(sourcesMutex_);
        direct_ = DirectFrame{key, project, picture};
        return picture;
    }
    QSize size;
    if (type == ElementTypeCode::Video) {
        const float factor = sources.proxyFactor ? sources.proxyFactor()
                                                 : (CProject::Current() ? CProject::Current()->GetProxyChoice().factor : 1.0f);
        if (const auto* media = dynamic_cast<const CTMedia*>(&neighbour))
            size = media->GetPreviewSize(factor);
    }
    // Only a video frame is decoded on a miss; a still waits for the
    // layer decode thread.
    if (!sources.frames->Get(key, &picture, &size, type != ElementTypeCode::Video))
        platform::traceWarning(QStringLiteral("Get Frame From Cache failed"));
    return picture;
}
