#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <vector>

// The length changes a clip speed makes.  Both return the change of the
// element's end and move the given followers by exactly that change, so
// that no gap or overlap below a frame is left where the length was
// rounded to a frame.
namespace ClipSpeedEdits {
// The element plays its source at normal speed (its clip speed stays in
// its row, unchanged).
double ReturnToNormalSpeed(CTElement& element, const ElementList& followers);
// The element, at normal speed, plays at its clip speed's speed again; the
// bar takes the element's new range.
double ReturnToClipSpeed(CTElement& element, CClipSpeedProperty& speed, const ElementList& followers);
} // namespace ClipSpeedEdits

// When a speed change does not fit before the next element of the track,
// the caller's choice: the elements after it move by the change of
// length, or the element moves onto a new track right below its own.  The
// new track is made once and is the same object on every redo.
class CClipSpeedConflict {
public:
    CClipSpeedConflict(int conflict, int pushBack) : conflict_(conflict), pushBack_(pushBack) {}
    bool PushesBack() const { return conflict_ && pushBack_; }
    bool MovesToNewTrack() const { return conflict_ && !pushBack_; }
    // Before the change, with push-back: the elements after the element.
    void TakeFollowers(const CTElement& element);
    void MoveFollowers(double delta) const { CommandSupport::MoveElementsBy(followers_, delta); }
    // The element onto the new track (made on the first call), which goes
    // right below the element's track; false when the element is on none.
    bool MoveToNewTrack(const DocumentPtr& doc, const ElementPtr& element);
    // The element back onto its old track; the new track leaves.
    void MoveBackFromNewTrack(CTDocument& doc, const ElementPtr& element);
    const TrackPtr& NewTrack() const { return newTrack_; }
    const ElementList& Followers() const { return followers_; }

private:
    const int conflict_, pushBack_;
    ElementList followers_;
    TrackPtr newTrack_;
    TrackPtr oldTrack_;
};

// New clip speeds (each made for its element's controller and covering the
// element) as one step.
class CCommandAddClipSpeedLayerProperty : public CDocumentCommand {
public:
    CCommandAddClipSpeedLayerProperty(DocumentPtr document, std::vector<LayerPropertyPtr> properties);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_CLIPSPEED_LAYER_PROPERTY"); }

private:
    struct Entry {
        ElementPtr element;
        LayerPropertyPtr property;
        LayerPtr row;
    };
    std::vector<Entry> entries_;
};

// One element's clip speed taken away: the element gets its normal-speed
// length back, with the conflict choice for what follows it.
class CCommandRemoveClipSpeedProperty : public CDocumentCommand {
public:
    // A property that is not a clip speed makes a command that refuses.
    CCommandRemoveClipSpeedProperty(DocumentPtr document, ElementPtr element, PropertyPtr property, int conflict,
                                    int pushBack);
    bool Execute() override { return run(true); }
    void Undo() override;
    void Redo() override { run(false); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_CLIPSPEED_PROPERTY"); }

private:
    bool run(bool first);
    const ElementPtr element_;
    const std::shared_ptr<CClipSpeedProperty> property_;
    LayerPtr row_;
    double lengthChange_ = 0;
    CClipSpeedConflict conflict_;
};

// The clip speeds of several elements taken away; what follows each
// element always moves by that element's own change.
class CCommandRemoveClipSpeedProperties : public CDocumentCommand {
public:
    CCommandRemoveClipSpeedProperties(DocumentPtr document, ElementList elements);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_CLIP_SPEED_PROPERTIES"); }

private:
    const ElementList elements_;
    const CommandSupport::ElementRows rows_;
};

// A new speed set in the clip-speed panel, with the conflict choice.
class CCommandUpdateClipSpeedProperty : public CDocumentCommand {
public:
    CCommandUpdateClipSpeedProperty(DocumentPtr document, std::shared_ptr<CClipSpeedProperty> property,
                                    double newSpeed, int conflict, int pushBack);
    bool Execute() override { return run(true); }
    void Undo() override;
    void Redo() override { run(false); }
    QString GetName() const override { return QStringLiteral("COMMAND: UPDATE_CLIPSPEED_LAYER_PROPERTY"); }

private:
    bool run(bool first);
    void notify(CTDocument& doc);
    const std::shared_ptr<CClipSpeedProperty> property_;
    const ElementPtr element_;
    // The speed the next run sets: the new one, after a run the old one.
    double storedSpeed_;
    double lengthChange_ = 0;
    CClipSpeedConflict conflict_;
};

// The end of a drag of a clip-speed bar's edge, which already set the new
// speed (keepBegin 0: the left edge moved).  It shares the filter-bar
// resize's name.
class CCommandResizeClipSpeedProperty : public CDocumentCommand {
public:
    CCommandResizeClipSpeedProperty(DocumentPtr document, std::shared_ptr<CClipSpeedProperty> property, int keepBegin,
                                    double oldSpeed, double newSpeed);
    bool Execute() override;
    void Undo() override { apply(oldSpeed_); }
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: RESIZE_FILTER_PROPERTY"); }

private:
    void apply(double speed);
    const std::shared_ptr<CClipSpeedProperty> property_;
    const ElementPtr element_;
    const int keepBegin_;
    const double oldSpeed_, newSpeed_;
};
