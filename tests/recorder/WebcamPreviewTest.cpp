/*
 * Runs the camera preview and its view against a fake camera whose state the test shares, so that
 * a test can refuse the opening or cut the picture off midway. The fixture gives the preview its
 * source; a test then starts it on a device path and a view, and gets frames by calling Present or
 * by letting the event loop run. A start must be followed by a stop before the next start is
 * accepted. The last test calls the recording's frame callback directly on a buffer and checks
 * where the camera lands.
 */
#include "FakeWebcam.h"
#include "recorder/CWebcamPreview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace recorder;

namespace {

struct PreviewFixture : ::testing::Test {
    std::shared_ptr<FakeWebcamState> camera = std::make_shared<FakeWebcamState>();
    CWebcamPreview preview;
    CWebcamView view;
    void SetUp() override
    {
        KerboVE::KerboVEWebcamSource* source = MakeFakeWebcamSource(camera);
        ASSERT_TRUE(preview.SetSource(source));
        // Drops the creator's reference only after SetSource; the source has to live on in the
        // preview for the tests that follow.
        source->Release();
        view.resize(160, 120);
    }
    // Lets the preview's timer run until the condition holds, bounded.
    template <typename F> bool eventually(F condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more after the loop, so a condition that came true in the last round before
        // the deadline still counts.
        return condition();
    }
};

TEST_F(PreviewFixture, StartsOnceShowsThePictureAndStopsOnce)
{
    std::u16string id;
    EXPECT_FALSE(preview.GetCurrentDevice(&id));
    EXPECT_FALSE(preview.Stop()) << "nothing runs yet";
    EXPECT_FALSE(preview.Start(u"", &view));
    ASSERT_TRUE(preview.Start(u"/dev/video0", &view));
    EXPECT_FALSE(preview.Start(u"/dev/video0", &view)) << "a second start without a stop";
    // Still 1 after the refused second start, so that refusal did not open the camera again.
    EXPECT_EQ(camera->opened.load(), 1);
    ASSERT_TRUE(preview.GetCurrentDevice(&id));
    EXPECT_EQ(id, u"/dev/video0");

    // Called directly, so the picture is there without waiting for the timer; it has the 160 x 120
    // given to the view in SetUp.
    preview.Present();
    const QImage& shown = view.Picture();
    ASSERT_EQ(shown.size(), QSize(160, 120));
    EXPECT_EQ(shown.pixel(80, 60), qRgb(220, 160, 30));
    EXPECT_FALSE(view.isHidden());

    EXPECT_TRUE(preview.Stop());
    EXPECT_FALSE(preview.Stop());
    EXPECT_FALSE(preview.GetCurrentDevice(&id));
    EXPECT_TRUE(view.Picture().isNull());
    EXPECT_TRUE(view.isHidden());
}

TEST_F(PreviewFixture, ACameraThatStopsDeliveringIsReportedOnce)
{
    int lost = 0;
    QObject::connect(&preview, &CWebcamPreview::webcamLost, [&] { ++lost; });
    ASSERT_TRUE(preview.Start(u"/dev/video0", &view));
    camera->lost = true;
    EXPECT_TRUE(eventually([&] { return lost > 0; }));
    // One more pass over the events gives a second report the chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    EXPECT_FALSE(preview.ReadFrame(pixels.data(), 16, 16));
    // Losing the camera does not end the preview by itself: there is still something to stop, so
    // this returns true.
    EXPECT_TRUE(preview.Stop());
}

TEST_F(PreviewFixture, RefusedCameraDoesNotStart)
{
    camera->refuseOpen = true;
    EXPECT_FALSE(preview.Start(u"/dev/video0", &view));
    EXPECT_FALSE(preview.IsRunning());
    CWebcamPreview sourceless;
    EXPECT_FALSE(sourceless.SetSource(nullptr));
    EXPECT_FALSE(sourceless.Start(u"/dev/video0", &view));
    EXPECT_FALSE(sourceless.ListDevices(nullptr));
}

// The recording's callback draws the camera into each frame where the
// options place it, clipped to the frame, and nothing when it cannot.
TEST_F(PreviewFixture, FrameCallbackPlacesTheCameraInTheFrame)
{
    constexpr int w = 1920, h = 1080;
    const std::uint8_t untouched = 7;
    struct Case {
        const char* what;
        bool running;
        int bits, position, size;
        QRect expected; // empty: the frame stays as it was
    };
    // The first two rectangles are the ones the WebcamOverlay placement table gives for a 640 x
    // 480 camera with the same frame, position and size.
    const Case cases[] = {
        {"size 10 at the bottom right", true, 32, 9, 10, QRect(1727, 935, 192, 144)},
        {"a stored size past 100 is clipped to the frame", true, 32, 1, 250, QRect(0, 0, 1440, 1080)},
        {"not 32 bits", true, 24, 9, 10, QRect()},
        {"no preview running", false, 32, 9, 10, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.running) {
            ASSERT_TRUE(preview.Start(u"/dev/video0", &view));
        }
        // The callback asks for the placement through this function. It refers to the current row,
        // so it is replaced in each round before the callback runs.
        preview.SetPlacement([&](int* position, int* size) {
            *position = c.position;
            *size = c.size;
        });
        // A guard past the frame's end shows any write outside it.
        std::vector<std::uint8_t> frame(std::size_t(w) * h * 4 + 4096, untouched);
        // The callback is static and finds its preview through the last argument.
        CWebcamPreview::FrameCallback(frame.data(), w, h, c.bits, &preview);
        auto px = [&](int x, int y) { return frame.data() + (std::size_t(y) * w + x) * 4; };
        for (std::size_t i = std::size_t(w) * h * 4; i < frame.size(); ++i)
            ASSERT_EQ(frame[i], untouched);
        if (c.expected.isEmpty()) {
            // This is pixel (1918, 1078), the last one a size 10 picture at position 9 would
            // cover, so a picture drawn by mistake would show here.
            EXPECT_EQ(px(w - 2, h - 2)[2], untouched);
        } else {
            const QRect r = c.expected;
            // Bytes 2 and 1 of a pixel are its red and green, here 220 and 160 of the camera's
            // colour (220, 160, 30).
            EXPECT_EQ(px(r.left(), r.top())[2], 220);
            EXPECT_EQ(px(r.right(), r.bottom())[1], 160);
            // At column 0 there is no left neighbour: the address before it belongs to the end of
            // the row above. The right edge is guarded in the same way.
            if (r.left() > 0) {
                EXPECT_EQ(px(r.left() - 1, r.top())[2], untouched);
            }
            if (r.right() < w - 1) {
                EXPECT_EQ(px(r.right() + 1, r.bottom())[2], untouched);
            }
        }
        // In the row without a preview this finds nothing to stop, and its result is ignored.
        preview.Stop();
    }
}

} // namespace
