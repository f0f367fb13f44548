#include "composition/ProduceStills.h"

#include "composition/CMoImageLayer.h"
#include "model/CMediaInfo.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/engine/PreviewPictureBox.h"
#include "model/properties/CTransitionProperty.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::int64_t bytesOf(const pimage::CDIBRef& picture)
{
    return picture.IsEmpty() ? 0 : std::int64_t(std::abs(picture->GetStride())) * picture->GetHeight();
}

} // namespace

ProduceStills::ProduceStills(CMoMultiLayerManager& manager, QSize canvas, Decode decode, std::int64_t budgetBytes)
    : canvas_(canvas), decode_(std::move(decode)), budget_(budgetBytes)
{
    const ProjectCanvasValues values{canvas.width(), canvas.height(), 1.0f};
    for (const MoLayerPtr& layer : manager.GetAllLayers()) {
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

pimage::CDIBRef ProduceStills::picture(const Still& still, QSize size)
{
    const Key key{still.path, size.width(), size.height()};
    if (const auto it = cache_.find(key); it != cache_.end()) {
        recency_.splice(recency_.begin(), recency_, it->second.recent);
        return it->second.picture;
    }
    if (failed_.count(key) || !decode_)
        return {};
    QString error;
    pimage::CDIBRef made = decode_(still.path, size, size != still.placement, &error);
    ++decodes_;
    if (made.IsEmpty()) {
        failed_.insert(key);
        platform::traceWarning(QStringLiteral("A picture of the produce could not be read, its clips are left empty: "
                                              "%1: %2")
                                   .arg(still.path, error.isEmpty() ? QStringLiteral("no reason given") : error));
        return {};
    }
    const std::int64_t bytes = bytesOf(made);
    // A picture larger than the whole budget is handed out, not kept.
    if (bytes <= budget_) {
        recency_.push_front(key);
        cache_[key] = Entry{made, bytes, recency_.begin()};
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
        it = holding_.erase(it);
    }
    for (const MoLayerPtr& layer : drawn) {
        const auto still = stills_.find(layer.get());
        if (still == stills_.end() || holding_.count(layer))
            continue;
        const pimage::CDIBRef shown = picture(still->second, sizeFor(still->second, frame));
        if (shown.IsEmpty())
            continue;
        layer->SetDIB(shown, 0, 0);
        holding_.insert(layer);
    }
}
