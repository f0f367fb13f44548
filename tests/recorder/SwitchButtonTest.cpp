/*
 * Drives a real switch widget with synthetic mouse events and checks its state, the number of
 * clicked signals and the painted pixels. A small harness owns the button and counts its clicks,
 * and each test that uses it builds a fresh one, so the count starts from zero. The skin test
 * instead grabs the widget into an image and tells from single pixels which picture was drawn.
 */
#include "RecorderTestSupport.h"

#include "recorder/CMoSwitchButton.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace recorder;

namespace {

struct Switch {
    Switch()
    {
        // The size fixes the coordinates used below: with a width of 44 the middle is at x = 22,
        // so a drag ending at 26 or 30 ends on the on side and one ending at 10 on the off side.
        button.resize(44, 20);
        // No context object is needed: the connection ends with the button, which lives in the
        // same struct as the counter the lambda writes.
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
    // Qt delivers the second press of a double click as MouseButtonDblClick in place of a plain
    // press. Two toggles bring the switch from Off back to Off and the count from 2 to 4.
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
    // This drag leaves the state as it was, yet it is part of the total of 3 below: a notice is
    // given for each drag, not for each change.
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
    // QAbstractButton emits toggled for changes of the checked state made in code as well, so a
    // count of zero shows that SetState keeps this signal silent too.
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

// With its skin, the switch draws one of five pictures by input, state and
// hover; solid-coloured frames show which one was drawn where.
TEST(SwitchButton, SkinFramesFollowTheDrawingTable)
{
    // Lays the colours side by side as the frames of one strip: two frames of 38 x 22 make an
    // image of 76 x 22, and frame i starts at x = 38 * i.
    auto solid = [](QSize frame, std::initializer_list<QColor> colours) {
        QImage img(frame.width() * int(colours.size()), frame.height(), QImage::Format_ARGB32_Premultiplied);
        int i = 0;
        for (const QColor& c : colours)
            QPainter(&img).fillRect(QRect(QPoint(frame.width() * i++, 0), frame), c);
        return img;
    };
    const QImage track = solid({38, 22}, {Qt::red, Qt::darkRed});
    const QImage active = solid({38, 22}, {Qt::blue});
    const QImage thumb = solid({20, 20}, {Qt::white, Qt::gray});
    const SkinStrip trackStrip{&track, track.size(), 2, true}, activeStrip{&active, active.size(), 1, true},
        thumbStrip{&thumb, thumb.size(), 2, true};

    struct Case {
        bool input, on, hover;
        // The probes are at x = 9 and x = 29. An off thumb covers columns 1 to 20 and is hit only
        // by the first; an on thumb covers 17 to 36 and is hit only by the second. The rows with
        // one colour at both probes are therefore those where no thumb is drawn.
        QColor atLeft, atRight; // pixels a quarter in from each end
    } cases[] = {
        {false, false, false, Qt::darkRed, Qt::darkRed},
        {false, true, false, Qt::blue, Qt::gray},
        {true, true, false, Qt::blue, Qt::white},
        {true, false, true, Qt::white, Qt::blue},
        {true, false, false, Qt::red, Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << c.on << c.hover);
        CMoSwitchButton button;
        button.resize(38, 22);
        button.SetPictures(trackStrip, activeStrip, thumbStrip, 0x000000);
        button.SetState(c.on ? CMoSwitchButton::On : CMoSwitchButton::Off);
        if (c.hover) // the pointer over the thumb
            SendMouse(&button, QEvent::MouseMove, QPoint(5, 10));
        button.SetTakesInput(c.input);
        const QImage shot = button.grab().toImage();
        EXPECT_EQ(shot.pixelColor(9, 11), c.atLeft);
        EXPECT_EQ(shot.pixelColor(29, 11), c.atRight);
        // The thumb sits one scaled pixel in from the edge it rests on.
        EXPECT_EQ(button.ThumbRect(), c.on ? QRect(17, 1, 20, 20) : QRect(1, 1, 20, 20));
    }
}
