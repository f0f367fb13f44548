#pragma once

#include "model/CTDocument.h"

#include <memory>

class CProject;
class CCaptionOptions;

// The main window's steps around a document swap.
class IDocumentFrame {
public:
    // The old document is still current; nothing may stay attached to it.
    virtual void OnDocumentClosing() = 0;
    // The new document is current.
    virtual void AttachDocumentObservers() = 0;
    virtual void OnDocumentOpened() = 0;

protected:
    ~IDocumentFrame() = default;
};

// Stops a document's waveform worker and its media bin's workers.
void StopDocumentWorkers(CTDocument& document);

// Replaces the open project with the given one: the old document's workers
// stop, the undo history goes (none of its commands may outlive their
// document), the frame lets go of the old document, the new project,
// document and caption values become the application's, the document gets
// the timeline viewer, and once the frame has shown it its media work is
// asked for.  `current` is the owner of the application's document.
void ReplaceCurrentDocument(DocumentPtr& current, const std::shared_ptr<CProject>& project,
                            const DocumentPtr& document, const CCaptionOptions& captions,
                            CCaptionOptions& applicationCaptions, IDocumentFrame& frame);
