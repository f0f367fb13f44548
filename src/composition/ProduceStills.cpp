#include "composition/ProduceStills.h"

#include "composition/CMoImageLayer.h"
#include "composition/PlaneRows.h"
#include "model/CMediaInfo.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/engine/PreviewPictureBox.h"
#include "model/properties/CTransitionProperty.h"
#include "pimage/CDIBFactory.h"
#include "platform/Trace.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::int64_t bytesOf(const pimage::CDIBRef& picture)
{
    return picture.IsEmpty() ? 0 : std::int64_t(std::abs(picture->GetStride())) * picture->GetHeight();
}

std::int64_t bytesOf(const ProduceStills::PlanesPtr& planes)
{
    if (!planes)
        return 0;
    return std::int64_t(std::abs(planes->stride[0])) * planes->height
           + std::int64_t(std::abs(planes->stride[1]) + std::abs(planes->stride[2])) * ((planes->height + 1) / 2);
}

bool isJpegName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe")
           || suffix == QLatin1String("jfif");
}

// When each layer's clip is on screen.
struct ClipSpan {
    const CTElement* element;
    double begin, end;
};

// The clips another clip is on screen with at some time of theirs (on any
// track): an overlay, a caption, a picture over or under them.  Clips that
// only meet at a cut do not count.  In order of their starts, a clip shares
// the screen with one begun before it when it starts before the latest end
// so far, and with one begun after it when the next one starts before it ends.
std::set<const CTElement*> clipsSharingTheScreen(std::vector<ClipSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const ClipSpan& a, const ClipSpan& b) {
        return std::tie(a.begin, a.element) < std::tie(b.begin, b.element);
    });
    // A clip drawn by several layers is one clip.
    spans.erase(std::unique(spans.begin(), spans.end(),
                            [](const ClipSpan& a, const ClipSpan& b) { return a.element == b.element; }),
                spans.end());
    std::set<const CTElement*> sharing;
    double latestEnd = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].begin < latestEnd || (i + 1 < spans.size() && spans[i + 1].begin < spans[i].end))
            sharing.insert(spans[i].element);
        latestEnd = std::max(latestEnd, spans[i].end);
    }
    return sharing;
}

} // namespace

ProduceStills::ProduceStills(CMoMultiLayerManager& manager, QSize canvas, Decode decode, std::int64_t budgetBytes,
                             DecodePlanes decodePlanes)
    : canvas_(canvas), decode_(std::move(decode)), budget_(budgetBytes), decodePlanes_(std::move(decodePlanes))
{
    const ProjectCanvasValues values{canvas.width(), canvas.height(), 1.0f};
    const std::vector<MoLayerPtr> layers = manager.GetAllLayers();
    std::vector<ClipSpan> spans;
    for (const MoLayerPtr& layer : layers)
        if (const auto owner = layer ? layer->GetOwner() : nullptr)
            spans.push_back(ClipSpan{owner.get(), owner->GetBeginTime(), owner->GetEndTime()});
    const std::set<const CTElement*> sharing = clipsSharingTheScreen(std::move(spans));
    for (const MoLayerPtr& layer : layers) {
        const auto owner = layer ? layer->GetOwner() : nullptr;
        const auto* media = dynamic_cast<const CTMedia*>(owner.get());
        if (!media || owner->GetTypeCode() != ElementTypeCode::Image || layer->IsMovingImageLayer()
            || !dynamic_cast<CMoImageLayer*>(layer.get()))
            continue;
        const MediaInfoPtr& info = media->GetMediaInfo();
        if (!info)
            continue;
        Still still;
        still.path = info->fullPath;
        still.placement = media->GetPreviewSize(1.0);
        // Where the placement bounds what is drawn (no filter reads the
        // pixels, nothing enlarges it past its proxy), the picture is
        // decoded no larger than drawn: a 12-megapixel photo in an HD
        // frame takes an eighth of the memory, and one good reduction of it
        // is what the frame shows rather than the compositor's sampling.
        still.drawn = PreviewPictureBox(*owner, values);
        // The planes only where the frames may hand them on whole: drawn
        // smaller than its own size and with nothing else on screen.  A
        // photo that shares the screen keeps the picture plug-in's colours
        // throughout.
        still.ownPlanes = decodePlanes_ && !still.drawn.isEmpty() && isJpegName(still.path)
                          && !sharing.count(owner.get());
        stills_[layer.get()] = std::move(still);
    }
}

QSize ProduceStills::sizeFor(const Still& still, QSize frame) const
{
    if (still.drawn.isEmpty() || canvas_.isEmpty() || frame.isEmpty())
        return still.placement;
    // The output may be larger or smaller than the canvas the placement was
    // made on: the frame is drawn at that ratio.
    const double k =
        std::max(double(frame.width()) / canvas_.width(), double(frame.height()) / canvas_.height());
    const QSize drawn(int(std::ceil(still.drawn.width() * k - 1e-3)), int(std::ceil(still.drawn.height() * k - 1e-3)));
    if (drawn.width() >= still.placement.width() || drawn.height() >= still.placement.height())
        return still.placement;
    return drawn;
}

pimage::CDIBRef ProduceStills::pictureOfPlanes(const Still& still, QSize size, PlanesPtr* planes)
{
    QString error;
    PlanesPtr made = decodePlanes_(still.path, size, &error);
    ++decodes_;
    if (made && (made->width != size.width() || made->height != size.height()))
        made.reset();
    pimage::CDIBFactoryHandle factory = made ? pimage::GetDIBFactoryHandle() : pimage::CDIBFactoryHandle();
    pimage::CDIBRef picture = factory ? factory->GetDIB(size.width(), size.height(), 32) : pimage::CDIBRef();
    if (picture.IsEmpty()) {
        platform::traceWarning(QStringLiteral("A photo of the produce could not be read through its picture plug-in: %1: %2")
                            .arg(still.path, error.isEmpty() ? QStringLiteral("no picture for its planes") : error));
        return {};
    }
    const int h = size.height();
    // The picture keeps its bottom row first, the planes their top row.
    const std::ptrdiff_t stride = h > 1 ? picture->GetRow(0) - picture->GetRow(1) : picture->GetStride();
    ConvertPlanesToRows(*made, picture->GetRow(h - 1), stride);
    picture->SetKnownOpaque(true);
    *planes = std::move(made);
    return picture;
}

pimage::CDIBRef ProduceStills::picture(const Still& still, QSize size, PlanesPtr* planes)
{
    const bool ownPlanes = still.ownPlanes && size != still.placement && size.width() % 2 == 0
                           && size.height() % 2 == 0;
    const Key key{still.path, size.width(), size.height(), ownPlanes};
    if (const auto it = cache_.find(key); it != cache_.end()) {
        recency_.splice(recency_.begin(), recency_, it->second.recent);
        *planes = it->second.planes;
        return it->second.picture;
    }
    if (failed_.count(key) || !decode_)
        return {};
    QString error;
    pimage::CDIBRef made = ownPlanes ? pictureOfPlanes(still, size, planes) : pimage::CDIBRef();
    // A JPEG the planes cannot be had from is read the usual way.
    if (made.IsEmpty()) {
        planes->reset();
        made = decode_(still.path, size, size != still.placement, &error);
        ++decodes_;
    }
    if (made.IsEmpty()) {
        failed_.insert(key);
        platform::traceWarning(QStringLiteral("A picture of the produce could not be read, its clips are left empty: "
                                              "%1: %2")
                                   .arg(still.path, error.isEmpty() ? QStringLiteral("no reason given") : error));
        return {};
    }
    const std::int64_t bytes = bytesOf(made) + bytesOf(*planes);
    // A picture larger than the whole budget is handed out, not kept.
    if (bytes <= budget_) {
        recency_.push_front(key);
        cache_[key] = Entry{made, *planes, bytes, recency_.begin()};
        bytes_ += bytes;
        evict();
    }
    return made;
}

void ProduceStills::evict()
{
    while (bytes_ > budget_ && !recency_.empty()) {
        const auto it = cache_.find(recency_.back());
        recency_.pop_back();
        if (it == cache_.end())
            continue;
        bytes_ -= it->second.bytes;
        cache_.erase(it);
    }
}

void ProduceStills::Supply(CMoMultiLayerManager& manager, double time, QSize frame)
{
    if (stills_.empty())
        return;
    // The layer each track shows, and the neighbour its transition on
    // screen draws.
    std::set<MoLayerPtr> drawn;
    bool transitions = false;
    alone_ = Alone();
    const int tracks = manager.GetTrackCount();
    for (int track = 0; track < tracks; ++track) {
        const int index = manager.GetLayerIndexAt(track, time);
        if (index < 0)
            continue;
        const LayerKey key = MakeLayerKey(track, index);
        if (MoLayerPtr layer = manager.GetLayer(key))
            drawn.insert(std::move(layer));
        std::shared_ptr<CTransitionProperty> transition;
        if (!manager.GetTransitionAt(key, time, &transition) || !transition)
            continue;
        transitions = true;
        if (const CTElement* connected = transition->GetConnectedElement())
            if (MoLayerPtr neighbour = manager.GetLayer(manager.FindLayerIndexByElement(connected)))
                drawn.insert(std::move(neighbour));
    }
    for (auto it = holding_.begin(); it != holding_.end();) {
        if (drawn.count(*it)) {
            ++it;
            continue;
        }
        (*it)->SetDIB(pimage::CDIBRef(), 0, 0);
        heldPlanes_.erase(*it);
        it = holding_.erase(it);
    }
    for (const MoLayerPtr& layer : drawn) {
        const auto still = stills_.find(layer.get());
        if (still == stills_.end() || holding_.count(layer))
            continue;
        PlanesPtr planes;
        const pimage::CDIBRef shown = picture(still->second, sizeFor(still->second, frame), &planes);
        if (shown.IsEmpty())
            continue;
        layer->SetDIB(shown, 0, 0);
        holding_.insert(layer);
        if (planes)
            heldPlanes_[layer] = std::move(planes);
    }
    if (drawn.size() == 1 && !transitions)
        if (const auto held = heldPlanes_.find(*drawn.begin()); held != heldPlanes_.end())
            alone_ = Alone{held->first, held->second};
}
