#include "app/ReplaceCurrentDocument.h"

#include "commands/CCommandHistory.h"
#include "document/CProjectLoader.h"
#include "document/DocumentQueries.h"
#include "media/CMediaBinManager.h"

void StopDocumentWorkers(CTDocument& document)
{
    document.StopWaveformService();
    if (auto bin = std::dynamic_pointer_cast<CMediaBinManager>(document.GetMediaManager()))
        bin->StopWorkers();
}

void ReplaceCurrentDocument(DocumentPtr& current, const std::shared_ptr<CProject>& project,
                            const DocumentPtr& document, const CCaptionOptions& captions,
                            CCaptionOptions& applicationCaptions, IDocumentFrame& frame)
{
    if (!project || !document)
        return;
    DocumentPtr old = current ? current : CTDocument::GetAppDocument();
    IViewer* viewer = old ? old->GetViewer() : nullptr;
    if (old)
        StopDocumentWorkers(*old);
    CCommandHistory::Release();
    frame.OnDocumentClosing();
    if (old)
        old->SetViewer(nullptr);
    current.reset();
    old.reset();

    InstallLoadedProject(project, document, captions, applicationCaptions);
    current = document;
    document->SetViewer(viewer);
    frame.AttachDocumentObservers();
    frame.OnDocumentOpened();
    // The load only probed the pictures; their thumbnails are made now that
    // the project is shown, and each reaches the bin window and its clips
    // as it is done.
    if (auto bin = std::dynamic_pointer_cast<CMediaBinManager>(document->GetMediaManager()))
        bin->DecodeWaitingItems();
    DocumentQueries::RequestMediaWorkAfterLoad(*document);
}
