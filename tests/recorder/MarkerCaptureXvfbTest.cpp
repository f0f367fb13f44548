// A real recording on a private X server: dragging the frame marker moves
// the area the capture library records.
#include "TranscribeSupport.h"
#include "common/XvfbServer.h"
#include "engine/MediaFixtures.h"

#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace recorder;

namespace {

// Paints the screen's left half red and its right half blue with two
// plain windows of a client of its own.
struct HalvesOnScreen {
    explicit HalvesOnScreen(const QString& display) : conn(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(conn))
            return;
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        const int half = s->width_in_pixels / 2;
        for (auto [x, colour] : {std::pair{0, 0xFF0000u}, std::pair{half, 0x0000FFu}}) {
            const xcb_window_t w = xcb_generate_id(conn);
            const std::uint32_t values[] = {colour, 1};
            xcb_create_window(conn, XCB_COPY_FROM_PARENT, w, s->root, std::int16_t(x), 0, std::uint16_t(half),
                              s->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(conn, w);
        }
        // Parks the pointer outside both regions, so its picture stays out.
        xcb_warp_pointer(conn, XCB_NONE, s->root, 0, 0, 0, 0, 150, 200);
        std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
        ok = true;
    }
    ~HalvesOnScreen() { xcb_disconnect(conn); }
    xcb_connection_t* conn;
    bool ok = false;
};

// Lets the capture run for a while, serving this thread's events.
void runFor(int ms)
{
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(MarkerCapture, DraggingTheMarkerMovesTheRecordedArea)
{
    XvfbServer x;
    if (!x.ready())
        GTEST_SKIP() << x.why();
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.display().toLatin1());
    HalvesOnScreen screen(x.display());
    ASSERT_TRUE(screen.ok);
    {
        TempHome home;
        ScriptedUi ui;
        CTranscribe c(QStringLiteral(VELMORA_BIN_DIR), &ui);
        c.SetTempFolder(home.path());
        c.SetOutputFolder(home.path());
        c.SetRegion(40, 40, 64, 64);
        c.SetMonitorArea(QRect(0, 0, 320, 240));
        ASSERT_TRUE(c.StartRecording()) << c.LastError().toStdString();
        ASSERT_NE(c.Marker(), nullptr);
        runFor(1000);
        // Over to the blue half; the size stays.
        c.Marker()->MoveTo(QPoint(200 - kMarkerMargin, 40 - kMarkerMargin));
        EXPECT_EQ(c.Record().Video->RegionLeft, 200);
        runFor(1000);
        SaveReports reports(&c);
        ASSERT_TRUE(c.SaveRecording());
        ASSERT_EQ(reports.wait(), SaveEnd::Done);
        const QString file = c.TargetPath();
        int w = 0, h = 0;
        const std::vector<std::uint8_t> first = fixtures::referenceFrame(file, 0.0, &w, &h);
        ASSERT_EQ(w, 64);
        const std::vector<std::uint8_t> last = fixtures::referenceFrame(file, 1.8, &w, &h);
        ASSERT_FALSE(first.empty() || last.empty());
        const std::size_t centre = (std::size_t(32) * 64 + 32) * 4; // B, G, R, A
        EXPECT_GT(first[centre + 2], 180) << "the first frames show the red half";
        EXPECT_LT(first[centre + 0], 80);
        EXPECT_GT(last[centre + 0], 180) << "after the drag the blue half is recorded";
        EXPECT_LT(last[centre + 2], 80);
    }
    qputenv("DISPLAY", savedDisplay);
}
