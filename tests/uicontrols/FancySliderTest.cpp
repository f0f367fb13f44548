/*
 * Tests the slider together with the renderer that paints it and holds its drag and editing state.
 * Mouse, wheel, key and field input all end in the slider's value, and two signals report it:
 * changed for a new value, released once an interaction is over. Much of the checking is about
 * when released may fire, which differs between dragging, the wheel and the numeric field. The
 * renderer tests look at geometry, colour stops and painted pixels instead.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CAMSEdit.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace ci = controlinput;

namespace {

// A COLORREF holds red in its lowest byte, so this is red 0x1E, green 0x25, blue 0x2B: a dark
// background.
const platform::COLORREF kBack = 0x2B251E;

struct SliderFixture : ::testing::Test {
    void SetUp() override
    {
        slider.resize(210, 26);
        slider.SetLabelRange(QStringLiteral("Opacity"), 0, 100, 40, false);
        slider.Initialize(0);
        slider.renderer()->SetBackColor(kBack);
        slider.show();
        ci::settle();
    }
    // The 161 pixels stand for 100 units, so 50 gives 85.5, cut to 85. The cut loses less than a
    // pixel and a unit is 1.61 pixels wide, so ValueAtX still finds the value.
    int xOf(int value) const
    {
        // The pointer x that gives `value` (inverse of the value rule).
        return int(5 + 161.0 / 100 * value);
    }
    // delta is in Qt's eighths of a degree, where 120 is one notch of a common wheel.
    void wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(50, 10), slider.mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &e);
    }

    // Declared before the slider, so the skin is in place when the slider is built and outlives
    // it.
    SkinAtDpi skin;
    CPixaltoFancySlider slider;
};

} // namespace

TEST(FancySlider, DefaultIsTakenOnlyInsideTheRangeAndPageIsATenth)
{
    struct Case {
        float minimum, maximum, defaultValue, expectedDefault;
        int page;
    };
    // Defaults outside 0 to 100, such as -999999 and 200, both come out as 10. The pages match a
    // tenth of the span where the minimum is not negative (20 to 60 gives 4), and a tenth of the
    // larger side where it is (-50 to 30 gives 5, not 8).
    const Case cases[] = {
        {0, 100, 40, 40, 10}, {0, 100, -999999, 10, 10}, {0, 100, 200, 10, 10},
        {-50, 30, 0, 0, 5},   {-10, 100, 5, 5, 10},      {20, 60, 30, 30, 4},
    };
    for (const Case& c : cases) {
        CPixaltoFancySlider s;
        s.resize(210, 26);
        s.SetLabelRange(QStringLiteral("x"), c.minimum, c.maximum, c.defaultValue, false);
        s.Initialize(0);
        EXPECT_EQ(s.defaultValue(), c.expectedDefault) << c.minimum << " " << c.maximum;
        EXPECT_EQ(s.renderer()->GetPageSize(), c.page) << c.minimum << " " << c.maximum;
    }
}

TEST_F(SliderFixture, LayoutAndValueMathsAt96Dpi)
{
    CPixaltoFancySliderRenderer* r = slider.renderer();
    // Both corners belong to a QRect built from two points: the field is 34 x 13 pixels and ends
    // on the last column and row of the 210 x 26 slider.
    EXPECT_EQ(r->fieldRect(), QRect(QPoint(176, 13), QPoint(209, 25)));
    EXPECT_EQ(r->ThumbX(0), 6);
    EXPECT_EQ(r->ThumbX(100), 167);
    EXPECT_EQ(r->ValueAtX(xOf(50)), 50);
    EXPECT_EQ(r->TrackRect().top(), 18.0);
    EXPECT_EQ(slider.GetPreferredSize(), QSize(211, 26));
    EXPECT_EQ(r->valueText(), QStringLiteral("40"));
    // With a step of 5 the value is cut down, not rounded to the nearest multiple: 53 gives 50,
    // although 55 is closer.
    r->SetStepAndScale(5, false);
    EXPECT_EQ(r->ValueAtX(xOf(53)), 50) << "reduced to a multiple of the step";
    CPixaltoFancySliderRenderer bare;
    bare.resize(200, 26);
    EXPECT_EQ(bare.TrackRect().top(), 2.0) << "no label: the track sits near the top";
}

TEST_F(SliderFixture, DraggingReportsEachDistinctValueAndPinsAtTheEnds)
{
    SignalRecorder changed(&slider, &CPixaltoFancySlider::changed);
    SignalRecorder released(&slider, &CPixaltoFancySlider::released);
    // A press on the track both moves the value there and starts the drag.
    ci::mouse(&slider, QEvent::MouseButtonPress, QPoint(xOf(20), 20));
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 20);
    EXPECT_TRUE(slider.renderer()->isDragging());
    // x = 500 is far outside the 210-pixel slider. The drag goes on there, and the value pins at
    // 100.
    QMouseEvent move(QEvent::MouseMove, QPointF(500, 20), slider.mapToGlobal(QPointF(500, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 100);
    const int afterDrag = changed.count();
    // One report for the press at 20 and one for the jump to 100.
    EXPECT_EQ(afterDrag, 2);
    ci::mouse(&slider, QEvent::MouseButtonRelease, QPoint(500, 20));
    ci::settle();
    EXPECT_EQ(changed.count(), afterDrag) << "no second report at the release";
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(slider.renderer()->isDragging());

    // The same at the other end: pressed left of the track and dragged to a negative x, the value
    // stops at 0.
    ci::mouse(&slider, QEvent::MouseButtonPress, QPoint(0, 20));
    QMouseEvent left(QEvent::MouseMove, QPointF(-80, 20), slider.mapToGlobal(QPointF(-80, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &left);
    ci::mouse(&slider, QEvent::MouseButtonRelease, QPoint(-80, 20));
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 0);
}

TEST_F(SliderFixture, WheelReleasesOnlyWhenThePointerLeaves)
{
    SignalRecorder changed(&slider, &CPixaltoFancySlider::changed);
    SignalRecorder released(&slider, &CPixaltoFancySlider::released);
    // Two notches in one event move the value by two units, from 40 to 42, but count as a single
    // change.
    wheel(240);
    EXPECT_EQ(slider.GetValueInt(), 42);
    // With Shift a notch moves by a page, here 10, instead of one unit.
    wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(slider.GetValueInt(), 52);
    EXPECT_EQ(changed.count(), 2);
    // A wheel turn has no closing event of its own, so the release stays pending until the pointer
    // leaves. The second Leave then finds nothing pending.
    EXPECT_EQ(released.count(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&slider, &leave);
    EXPECT_EQ(released.count(), 1);
    QApplication::sendEvent(&slider, &leave);
    EXPECT_EQ(released.count(), 1);

    // Makes a release pending again, for the press that follows to cancel.
    wheel(-120);
    ci::mouse(&slider, QEvent::MouseButtonPress, QPoint(200, 3));   // right of the field's left edge: ignored
    QApplication::sendEvent(&slider, &leave);
    EXPECT_EQ(released.count(), 1) << "a click in between cancels the pending release";
}

TEST_F(SliderFixture, RightClickResetsAndAlwaysReports)
{
    SignalRecorder changed(&slider, &CPixaltoFancySlider::changed);
    slider.SetValueInt(70, false);
    // Counted after the value is set, so that a report from SetValueInt itself is not taken for
    // one from the click.
    const int before = changed.count();
    ci::mouse(&slider, QEvent::MouseButtonPress, QPoint(30, 20), Qt::RightButton);
    EXPECT_EQ(slider.GetValueInt(), 40);
    EXPECT_GE(changed.count(), before + 1);
    const int again = changed.count();
    // The value is already 40 here, so the extra report can only come from the reset itself, not
    // from a change.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(30, 20), slider.mapToGlobal(QPoint(30, 20)));
    QApplication::sendEvent(&slider, &menu);
    EXPECT_EQ(changed.count(), again + 1) << "reported even when the value was already the default";
}

TEST_F(SliderFixture, KeysStepEscapeAndAlt)
{
    SignalRecorder escape(&slider, &CPixaltoFancySlider::escapePressed);
    SignalRecorder alt(&slider, &CPixaltoFancySlider::altKey);
    ci::key(slider.renderer(), Qt::Key_Up);
    EXPECT_EQ(slider.GetValueInt(), 41);
    ci::key(slider.renderer(), Qt::Key_Left);
    EXPECT_EQ(slider.GetValueInt(), 40);
    // A page is 10 for this range, which takes 40 to 50.
    ci::key(slider.renderer(), Qt::Key_PageUp);
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 50);
    ci::key(slider.renderer(), Qt::Key_End);
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 100);
    ci::key(slider.renderer(), Qt::Key_Escape);
    EXPECT_EQ(escape.count(), 1);
    ci::key(slider.renderer(), Qt::Key_Alt);
    EXPECT_EQ(alt.count(), 0);
    slider.m_bAltNotify = true;
    ci::key(slider.renderer(), Qt::Key_Alt);
    // The key helper sends both a press and a release, and each is reported once m_bAltNotify is
    // set.
    EXPECT_EQ(alt.count(), 2) << "press and release";
}

TEST_F(SliderFixture, NumericFieldTypesAValueAndReleasesOnClosing)
{
    SignalRecorder changed(&slider, &CPixaltoFancySlider::changed);
    SignalRecorder released(&slider, &CPixaltoFancySlider::released);
    ci::mouse(&slider, QEvent::MouseButtonPress, QPoint(190, 18));
    // The numeric field is null until a press inside the field rectangle creates it, so the test
    // has to stop here rather than go on to use a null pointer.
    ASSERT_NE(slider.numericField(), nullptr);
    EXPECT_TRUE(slider.numericField()->isVisible());
    EXPECT_TRUE(slider.renderer()->isEditing());
    EXPECT_EQ(slider.numericField()->text(), QStringLiteral("40"));
    // Setting the text acts like typing: the slider follows at once with one change, while the
    // release waits until the field closes.
    slider.numericField()->setText(QStringLiteral("75"));
    EXPECT_EQ(slider.GetValueInt(), 75);
    EXPECT_EQ(changed.count(), 1);
    // Sent by hand, so closing the field does not depend on the window system having given it the
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(slider.numericField(), &out);
    ci::settle();
    EXPECT_FALSE(slider.numericField()->isVisible());
    EXPECT_FALSE(slider.renderer()->isEditing());
    EXPECT_EQ(released.count(), 1);
    // Once the field exists, Left and Right belong to the renderer.
    ci::key(slider.renderer(), Qt::Key_Right);
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 76);
    // Disabling the slider has to reach both of its parts, the field and the renderer.
    slider.setEnabled(false);
    EXPECT_FALSE(slider.numericField()->isEnabled());
    EXPECT_FALSE(slider.renderer()->isEnabledState());
}

TEST_F(SliderFixture, HalfValuesPaintRoundedButTheFieldGetsTheTruncation)
{
    // 1.5 is exact in binary and tells the two rules apart: truncation gives 1 in the field,
    // rounding gives 2 in the renderer.
    slider.SetValue(1.5f, false);
    ci::mouse(&slider, QEvent::MouseButtonPress, QPoint(190, 18));
    ASSERT_NE(slider.numericField(), nullptr);
    EXPECT_EQ(slider.numericField()->text(), QStringLiteral("1"));
    slider.renderer()->SetEditing(false);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(slider.numericField(), &out);
    ci::settle();
    slider.renderer()->rendererPos(1, 1);   // a renderer change paints the rounded value
    ci::settle();
    EXPECT_EQ(slider.GetValueInt(), 2);
}

TEST(FancySliderRenderer, TrackStylesAndScreenshots)
{
    SkinAtDpi skin;
    // One row of 30 pixels for each of the 15 styles. A slider is 26 high and starts 2 pixels
    // down, so rows do not touch.
    QImage sheet(230, 15 * 30, QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    for (int style = 0; style <= 14; ++style) {
        CPixaltoFancySlider s;
        s.resize(210, 26);
        s.SetLabelRange(QStringLiteral("Style %1").arg(style), 0, 100, 50, false);
        s.Initialize(0);
        s.renderer()->SetBackColor(kBack);
        s.renderer()->SetGradientStyle(style);
        const QImage img = renderWidget(s);
        // The temporary painter ends with this statement, which leaves the sheet free for the next
        // row and for saving.
        QPainter(&sheet).drawImage(QPoint(10, style * 30 + 2), img);
        // Row 20 lies on the track, whose top is 18 with a label, and x = 30 is well left of the
        // thumb at value 50.
        const QColor mid = img.pixelColor(30, 20);
        if (style == 4) {
            EXPECT_GT(mid.red(), 200) << "solid red";
        }
        if (style == 6) {
            EXPECT_GT(mid.blue(), 200) << "solid blue";
        }
        if (style == 8) {
            EXPECT_EQ(s.renderer()->stops().size(), 7u);
        }
        if (style == 11) {
            EXPECT_EQ(s.renderer()->stops().size(), 3u);
        }
    }
    sheet.save(testArtifactFolder() + QStringLiteral("/fancy-slider-styles.png"));
}

TEST(FancySliderRenderer, AccentFollowsTheBackgroundAndDisablingFades)
{
    CPixaltoFancySliderRenderer r;
    r.resize(200, 26);
    r.SetBackColor(0x202020);
    // A dark background moves towards white by the given share: 0.3 of 255 - 32 is 66.9, cut to
    // 66. The light one below moves towards black: 0.3 of 224 is 67.2, cut to 67.
    EXPECT_EQ(r.AdjustColor(true, 0.3), QColor(0x20 + 66, 0x20 + 66, 0x20 + 66));
    r.SetBackColor(0xE0E0E0);
    EXPECT_EQ(r.AdjustColor(true, 0.3), QColor(0xE0 - 67, 0xE0 - 67, 0xE0 - 67));
    EXPECT_EQ(r.stops().front(), r.AdjustColor(true, 0.3)) << "style 0 is recoloured with the background";
    r.OnLButtonDown(QPoint(50, 10));
    ASSERT_TRUE(r.isDragging());
    // Disabling in the middle of a drag has to end it, as the renderer would otherwise still count
    // as dragging. Colours drop to an opacity of 0.6.
    r.Enable(false);
    EXPECT_FALSE(r.isDragging());
    EXPECT_FLOAT_EQ(r.AdjustColor(true, 0.3).alphaF(), 0.6f);
}

// The value read-out keeps its whole height, labelled or not.
TEST(FancySliderRenderer, TheValueIsShownWholeWithOrWithoutALabel)
{
    SkinAtDpi skin;
    // The label changes the vertical layout, so the three-digit value is measured both without and
    // with one.
    for (const QString& label : {QString(), QStringLiteral("Opacity")}) {
        SCOPED_TRACE(label.toStdString());
        CPixaltoFancySlider s;
        s.resize(144, 24);
        s.SetLabelRange(label, 1, 500, 260, false);
        s.Initialize(0);
        s.renderer()->SetBackColor(kBack);
        const QImage img = renderWidget(s);
        const QRect field = s.renderer()->fieldRect();
        const QColor back = platform::colorFromColorref(kBack);
        // Starting values that no row can have: if no bright pixel is found, bottom stays -1 and
        // the assertion below stops the case.
        int top = img.height(), bottom = -1;
        // Scans from the field's left edge to the image's right edge and keeps the first and last
        // row with a pixel clearly lighter than the background. The margin of 60 skips the
        // background and faint glyph edges.
        for (int y = 0; y < img.height(); ++y)
            for (int x = field.left(); x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() > back.lightness() + 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0) << "no value drawn";
        // Digits that reach the first or last row could be cut off there, so a free row is
        // required on both sides.
        EXPECT_GT(top, 0) << "the value's top is cut";
        EXPECT_LT(bottom, img.height() - 1) << "the value's bottom is cut";
        EXPECT_GE(bottom - top + 1, 7) << "digits are at least seven rows high";
    }
}
