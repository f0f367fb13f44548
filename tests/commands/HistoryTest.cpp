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

struct AddCommand : CCommand {
    AddCommand(Target* t, int delta, QString name = QStringLiteral("COMMAND: ADD"), int element = 1, int flag = 0)
        : target(t), delta(delta), name(std::move(name)), element(element), flag(flag) {}
    bool Execute() override
    {
        if (refuse)
            return false;
        target->value += delta;
        MarkProjectModified();
        return true;
    }
    void Undo() override { target->value -= delta; MarkProjectModified(); }
    void Redo() override { target->value += delta; MarkProjectModified(); }
    QString GetName() const override { return name; }
    bool AbsorbFollowing(const CCommand& next) override
    {
        const auto* other = dynamic_cast<const AddCommand*>(&next);
        if (!other || other->element != element || !flag || other->flag != flag)
            return false;
        delta += other->delta;
        return true;
    }
    Target* target;
    int delta;
    QString name;
    int element;
    int flag;
    bool refuse = false;
};

struct MainWindow : QObject {
    int modifiedPosts = 0;
    bool event(QEvent* e) override
    {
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
    history.Redo();
    EXPECT_EQ(doc.value, 1);
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.RedoCount(), 1); // the first undone stays at the front

    // A new command after an undo empties the redo list.
    RunNewCommand<AddCommand>(&doc, 100);
    EXPECT_EQ(history.RedoCount(), 0);
    history.Redo();
    EXPECT_EQ(doc.value, 101);

    CCommandHistory::Release();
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

    // A full list loses its oldest entry even when the new command merges.
    CCommandHistory::Release();
    CCommandHistory& h = CCommandHistory::GetInstance();
    for (int i = 0; i < 199; ++i)
        RunNewCommand<AddCommand>(&doc, 1);
    RunNewCommand<AddCommand>(&doc, 1, kMergeKeyImageProperty, 7, 1);
    ASSERT_EQ(h.UndoCount(), 200);
    RunNewCommand<AddCommand>(&doc, 1, kMergeKeyImageProperty, 7, 1);
    EXPECT_EQ(h.UndoCount(), 199);
}

TEST_F(HistoryFixture, MergesOnlyMatchingKeysOfTheSameElement)
{
    RunNewCommand<AddCommand>(&doc, 1, kMergeKeyImageProperty, 7, 1);
    RunNewCommand<AddCommand>(&doc, 2, kMergeKeyImageProperty, 7, 1);   // same axis, same element: merged
    EXPECT_EQ(history.UndoCount(), 1);
    RunNewCommand<AddCommand>(&doc, 4, kMergeKeyImageProperty, 8, 1);   // another element
    RunNewCommand<AddCommand>(&doc, 8, kMergeKeyImageProperty, 8, 2);   // another axis
    RunNewCommand<AddCommand>(&doc, 16, QStringLiteral("COMMAND: ADD"), 8, 2); // not a merge key
    RunNewCommand<AddCommand>(&doc, 32, QStringLiteral("COMMAND: ADD"), 8, 2);
    EXPECT_EQ(history.UndoCount(), 5);
    for (int i = 0; i < 4; ++i)
        history.Undo();
    EXPECT_EQ(doc.value, 3); // the merged entry undoes as one step
    history.Undo();
    EXPECT_EQ(doc.value, 0);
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
    project->modified = 0;
    history.Undo();
    EXPECT_EQ(project->modified, 1);
}
