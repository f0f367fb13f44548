/*
 * Drives the angle dial and the light source picker with made-up mouse events and checks the
 * angles, distances, signals and pixels that result. A gesture is a press, some moves and a
 * release, and ci::settle() comes before signals are counted. The skin is set up before the
 * control in each test and, as a local declared first, outlives it. Angles are in degrees,
 * counter-clockwise from the right.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CMoAngleControl.h"

#include <cmath>

#include <gtest/gtest.h>

namespace ci = controlinput;

namespace {

// Points on a circle around the control's centre, counter-clockwise.
QPoint around(const CMoAngleControl& c, double degrees, int r = 8)
{
    // Screen y grows downwards, hence the minus sign. Rounding to whole pixels shifts the angle a
    // little: 30 degrees at radius 8 gives (7, -4), which is about 29.7 degrees.
    const double a = degrees * M_PI / 180;
    return c.centre() + QPoint(int(std::lround(std::cos(a) * r)), -int(std::lround(std::sin(a) * r)));
}

// A move with the left button held, delivered before the function returns. It belongs between a
// press and a release.
void drag(QWidget* w, QPoint at)
{
    // A move changes no button, so the first button argument is NoButton and the held one stands
    // in the set after it.
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(AngleControl, DialNeverGrowsAndTheNeedlePointsAtTheAngle)
{
    SkinAtDpi skin;
    CMoAngleControl c;
    c.resize(14, 14);
    c.show();
    EXPECT_EQ(c.radius(), 7);
    c.resize(40, 40);
    EXPECT_EQ(c.radius(), 7) << "making it larger does not enlarge the dial";
    // At 90 degrees the needle points straight up, its tip one radius of 7 above the centre.
    c.SetAngleDegrees(90);
    EXPECT_EQ(c.tip(), c.centre() + QPoint(0, -7));
    EXPECT_NEAR(c.GetAngleDegrees(), 90.0f, 1e-4);
}

TEST(AngleControl, UnlimitedDragCountsWholeTurns)
{
    SkinAtDpi skin;
    CMoAngleControl c;
    c.resize(24, 24);
    c.show();
    SignalRecorder changing(&c, &CMoAngleControl::angleChanging);
    SignalRecorder changed(&c, &CMoAngleControl::angleChanged);
    ci::mouse(&c, QEvent::MouseButtonPress, around(c, 0));
    // Two turns of 12 steps make 24 moves. The pointer ends where it began, so 720 is reached only
    // if whole turns add up.
    for (int turn = 0; turn < 2; ++turn)
        for (int deg = 30; deg <= 360; deg += 30)
            drag(&c, around(c, deg));
    ci::mouse(&c, QEvent::MouseButtonRelease, around(c, 0));
    ci::settle();
    EXPECT_NEAR(c.GetAngleDegrees(), 720.0f, 3.0f);
    // The 24 moves, and one more for press and release together.
    EXPECT_EQ(changing.count(), 25);
    EXPECT_EQ(changed.count(), 1);
}

TEST(AngleControl, LimitsHoldAtTheEnds)
{
    SkinAtDpi skin;
    CMoAngleControl c;
    c.resize(24, 24);
    c.show();
    c.SetLimits(0, 360);
    c.SetAngleDegrees(300);
    ci::mouse(&c, QEvent::MouseButtonPress, around(c, 300));
    // The last three moves, 390 to 450, pass the limit; the angle must stay at 360 and not wrap
    // round to 30 or 90.
    for (int deg = 330; deg <= 450; deg += 30)
        drag(&c, around(c, deg));
    EXPECT_NEAR(c.GetAngleDegrees(), 360.0f, 1e-3);
    ci::mouse(&c, QEvent::MouseButtonRelease, around(c, 90));
    ci::settle();
    c.SetAngleDegrees(30);
    ci::mouse(&c, QEvent::MouseButtonPress, around(c, 30));
    // The same at the lower end: from -30 on the angle must hold at 0 and not jump to 330.
    for (int deg = 0; deg >= -90; deg -= 30)
        drag(&c, around(c, deg));
    EXPECT_NEAR(c.GetAngleDegrees(), 0.0f, 1e-3);
    // Connected after the moves, so that it counts what the release alone brings.
    SignalRecorder changed(&c, &CMoAngleControl::angleChanged);
    ci::mouse(&c, QEvent::MouseButtonRelease, around(c, 0));
    ci::settle();
    EXPECT_EQ(changed.count(), 1);
}

TEST(AngleControl, Screenshot)
{
    SkinAtDpi skin;
    CMoAngleControl c;
    c.resize(40, 40);
    c.show();
    c.SetAngleDegrees(45);
    const QImage img = renderWidget(c);
    img.save(testArtifactFolder() + QStringLiteral("/angle-picker.png"));
    // Five pixels below the centre is inside the dial of radius 7, and the needle at 45 degrees
    // points up and away from it.
    EXPECT_EQ(img.pixelColor(20, 20 + 5), QColor(Qt::white)) << "the dial below the needle";
    // The corner lies outside the dial and shows the background. A COLORREF keeps red in its
    // lowest byte, so this is red 0x21, green 0x2B, blue 0x32.
    EXPECT_EQ(img.pixelColor(1, 1), platform::colorFromColorref(0x322B21));
}

TEST(LightSource, AnglesAndDistancesFromThePointer)
{
    SkinAtDpi skin;
    CMoLightSourceControl c;
    c.resize(40, 40);
    c.show();
    struct Case {
        QPoint at;
        // Distance is in units of half the control's side: (30, 20) is 10 from the centre at (20,
        // 20), and 10 / 20 = 0.5.
        float angle, distance;
    };
    // Straight right is expected as 360, not 0. (60, 60) counts as the corner (40, 40): 20 off on
    // both axes, which gives sqrt(2) and not the 2.83 of the point itself.
    const Case cases[] = {
        {{40, 20}, 360.0f, 1.0f}, {{0, 20}, 180.0f, 1.0f}, {{20, 40}, 270.0f, 1.0f},
        {{20, 0}, 90.0f, 1.0f},   {{30, 20}, 360.0f, 0.5f}, {{60, 60}, 315.0f, std::sqrt(2.0f)},
    };
    for (const Case& k : cases) {
        c.TrackPoint(k.at);
        EXPECT_NEAR(c.GetLightAngle(), k.angle, 1e-3) << k.at.x() << "," << k.at.y();
        EXPECT_NEAR(c.GetLightDistance(), k.distance, 1e-4) << k.at.x() << "," << k.at.y();
    }
    // Beyond the corner the highlight stays on the edge.
    const QPointF focus = c.HighlightFocus();
    // Relies on (60, 60) being the last point tracked: its distance is sqrt(2), yet the highlight
    // stays 20 from the centre.
    EXPECT_NEAR(std::hypot(focus.x() - 20, focus.y() - 20), 20.0, 1e-3);
}

TEST(LightSource, DragPostsChangingAndChangedOnce)
{
    SkinAtDpi skin;
    CMoLightSourceControl c;
    c.SetColors(0x322B21, 0x6B2800, 0xEDEDED);
    c.resize(40, 40);
    c.show();
    SignalRecorder changing(&c, &CMoLightSourceControl::lightChanging);
    SignalRecorder changed(&c, &CMoLightSourceControl::lightChanged);
    ci::mouse(&c, QEvent::MouseButtonPress, QPoint(30, 10));
    drag(&c, QPoint(10, 10));
    ci::mouse(&c, QEvent::MouseButtonRelease, QPoint(10, 10));
    ci::settle();
    // One for the press and one for the move; the release at the same point adds none.
    EXPECT_EQ(changing.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NEAR(c.GetLightAngle(), 135.0f, 1e-3);
    // The two pixels compared below lie opposite each other, 8 off the centre on both axes, so the
    // side the light comes from decides which is brighter.
    const QImage img = renderWidget(c);
    img.save(testArtifactFolder() + QStringLiteral("/light-source-picker.png"));
    // The highlight (light stop) is towards the upper left.
    EXPECT_GT(qGray(img.pixel(12, 12)), qGray(img.pixel(28, 28)));
    // Presses where the light already is. The recorder still holds the 1 from the first gesture,
    // so the count must not rise.
    ci::mouse(&c, QEvent::MouseButtonPress, QPoint(10, 10));
    ci::mouse(&c, QEvent::MouseButtonRelease, QPoint(10, 10));
    ci::settle();
    EXPECT_EQ(changed.count(), 1) << "no change, no changed";
}
