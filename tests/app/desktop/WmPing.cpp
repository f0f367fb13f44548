// Pings a window as a window manager does (_NET_WM_PING) over and over and
// measures how long each answer takes: a toolkit answers on the thread that
// runs its window's events, so an answer that is late is a window that does
// not respond.
//   velmora-test-wmping <window id> <stop file> <longest ms>
// Pings every tenth of a second until the stop file exists, then prints
// "pings N, longest M ms, late L" and exits 1 when one answer took longer
// than the longest allowed (or never came), 2 on a bad argument or no
// display.
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

bool exists(const char* path)
{
    struct stat s;
    return ::stat(path, &s) == 0;
}

// Waits up to `bound` for the answer to the ping of that stamp; false when
// none came.  Other events are read and dropped.
bool waitAnswer(xcb_connection_t* c, xcb_atom_t protocols, xcb_atom_t ping, std::uint32_t stamp, Clock::duration bound)
{
    const Clock::time_point end = Clock::now() + bound;
    while (Clock::now() < end) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            bool answered = false;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == stamp;
            }
            std::free(event);
            if (answered)
                return true;
        }
        if (xcb_connection_has_error(c))
            return false;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        ::poll(&fd, 1, int(std::clamp<long long>(left, 1, 50)));
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: velmora-test-wmping <window id> <stop file> <longest ms>\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const char* stop = argv[2];
    const long longest = std::strtol(argv[3], nullptr, 10);
    if (window == 0 || longest <= 0) {
        std::fprintf(stderr, "a window id and a longest answer in milliseconds are needed\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer is sent to the root window for the window manager's eyes,
    // to those that watch its structure (toolkits differ in which bit).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    long pings = 0, late = 0;
    long long worst = 0;
    // An answer later than this counts as none: the probe must end.
    const auto bound = std::chrono::seconds(30);
    for (std::uint32_t stamp = 1; !exists(stop); ++stamp) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        const Clock::time_point sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        const bool answered = waitAnswer(c, protocols, ping, stamp, bound);
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        ++pings;
        worst = std::max(worst, ms);
        if (!answered || ms > longest) {
            ++late;
            std::fprintf(stderr, "ping %u: %s after %lld ms\n", stamp, answered ? "answered" : "no answer", ms);
        }
        if (!answered)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("pings %ld, longest %lld ms, late %ld\n", pings, worst, late);
    xcb_disconnect(c);
    return late == 0 && pings > 0 ? 0 : 1;
}
