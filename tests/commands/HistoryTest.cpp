/*
 * Drives the command history with a command that adds a number to an integer, so the sum shows
 * which commands are in effect. The fixture makes a project current and sets a main window before
 * each test, because running, undoing or redoing a command marks the project modified and posts a
 * message to that window. The history is a single shared instance, so the fixture releases it
 * after each test to keep steps from leaking into the next. The tests check the order of undo and
 * redo, the limit on steps, refused commands and the posted messages.
 */
#include "commands/CCommandHistory.h"
#include "core/AppWindows.h"
#include "document/CProject.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A command over one integer "document": each edit adds to a target value.
struct Target {
    int value = 0;
};

// Undo subtracts what Execute added, so the sum does not depend on anything but which commands are
// applied. The target is a bare pointer and must outlive every history entry that uses it.
struct AddCommand : CCommand {
    AddCommand(Target* t, int delta, QString name = QStringLiteral("COMMAND: ADD"))
        : target(t), delta(delta), name(std::move(name))
    {
    }
    bool Execute() override
    {
        // A refusal comes before the value is touched and before the project is marked, so a
        // refused command leaves no trace.
        if (refuse)
            return false;
        target->value += delta;
        MarkProjectModified();
        return true;
    }
    void Undo() override { target->value -= delta; MarkProjectModified(); }
    void Redo() override { target->value += delta; MarkProjectModified(); }
    QString GetName() const override { return name; }
    Target* target;
    int delta;
    QString name;
    bool refuse = false;
};

struct MainWindow : QObject {
    int modifiedPosts = 0;
    bool event(QEvent* e) override
    {
        // The type is tested first because the cast is only valid for a message event; && stops
        // before the cast for any other.
        if (e->type() == platform::MessageEvent::eventType()
            && static_cast<platform::MessageEvent*>(e)->id() == platform::msg::WM_PROJECT_MODIFIED) {
            ++modifiedPosts;
            return true;
        }
        return QObject::event(e);
    }
};

struct HistoryFixture : ::testing::Test {
    Target doc;
    MainWindow window;
    std::shared_ptr<CProject> project = std::make_shared<CProject>();
    CCommandHistory& history = CCommandHistory::GetInstance();
    void SetUp() override
    {
        CProject::SetCurrent(project);
        AppWindows::SetMainWindow(&window);
    }
    void TearDown() override
    {
        // The history goes first, while the window and project are still set and before the
        // fixture's integer, which the commands point at, is destroyed.
        CCommandHistory::Release();
        AppWindows::SetMainWindow(nullptr);
        CProject::SetCurrent(nullptr);
    }
};

} // namespace

TEST_F(HistoryFixture, UndoRedoMoveOneCommandAtATime)
{
    ASSERT_TRUE(RunNewCommand<AddCommand>(&doc, 1));
    ASSERT_TRUE(RunNewCommand<AddCommand>(&doc, 10));
    EXPECT_EQ(doc.value, 11);
    history.Undo();
    history.Undo();
    EXPECT_EQ(doc.value, 0);
    EXPECT_EQ(history.RedoCount(), 2);
    // Redo takes the command undone last, which is the first one run, so the value is 1 and not
    // 10.
    history.Redo();
    EXPECT_EQ(doc.value, 1);
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.RedoCount(), 1); // the first undone stays at the front

    // A new command after an undo empties the redo list.
    RunNewCommand<AddCommand>(&doc, 100);
    EXPECT_EQ(history.RedoCount(), 0);
    // With nothing to redo the call does nothing, and the sum stays at 1 + 100.
    history.Redo();
    EXPECT_EQ(doc.value, 101);

    CCommandHistory::Release();
    // The instance is fetched anew, because the fixture's reference was taken before the release.
    // Undo and Redo on the empty history must leave the sum alone.
    CCommandHistory& fresh = CCommandHistory::GetInstance();
    fresh.Undo();
    fresh.Redo();
    EXPECT_EQ(fresh.UndoCount(), 0);
    EXPECT_EQ(doc.value, 101);
}

TEST_F(HistoryFixture, TheLimitDropsTheOldest)
{
    for (int i = 0; i < 201; ++i)
        RunNewCommand<AddCommand>(&doc, 1);
    EXPECT_EQ(history.UndoCount(), 200);
    for (int i = 0; i < 200; ++i)
        history.Undo();
    EXPECT_EQ(doc.value, 1); // the first edit can no longer be undone
}

TEST_F(HistoryFixture, AMergeKeyAloneMergesNothing)
{
    // The key names a command class; a command of another class that
    // carries it is appended like any other.
    RunNewCommand<AddCommand>(&doc, 1, kMergeKeyImageProperty);
    RunNewCommand<AddCommand>(&doc, 2, kMergeKeyImageProperty);
    RunNewCommand<AddCommand>(&doc, 4, kMergeKeyCaptionInfo);
    RunNewCommand<AddCommand>(&doc, 8, kMergeKeyCaptionInfo);
    EXPECT_EQ(history.UndoCount(), 4);
    // The sum is 1 + 2 + 4 + 8 = 15, and one Undo takes off 8. Had the last two been merged, it
    // would take off 12 and leave 3.
    history.Undo();
    EXPECT_EQ(doc.value, 7);
}

TEST_F(HistoryFixture, RefusedCommandsLeaveBothListsAlone)
{
    RunNewCommand<AddCommand>(&doc, 1);
    RunNewCommand<AddCommand>(&doc, 2);
    history.Undo();
    auto refused = std::make_shared<AddCommand>(&doc, 5);
    refused->refuse = true;
    EXPECT_FALSE(RunCommand(refused));
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.RedoCount(), 1); // what was undone can still be redone
    EXPECT_EQ(doc.value, 1);
    history.Redo();
    EXPECT_EQ(doc.value, 3);
    // A command that runs does empty it.
    history.Undo();
    RunNewCommand<AddCommand>(&doc, 10);
    EXPECT_EQ(history.RedoCount(), 0);
    EXPECT_EQ(doc.value, 11);
}

TEST_F(HistoryFixture, EveryStepMarksTheProjectAndPostsToTheMainWindow)
{
    EXPECT_TRUE(project->untouched);
    RunNewCommand<AddCommand>(&doc, 1);
    RunNewCommand<AddCommand>(&doc, 1);
    EXPECT_EQ(project->modified, 1);
    EXPECT_FALSE(project->untouched);
    EXPECT_EQ(window.modifiedPosts, 0); // posted, not sent
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.modifiedPosts, 2); // no coalescing
    // Cleared by hand to show that Undo marks the project by itself and does not just find the
    // mark left by Execute.
    project->modified = 0;
    history.Undo();
    EXPECT_EQ(project->modified, 1);
}
