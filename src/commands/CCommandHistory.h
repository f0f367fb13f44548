#pragma once

#include "commands/CCommand.h"

#include <deque>
#include <functional>
#include <utility>

// The one undo/redo history of the application.  UI thread only.
class CCommandHistory {
public:
    static constexpr int kDefaultLimit = 200;

    static CCommandHistory& GetInstance();
    // Forgets every command; the next GetInstance makes a fresh history.
    static void Release();

    // Records a command that has just been executed: drops the oldest entry
    // when the list is full, then merges into the last entry or appends.
    void Push(const CommandPtr& command);
    void Append(const CommandPtr& command);
    void Undo();
    void Redo();
    void ClearRedoList();
    void ClearUndoList();

    int UndoCount() const { return int(undo_.size()); }
    int RedoCount() const { return int(redo_.size()); }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    CommandPtr LastUndo() const { return undo_.empty() ? nullptr : undo_.back(); }
    CommandPtr LastRedo() const { return redo_.empty() ? nullptr : redo_.back(); }

    // Called after every step that may have changed the document: a command
    // run (or refused), an undo, a redo.  The tests check the timeline here.
    using StepCheck = std::function<void(const char* step, const CCommand& command)>;
    void SetStepCheck(StepCheck check) { stepCheck_ = std::move(check); }
    void AfterStep(const char* step, const CCommand& command) const
    {
        if (stepCheck_)
            stepCheck_(step, command);
    }

    int Limit() const { return limit_; }
    void SetLimit(int limit) { limit_ = limit > 0 ? limit : 1; }

private:
    CCommandHistory() = default;
    // Each folds the command into the last undo entry when both carry its
    // key and the rule of that command class holds; true when it did.
    bool TryMergeCaptionInfo(const CommandPtr& command);
    bool TryMergeTextContent(const CommandPtr& command);
    bool TryMergeImageProperty(const CommandPtr& command);
    // The last undo entry and the command as T when both carry the key.
    template <class T>
    std::pair<T*, const T*> mergePair(const CommandPtr& command, const QString& key) const;

    std::deque<CommandPtr> undo_;   // oldest first
    std::deque<CommandPtr> redo_;   // the command undone last stands last
    int limit_ = kDefaultLimit;
    StepCheck stepCheck_;
};

// The run pattern of every recorded edit: execute, then empty the redo list
// and record the command.  False when Execute refused: nothing is recorded
// and the redo list stays as it was.
bool RunCommand(const CommandPtr& command);

template <typename T, typename... Args>
bool RunNewCommand(Args&&... args)
{
    return RunCommand(std::make_shared<T>(std::forward<Args>(args)...));
}
