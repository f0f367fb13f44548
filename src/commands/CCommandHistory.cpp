#include "commands/CCommandHistory.h"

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
    g_history->ClearRedoList();
    g_history->ClearUndoList();
    g_history.reset();
}

bool CCommandHistory::TryMerge(const CommandPtr& command)
{
    if (undo_.empty() || !command)
        return false;
    const QString name = command->GetName();
    if (name != kMergeKeyCaptionInfo && name != kMergeKeyTextContent && name != kMergeKeyImageProperty)
        return false;
    const CommandPtr& last = undo_.back();
    if (!last || last->GetName() != name)
        return false;
    return last->AbsorbFollowing(*command);
}

void CCommandHistory::Push(const CommandPtr& command)
{
    if (!command)
        return;
    // A full list loses its oldest entry even when the new command merges.
    if (int(undo_.size()) >= limit_)
        undo_.pop_front();
    if (TryMerge(command))
        return;
    undo_.push_back(command);
}

void CCommandHistory::Append(const CommandPtr& command)
{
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
