#pragma once

#include "commands/CCommand.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnimationProperty.h"

#include <vector>

// An animation split made by an edit at the playhead: the split is already
// done when the command runs; Undo puts the animation back whole, Redo its
// two parts.
class CCommandAnimationSplit : public CCommand {
public:
    CCommandAnimationSplit(DocumentPtr document, std::vector<PropertyPtr> removed, std::vector<PropertyPtr> added)
        : document_(std::move(document)), removed_(std::move(removed)), added_(std::move(added))
    {
    }
    bool Execute() override;
    void Undo() override { swap(added_, removed_); }
    void Redo() override { swap(removed_, added_); }
    QString GetName() const override { return QStringLiteral("COMMAND: SPLIT_ANIMATION"); }

private:
    void swap(const std::vector<PropertyPtr>& out, const std::vector<PropertyPtr>& in);

    std::weak_ptr<CTDocument> document_;
    std::vector<PropertyPtr> removed_;
    std::vector<PropertyPtr> added_;
};

// The recorder the property controller's edits at a time are given: runs
// the split as its own command of the history, on the controller's
// element's document.
void RecordAnimationSplit(CPropertyController& controller, std::vector<PropertyPtr> removed,
                          std::vector<PropertyPtr> added);

// New animations on their elements as one step; the playhead goes to the
// given time and back to where it was on undo.
class CCommandAddAnimationProperty : public CCommand {
public:
    struct Entry {
        ElementPtr element;
        AnimationPtr animation;
    };
    CCommandAddAnimationProperty(const DocumentPtr& document, std::vector<Entry> entries, double time);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_ANIMATION_PROPERTY"); }

private:
    void movePlayhead(CTDocument& doc, double t);

    std::weak_ptr<CTDocument> document_;
    std::vector<Entry> entries_;
    double time_;
    double timeBefore_ = 0;
};

// Pasted animations: the same step under its own name.
class CCommandAnimationPaste final : public CCommandAddAnimationProperty {
public:
    using CCommandAddAnimationProperty::CCommandAddAnimationProperty;
    QString GetName() const override { return QStringLiteral("COMMAND: PASTE_ANIMATION_PROPERTY"); }
};
