#pragma once

#include "commands/CommandSupport.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnimationProperty.h"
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
    void notify();

    std::vector<Entry> requested_;
    std::vector<Done> done_;
};

// A new easing for animations; each keeps its easing before for undo.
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
};
