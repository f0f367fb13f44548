/*
 * Turns play, length and stop requests into calls on the preview controller, which each method
 * checks before use. A queued request is packed into one command while the locked document pointer
 * keeps the document alive, and ownership of the command then passes to the controller.
 */
#include "composition/CPreviewPlaybackService.h"

CPreviewPlaybackService::CPreviewPlaybackService(std::shared_ptr<CMoEditablePreviewController> controller,
                                                 std::function<EditableLayerSources()> sources)
    : controller_(std::move(controller)), sources_(std::move(sources))
{
}

void CPreviewPlaybackService::QueuePlayRequest(PlayRequest request)
{
    const DocumentPtr document = document_.lock();
    // An expired document or a missing controller drops the request silently.
    if (!controller_ || !document)
        return;
    auto command = std::make_unique<PreviewCommand>();
    command->option = request.option;
    command->layers = BuildEditableLayers(*document, sources_ ? sources_() : EditableLayerSources{});
    document->GetPlayRange(&command->range.start, &command->range.end);
    command->range.playhead = document->GetPlayheadItem() ? document->GetPlayheadItem()->time : 0.0;
    command->seek = 1;
    command->clearFrameCache = request.clearCache;
    // Ids start at 0; a negative one leaves the command's selection at its default.
    if (request.selectedElementId >= 0)
        command->select = document->FindById(request.selectedElementId);
    controller_->PushCommand(std::move(command));
}

void CPreviewPlaybackService::SetPlayLength(double seconds)
{
    if (controller_ && controller_->GetHolder())
        controller_->GetHolder()->SetPlayLength(seconds);
}

void CPreviewPlaybackService::Play()
{
    if (const DocumentPtr document = document_.lock(); controller_ && document)
        PlayFromDocument(*document, *controller_);
}

void CPreviewPlaybackService::Stop(bool seek, double time)
{
    if (!controller_)
        return;
    // Seeking replaces the Pause call here, it does not follow one.
    if (seek)
        controller_->SeekTo(time);
    else
        controller_->Pause();
}
