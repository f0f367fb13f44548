#pragma once

#include "commands/CommandSupport.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

// One new duration for the selected elements.  With ripple, what begins at
// or after an element's old end moves on every unlocked track by the change
// (a shrink no further than the smallest room in front of a track's first
// later element); without, each element stops at its next neighbour.
class CCommandAdjustDuration : public CDocumentCommand {
public:
    // Takes the times of every element of the document for Undo.
    CCommandAdjustDuration(const DocumentPtr& document, ElementList elements, double duration, bool ripple);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: ADJUST_DURATION"); }

    const std::set<std::int32_t>& Changed() const { return changed_; }

private:
    void adjustOne(CTDocument& doc, const ElementPtr& element);
    void finish(CTDocument& doc);

    ElementList elements_;
    double duration_;
    bool ripple_;
    std::set<std::int32_t> changed_;
    CommandSupport::ElementTimes saved_;
    std::map<std::int32_t, double> savedSourceEnds_;
};

// Opens the selection range at its left edge on every track: what contains
// the edge is split there and its second piece begins at the right edge,
// what begins at or after the edge moves by the range length.
class CCommandInsertTime : public CDocumentCommand {
public:
    CCommandInsertTime(const DocumentPtr& document, ElementList split, ElementList pieces, ElementList shifted,
                       double length)
        : CDocumentCommand(document),
          split_(std::move(split)), pieces_(std::move(pieces)), shifted_(std::move(shifted)), length_(length)
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: INSERT_TIME"); }

private:
    void finish(CTDocument& doc);

    ElementList split_;
    ElementList pieces_;
    ElementList shifted_;
    double length_;
};

// The duration dialog's edit of the selected elements; false when nothing
// is selected or the duration is not a positive number.
bool AdjustSelectedDuration(CTDocument& doc, double duration, bool ripple);
