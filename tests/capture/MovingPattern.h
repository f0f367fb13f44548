#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// A client of its own that covers the screen with bars moving 8 pixels a
// frame at a steady rate, and writes the frame's number into the picture:
// 16 squares of kPatternBit pixels in a row from kPatternCounter, white for
// a set bit (the lowest first), black otherwise.
constexpr int kPatternBit = 16;
constexpr int kPatternCounterX = 48, kPatternCounterY = 64;

class MovingPattern {
public:
    MovingPattern(const std::string& display, int fps) : thread_([this, display, fps] { run(display, fps); }) {}
    ~MovingPattern()
    {
        stop_ = true;
        thread_.join();
    }
    MovingPattern(const MovingPattern&) = delete;
    MovingPattern& operator=(const MovingPattern&) = delete;

    // The frames painted so far.
    std::uint32_t painted() const { return painted_.load(); }

private:
    void run(const std::string& display, int fps)
    {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const int w = s->width_in_pixels, h = s->height_in_pixels;
        const xcb_window_t win = xcb_generate_id(c);
        const std::uint32_t values[] = {s->black_pixel, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, 0, 0, std::uint16_t(w), std::uint16_t(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(c, win);
        // Each frame is painted off screen and put on the window in one
        // request, so a capture between requests never sees half a frame.
        const xcb_pixmap_t canvas = xcb_generate_id(c);
        xcb_create_pixmap(c, s->root_depth, canvas, win, std::uint16_t(w), std::uint16_t(h));
        const std::uint32_t colours[] = {0xC03030, 0x30C030, 0x3030C0, 0xC0C030, 0x000000, 0xFFFFFF};
        std::vector<xcb_gcontext_t> gcs;
        for (std::uint32_t colour : colours) {
            const xcb_gcontext_t gc = xcb_generate_id(c);
            xcb_create_gc(c, gc, win, XCB_GC_FOREGROUND, &colour);
            gcs.push_back(gc);
        }
        const int barWidth = w / 8;
        auto due = std::chrono::steady_clock::now();
        for (std::uint32_t n = 0; !stop_.load(); ++n) {
            const xcb_rectangle_t all{0, 0, std::uint16_t(w), std::uint16_t(h)};
            xcb_poly_fill_rectangle(c, canvas, gcs[4], 1, &all);
            for (int bar = 0; bar < 4; ++bar) {
                const int x = int((n * 8 + std::uint32_t(bar * 2 * barWidth)) % std::uint32_t(w));
                const xcb_rectangle_t b{std::int16_t(x), std::int16_t(kPatternCounterY + 2 * kPatternBit),
                                        std::uint16_t(barWidth), std::uint16_t(h)};
                xcb_poly_fill_rectangle(c, canvas, gcs[size_t(bar)], 1, &b);
            }
            for (int bit = 0; bit < 16; ++bit) {
                const xcb_rectangle_t sq{std::int16_t(kPatternCounterX + bit * kPatternBit), std::int16_t(kPatternCounterY),
                                         kPatternBit, kPatternBit};
                xcb_poly_fill_rectangle(c, canvas, gcs[(n >> bit) & 1 ? 5 : 4], 1, &sq);
            }
            xcb_copy_area(c, canvas, win, gcs[4], 0, 0, 0, 0, std::uint16_t(w), std::uint16_t(h));
            // Waits for the server, so a frame counts as painted only once
            // it is on the screen.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            painted_ = n + 1;
            due += std::chrono::microseconds(1000000 / fps);
            std::this_thread::sleep_until(due);
        }
        xcb_free_pixmap(c, canvas);
        xcb_disconnect(c);
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::uint32_t> painted_{0};
    std::thread thread_;
};
