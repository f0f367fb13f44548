// The produce road of the document: a frozen copy of the timeline is made
// on the UI thread, and the engine's job and the compositor read only it.
#include "model/CTDocument.h"

#include "core/CFrameRateTable.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"

ProduceOutputSettings& CopyOutputSettings(ProduceOutputSettings& target, const ProduceOutputSettings& source)
{
    if (&target != &source)
        target = source;
    return target;
}

std::shared_ptr<CTDocument> CTDocument::CreateFrozenCopy() const
{
    auto frozen = CreateLight();
    frozen->produceStart_ = produceStart_;
    frozen->produceEnd_ = produceEnd_;
    frozen->begin_ = begin_;
    frozen->end_ = end_;
    for (const ElementPtr& child : children_) {
        auto track = std::dynamic_pointer_cast<CTTrack>(child);
        if (!track)
            continue;
        TrackPtr copy = CreateTrack(frozen, track->isVirtual != 0);
        copy->SetEnabled(track->IsEnabled() ? 1 : 0);
        frozen->AddChild(copy);
        for (const ElementPtr& e : track->Children()) {
            ElementPtr element = e->Clone();
            if (!element)
                continue;
            element->SetDocument(frozen);
            copy->AddChild(element);
        }
    }
    return frozen;
}

PreparedProduce CTDocument::PrepareProduce(const ProduceOutputSettings& settings) const
{
    PreparedProduce prepared;
    std::shared_ptr<CTDocument> frozen = CreateFrozenCopy();
    prepared.option = frozen->BuildMergeOption(settings);
    // The copy has no view: the rate is the live project's.
    prepared.option->SetFrameRate(
        UsableFrameRate(viewer_ ? viewer_->GetFrameRate() : CFrameRateTable::Instance().GetCurrent().fps));
    if (services_.produceFrames)
        prepared.option->SetFrameCallback(services_.produceFrames(frozen));
    prepared.frozen = std::move(frozen);
    return prepared;
}

bool CTDocument::Produce(const ProduceOutputSettings& settings, KerboVE::KerboVETranscoderCallback* callback) const
{
    PreparedProduce prepared = PrepareProduce(settings);
    return RunMergeOption(prepared.option.get(), callback);
}
