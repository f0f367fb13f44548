/*
 * Tests the animation panel with three animations selected at once, each with a different easing.
 * SetUp puts them on the picture, selects them and notifies the document, which makes the panel
 * load them. The tests then pick an easing from the popup or press close, and read the result from
 * the model and the history. Either action has to cover all the animations in one command.
 */
#include "PanelFixture.h"

#include "model/properties/CAnimationProperty.h"
#include "panels/CPropertyAnimationWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CSubMenuButton.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct AnimationPanel : PanelFixture {
    std::vector<AnimationPtr> animations;
    CPropertyAnimationWnd* panel = nullptr;

    void SetUp() override
    {
        PanelFixture::SetUp();
        // Three different ids, so undo must restore each animation's own easing and cannot write
        // one value to all.
        const int easings[3] = {1, 19, 27};
        for (int i = 0; i < 3; ++i) {
            auto a = std::static_pointer_cast<CAnimationProperty>(CPropertyController::CreateProperty(
                picture->GetController(), PropertyTypeId::ImageAnimation, 0));
            a->SetTimes(i * 3.0, i * 3.0 + 2);
            a->UpdateOffsetsInElement();
            picture->GetController()->GetAnimationController()->AddAnimation(a);
            a->SetEasingId(easings[i]);
            animations.push_back(a);
        }
        SelectOnly(picture);
        // The element is selected first and its animations after it. The notification comes last,
        // so the panel sees the complete selection.
        for (auto& a : animations)
            a->Select(1);
        doc->NotifySelectedPropertiesChanged(1);
        panel = dynamic_cast<CPropertyAnimationWnd*>(pane->FindPanel(PropertyTypeId::ImageAnimation));
        Reset();
    }
    void Choose(int command)
    {
        CSubMenuButton* button = panel->easingButton();
        // The press alone opens the popup, so no release is sent.
        panelinput::mouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
        QMenu* popup = button->popupMenu();
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(popup);
        for (QAction* a : popup->actions())
            if (a->data().toInt() == command) {
                // Making the entry active and pressing Return triggers it through the menu itself,
                // as the keyboard would.
                popup->setActiveAction(a);
                QTest::keyClick(popup, Qt::Key_Return);
            }
        panelinput::settle();
    }
};

TEST_F(AnimationPanel, ShowsTheLastEasingAndTheCountAndChangesAllThreeInOneCommand)
{
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->HasSelection());
    EXPECT_EQ(panel->height(), 80);
    Picture(panel, QStringLiteral("panel-animation"));
    // The panel shows the easing of the last animation, id 27, and not that of the first.
    EXPECT_EQ(panel->easingButton()->text(), QStringLiteral("Spring"));
    EXPECT_TRUE(panel->GetTitle().endsWith(QStringLiteral(" (3)"))) << panel->GetTitle().toStdString();
    const QStringList expected = {"Auto", "Exponential In/Out", "Linear", "Spring", "Bounce"};
    QStringList shown;
    for (QAction* a : panel->easingButton()->popupMenu()->actions())
        shown << a->text();
    EXPECT_EQ(shown, expected);

    // Command 2910 is the Bounce entry, which stores easing id 30.
    Choose(2910);
    ASSERT_EQ(history.UndoCount(), 1);
    for (auto& a : animations)
        EXPECT_EQ(a->GetEasingId(), 30);
    EXPECT_EQ(panel->easingButton()->text(), QStringLiteral("Bounce"));
    history.Undo();
    EXPECT_EQ(animations[0]->GetEasingId(), 1);
    EXPECT_EQ(animations[1]->GetEasingId(), 19);
    EXPECT_EQ(animations[2]->GetEasingId(), 27);
    EXPECT_EQ(panel->easingButton()->text(), QStringLiteral("Spring"));
}

TEST_F(AnimationPanel, CloseRemovesEveryAnimationShownInOneCommand)
{
    panelinput::mouse(panel->closeButton(), QEvent::MouseButtonPress, QPoint(3, 3));
    panelinput::mouse(panel->closeButton(), QEvent::MouseButtonRelease, QPoint(3, 3));
    panelinput::settle();
    EXPECT_EQ(history.UndoCount(), 1);
    EXPECT_TRUE(picture->GetController()->GetAnimationController()->GetAnimations().empty());
}

} // namespace
