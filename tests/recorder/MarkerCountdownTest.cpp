/*
 * Checks the frame marker around a recorded region and the countdown shown before a recording,
 * mostly through fixed rectangles and strings. The geometry, move rule, hotkey text and line
 * splitting are called as plain functions. The marker and countdown widgets are then driven
 * directly, by sent mouse events and by calls to Step. The tests of countdown sizes share a DPI
 * setting that outlives a single test, so whoever changes it has to put it back.
 */
#include "RecorderTestSupport.h"
#include "TranscribeSupport.h"

#include "recorder/CMaskWnd.h"
#include "recorder/CTimeDlg.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace recorder;

TEST(FrameMarker, SitsJustOutsideTheRegion)
{
    // The marker adds 5 pixels on each side: 200 - 5 = 195 for the left edge, 100 + 2 * 5 = 110
    // for the width.
    EXPECT_EQ(MarkerRectOf(QRect(200, 300, 100, 100)), QRect(195, 295, 110, 110));
    CMaskWnd marker;
    marker.Create(QRect(200, 300, 100, 100));
    EXPECT_EQ(marker.geometry(), QRect(195, 295, 110, 110));
    EXPECT_EQ(marker.Region(), QRect(200, 300, 100, 100));
    // The shape is in the marker's own coordinates, where the region starts at (5, 5). Two
    // opposite corners are solid, but (55, 2), the middle of the top margin, is open, so the
    // marker is no closed frame.
    const QRegion shape = marker.Shape();
    EXPECT_TRUE(shape.contains(QPoint(2, 2)));
    EXPECT_TRUE(shape.contains(QPoint(107, 107)));
    EXPECT_FALSE(shape.contains(QPoint(55, 55))); // the recorded area is never covered
    EXPECT_FALSE(shape.contains(QPoint(55, 2)));
    SaveArtifact(marker.grab().toImage(), QStringLiteral("frame-marker"));
}

TEST(FrameMarker, MoveRules)
{
    // The edges are left, top, right, bottom, and those of the marker include its margin, so a
    // marker edge at -5 puts the region's edge at 0. A correction shifts both opposite edges and
    // keeps the size: left -20 becomes -5, so right 90 becomes 105.
    const Edges bounds{0, 0, 1920, 1080};
    struct Case {
        const char* what;
        Edges proposed, expected;
    } cases[] = {
        {"inside", {100, 100, 210, 210}, {100, 100, 210, 210}},
        {"left stops 5 past the bounds", {-20, 100, 90, 210}, {-5, 100, 105, 210}},
        {"right stops 5 past the bounds", {1850, 100, 1960, 210}, {1815, 100, 1925, 210}},
        {"a region top 3 below the bounds snaps onto them", {100, -2, 210, 108}, {100, -5, 210, 105}},
        {"bottom snaps onto the bounds", {100, 1000, 210, 1110}, {100, 975, 210, 1085}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyMarkerMoveRule(c.proposed, bounds), c.expected) << c.what;
}

TEST(FrameMarker, DraggingDuringARecordingMovesTheCapturedArea)
{
    TranscribeFixture f;
    f.controller->SetRegion(200, 300, 100, 100);
    f.controller->SetMonitorArea(QRect(0, 0, 1920, 1080));
    ASSERT_TRUE(f.controller->StartRecording());
    CMaskWnd* marker = f.controller->Marker();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->isVisible());
    // The press lands on a solid corner of the shape. The drag of -300 would put the marker's left
    // at 195 - 300 = -105; the move rule stops it at -5, while the top moves freely from 300 to
    // 340.
    SendMouse(marker, QEvent::MouseButtonPress, QPoint(2, 2));
    SendMouse(marker, QEvent::MouseMove, QPoint(2 - 300, 2 + 40));
    SendMouse(marker, QEvent::MouseButtonRelease, QPoint(2 - 300, 2 + 40));
    const VideoRecordSettings& v = *f.controller->Record().Video;
    // Far past the left: the region's left lands on the bounds' left.
    EXPECT_EQ(v.RegionLeft, 0);
    EXPECT_EQ(v.RegionTop, 340);
    EXPECT_EQ(v.Width, 100);
}

TEST(Countdown, TextsAndSizes)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    EXPECT_EQ(CountdownHotkeyText(true, false, false, "F10"), "Ctrl+F10");
    EXPECT_EQ(CountdownHotkeyText(true, true, true, "F10"), "Ctrl+Shift+Alt+F10");
    EXPECT_EQ(CountdownHotkeyText(false, false, false, "None"), "");
    EXPECT_EQ(CountdownHotkeyText(false, true, false, "None"), "Shift");
    EXPECT_EQ(CountdownInstruction("Ctrl+F10"), "Press Ctrl+F10 to stop recording");

    // A region smaller than the full 480 by 270 window is filled exactly. A larger one gets the
    // window centred: (1920 - 480) / 2 = 720 and (1080 - 270) / 2 = 405. At 144 DPI the size grows
    // by 1.5.
    const CountdownLayout half = LayOutCountdown(QRect(100, 50, 240, 135));
    EXPECT_EQ(half.window, QRect(100, 50, 240, 135));
    EXPECT_EQ(half.digitFontHeight, 43);
    EXPECT_EQ(half.textFontHeight, 15);
    const CountdownLayout full = LayOutCountdown(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(full.window, QRect(720, 405, 480, 270));
    EXPECT_EQ(full.digit, QPoint(216, 21 + 59 + 45));
    CDpiHelper::SetDpiForTesting(144, 144);
    EXPECT_EQ(LayOutCountdown(QRect(0, 0, 1920, 1080)).window.size(), QSize(720, 405));
    // The DPI is static state, and the 480 by 270 grab in the next test expects 96.
    CDpiHelper::SetDpiForTesting(96, 96);
}

TEST(Countdown, CountsFourToOneThenFinishes)
{
    CTimeDlg count;
    count.SetRegion(QRect(0, 0, 1920, 1080));
    count.SetHotkeyText("F10", CountdownInstruction("F10"));
    // The painted backdrop, stretched over the window: its accent border.
    const QImage backdrop(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/theme/Dark/100/Screen Capture/Screen_Capture_Time_Count.png"));
    ASSERT_FALSE(backdrop.isNull());
    count.SetBackground(backdrop);
    // Stays -1 until the dialog emits finished, which shows that the steps to 3, 2 and 1 don't end
    // it and the fourth does.
    int result = -1;
    QObject::connect(&count, &QDialog::finished, [&result](int r) { result = r; });
    count.open();
    EXPECT_EQ(count.Count(), 4);
    const QImage shot = count.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(480, 270));
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2), QColor(0x14, 0x73, 0xE6));
    SaveArtifact(shot, QStringLiteral("countdown"));
    for (int expected : {3, 2, 1}) {
        count.Step();
        EXPECT_EQ(count.Count(), expected);
        EXPECT_EQ(result, -1);
    }
    count.Step();
    EXPECT_EQ(result, CTimeDlg::kFinished);
}

// Ten pixels a character: a window of 300 holds 28 characters on a line.
TEST(Countdown, ALongInstructionGoesOnTwoLinesWithoutSplittingAWord)
{
    // Stands in for font metrics, so the breaks don't depend on installed fonts.
    const auto tenEach = [](const QString& t) { return int(t.size()) * 10; };
    struct Case {
        const char* what;
        const char* instruction;
        const char* hotkey;
        int width;
        CountdownLines expected;
    };
    // At width 260, 24 characters fit; "Press " and the hotkey take 6 + 18, so nothing follows on
    // the first line. The space at a break is dropped from both lines.
    const Case cases[] = {
        {"fits on one line", "Press F10 to stop recording", "F10", 400, {"Press ", "F10", " to stop recording", ""}},
        {"cut between words", "Press Ctrl+F10 to stop recording", "Ctrl+F10", 300,
         {"Press ", "Ctrl+F10", " to stop", "recording"}},
        {"a cut inside a word moves the word", "Press Ctrl+F10 to halt recordings", "Ctrl+F10", 300,
         {"Press ", "Ctrl+F10", " to halt", "recordings"}},
        {"no room after the hotkey", "Press Ctrl+Shift+Alt+F10 to stop", "Ctrl+Shift+Alt+F10", 260,
         {"Press ", "Ctrl+Shift+Alt+F10", "", "to stop"}},
        {"a hotkey that is not in the text", "Press to stop", "F9", 100, {"Press to stop", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CountdownLines l = SplitCountdownInstruction(c.instruction, c.hotkey, c.width, tenEach);
        EXPECT_EQ(l.before, c.expected.before);
        EXPECT_EQ(l.hotkey, c.expected.hotkey);
        EXPECT_EQ(l.firstAfter, c.expected.firstAfter);
        EXPECT_EQ(l.rest, c.expected.rest);
        // The text before the hotkey and the hotkey itself are not split, so they alone may exceed
        // the width less 20, as in the last case: 130 against 80.
        EXPECT_LE(tenEach(l.before + l.hotkey + l.firstAfter), std::max(c.width - 20, tenEach(l.before + l.hotkey)));
    }
}
