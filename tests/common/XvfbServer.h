#pragma once

#include "common/PrivateXServer.h"

#include <QStringList>

#include <cstdlib>
#include <xcb/xcb.h>

// An Xvfb server of the test's own and a second X client on it, which plays
// another program that holds keys.
class XvfbServer {
public:
    // size as WIDTHxHEIGHT; extra arguments follow the screen's (for
    // example "-extension MIT-SHM" to leave shared memory out).
    explicit XvfbServer(const QString& size = QStringLiteral("320x240"), const QStringList& extra = {}) : server_(size, extra)
    {
        if (!server_.ready()) {
            why_ = server_.why();
            return;
        }
        display_ = server_.display();
        xcb_connection_t* c = xcb_connect(display_.toLatin1().constData(), nullptr);
        if (c && !xcb_connection_has_error(c))
            other_ = c;
        else if (c)
            xcb_disconnect(c);
        if (!other_)
            why_ = "Xvfb did not take a connection";
        else
            root_ = xcb_setup_roots_iterator(xcb_get_setup(other_)).data->root;
    }
    ~XvfbServer()
    {
        if (other_)
            xcb_disconnect(other_);
    }

    bool ready() const { return other_ != nullptr; }
    const char* why() const { return why_; }
    QString display() const { return display_; }
    // The second client's own connection.
    xcb_connection_t* connection() const { return other_; }

    std::uint8_t keycode(std::uint32_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(other_);
        auto* reply = xcb_get_keyboard_mapping_reply(
            other_, xcb_get_keyboard_mapping(other_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
        std::uint8_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply) && !found; ++i)
            if (syms[i] == keysym)
                found = std::uint8_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        std::free(reply);
        return found;
    }
    // The other client's grab; true when the server granted it.
    bool grab(std::uint16_t mask, std::uint32_t keysym) const
    {
        xcb_generic_error_t* e = xcb_request_check(
            other_, xcb_grab_key_checked(other_, 1, root_, mask, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(e);
        return e == nullptr;
    }
    void ungrab(std::uint16_t mask, std::uint32_t keysym) const
    {
        xcb_ungrab_key(other_, keycode(keysym), root_, mask);
        std::free(xcb_get_input_focus_reply(other_, xcb_get_input_focus(other_), nullptr));
    }

private:
    PrivateXServer server_;
    QString display_;
    const char* why_ = "";
    xcb_connection_t* other_ = nullptr;
    xcb_window_t root_ = 0;
};
