/*
 * Keeps the application's undo and redo lists and moves commands between them. A new edit enters
 * through RunCommand, which executes it, empties the redo list and hands it to Push, where it
 * folds into the last undo entry or becomes a new one. Undo and Redo act on the back of their own
 * list and pass that command to the other. The step check runs once the lists are settled, so it
 * sees their final state.
 */
#include "commands/CCommandHistory.h"

#include "commands/ImagePropertyCommands.h"
#include "commands/TypedTextEdit.h"

#include "core/AppWindows.h"
#include "document/CProject.h"
#include "platform/WindowMessages.h"

namespace {
// The history belongs to the UI thread; no lock.
std::unique_ptr<CCommandHistory> g_history;
} // namespace

void MarkProjectModified()
{
    if (auto project = CProject::Current())
        project->MarkModified();
    AppWindows::PostToMainWindow(platform::msg::WM_PROJECT_MODIFIED, 1, 0);
}

CCommandHistory& CCommandHistory::GetInstance()
{
    if (!g_history)
        g_history.reset(new CCommandHistory());
    return *g_history;
}

void CCommandHistory::Release()
{
    if (!g_history)
        return;
    // The lists are emptied while g_history still points here, so a command destructor that calls
    // GetInstance reaches this object instead of making a new history.
    g_history->ClearRedoList();
    g_history->ClearUndoList();
    g_history.reset();
}

template <class T>
std::pair<T*, const T*> CCommandHistory::mergePair(const CommandPtr& command, const QString& key) const
{
    if (undo_.empty() || !command || command->GetName() != key)
        return {};
    const CommandPtr& last = undo_.back();
    if (!last || last->GetName() != key)
        return {};
    // A name is only a string, so the casts confirm the class. A command that is already the last
    // entry must not merge into itself. On failure both pointers are null, so callers test just
    // the first.
    auto* older = dynamic_cast<T*>(last.get());
    auto* newer = dynamic_cast<const T*>(command.get());
    if (!older || !newer || older == newer)
        return {};
    return {older, newer};
}

bool CCommandHistory::TryMergeCaptionInfo(const CommandPtr& command)
{
    auto [last, next] = mergePair<CTypedTextEdit>(command, kMergeKeyCaptionInfo);
    if (!last || !last->SameTargetAs(*next) ||
        !TypingMerge::CaptionEditsMerge(last->EditKind(), last->AfterText(), next->EditKind(), next->AfterText()))
        return false;
    last->TakeAfterState(*next);
    return true;
}

bool CCommandHistory::TryMergeTextContent(const CommandPtr& command)
{
    auto [last, next] = mergePair<CTypedTextEdit>(command, kMergeKeyTextContent);
    if (!last || !last->SameTargetAs(*next) || !TypingMerge::TextEditsMerge(last->EditKind(), last->AfterText(), next->EditKind(),
                                              next->AfterText()))
        return false;
    last->TakeAfterState(*next);
    return true;
}

bool CCommandHistory::TryMergeImageProperty(const CommandPtr& command)
{
    auto [last, next] = mergePair<CCommandUpdateImageProperty>(command, kMergeKeyImageProperty);
    return last && last->Merge(*next);
}

void CCommandHistory::Push(const CommandPtr& command)
{
    if (!command)
        return;
    // A full list loses its oldest entry even when the new command merges.
    if (int(undo_.size()) >= limit_)
        undo_.pop_front();
    // The three keys differ, so at most one of these can accept a command. With a limit of 200, a
    // list of 200 stands at 199 here: a merge leaves 199, an append restores 200.
    if (TryMergeCaptionInfo(command) || TryMergeTextContent(command) || TryMergeImageProperty(command))
        return;
    undo_.push_back(command);
}

void CCommandHistory::Append(const CommandPtr& command)
{
    // Skips both the limit and the merging that Push applies.
    if (command)
        undo_.push_back(command);
}

void CCommandHistory::Undo()
{
    if (undo_.empty())
        return;
    CommandPtr command = undo_.back();
    if (!command)
        return;
    // The lists change only after the command has returned. The local pointer keeps it alive
    // through pop_back and AfterStep.
    command->Undo();
    redo_.push_back(command);
    undo_.pop_back();
    AfterStep("undo", *command);
}

void CCommandHistory::Redo()
{
    if (redo_.empty())
        return;
    CommandPtr command = redo_.back();
    if (!command)
        return;
    command->Redo();
    redo_.pop_back();
    // Push leaves the redo list alone, so the remaining entries can still be redone.
    Push(command);
    AfterStep("redo", *command);
}

void CCommandHistory::ClearRedoList()
{
    // Detach first, then release: a command's destructor may not see itself
    // still listed.
    std::deque<CommandPtr> gone;
    gone.swap(redo_);
    gone.clear();
}

void CCommandHistory::ClearUndoList()
{
    std::deque<CommandPtr> gone;
    gone.swap(undo_);
    gone.clear();
}

bool RunCommand(const CommandPtr& command)
{
    if (!command)
        return false;
    CCommandHistory& history = CCommandHistory::GetInstance();
    // A refused command changed nothing, so what can be redone still stands.
    if (!command->Execute()) {
        history.AfterStep("refused command", *command);
        return false;
    }
    history.ClearRedoList();
    history.Push(command);
    history.AfterStep("command", *command);
    return true;
}
