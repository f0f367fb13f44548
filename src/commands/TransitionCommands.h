#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CTransitionProperty.h"

#include <vector>

// The undoable edits of transitions.  Each holds its transitions by shared
// pointer, so that undo puts back the very object it took, and a partner of
// a connected pair follows every length and kind change.

// Committed drop previews: entry i of added replaces entry i of replaced
// (possibly empty) at its end of its element.
class CCommandTransitionAdd : public CDocumentCommand {
public:
    CCommandTransitionAdd(const DocumentPtr& document, std::vector<TransitionPtr> replaced,
                          std::vector<TransitionPtr> added, ElementList elements);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: Transition_Add"); }

private:
    std::vector<TransitionPtr> replaced_;
    std::vector<TransitionPtr> added_;
    ElementList elements_;
};

class CCommandTransitionRemove : public CDocumentCommand {
public:
    CCommandTransitionRemove(const DocumentPtr& document, std::vector<TransitionPtr> transitions);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: Transition_Remove"); }

private:
    void removeAll(bool deselect);

    std::vector<TransitionPtr> transitions_;
    ElementList elements_;
};

// A finished grip drag: the new length is in place; the stored length is
// the one from the drag's start, and each undo or redo swaps the two.
class CCommandTransitionUpdateTimestamp : public CDocumentCommand {
public:
    CCommandTransitionUpdateTimestamp(const DocumentPtr& document, TransitionPtr transition);
    bool Execute() override;
    void Undo() override { swap(); }
    void Redo() override { swap(); }
    QString GetName() const override { return QStringLiteral("COMMAND: TANSITION_UPDATE_TIMESTAMP"); }

private:
    void swap();

    TransitionPtr transition_;
    double storedLength_;
    ElementList elements_;
    int connectionBroken_ = 0;
};

class CCommandTransitionChangeType : public CDocumentCommand {
public:
    CCommandTransitionChangeType(const DocumentPtr& document, TransitionPtr transition, int oldKind, int newKind);
    bool Execute() override { return apply(newKind_); }
    void Undo() override { apply(oldKind_); }
    void Redo() override { apply(newKind_); }
    QString GetName() const override { return QStringLiteral("COMMAND: TANSITION_CHANGE_TYPE"); }

private:
    bool apply(int kind);

    TransitionPtr transition_;
    int oldKind_, newKind_;
};
