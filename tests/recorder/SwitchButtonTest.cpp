#include "RecorderTestSupport.h"

#include "recorder/CMoSwitchButton.h"

#include <gtest/gtest.h>

using namespace recorder;

namespace {

struct Switch {
    Switch()
    {
        button.resize(44, 20);
        QObject::connect(&button, &QAbstractButton::clicked, [this] { ++notices; });
    }
    void click(QPoint at)
    {
        SendMouse(&button, QEvent::MouseButtonPress, at);
        SendMouse(&button, QEvent::MouseButtonRelease, at);
    }
    void drag(QPoint from, QPoint to)
    {
        SendMouse(&button, QEvent::MouseButtonPress, from);
        SendMouse(&button, QEvent::MouseMove, to);
        SendMouse(&button, QEvent::MouseButtonRelease, to);
    }
    CMoSwitchButton button;
    int notices = 0;
};

} // namespace

TEST(SwitchButton, ClicksToggleWithOneNoticeEach)
{
    Switch s;
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::Off);
    s.click(QPoint(40, 10)); // anywhere, not only on the thumb
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::On);
    EXPECT_EQ(s.notices, 1);
    s.click(QPoint(30, 10));
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::Off);
    EXPECT_EQ(s.notices, 2);
    // A double click is two toggles.
    SendMouse(&s.button, QEvent::MouseButtonPress, QPoint(30, 10));
    SendMouse(&s.button, QEvent::MouseButtonRelease, QPoint(30, 10));
    SendMouse(&s.button, QEvent::MouseButtonDblClick, QPoint(30, 10));
    SendMouse(&s.button, QEvent::MouseButtonRelease, QPoint(30, 10));
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::Off);
    EXPECT_EQ(s.notices, 4);
}

TEST(SwitchButton, DragsSetByWhereTheyEnd)
{
    Switch s;
    const QPoint thumb = s.button.ThumbRect().center();
    s.drag(thumb, QPoint(30, 10)); // past the middle
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::On);
    EXPECT_EQ(s.notices, 1);
    s.drag(s.button.ThumbRect().center(), QPoint(26, 10)); // still past the middle
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::On);
    s.drag(s.button.ThumbRect().center(), QPoint(10, 10));
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::Off);
    EXPECT_EQ(s.notices, 3);
}

TEST(SwitchButton, SetStateAndNoInputNeverNotify)
{
    Switch s;
    int toggles = 0;
    QObject::connect(&s.button, &QAbstractButton::toggled, [&toggles] { ++toggles; });
    s.button.SetState(CMoSwitchButton::Off);
    s.button.SetState(CMoSwitchButton::On);
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::On);
    EXPECT_EQ(s.notices, 0);
    EXPECT_EQ(toggles, 0);
    s.button.SetTakesInput(false);
    s.click(QPoint(10, 10));
    s.drag(s.button.ThumbRect().center(), QPoint(2, 10));
    EXPECT_EQ(s.button.GetState(), CMoSwitchButton::On);
    EXPECT_EQ(s.notices, 0);
    SaveArtifact(s.button.grab().toImage(), QStringLiteral("switch-without-input"));
}
