#pragma once

#include "commands/CommandSupport.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <vector>

// An animation and the element it belongs to, held so that an undo across
// the element's removal never reaches a freed controller.
struct AnimationEntry {
    ElementPtr element;
    AnimationPtr animation;
};
// The entries of animations whose element is known; the rest are left out.
std::vector<AnimationEntry> EntriesOf(const std::vector<AnimationPtr>& animations);
std::vector<AnimationEntry> EntriesOf(const std::vector<PropertyPtr>& animations);

// An animation split made by an edit at the playhead: the split is already
// done when the command runs; Undo puts the animation back whole, Redo its
// two parts.
class CCommandAnimationSplit : public CDocumentCommand {
public:
    CCommandAnimationSplit(DocumentPtr document, std::vector<PropertyPtr> removed, std::vector<PropertyPtr> added);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: SPLIT_ANIMATION"); }

protected:
    // Before the animations change, after everything was deselected.
    virtual void beforeSwap(bool /*undo*/) {}

private:
    void swap(bool undo);

    std::vector<AnimationEntry> removed_;
    std::vector<AnimationEntry> added_;
};

// The split a font-size edit of a text made at a time, with the text's
// values before and after the edit.
class CCommandAnimationSplitWithTextFontSize final : public CCommandAnimationSplit {
public:
    CCommandAnimationSplitWithTextFontSize(DocumentPtr document, std::vector<PropertyPtr> removed,
                                           std::vector<PropertyPtr> added, ElementPtr text,
                                           std::shared_ptr<CTextProperty> textBefore,
                                           std::shared_ptr<CTextProperty> textAfter);
    QString GetName() const override { return QStringLiteral("COMMAND: SPLIT_ANIMATION_WITH_TEXT_FONT_SIZE"); }

private:
    void beforeSwap(bool undo) override;
    const ElementPtr text_;
    const std::shared_ptr<CTextProperty> before_, after_;
};

// The recorder the property controller's edits at a time are given: runs
// the split as its own command of the history, on the controller's
// element's document.
void RecordAnimationSplit(CPropertyController& controller, std::vector<PropertyPtr> removed,
                          std::vector<PropertyPtr> added);
// The recorder for a font-size edit of a text at a time: textBefore is a
// copy of the text's values taken before the edit; the values after are
// the text's own when the split is recorded.
CPropertyController::AnimationSplitRecorder MakeTextFontSizeSplitRecorder(std::shared_ptr<CTextProperty> textBefore);

// New animations on their elements as one step; the playhead goes to the
// latest end among them and back to where it was on undo.
class CCommandAddAnimationProperty : public CDocumentCommand {
public:
    using Entry = AnimationEntry;
    // time: where the playhead goes for an element that gets no animation.
    CCommandAddAnimationProperty(const DocumentPtr& document, std::vector<Entry> entries, double time);
    bool Execute() override { return add(false); }
    void Undo() override;
    void Redo() override { add(true); }
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_ANIMATION_PROPERTY"); }

private:
    bool add(bool select);
    void movePlayhead(CTDocument& doc, double t);

    std::vector<Entry> entries_;
    double time_;
    double timeBefore_ = 0;
};

// Pasted animations (already made for their elements): the same step
// under its own name.  Redo puts back the very animations of the paste, so
// each element holds one pasted set however often it is redone.
class CCommandAnimationPaste final : public CCommandAddAnimationProperty {
public:
    using CCommandAddAnimationProperty::CCommandAddAnimationProperty;
    QString GetName() const override { return QStringLiteral("COMMAND: PASTE_ANIMATION_PROPERTY"); }
};

// Animations taken away; undo brings them back, a selected one with its
// element selected.
class CCommandAnimationRemove : public CDocumentCommand {
public:
    CCommandAnimationRemove(DocumentPtr document, std::vector<AnimationPtr> animations);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_ANIMATION"); }

private:
    std::vector<AnimationEntry> entries_;
};

// The end of a drag that moved animation bars by distance (later when
// positive); the bars are where the drag left them.
class CCommandAnimationMove : public CDocumentCommand {
public:
    CCommandAnimationMove(DocumentPtr document, std::vector<AnimationPtr> animations, double distance);
    bool Execute() override;
    void Undo() override { shift(-distance_); }
    void Redo() override { shift(distance_); }
    QString GetName() const override { return QStringLiteral("COMMAND: MOVE_ANIMATION_PROPERTY"); }

private:
    void shift(double d);
    std::vector<AnimationEntry> entries_;
    const double distance_;
};

// The end of a drag of one edge of animation bars (edge non-zero: the
// begin).  Like every other edit it marks the project modified, so that
// closing asks before the change is lost.
class CCommandAnimationResize : public CDocumentCommand {
public:
    CCommandAnimationResize(DocumentPtr document, std::vector<AnimationPtr> animations, double distance, int edge);
    bool Execute() override;
    void Undo() override { shift(-distance_); }
    void Redo() override { shift(distance_); }
    QString GetName() const override { return QStringLiteral("COMMAND: RESIZE_ANIMATION_PROPERTY"); }

private:
    void shift(double d);
    std::vector<AnimationEntry> entries_;
    const double distance_;
    const int edge_;
};
