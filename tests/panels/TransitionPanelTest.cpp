/*
 * Checks the panel of a selected transition: choosing a kind from its menu, the menu's contents,
 * closing, and the case where the joined clip is selected too. The fixture places two clips end to
 * end, gives the first a transition and selects it alone, so the pane shows the transition panel.
 * Picks go through real mouse and key events on the button and its menus, and their effect is read
 * from the transition's kind, the button's caption and the undo history.
 */
#include "PanelFixture.h"

#include "commands/TransitionCommands.h"
#include "core/CMultiLanguage.h"
#include "panels/CPropertyTransitionWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CSubMenuButton.h"

#include <QFile>
#include <QMenu>
#include <numeric>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clip a covers 20 to 25 and b covers 25 to 30, so they meet at 25, clear of the picture at 0 to
// 10. The transition sits in slot 1 of a and starts as kind 10, captioned "Fade".
struct TransitionPanel : PanelFixture {
    std::shared_ptr<TransitionClip> a, b;
    TransitionPtr transition;
    CPropertyTransitionWnd* panel = nullptr;

    void SetUp() override
    {
        PanelFixture::SetUp();
        a = AddTransitionClip(doc, track, 20, 25);
        b = AddTransitionClip(doc, track, 25, 30);
        transition = std::make_shared<CTransitionProperty>(a->GetController(), 10);
        a->transitions->SetTransition(1, transition);
        transition->SetDuration(1);
        transition->SetPreview(0);
        // This deselects the clips and notifies; the transition is then selected and announced by
        // a second notification, because SelectOnly handles elements only.
        SelectOnly(nullptr);
        transition->Select(1);
        doc->NotifySelectedPropertiesChanged(0);
        panel = dynamic_cast<CPropertyTransitionWnd*>(pane->FindPanel(PropertyTypeId::Transition));
        Reset();
    }
    // Opens the type menu with the button and clicks an entry.
    void Pick(int type)
    {
        // The press comes before popupMenu() is asked for, so the menu is fetched from a button
        // that has been used. ASSERT and FAIL leave only this helper; the calling test goes on.
        CSubMenuButton* button = panel->typeButton();
        panelinput::mouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
        QMenu* top = button->popupMenu();
        ASSERT_TRUE(top);
        for (QAction* category : top->actions()) {
            QMenu* sub = category->menu();
            for (QAction* item : sub->actions()) {
                // An entry carries 34003 plus its kind as data, so kind 14 is the entry with
                // 34017.
                if (item->data().toInt() != 34003 + type)
                    continue;
                // The category opens from the top menu, as under the pointer.
                top->setActiveAction(category);
                // The Right key opens the category's submenu, and settling lets it appear before
                // Return is sent to it. The entry is thus triggered from an open menu, as it is
                // for a user.
                QTest::keyClick(top, Qt::Key_Right);
                panelinput::settle();
                EXPECT_TRUE(sub->isVisible());
                sub->setActiveAction(item);
                QTest::keyClick(sub, Qt::Key_Return);
                panelinput::settle();
                // Closed by hand so that the next Pick begins with no menu open.
                top->close();
                return;
            }
        }
        FAIL() << "no entry for type " << type;
    }
};

TEST_F(TransitionPanel, ShowsAloneAndPickingAKindIsOneCommand)
{
    ASSERT_EQ(pane->shownPanels().size(), 1u);
    EXPECT_EQ(pane->shownPanels()[0], panel);
    EXPECT_EQ(panel->height(), 65);
    Picture(panel, QStringLiteral("panel-transition"));
    EXPECT_EQ(panel->typeButton()->text(), QStringLiteral("Fade"));
    // Kind 10 is already set, so choosing it must leave the history empty. Were a command
    // recorded, the user would have an undo step that changes nothing.
    Pick(10);
    EXPECT_EQ(history.UndoCount(), 0) << "the kind already set";
    Pick(14);
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(transition->GetKind(), 14);
    EXPECT_EQ(panel->typeButton()->text(), QStringLiteral("Iris"));
    history.Undo();
    EXPECT_EQ(transition->GetKind(), 10);
    EXPECT_EQ(panel->typeButton()->text(), QStringLiteral("Fade")) << "undo refreshes the caption";
    Pick(30);
    EXPECT_EQ(panel->typeButton()->text(), QStringLiteral("Random dissolve"));
}

TEST_F(TransitionPanel, MenuHoldsThirtyTwoKindsInFiveCategories)
{
    QMenu* top = panel->typeButton()->popupMenu();
    ASSERT_TRUE(top);
    ASSERT_EQ(top->actions().size(), 5);
    std::vector<int> seen;
    for (QAction* c : top->actions())
        for (QAction* item : c->menu()->actions())
            seen.push_back(item->data().toInt() - 34003);
    // Once sorted, the kinds must equal 0 to 31 exactly, which catches a missing kind as well as
    // one listed in two categories.
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(32);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(seen, all);
    EXPECT_EQ(top->actions()[3]->text(), QStringLiteral("Stylized"));
    EXPECT_EQ(top->actions()[3]->menu()->actions()[1]->text(), QStringLiteral("Dissolve"));
    EXPECT_EQ(TransitionTypeCaption(31), QStringLiteral("Random bars"));
    // Kind 32 is the first one past the end, and its caption is an empty string.
    EXPECT_EQ(TransitionTypeCaption(32), QString());
}

TEST_F(TransitionPanel, AClickedTransitionShowsItsPanelThoughItsJoinedClipIsSelected)
{
    // The pair between a and b: a click on a's bar selects it and b, the
    // clip it joins, and nothing else.
    auto partner = std::make_shared<CTransitionProperty>(b->GetController(), 10);
    // The partner takes slot 0 of b, facing slot 1 of a at time 25. Both halves are marked
    // connected, after which the transition names b as the clip it joins.
    b->transitions->SetTransition(0, partner);
    partner->SetDuration(1);
    transition->SetConnected(1);
    partner->SetConnected(1);
    ASSERT_EQ(transition->GetConnectedElement(), b.get());
    for (const TransitionPtr& clicked : {transition, partner}) {
        SCOPED_TRACE(clicked == transition ? "a's bar" : "b's bar");
        SelectOnly(nullptr);
        clicked->Select(1);
        // The joined clip is selected along with the bar. Taken by itself, that clip would bring
        // up its own panels; the pane has to prefer the transition and show its one panel.
        clicked->GetConnectedElement()->Select(1);
        doc->NotifySelectedPropertiesChanged(0);
        ASSERT_EQ(pane->shownPanels().size(), 1u);
        EXPECT_EQ(pane->shownPanels()[0], panel);
        EXPECT_EQ(panel->typeButton()->text(), QStringLiteral("Fade"));
    }

    // A click on the clip itself takes the transition's selection away and
    // shows the clip's own panels again.
    SelectOnly(b);
    // SelectOnly never calls Select on a transition, so both halves lose their selection through
    // the selecting and deselecting of the clips.
    EXPECT_FALSE(transition->IsSelected());
    EXPECT_FALSE(partner->IsSelected());
    ASSERT_FALSE(pane->shownPanels().empty());
    EXPECT_NE(pane->shownPanels()[0], panel);
}

TEST_F(TransitionPanel, CloseRemovesTheTransition)
{
    panelinput::mouse(panel->closeButton(), QEvent::MouseButtonPress, QPoint(3, 3));
    panelinput::mouse(panel->closeButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    panelinput::settle();
    // Slot 1 of a must be empty after the click, and the removal must be one step in the history.
    EXPECT_FALSE(a->transitions->GetTransition(1));
    EXPECT_EQ(history.UndoCount(), 1);
}

} // namespace
