#pragma once

#include "commands/CommandSupport.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CFreezeFrameProperty.h"

#include <vector>

// New freeze frames on video elements.  A freeze frame where another one
// already begins is refused and lengthens nothing; when every one is
// refused, the command is refused and never recorded.
class CCommandAddFreezeFrameProperty : public CDocumentCommand {
public:
    struct Entry {
        ElementPtr element;
        FreezeFramePtr frame;
    };
    CCommandAddFreezeFrameProperty(const DocumentPtr& document, std::vector<Entry> frames);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_FREEZE_FRAME"); }

    // The freeze frames that went in.
    std::vector<FreezeFramePtr> AddedFrames() const;

private:
    struct Done {
        ElementPtr element;
        FreezeFramePtr frame;
        std::vector<LayerPropertyPtr> removedRows, addedRows;
        std::vector<PropertyPtr> removedAnimations, addedAnimations;
        TransitionDurations durations{};
    };
    void swapIn(Done& d, bool undo);
    ElementList frameElements() const;
    void notify();

    std::vector<Entry> requested_;
    std::vector<Done> done_;
};

// What one freeze-frame edit changed on one element, for undo and redo.
struct FreezeFrameEdit {
    ElementPtr element;
    std::vector<FreezeFramePtr> frames; // one, or all of the element's
    double otherEnd = 0;                // a length change: the end before
    std::vector<LayerPropertyPtr> removedRows, addedRows;
    std::vector<PropertyPtr> removedAnimations, addedAnimations;
    TransitionDurations durations{};
    // The sound envelope's points with their times, before and after the
    // edit, for the edits whose undo cannot be worked out from the frames.
    std::vector<std::pair<ControlPointPtr, double>> envelopeBefore, envelopeAfter;
};

// Freeze frames taken out; those no longer on their video are skipped, and
// with none left the command is refused.
class CCommandRemoveFreezeFrameProperty : public CDocumentCommand {
public:
    CCommandRemoveFreezeFrameProperty(const DocumentPtr& document,
                                      std::vector<CCommandAddFreezeFrameProperty::Entry> frames);
    bool Execute() override;
    void Undo() override { replay(true); }
    void Redo() override { replay(false); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_FREEZE_FRAME"); }

private:
    void replay(bool undo);
    std::vector<CCommandAddFreezeFrameProperty::Entry> requested_;
    std::vector<FreezeFrameEdit> done_;
};

// Every freeze frame of the given videos; videos without any are skipped.
class CCommandRemoveAllFreezeFrameProperties : public CDocumentCommand {
public:
    CCommandRemoveAllFreezeFrameProperties(const DocumentPtr& document, ElementList elements);
    bool Execute() override;
    void Undo() override { replay(true); }
    void Redo() override { replay(false); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_ALL_FREEZE_FRAME"); }

private:
    void replay(bool undo);
    ElementList requested_;
    std::vector<FreezeFrameEdit> done_;
};

// A new length for freeze frames; what follows each one moves with its end.
class CCommandAdjustFreezeFramePropertiesDuration : public CDocumentCommand {
public:
    CCommandAdjustFreezeFramePropertiesDuration(const DocumentPtr& document,
                                                std::vector<CCommandAddFreezeFrameProperty::Entry> frames,
                                                double duration);
    bool Execute() override;
    void Undo() override { replay(true); }
    void Redo() override { replay(false); }
    QString GetName() const override { return QStringLiteral("COMMAND: ADJUST_FREEZE_FRAME_DURATION"); }

private:
    void replay(bool undo);
    std::vector<CCommandAddFreezeFrameProperty::Entry> requested_;
    double duration_;
    std::vector<FreezeFrameEdit> done_;
    std::vector<double> lengths_; // per edit, the length before
};

// A new easing for animations.  The command keeps each animation's easing
// before its own change: the one kept on the animation is overwritten by any
// later easing change, so a chain of them could not be undone step by step.
class CCommandAnimationChangeEasingFunc : public CDocumentCommand {
public:
    CCommandAnimationChangeEasingFunc(const DocumentPtr& document, std::vector<AnimationPtr> animations, int easingId);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: UPDATE_ANIMATION_EASING_FUNC"); }

private:
    void notify();

    std::vector<AnimationPtr> animations_;
    int easingId_;
    std::vector<int> before_;
};
