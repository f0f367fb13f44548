#pragma once

#include "model/CTDocument.h"

#include <memory>

// The timeline document's private clipboard of elements.  Copies live in a
// light document of their own, one clipboard track per source track the
// copied elements span, with times from the start of the copied range.
class CCopyPasteController {
public:
    explicit CCopyPasteController(std::weak_ptr<CTDocument> document) : document_(std::move(document)) {}
    virtual ~CCopyPasteController() = default;

    // Empties the clipboard into a new light document.
    void Reset();
    // The selection range's elements (range mode) or, with no range, the
    // selected elements; false when there was nothing to copy.
    bool CopySelection();
    // Clones the clipboard to time t on a block of tracks ending at the
    // target index (moving up while the range is taken) and runs one paste
    // command.  False when nothing was pasted.
    bool PasteAt(double t, int targetTrackIndex);

    bool IsEmpty() const { return !clipboard_ || clipboard_->GetChildCount() == 0; }
    const std::shared_ptr<CTDocument>& GetClipboardDocument() const { return clipboard_; }
    int GetTrackCount() const { return trackCount_; }
    int GetFirstTrackIndex() const { return firstTrack_; }
    int GetLastTrackIndex() const { return lastTrack_; }
    double GetRangeBegin() const { return rangeBegin_; }
    double GetRangeEnd() const { return rangeEnd_; }

private:
    void computeSpan(const CTDocument& doc, const ElementList& elements, bool rangeMode);
    void storeCopies(const CTDocument& doc, const ElementList& elements, bool rangeMode);
    void placeCopy(const CTDocument& doc, const CTElement& source, const ElementPtr& copy);

    std::weak_ptr<CTDocument> document_;
    std::shared_ptr<CTDocument> clipboard_;
    int trackCount_ = 0;
    int firstTrack_ = 0;
    int lastTrack_ = 0;
    double rangeBegin_ = 0;
    double rangeEnd_ = 0;
};

// Cuts the elements just copied: whole ones, or (range mode) the selection
// range out of them with the later elements closing the gap.  False when
// nothing was cut.
bool RunCutElementsCommand(const CTDocument& doc, const ElementList& elements, bool rangeMode);
