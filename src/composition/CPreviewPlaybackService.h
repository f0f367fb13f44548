#pragma once

#include "composition/CMoEditablePreviewController.h"
#include "composition/EditableLayers.h"
#include "model/CTDocument.h"

#include <functional>
#include <memory>

// The document's way to the preview controller, on the UI thread: each
// play request becomes a composition with the editable stack and the play
// range taken from the document here, so the controller's threads never
// read it.
class CPreviewPlaybackService final : public IPreviewPlayback {
public:
    CPreviewPlaybackService(std::shared_ptr<CMoEditablePreviewController> controller,
                            std::function<EditableLayerSources()> sources);
    // The document the requests come from (it holds this service weakly).
    void SetDocument(std::weak_ptr<CTDocument> document) { document_ = std::move(document); }

    void QueuePlayRequest(PlayRequest request) override;
    void SetPlayLength(double seconds) override;
    void Play() override;
    void Stop(bool seek, double time) override;

private:
    std::shared_ptr<CMoEditablePreviewController> controller_;
    std::function<EditableLayerSources()> sources_;
    std::weak_ptr<CTDocument> document_;
};
