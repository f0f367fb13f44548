/*
 * Checks the arithmetic that places a camera picture in a recorded frame, and the drawing that
 * writes it there. Placement is a table of sizes and position codes against rectangles. The
 * drawing test passes a one-colour fake camera and a zeroed buffer to the overlay and reads single
 * bytes to find the picture's edges.
 */
#include "recorder/WebcamOverlay.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recorder;

namespace {

// A camera that paints one colour, or stops delivering.
class FakeCamera : public WebcamFrameSource {
public:
    bool IsOpen() const override { return open; }
    QSize GetFrameSize() const override { return size; }
    bool ReadFrame(std::uint8_t* pixels, int width, int height) override
    {
        // Counted before the delivery check, so a read that fails counts too and can be told from
        // a camera that was never asked.
        ++reads;
        if (!delivering)
            return false;
        for (int i = 0; i < width * height; ++i) {
            pixels[i * 4 + 0] = 200;
            pixels[i * 4 + 1] = 100;
            pixels[i * 4 + 2] = 50;
            pixels[i * 4 + 3] = 255;
        }
        return true;
    }
    bool open = true, delivering = true;
    QSize size{640, 480};
    int reads = 0;
};

} // namespace

TEST(WebcamOverlay, Placement)
{
    // The width is a percentage of the frame's, and the height follows the camera's shape: 10
    // percent of 1920 is 192, and 192 * 480 / 640 = 144. A one-pixel margin then gives x = 1920 -
    // 192 - 1 = 1727. Where the height would pass the frame's, it sets the scale instead: a 480 x
    // 640 camera in 480 rows is 360 wide. A picture that fills either dimension gets no margin on
    // either axis.
    struct Case {
        const char* what;
        QSize frame, camera;
        int position, size;
        QRect expected;
    } cases[] = {
        {"size 10 at the bottom right", {1920, 1080}, {640, 480}, 9, 10, QRect(1727, 935, 192, 144)},
        {"top left keeps a margin", {1920, 1080}, {640, 480}, 1, 10, QRect(1, 1, 192, 144)},
        {"centre", {1920, 1080}, {640, 480}, 5, 10, QRect(864, 468, 192, 144)},
        {"a wide camera at 100 fills the width", {640, 480}, {1280, 480}, 4, 100, QRect(0, 120, 640, 240)},
        {"and starts at column 0 on the right", {640, 480}, {1280, 480}, 9, 100, QRect(0, 240, 640, 240)},
        {"as tall as the frame: no margin", {640, 480}, {480, 640}, 7, 100, QRect(0, 0, 360, 480)},
        {"an unknown code: the corner", {1920, 1080}, {640, 480}, 12, 10, QRect(0, 0, 192, 144)},
        {"a size past 100 is 100", {1920, 1080}, {640, 480}, 1, 250, QRect(0, 0, 1440, 1080)},
        {"no camera size", {1920, 1080}, {0, 0}, 1, 10, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebcamOverlayRect(c.frame, c.camera, c.position, c.size), c.expected) << c.what;
}

TEST(WebcamOverlay, DrawsIntoTheFrameOnlyWhenThereIsAPicture)
{
    const int w = 200, h = 100;
    std::vector<std::uint8_t> frame(std::size_t(w) * h * 4, 0);
    FakeCamera camera;
    camera.size = QSize(40, 20);
    // At 24 bits the call gives up before it asks the camera for a picture.
    DrawWebcamOverlay(frame.data(), w, h, 24, &camera, 9, 10);
    EXPECT_EQ(camera.reads, 0);
    camera.delivering = false; // a camera that stopped delivering
    DrawWebcamOverlay(frame.data(), w, h, 32, &camera, 9, 10);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), std::ptrdiff_t(frame.size()));
    camera.delivering = true;
    // 20 x 10 at (179, 89): every row inside the frame.
    DrawWebcamOverlay(frame.data(), w, h, 32, &camera, 9, 10);
    auto at = [&](int x, int y) { return frame[(std::size_t(y) * w + x) * 4]; };
    EXPECT_EQ(at(179, 89), 200);
    EXPECT_EQ(at(198, 98), 200);
    EXPECT_EQ(at(178, 89), 0);
    // The one-pixel margin keeps the last row and column clear: the picture ends at (198, 98).
    EXPECT_EQ(at(199, 99), 0);
    // A size far past 100 still writes only inside the frame.
    camera.size = QSize(640, 480);
    // 1000 counts as 100. The full width of 200 would need 150 rows, so the height of 100 decides:
    // 100 * 640 / 480 = 133 columns, starting at 200 - 133 = 67.
    DrawWebcamOverlay(frame.data(), w, h, 32, &camera, 9, 1000);
    // 133 x 100 (the frame's height), flush right.
    EXPECT_EQ(at(67, 0), 200);
    EXPECT_EQ(at(199, 99), 200);
    EXPECT_EQ(at(66, 0), 0);
    camera.open = false;
    const int reads = camera.reads;
    DrawWebcamOverlay(frame.data(), w, h, 32, &camera, 9, 10);
    EXPECT_EQ(camera.reads, reads);
}
