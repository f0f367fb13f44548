/*
 * Keeps a timeline's layers in a list of track containers and answers questions about them for
 * drawing, selection and editing. A LayerKey packs a track position and a layer position, so a key
 * is good only while the stack keeps its shape. Most methods take the one lock, find the layer
 * through layerAt and pass the question on, with a neutral answer when the key names nothing.
 * AddTrack and AddLayer build the stack, setImages feeds pictures by track and time, and
 * editImageProperty changes placement through the owning element's controller. The lock is
 * recursive because public methods call one another while they hold it.
 */
#include "composition/CMoMultiLayerManager.h"

#include "commands/CCommandHistory.h"
#include "commands/ImagePropertyCommands.h"
#include "composition/CMoAnnotationLayer.h"
#include "composition/CMoImageLayer.h"
#include "composition/CMoMovingImageLayer.h"
#include "composition/CMoOverlayLayer.h"
#include "composition/CMoCaptionLayer.h"
#include "composition/CMoTextLayer.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CPropertyLayer.h"
#include "model/properties/CTransitionProperty.h"

#include <QFileInfo>
#include <cmath>

namespace {

// nextLayerName writes this word and layerNumberOf reads it back, so both must use the same one or
// the numbering starts over.
const QString kLayerNameBase = QStringLiteral("Layer");

using Guard = std::lock_guard<std::recursive_mutex>;

// True while the base scale, base offset and transform all hold their starting values, which
// applyBasePlacement takes as leave to overwrite them. The comparison is exact: a base scale of
// 1.001 already counts as placed.
bool isDefaultPlacement(const CImageProperty& p)
{
    const ImageTransform& t = p.transform;
    return p.internalScaleX == 1.0f && p.internalScaleY == 1.0f && p.internalOffsetX == 0 && p.internalOffsetY == 0
        && t == ImageTransform();
}

// The layer's transition in or out that runs at the time, if any.
std::shared_ptr<CTransitionProperty> transitionAt(const CMoLayer& layer, double time)
{
    // The transition in is asked first, so it wins when both spans hold the time. SpanHoldsTime
    // takes a start and a length, hence the subtraction.
    for (auto t : {layer.GetInTransition(), layer.GetOutTransition()})
        if (t && SpanHoldsTime(t->GetBeginTime(), t->GetEndTime() - t->GetBeginTime(), time))
            return t;
    return nullptr;
}

// Its picture comes back with the next frame that shows it.
void letGoOfPictures(CMoLayer& layer)
{
    // The second argument is the pending flag that AddLayer passes too: a moving layer is marked
    // as waiting for a picture, any other layer is not.
    layer.SetDIB(pimage::CDIBRef(), layer.IsMovingImageLayer(), 0);
    layer.SetMaskDIB(pimage::CDIBRef(), 0);
}

} // namespace

void ResetLayerSourceInfo(LayerSource& info)
{
    info = LayerSource();
    // Set apart from the other fields, so the kind is 0 whatever default LayerSource gives it.
    info.kind = 0;
}

CMoMultiLayerManager::CMoMultiLayerManager(LayerManagerServices services) : services_(std::move(services)) {}

CMoMultiLayerManager::~CMoMultiLayerManager()
{
    Clear();
}

// Takes no lock itself, so the caller must hold it. Both positions are checked against the current
// stack: with two tracks, a key for track 2 gives null, as does a slot that holds no layer.
MoLayerPtr CMoMultiLayerManager::layerAt(LayerKey key) const
{
    const int t = LayerKeyTrack(key), l = LayerKeyLayer(key);
    if (t < 0 || l < 0 || t >= int(tracks_.size()) || !tracks_[std::size_t(t)])
        return nullptr;
    const auto& layers = tracks_[std::size_t(t)]->layers;
    return l < int(layers.size()) ? layers[std::size_t(l)] : nullptr;
}

gfx::BitmapPtr CMoMultiLayerManager::RenderLayer(LayerKey key, const LayerDrawContext& context, float factor)
{
    // The lock stays held while the layer renders, so calls from other threads wait until the
    // bitmap is ready.
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->Render(context, factor) : nullptr;
}

gfx::BitmapPtr CMoMultiLayerManager::RenderLayerMask(LayerKey key, const LayerDrawContext& context)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->RenderMask(context) : nullptr;
}

pimage::CDIBRef CMoMultiLayerManager::GetLayerDIB(LayerKey key)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->GetDIB(0) : pimage::CDIBRef();
}

pimage::CDIBRef CMoMultiLayerManager::GetLayerFramePicture(LayerKey key, KerboVE::SourceFrame* source)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    // The cast gives null both for another kind of layer and for a missing one, so both cases go
    // on below.
    if (const auto* framed = dynamic_cast<const CMoImageLayer*>(layer.get()))
        return framed->GetFramePicture(source);
    // The caller's frame description is reset, so it can't keep the values of an earlier layer
    // next to this layer's picture.
    if (source)
        *source = KerboVE::SourceFrame();
    return layer ? layer->GetDIB(0) : pimage::CDIBRef();
}

QRect CMoMultiLayerManager::GetLayerDIBRect(LayerKey key)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->GetDIBRect(0) : QRect();
}

QSize CMoMultiLayerManager::GetLayerImageSize(LayerKey key)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    // Zero by zero is spelled out because a default QSize is -1 by -1 in Qt.
    if (!layer)
        return QSize(0, 0);
    const pimage::CDIBRef dib = layer->GetDIB(0);
    if (!dib.IsEmpty())
        return dib->GetSize();
    // A text lays out its own picture; a picture layer off screen knows
    // the size of the picture it will show.
    return layer->GetDIBRect(0).size();
}

std::vector<std::shared_ptr<CLayerProperty>> CMoMultiLayerManager::GetActiveFilterProperties(LayerKey key, double time)
{
    std::vector<std::shared_ptr<CLayerProperty>> out;
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    if (!layer)
        return out;
    // Each row gives at most one property, the first whose span holds the time, and the result
    // follows the order of the rows. Two overlapping effects on one row therefore yield one entry,
    // while the same two on separate rows yield both.
    for (const auto& row : layer->GetPropertyLayers()) {
        if (!row)
            continue;
        for (const auto& p : row->GetProperties())
            if (p && SpanHoldsTime(p->GetBeginTime(), p->GetEndTime() - p->GetBeginTime(), time)) {
                out.push_back(p);
                break;
            }
    }
    return out;
}

int CMoMultiLayerManager::GetTransitionAt(LayerKey key, double time, std::shared_ptr<CTransitionProperty>* transition)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    std::shared_ptr<CTransitionProperty> t = layer ? transitionAt(*layer, time) : nullptr;
    // On this path the caller's pointer is left as it was, so it may be read only after a return
    // of 1.
    if (!t)
        return 0;
    if (transition)
        *transition = std::move(t);
    return 1;
}

int CMoMultiLayerManager::LayerHasTextEffects(LayerKey key)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer && layer->IsTextLayer() && layer->HasTextEffects() ? 1 : 0;
}

gfx::BitmapPtr CMoMultiLayerManager::LayoutTextLayer(LayerKey key, const pimage::CDirect2DContextWrapperPtr& wrapper,
                                                     const gfx::BitmapPtr& placed, QSize canvas, float factor)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer && layer->IsTextLayer() ? layer->LayoutText(wrapper, placed, canvas, factor) : nullptr;
}

// Name serves both as the method here and as the question put to the layer, so a line added below
// needs a member of that name on CMoLayer and a declaration in the class.
#define VELMORA_KIND_QUESTION(Name)                                                                                    \
    int CMoMultiLayerManager::Name(LayerKey key)                                                                       \
    {                                                                                                                  \
        Guard lock(lock_);                                                                                              \
        const MoLayerPtr layer = layerAt(key);                                                                         \
        return layer ? layer->Name() : 0;                                                                              \
    }
VELMORA_KIND_QUESTION(IsCaptionLayer)
VELMORA_KIND_QUESTION(IsOverlayLayer)
VELMORA_KIND_QUESTION(IsTextLayer)
VELMORA_KIND_QUESTION(IsAnnotationLayer)
VELMORA_KIND_QUESTION(IsMovingImageLayer)
#undef VELMORA_KIND_QUESTION

int CMoMultiLayerManager::IsCaptionShown(LayerKey key, double time, double fps)
{
    // A caption gives way to any caption on a higher enabled track that overlaps the current
    // frame. Captions whose owner is disabled neither show nor hide others, while a caption
    // without an owner counts as enabled.
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    if (!layer || !layer->IsCaptionLayer())
        return 0;
    const auto owner = layer->GetOwner();
    if (owner && !owner->IsEnabled())
        return 0;
    // Without a usable frame rate the frame has no length, and the test below looks at a single
    // moment.
    const double frame = fps > 0 ? 1.0 / fps : 0.0;
    // Containers above this one hold the tracks above it in the timeline;
    // a disabled track has no layers to hide it with.
    for (std::size_t t = std::size_t(LayerKeyTrack(key)) + 1; t < tracks_.size(); ++t) {
        if (!tracks_[t]->enabled)
            continue;
        for (const auto& other : tracks_[t]->layers) {
            if (!other || !other->IsCaptionLayer())
                continue;
            const auto otherOwner = other->GetOwner();
            if (otherOwner && !otherOwner->IsEnabled())
                continue;
            // The frame runs from time to time + frame, and the small margin keeps captions that
            // merely touch it from counting. At time 2.0 and 25 fps it ends at 2.04: a caption
            // that begins at 2.03 hides this one, while one that begins at 2.04 or ends at 2.0
            // does not.
            const double begin = other->GetStartTime(), end = begin + other->GetDuration();
            if (begin < time + frame - 1e-6 && end > time + 1e-6)
                return 0;
        }
    }
    return 1;
}

int CMoMultiLayerManager::GetLayerBlendMode(LayerKey key)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->GetBlendMode() : 0;
}

std::shared_ptr<CImageProperty> CMoMultiLayerManager::GetLayerImagePropertyAt(LayerKey key, double time)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->GetImagePropertyAt(time) : nullptr;
}

gfx::Matrix4x4F CMoMultiLayerManager::GetLayerBackdropMatrix(LayerKey key, QSize size, double time)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->GetBackdropMatrix(size, time) : gfx::Matrix4x4F::Identity();
}

LayerTransformState CMoMultiLayerManager::GetLayerTransformState(LayerKey key, QSize size, double time, float factor)
{
    Guard lock(lock_);
    const MoLayerPtr layer = layerAt(key);
    return layer ? layer->GetTransformState(size, time, factor) : LayerTransformState();
}

void CMoMultiLayerManager::SetLayerPoints(LayerKey key, std::vector<gfx::PointF> points)
{
    Guard lock(lock_);
    if (const MoLayerPtr layer = layerAt(key))
        layer->SetAlignPoints(std::move(points));
}

MoLayerPtr CMoMultiLayerManager::GetLayer(LayerKey key)
{
    Guard lock(lock_);
    return layerAt(key);
}

int CMoMultiLayerManager::IsLayerActiveAt(LayerKey key, double time)
{
    // GetLayer has let go of the lock by the time the layer is asked; the shared pointer keeps the
    // layer alive meanwhile.
    const MoLayerPtr layer = GetLayer(key);
    return layer && SpanHoldsTime(layer->GetStartTime(), layer->GetDuration(), time) ? 1 : 0;
}

int CMoMultiLayerManager::IsLayerReady(LayerKey key)
{
    const MoLayerPtr layer = GetLayer(key);
    return layer ? layer->IsReady() : 0;
}

LayerKey CMoMultiLayerManager::FindLayerIndexByElement(const CTElement* element)
{
    Guard lock(lock_);
    // Without this check a null element would match the first layer that has no owner.
    if (!element)
        return kNoLayerKey;
    for (std::size_t t = 0; t < tracks_.size(); ++t)
        for (std::size_t l = 0; l < tracks_[t]->layers.size(); ++l)
            if (tracks_[t]->layers[l] && tracks_[t]->layers[l]->GetOwner().get() == element)
                return MakeLayerKey(std::int32_t(t), std::int32_t(l));
    return kNoLayerKey;
}

MoLayerPtr CMoMultiLayerManager::GetLayerByElement(const CTElement* element)
{
    // Held across both calls so that the key still points at the same layer when layerAt uses it.
    // The search takes the lock a second time, which the recursive mutex allows.
    Guard lock(lock_);
    return layerAt(FindLayerIndexByElement(element));
}

void CMoMultiLayerManager::ClearElementLayerImage(const CTElement* element)
{
    Guard lock(lock_);
    // Goes up before the search, so it counts the request even when no layer belongs to the
    // element.
    ++generation_;
    if (const MoLayerPtr layer = layerAt(FindLayerIndexByElement(element)))
        layer->ClearImage();
}

void CMoMultiLayerManager::SelectLayerByElement(const CTElement* element)
{
    {
        // The old selection is cleared everywhere first, so at most one layer ends up selected. A
        // null element stops after this step and leaves nothing selected.
        Guard lock(lock_);
        for (const auto& track : tracks_)
            for (const auto& layer : track->layers)
                if (layer)
                    layer->SetSelected(0);
    }
    if (!element)
        return;
    Guard lock(lock_);
    if (const MoLayerPtr layer = layerAt(FindLayerIndexByElement(element)))
        layer->SetSelected(1);
}

LayerKey CMoMultiLayerManager::GetSelectedLayerIndex()
{
    Guard lock(lock_);
    for (std::size_t t = 0; t < tracks_.size(); ++t)
        for (std::size_t l = 0; l < tracks_[t]->layers.size(); ++l)
            if (tracks_[t]->layers[l] && tracks_[t]->layers[l]->IsSelected())
                return MakeLayerKey(std::int32_t(t), std::int32_t(l));
    return kNoLayerKey;
}

double CMoMultiLayerManager::playheadTime() const
{
    return services_.playheadTime ? services_.playheadTime() : 0.0;
}

QSize CMoMultiLayerManager::canvasSize() const
{
    if (services_.canvasSize)
        return services_.canvasSize();
    const ProjectCanvasValues v = CTDocument::GetProjectCanvasValues();
    return QSize(v.width, v.height);
}

std::vector<MoLayerPtr> CMoMultiLayerManager::GetLayersAtPlayhead()
{
    // Read before this method takes the lock, so it does not hold the stack while the playhead
    // callback runs.
    const double t = playheadTime();
    std::vector<MoLayerPtr> out;
    Guard lock(lock_);
    for (const auto& track : tracks_) {
        bool any = false;
        for (const auto& layer : track->layers)
            if (layer && SpanHoldsTime(layer->GetStartTime(), layer->GetDuration(), t)) {
                out.push_back(layer);
                any = true;
            }
        // A track with nothing at the playhead still adds a null entry. Positions in the result
        // match track numbers only while no track has two layers at that time, since each of them
        // gets an entry.
        if (!any)
            out.push_back(nullptr);
    }
    return out;
}

std::vector<MoLayerPtr> CMoMultiLayerManager::GetAllLayers()
{
    std::vector<MoLayerPtr> out;
    Guard lock(lock_);
    for (const auto& track : tracks_)
        out.insert(out.end(), track->layers.begin(), track->layers.end());
    return out;
}

LayerContainerPtr CMoMultiLayerManager::GetTrackContainer(int track)
{
    Guard lock(lock_);
    return track >= 0 && track < int(tracks_.size()) ? tracks_[std::size_t(track)] : nullptr;
}

int CMoMultiLayerManager::GetLayerIndexAt(int track, double time)
{
    Guard lock(lock_);
    if (track < 0 || track >= int(tracks_.size()))
        return -1;
    const auto& layers = tracks_[std::size_t(track)]->layers;
    for (std::size_t l = 0; l < layers.size(); ++l)
        if (layers[l] && SpanHoldsTime(layers[l]->GetStartTime(), layers[l]->GetDuration(), time))
            return int(l);
    return -1;
}

int CMoMultiLayerManager::GetLayerIndexAtPlayhead(int track)
{
    return GetLayerIndexAt(track, playheadTime());
}

MoLayerPtr CMoMultiLayerManager::GetTrackLayerAt(int track, double time)
{
    Guard lock(lock_);
    // An index of 0 or more also proves that the track number was in range, so the lookup below
    // needs no check of its own. The lock spans both steps to keep that true.
    const int l = GetLayerIndexAt(track, time);
    return l < 0 ? nullptr : tracks_[std::size_t(track)]->layers[std::size_t(l)];
}

MoLayerPtr CMoMultiLayerManager::GetTrackLayerAtPlayhead(int track)
{
    return GetTrackLayerAt(track, playheadTime());
}

int CMoMultiLayerManager::GetTrackCount()
{
    Guard lock(lock_);
    return int(tracks_.size());
}

int CMoMultiLayerManager::AddTrack(int trackId)
{
    Guard lock(lock_);
    ++generation_;
    // The id is compared with the number of tracks, not with the ids already stored. With three
    // tracks, ids 0 to 2 are refused with -1, while 3, 7 or a negative id is appended at position
    // 3. The returned position can thus differ from the id.
    if (trackId >= 0 && trackId < int(tracks_.size()))
        return -1;
    auto container = std::make_shared<CMoLayerContainer>();
    container->trackId = trackId;
    tracks_.push_back(container);
    return int(tracks_.size()) - 1;
}

void CMoMultiLayerManager::DisableTrack(int track)
{
    Guard lock(lock_);
    ++generation_;
    // The container and its layers stay in place, so existing keys remain good; IsCaptionShown
    // then skips the track when it looks for captions above.
    if (track >= 0 && track < int(tracks_.size()))
        tracks_[std::size_t(track)]->enabled = 0;
}

int CMoMultiLayerManager::IsTrackEnabled(int track)
{
    Guard lock(lock_);
    return track >= 0 && track < int(tracks_.size()) ? tracks_[std::size_t(track)]->enabled : 0;
}

void CMoMultiLayerManager::Clear()
{
    // Declared before the guard so that it is destroyed after it: the containers are released once
    // the lock is free, and layer destructors do not run under it.
    std::vector<LayerContainerPtr> dropped;
    Guard lock(lock_);
    ++generation_;
    dropped.swap(tracks_);
    // A negative number means not counted, which makes nextLayerName scan the stack again.
    largestLayerNumber_ = -1;
}

void CMoMultiLayerManager::TakeTracksFrom(CMoMultiLayerManager& other)
{
    if (&other == this)
        return;
    // Both lists outlive the guard below, so the replaced tracks are released without the lock.
    // The two managers' locks are taken one after the other and not nested here, so two stacks
    // taking from each other can't block each other in this method.
    std::vector<LayerContainerPtr> taken, old;
    {
        Guard lock(other.lock_);
        taken.swap(other.tracks_);
        other.largestLayerNumber_ = -1;
    }
    Guard lock(lock_);
    ++generation_;
    ++other.generation_;
    old.swap(tracks_);
    tracks_ = std::move(taken);
    largestLayerNumber_ = -1;
}

// Pictures and videos are built here directly. For the other known kinds the makeLayer service is
// asked first, and a built-in layer steps in when there is no service or it returns null. An
// unknown kind gives null, and AddLayer then adds no layer.
MoLayerPtr CMoMultiLayerManager::makeLayer(int kind) const
{
    switch (kind) {
    case LayerKind::Image: return std::make_shared<CMoImageLayer>();
    case LayerKind::Video: return std::make_shared<CMoMovingImageLayer>();
    case LayerKind::Caption: {
        MoLayerPtr made = services_.makeLayer ? services_.makeLayer(kind) : nullptr;
        return made ? made : std::make_shared<CMoCaptionLayer>();
    }
    case LayerKind::Overlay:
    case LayerKind::Annotation: {
        MoLayerPtr made = services_.makeLayer ? services_.makeLayer(kind) : nullptr;
        if (made)
            return made;
        if (kind == LayerKind::Overlay)
            return std::make_shared<CMoOverlayLayer>();
        return std::make_shared<CMoAnnotationLayer>();
    }
    case LayerKind::Text: {
        // Text has a layer of its own here; the tools may hand over theirs.
        MoLayerPtr made = services_.makeLayer ? services_.makeLayer(kind) : nullptr;
        return made ? made : std::make_shared<CMoTextLayer>();
    }
    default: return nullptr;
    }
}

namespace {
// The number a layer's name holds: "Layer" is 1, "Layer N" is N; any other
// name holds none (0). Only the plain decimal form counts ("+3" and "03"
// do not).
int layerNumberOf(const QString& name)
{
    if (name == kLayerNameBase)
        return 1;
    if (!name.startsWith(kLayerNameBase))
        return 0;
    const QString rest = name.mid(kLayerNameBase.size()).trimmed();
    bool ok = false;
    const int n = rest.toInt(&ok);
    // Writing the number out again and comparing is what refuses forms toInt would accept. "Layer
    // 12" and "Layer12" both give 12, "Layer 03" reads as 3 but is written "3" and so gives 0, and
    // "Layers" fails to convert.
    return ok && n > 0 && rest == QString::number(n) ? n : 0;
}
} // namespace

QString CMoMultiLayerManager::nextLayerName()
{
    // Kept between additions: a timeline of thousands of clips adds its
    // layers one by one, and a scan for each would be quadratic.
    if (largestLayerNumber_ < 0 || countedAtNameChange_ != CMoLayer::NameChanges()) {
        // The stamp is taken before the scan, so a rename that comes during it leaves the two
        // counts unequal and the next call scans again.
        countedAtNameChange_ = CMoLayer::NameChanges();
        largestLayerNumber_ = 0;
        for (const auto& track : tracks_)
            for (const auto& layer : track->layers)
                if (layer)
                    largestLayerNumber_ = std::max(largestLayerNumber_, layerNumberOf(layer->GetName()));
    }
    // One past the largest number, so gaps are not filled: "Layer 1" and "Layer 4" are followed by
    // "Layer 5". A stack without numbered names starts at "Layer 1".
    return kLayerNameBase + QLatin1Char(' ') + QString::number(largestLayerNumber_ + 1);
}

int CMoMultiLayerManager::AddLayer(const LayerSource& info, int track, int pending)
{
    Guard lock(lock_);
    ++generation_;
    // A track number out of range opens a new track at the end, so the caller must go on with the
    // returned number. That new track stays even if the kind turns out to be unknown.
    if (track < 0 || track >= int(tracks_.size())) {
        tracks_.push_back(std::make_shared<CMoLayerContainer>());
        track = int(tracks_.size()) - 1;
    }
    const MoLayerPtr layer = makeLayer(info.kind);
    if (!layer)
        return track;
    layer->SetOwner(info.element);
    if (info.kind != LayerKind::Caption) {
        layer->SetDIB(info.image, pending, 0);
        if (info.image.IsEmpty() && !info.size.isEmpty())
            if (auto* picture = dynamic_cast<CMoImageLayer*>(layer.get()))
                picture->SetPictureSize(info.size);
        QSize size = info.image.IsEmpty() ? QSize(0, 0) : info.image->GetSize();
        // Without a picture the layer is asked for its size. This has to follow SetPictureSize
        // above, which tells a picture layer how large its coming picture will be.
        if (info.image.IsEmpty())
            size = layer->GetDIBRect(0).size();
        applyBasePlacement(*layer, info, size);
    }
    if (info.element)
        layer->SetTimeRange(info.element->GetBeginTime(), info.element->GetEndTime() - info.element->GetBeginTime());
    const QString name = nextLayerName();
    const std::uint64_t before = CMoLayer::NameChanges();
    layer->SetName(name);
    // The new layer is not in the stack yet, so no scan has seen it and its number is added by
    // hand. The name is read back from the layer because some kinds keep a fixed name.
    largestLayerNumber_ = std::max(largestLayerNumber_, layerNumberOf(layer->GetName()));
    // The count stays good through the name given here (none, for the
    // kinds whose names are fixed), not through a rename elsewhere.
    if (const std::uint64_t after = CMoLayer::NameChanges(); countedAtNameChange_ == before && after - before <= 1)
        countedAtNameChange_ = after;
    tracks_[std::size_t(track)]->layers.push_back(layer);
    return track;
}

// Fits a new layer to the canvas without undoing what the user placed. A layer with no image
// property takes the given scale and offset itself. Otherwise an untouched placement is
// overwritten, as are annotations and texts, and a placed one is adjusted according to the canvas
// size stored with it: the same canvas, none, or a different one.
void CMoMultiLayerManager::applyBasePlacement(CMoLayer& layer, const LayerSource& info, QSize size)
{
    const QSize canvas = canvasSize();
    const std::shared_ptr<CImageProperty> p = layer.GetImagePropertyAt(0.0);
    if (!p) {
        layer.SetScale(info.scaleX, info.scaleY, size);
        layer.SetOffset(info.offset, QSize(0, 0));
        return;
    }
    if (!info.applyPlacement)
        return;
    if (isDefaultPlacement(*p) || info.kind == LayerKind::Annotation || info.kind == LayerKind::Text) {
        layer.SetScale(info.scaleX, info.scaleY, size);
        layer.SetOffsetEx(info.offset, canvas);
        return;
    }
    const QSize stored(p->fitCanvasWidth, p->fitCanvasHeight);
    if (stored == canvas) {
        // On the same canvas a picture of unknown or unchanged size leaves the placement alone;
        // only a replaced picture, such as one of another resolution, goes on.
        if (size.isNull() || size == QSize(p->matrixWidth, p->matrixHeight))
            return;
        if (std::fabs(info.scaleX - p->internalScaleX) <= 1e-4f)
            return;
        float sx = info.scaleX, sy = info.scaleY;
        QPoint offset = info.offset;
        // a by b is the size the old picture was shown at, c by d the size the new one would get.
        // Take an old 1000x500 at 0.5, shown at 500x250, and a new 400x200 given at 2.0, so
        // 800x400. The scale becomes 500 * 2.0 / 800 = 1.25, which shows 500x250 again, and the
        // offset moves by 150 and 75 to keep the centre.
        const int a = int(float(p->matrixWidth) * p->internalScaleX);
        const int b = int(float(p->matrixHeight) * p->internalScaleY);
        const int c = int(float(size.width()) * info.scaleX);
        const int d = int(float(size.height()) * info.scaleY);
        // The picture keeps its displayed size and centre.
        if ((a != c || b != d) && c != 0 && d != 0) {
            sx = float(a) * info.scaleX / float(c);
            sy = float(b) * info.scaleY / float(d);
            offset += QPoint((c - a) / 2, (d - b) / 2);
        }
        p->internalScaleX = sx;
        p->internalScaleY = sy;
        // These sizes are what the next call compares with and multiplies by, so a size with a
        // zero side must not replace them.
        if (size.width() != 0 && size.height() != 0) {
            p->matrixWidth = size.width();
            p->matrixHeight = size.height();
        }
        p->internalOffsetX = offset.x();
        p->internalOffsetY = offset.y();
        p->fitCanvasWidth = canvas.width();
        p->fitCanvasHeight = canvas.height();
        return;
    }
    // Placed, but with no canvas noted: today's canvas is taken as the one it was placed on, and
    // nothing moves. From then on the branch for an equal canvas applies.
    if (stored.isNull()) {
        p->fitCanvasWidth = canvas.width();
        p->fitCanvasHeight = canvas.height();
        return;
    }
    // The canvas changed since the user placed it: centred again at its
    // old base scale.
    p->internalOffsetX = (canvas.width() - int(float(size.width()) * p->internalScaleX)) / 2;
    // With a 1920x1080 canvas and a 1000x500 picture at 0.5, the offsets become (1920 - 500) / 2 =
    // 710 and (1080 - 250) / 2 = 415. The user's own transform is not touched.
    p->internalOffsetY = (canvas.height() - int(float(size.height()) * p->internalScaleY)) / 2;
    p->fitCanvasWidth = canvas.width();
    p->fitCanvasHeight = canvas.height();
}

void CMoMultiLayerManager::setImages(pimage::CDIBRef image, pimage::CDIBRef mask, int track, double time,
                                     bool movingOnly, const KerboVE::SourceFrame* source)
{
    Guard lock(lock_);
    const MoLayerPtr layer = GetTrackLayerAt(track, time);
    if (!layer)
        return;
    if (movingOnly) {
        if (!layer->IsMovingImageLayer())
            return;
        // A GIF keeps its last pictures while the engine has no new one.
        if (image.IsEmpty()) {
            // The exception holds for video elements whose file ends in gif, in any letter case.
            // For other moving layers an empty image goes on and replaces the picture they had.
            const auto owner = layer->GetOwner();
            const auto* media = dynamic_cast<const CTMedia*>(owner.get());
            if (media && owner->GetTypeCode() == ElementTypeCode::Video
                && QFileInfo(media->GetFileName()).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0)
                return;
        }
    }
    // A clip the track showed two clips ago holds no pixels any more: its
    // picture comes back with the frame that shows it again.
    if (track >= 0 && track < int(tracks_.size())) {
        CMoLayerContainer& container = *tracks_[std::size_t(track)];
        if (container.shown.lock() != layer) {
            // When a track shows A, B and then C, A is the one let go here, while B moves to
            // shownBefore and keeps its pixels. Going from A to B and back to A finds A itself in
            // shownBefore, and the comparison with the layer spares it.
            const MoLayerPtr gone = container.shownBefore.lock();
            if (gone && gone != layer && !SpanHoldsTime(gone->GetStartTime(), gone->GetDuration(), time))
                letGoOfPictures(*gone);
            container.shownBefore = container.shown;
            container.shown = layer;
        }
        // Noted on every call, not just when the clip changes, because LetGoOfEarlierClipPictures
        // judges by this time and not by the playhead.
        container.shownAt = time;
    }
    // Image layers, moving ones included, store the picture together with its source frame. Any
    // other layer ignores the source and takes the plain picture.
    auto* framed = source ? dynamic_cast<CMoImageLayer*>(layer.get()) : nullptr;
    if (framed)
        framed->SetFramePicture(std::move(image), *source);
    else
        layer->SetDIB(std::move(image), 0, 0);
    layer->SetMaskDIB(std::move(mask), 0);
}

// Frees the previous clip's pixels without waiting for a third clip, as setImages would.
void CMoMultiLayerManager::LetGoOfEarlierClipPictures()
{
    Guard lock(lock_);
    for (const LayerContainerPtr& container : tracks_) {
        const MoLayerPtr gone = container->shownBefore.lock();
        const MoLayerPtr shown = container->shown.lock();
        if (!gone || gone == shown)
            continue;
        const double t = container->shownAt;
        // The earlier clip keeps its pictures while its own span holds the time or while a
        // transition of either clip runs, since its picture may still be needed there.
        if (SpanHoldsTime(gone->GetStartTime(), gone->GetDuration(), t) || transitionAt(*gone, t)
            || (shown && transitionAt(*shown, t)))
            continue;
        letGoOfPictures(*gone);
        // Forgotten once released, so later calls don't clear the same layer again.
        container->shownBefore.reset();
    }
}

void CMoMultiLayerManager::SetLayerImages(pimage::CDIBRef image, pimage::CDIBRef mask, int track, double time)
{
    setImages(std::move(image), std::move(mask), track, time, false);
}

void CMoMultiLayerManager::SetMovingLayerImages(pimage::CDIBRef image, pimage::CDIBRef mask, int track, double time,
                                                const KerboVE::SourceFrame* source)
{
    setImages(std::move(image), std::move(mask), track, time, true, source);
}

// Previews and commits share this path; a commit also builds the undo step. A drag from 0 through
// previews at 10 and 20 to a commit at 30 leaves one step, from 30 back to 0. A missing layer,
// owner, controller or property ends the call with no change and no notice.
void CMoMultiLayerManager::editImageProperty(LayerKey key, double time, const void* tool, bool commit,
                                             const std::function<void(CImageProperty&)>& change)
{
    // Both are declared outside the locked block because they are used after it, when the lock is
    // free again.
    std::shared_ptr<CTElement> element;
    std::shared_ptr<CCommand> edit;
    {
        Guard lock(lock_);
        ++generation_;
        const MoLayerPtr layer = layerAt(key);
        element = layer ? layer->GetOwner() : nullptr;
        CPropertyController* c = element ? element->GetController() : nullptr;
        if (!c)
            return;
        const std::shared_ptr<CImageProperty> current = c->GetImagePropertyAt(time);
        if (!current)
            return;
        // The value before the first preview of a drag is what the undo
        // step goes back to.
        if (!c->GetPreviewImageProperty())
            c->SetPreviewImageProperty(current.get());
        // The change goes into a copy that is then stored, so an animated
        // value is split or updated by the controller, never edited behind it.
        CImageProperty value(c);
        value.CopyFrom(*current);
        change(value);
        c->StoreImagePropertyAt(time, &value);
        if (commit) {
            // Read back after the store, so the undo step holds the value the controller really
            // gives for this time.
            const std::shared_ptr<CImageProperty> after = c->GetImagePropertyAt(time);
            const std::shared_ptr<CImageProperty> before = c->GetPreviewImageProperty();
            if (after && before)
                edit = std::make_shared<CCommandUpdateImageProperty>(element, time,
                                                                     CCommandUpdateImageProperty::RotationFlags{0, 0, 0},
                                                                     *before, *after);
            // Cleared only after the starting value has been read for the command. If it stayed,
            // the next drag would not note its own start, and its undo would jump back to the
            // start of this one.
            c->SetPreviewImageProperty(nullptr);
        }
    }
    // Observers and the history are reached without the stack's lock.
    // Without a recorder of its own the stack's edits go to the
    // application's history, as every other document edit does.
    if (edit && services_.recordEdit)
        services_.recordEdit(edit);
    else if (edit)
        RunCommand(edit);
    // The element can't be null here, since without one the block above has already returned. A
    // commit passes no tool to the observers, even if the caller gave one.
    if (DocumentPtr doc = element->GetDocument()) {
        if (element->GetTypeCode() == ElementTypeCode::Annotation)
            NotifyBlendModeChanged(*doc, commit ? nullptr : tool);
        else
            NotifyImagePropertyChanged(*doc, element.get(), commit ? nullptr : tool);
    }
}

namespace {
// Copies rotation, offset, scale and crop alone; the base scale, base offset and noted canvas that
// applyBasePlacement looks after stay as they are.
void copyTransform(CImageProperty& p, const LayerTransformValues& v)
{
    ImageTransform& t = p.transform;
    t.xRotate = v.xRotate;
    t.yRotate = v.yRotate;
    t.zRotate = v.zRotate;
    t.xOffset = v.xOffset;
    t.yOffset = v.yOffset;
    t.xScale = v.xScale;
    t.yScale = v.yScale;
    t.cropLeft = v.cropLeft;
    t.cropTop = v.cropTop;
    t.cropRight = v.cropRight;
    t.cropBottom = v.cropBottom;
}

void applyCrop(CImageProperty& p, gfx::RectF crop, QSize frame)
{
    // A frame without area would mean a division by zero, and a crop larger than the frame is
    // refused. The property then stays unchanged, though editImageProperty still stores the copy
    // and sends its notice.
    if (frame.width() <= 0 || frame.height() <= 0 || crop.width() > float(frame.width())
        || crop.height() > float(frame.height()))
        return;
    // Edges are kept as fractions of the frame, independent of its pixel size. In a 1920x1080
    // frame, edges at 480, 270, 1440 and 810 become 0.25, 0.25, 0.75 and 0.75.
    p.transform.cropLeft = crop.left / float(frame.width());
    p.transform.cropTop = crop.top / float(frame.height());
    p.transform.cropRight = crop.right / float(frame.width());
    p.transform.cropBottom = crop.bottom / float(frame.height());
}
} // namespace

void CMoMultiLayerManager::PreviewLayerTransform(LayerKey key, const LayerTransformValues& transform, double time,
                                                 const void* tool)
{
    // The lambda may capture by reference because editImageProperty runs it before returning and
    // does not keep it.
    editImageProperty(key, time, tool, false, [&](CImageProperty& p) { copyTransform(p, transform); });
}

void CMoMultiLayerManager::CommitLayerTransform(LayerKey key, const LayerTransformValues& transform, double time)
{
    // Works without an earlier preview too: editImageProperty then notes the current value as the
    // start of the undo step.
    editImageProperty(key, time, nullptr, true, [&](CImageProperty& p) { copyTransform(p, transform); });
}

void CMoMultiLayerManager::PreviewLayerCrop(LayerKey key, gfx::RectF crop, QSize frame, double time, const void* tool)
{
    editImageProperty(key, time, tool, false, [&](CImageProperty& p) { applyCrop(p, crop, frame); });
}

void CMoMultiLayerManager::CommitLayerCrop(LayerKey key, gfx::RectF crop, QSize frame, double time)
{
    // The crop is in pixels of the given frame, so both must be measured in the same picture size.
    editImageProperty(key, time, nullptr, true, [&](CImageProperty& p) { applyCrop(p, crop, frame); });
}
