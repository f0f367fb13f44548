#pragma once

#include "commands/CCommand.h"
#include "commands/CommandSupport.h"
#include "model/elements/CTTrack.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

class CCommandSyncTransition;

// Puts elements on a track of the document.
class CCommandAddMediaElement : public CDocumentCommand {
public:
    CCommandAddMediaElement(DocumentPtr document, TrackPtr track, ElementList elements)
        : CDocumentCommand(std::move(document)), track_(std::move(track)), elements_(std::move(elements))
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND:MEDIA_ELEMENT_ADD"); }

private:
    void finish(CTDocument& doc);

    TrackPtr track_;
    ElementList elements_;
};

// Puts elements on a new track inserted at index 1.
class CCommandAddMediaElementWithAddTrack : public CDocumentCommand {
public:
    CCommandAddMediaElementWithAddTrack(DocumentPtr document, TrackPtr track, ElementList elements)
        : CDocumentCommand(std::move(document)), track_(std::move(track)), elements_(std::move(elements))
    {
    }
    bool Execute() override { return add(true); }
    void Undo() override;
    void Redo() override { add(false); }
    QString GetName() const override { return QStringLiteral("COMMAND:MEDIA_ELEMENT_ADD_WITH_ADD_TRACK"); }

private:
    bool add(bool deselect);

    TrackPtr track_;
    ElementList elements_;
};

// Takes elements off the timeline, putting the pieces that stay outside a
// removed range in their place.
class CCommandRemoveMediaElement : public CDocumentCommand {
public:
    CCommandRemoveMediaElement(DocumentPtr document, ElementList removed, ElementList pieces);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_MEDIA_ELEMENT"); }

protected:
    ElementList removed_;
    ElementList pieces_;
    CommandSupport::MarkerTimes markers_;
};

// Removes the selection range and closes the gap it leaves.
class CCommandRippleRemoveMediaElementWithSelection : public CDocumentCommand {
public:
    CCommandRippleRemoveMediaElementWithSelection(DocumentPtr document,
                                                  ElementList removed, ElementList pieces, ElementList shifted);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override
    {
        return QStringLiteral("COMMAND: RIPPLE_REMOVE_MEDIA_ELEMENTS_WITH_SELECTION");
    }

private:
    ElementList removed_;
    ElementList pieces_;
    ElementList shifted_;
    CommandSupport::MarkerTimes markers_;
};

// Removes the selected elements (sorted by begin) and closes, on every
// unlocked track, the time they covered as far as each track has room.
class CCommandRippleRemoveMediaElementWithoutSelection : public CDocumentCommand {
public:
    CCommandRippleRemoveMediaElementWithoutSelection(DocumentPtr document, ElementList removed);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override
    {
        return QStringLiteral("COMMAND: RIPPLE_REMOVE_MEDIA_ELEMENTS_WITHOUT_SELECTION");
    }

private:
    ElementList removed_;
    std::set<std::int32_t> affected_;
    CommandSupport::ElementTimes snapshot_;
};

// Puts the clipboard's clones on the timeline, making new rows at index 1
// when the block needs them.  The rows made by the first Execute are kept
// and the same ones come back on Redo, so later commands that hold them
// stay valid.
class CCommandPasteElement : public CDocumentCommand {
public:
    CCommandPasteElement(DocumentPtr document,
                         ElementList elements, std::vector<int> rowOffsets, int baseTrackIndex, int newTrackCount)
        : CDocumentCommand(std::move(document)),
          elements_(std::move(elements)), offsets_(std::move(rowOffsets)), base_(baseTrackIndex),
          newTrackCount_(newTrackCount > 0 ? newTrackCount : 0)
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: PASTE_ELEMENT"); }

    const std::vector<TrackPtr>& NewTracks() const { return newTracks_; }

private:
    ElementList elements_;
    std::vector<int> offsets_;
    int base_;
    int newTrackCount_;
    std::vector<TrackPtr> newTracks_; // top first, as they stand from index 1
    std::vector<TrackPtr> targets_;   // per element, the track it went on
};

// Records a finished drag of elements, which may have made new tracks at
// index 1.  Undo and Redo move the elements between the very tracks they
// came from and went to; Redo puts back the drag's own tracks.
class CCommandMoveElement : public CDocumentCommand {
public:
    CCommandMoveElement(DocumentPtr document, ElementList elements, int newTrackCount, std::vector<int> oldTrackIndexes,
                        std::vector<double> oldBegins);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: MOVE_ELEMENT"); }

private:
    void finish(CTDocument& doc);

    ElementList elements_;
    std::vector<int> oldIndexes_;
    std::vector<double> oldBegins_;
    std::vector<int> newIndexes_;
    std::vector<double> newBegins_;
    int newTrackCount_;
    std::vector<TrackPtr> oldTracks_;
    std::vector<TrackPtr> newTracks_;  // per element
    std::vector<TrackPtr> dragTracks_; // the tracks the drag made, top first
};

// Swaps whole elements for the parts a split made of them.
class CCommandSplitElement : public CDocumentCommand {
public:
    CCommandSplitElement(DocumentPtr document, ElementList wholes, ElementList parts,
                         std::vector<std::shared_ptr<CCommandSyncTransition>> transitions = {})
        : CDocumentCommand(std::move(document)),
          wholes_(std::move(wholes)), parts_(std::move(parts)), transitions_(std::move(transitions))
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: SPLIT_ELEMENT"); }

private:
    ElementList wholes_;
    ElementList parts_;
    std::vector<std::shared_ptr<CCommandSyncTransition>> transitions_;
};

// Records a finished trim: Undo and Redo swap the dragged edge's time and
// source time with the stored pair.
class CCommandResizeElement : public CDocumentCommand {
public:
    CCommandResizeElement(DocumentPtr document, ElementPtr element, int beginEdge, double edgeTime, double sourceTime)
        : CDocumentCommand(std::move(document)),
          element_(std::move(element)), beginEdge_(beginEdge ? 1 : 0), edgeTime_(edgeTime), sourceTime_(sourceTime)
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override { Undo(); }
    QString GetName() const override { return QStringLiteral("COMMAND: RESIZE_ELEMENT"); }

private:
    ElementPtr element_;
    int beginEdge_;
    double edgeTime_;
    double sourceTime_;
};

// Cuts elements out of the timeline (or a range out of them) and closes the
// range: the later elements move left by its length.
class CCommandCutElement : public CDocumentCommand {
public:
    CCommandCutElement(DocumentPtr document,
                       ElementList cut, ElementList pieces, ElementList later, double left, double right,
                       double playhead)
        : CDocumentCommand(std::move(document)),
          cut_(std::move(cut)), pieces_(std::move(pieces)), later_(std::move(later)), left_(left), right_(right),
          playhead_(playhead)
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: CUT_ELEMENTS"); }

private:
    ElementList cut_;
    ElementList pieces_;
    ElementList later_;
    double left_, right_, playhead_;
};
