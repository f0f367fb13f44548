// The region frame on a real X server: its window's shape is the frame's
// line, handles and the move picture without its colour key; the inside
// shows the window beneath and passes a click to it; dragging a handle with
// the X server's own input resizes the frame and the shape follows.
//   velmora-test-regionframe <theme folder of a DPI class> <screenshot folder>
// Exits 77 when it does not run on an X server.
#include "recorder/CRegionWnd.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>

using recorder::CRegionWnd;

namespace {

// Failures are counted rather than ending the run, so the later checks still print their results;
// main turns the count into the exit code.
int failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

// Asking for a reply forces a round trip. The server handles one connection's requests in order,
// so when the reply is here the earlier requests have been processed; the reply itself is not
// needed and is freed.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

void pump(int ms)
{
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Joins the rectangles the server reports, in the window's own coordinates, into one region.
// Without a reply the region is empty, which the first shape check in main counts as a failure.
QRegion boundingShape(xcb_connection_t* c, xcb_window_t w)
{
    QRegion r;
    xcb_shape_get_rectangles_reply_t* reply =
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr);
    if (!reply)
        return r;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        r += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    std::free(reply);
    return r;
}

QImage screenshot(xcb_connection_t* c, const xcb_screen_t* s)
{
    // Reads the root window, so the image holds what both clients have on the screen.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, ~0u),
        nullptr);
    if (!reply)
        return {};
    const int w = s->width_in_pixels, h = s->height_in_pixels;
    QImage img;
    // Expects 4 bytes per pixel and unpadded rows; shorter data leaves the image null. The inner
    // QImage only wraps the reply's memory, so the copy has to be made before the reply is freed.
    if (xcb_get_image_data_length(reply) >= w * h * 4)
        img = QImage(xcb_get_image_data(reply), w, h, w * 4, QImage::Format_RGB32).copy();
    std::free(reply);
    return img;
}

// Input as the X server's test extension gives it, the way a user's mouse
// arrives.
struct FakeMouse {
    xcb_connection_t* c;
    xcb_window_t root;
    void move(QPoint at)
    {
        // The 0 after the event type makes the motion absolute, so the point is in root
        // coordinates.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(at.x()),
                            std::int16_t(at.y()), 0);
        settle();
    }
    void button(bool down)
    {
        xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        settle();
    }
    void drag(QPoint from, QPoint to)
    {
        move(from);
        button(true);
        // The stop halfway makes the frame follow two moves with the button held rather than a
        // single jump.
        move((from + to) / 2);
        move(to);
        button(false);
    }
    void settle()
    {
        // The order matters: the round trip makes sure the server has taken the input, and only
        // then does Qt get 80 ms to handle the events it caused. Without both, the next step could
        // overtake this one.
        sync(c);
        pump(80);
    }
};

// Counts the presses the frame itself receives.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            ++presses;
        // The base filter returns false, so the press still goes on to the frame and can start a
        // drag.
        return QObject::eventFilter(o, e);
    }
};

// Masks out the top byte, which carries no colour.
bool sameColour(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The platform name is known only once the application object exists, so this cannot be
    // checked any earlier.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || argc < 3) {
        std::printf("skipped: needs the X platform and two folders\n");
        return 77;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QString artifacts = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(artifacts);

    // A second client: the window beneath the frame, which reports presses.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error state has to be
    // asked for instead of testing for null.
    if (xcb_connection_has_error(c)) {
        std::printf("skipped: no X connection of its own\n");
        return 77;
    }
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    constexpr std::uint32_t kBeneath = 0x336699;
    const xcb_window_t beneath = xcb_generate_id(c);
    // The values must follow the order of the mask bits from lowest to highest: background,
    // override redirect, event mask. Override redirect keeps a window manager from moving or
    // decorating the window.
    const std::uint32_t values[] = {kBeneath, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, beneath, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, beneath);
    // Makes sure this window is mapped before the frame's window is created, so the frame comes to
    // lie above it.
    sync(c);

    CRegionWnd frame;
    frame.SetBounds(QRect(0, 0, s->width_in_pixels, s->height_in_pixels));
    frame.SetHandlePictures(QImage(theme + QStringLiteral("Screen Capture/Screen_Capture_Region_Move.png")),
                            QImage(theme + QStringLiteral("Screen Capture/Screen_Capture_Region_Size.png")));
    PressCounter counter;
    frame.installEventFilter(&counter);
    const QRect placed(100, 80, 400, 300);
    frame.Place(placed);
    QDeadlineTimer shown(5000);
    // windowHandle() is null until the native window exists, so it is tested first. The wait ends
    // after 5 seconds, and the check below reports a frame that never appeared.
    while (!(frame.windowHandle() && frame.windowHandle()->isExposed()) && !shown.hasExpired())
        pump(20);
    pump(300);
    check(frame.windowHandle() && frame.windowHandle()->isExposed(), "the frame is shown");
    const xcb_window_t id = xcb_window_t(frame.winId());

    // The shape the server holds is the frame's own.
    const QRegion shape = boundingShape(c, id);
    // Two empty regions would compare equal, so emptiness is ruled out first.
    check(!shape.isEmpty() && shape == frame.Shape(), "the window's shape is the frame's line, handles and move picture");
    check(!shape.contains(QPoint(200, 100)), "the inside is not part of the shape");
    // The layout is in the frame's own coordinates, like the shape; to read the screenshot,
    // placed.topLeft() has to be added.
    const QRect move = recorder::LayOutRegionHandles(400, 300).move;
    check(shape.contains(move.center()) && !shape.contains(move.topLeft()),
          "the move picture's colour key is cut out, its arrow kept");

    QImage shot = screenshot(c, s);
    check(!shot.isNull(), "the screen can be read");
    if (!shot.isNull()) {
        shot.save(artifacts + QStringLiteral("/region-frame-x11.png"));
        check(sameColour(shot.pixel(placed.topLeft() + QPoint(200, 100)), kBeneath), "the inside shows the window beneath");
        check(sameColour(shot.pixel(placed.topLeft() + move.topLeft()), kBeneath), "the colour key shows what is beneath");
        check(sameColour(shot.pixel(placed.topLeft() + QPoint(5, 5)), 0xFFFFFF)
                  && sameColour(shot.pixel(placed.topLeft()), 0x000000),
              "the corner handle is the sizing picture");
        // Of the 120 pixels sampled, a solid line would make all red and a lacking one none, so a
        // dashed line has to lie in between.
        int red = 0, beneathOnLine = 0;
        for (int x = 40; x < 160; ++x) {
            const QRgb p = shot.pixel(placed.left() + x, placed.top());
            red += sameColour(p, 0xFF0000);
            beneathOnLine += sameColour(p, kBeneath);
        }
        check(red > 20 && red < 120, "the top line is dashed red");
        check(beneathOnLine == 0, "the top line's gaps are the frame's own, not holes");
    }

    // A click inside goes to the window beneath, not to the frame.
    FakeMouse mouse{c, s->root};
    mouse.move(placed.topLeft() + QPoint(120, 90));
    mouse.button(true);
    mouse.button(false);
    bool passed = false;
    QDeadlineTimer wait(2000);
    while (!passed && !wait.hasExpired()) {
        // Events for the window beneath arrive on this connection and not through Qt, so they are
        // polled by hand and each is freed. The mask 0x7F drops the bit that marks an event as
        // sent by another client.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == XCB_BUTTON_PRESS
                && reinterpret_cast<xcb_button_press_event_t*>(e)->event == beneath)
                passed = true;
            std::free(e);
        }
        pump(20);
    }
    check(passed && counter.presses == 0, "a click inside the frame reaches the window beneath");

    // Dragging the bottom-right handle resizes the frame; the shape follows.
    mouse.drag(placed.bottomRight() - QPoint(4, 4), placed.bottomRight() + QPoint(46, 26));
    pump(200);
    check(frame.geometry() == QRect(100, 80, 450, 330), "dragging the corner handle resizes the frame");
    // This is the first press the frame has seen, since the click inside added none.
    check(counter.presses == 1, "the handle took the press");
    check(boundingShape(c, id) == frame.Shape() && frame.Shape().contains(QPoint(449, 329)),
          "the shape follows the new size");
    // Dragging the move handle moves it, kept inside the screen.
    const QPoint handle = frame.geometry().topLeft() + recorder::LayOutRegionHandles(450, 330).move.center();
    // Moved by the full 300 the frame would start at (-200, -220); the bounds set above hold it at
    // (0, 0), and its size must not change.
    mouse.drag(handle, handle - QPoint(300, 300));
    pump(200);
    check(frame.geometry() == QRect(0, 0, 450, 330), "the move handle moves the frame and the screen's edge stops it");
    shot = screenshot(c, s);
    if (!shot.isNull())
        shot.save(artifacts + QStringLiteral("/region-frame-x11-moved.png"));

    // The server destroys a client's windows when its connection closes, so the window beneath
    // needs no call of its own.
    xcb_disconnect(c);
    return failures == 0 ? 0 : 1;
}
