/*
 * Grabs key combinations on the X root window over a connection of its own and posts
 * kHotkeyMessage with the registered id to the owner when one is pressed. Register turns a keysym
 * into a keycode, grabs it under each lock state and records it in grabs_. processPendingEvents
 * compares incoming key presses with that list; it runs when the socket notifier fires and at the
 * end of a Register or Probe that tried a grab. Without a display connection_ stays null, and both
 * of those return false.
 */
#include "platform/X11Hotkeys.h"

#include "platform/MessageEvent.h"
#include "platform/Trace.h"

#include <QSocketNotifier>

#include <cstdlib>
#include <xcb/xcb.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

namespace platform {

namespace {
constexpr std::uint8_t kBadAccess = 10;
// A grab matches the modifier state exactly, so a combination needs one grab for each state of
// Caps Lock and Mod2, which is usually Num Lock.
constexpr std::uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Used for grabbing and for matching presses, so both sides agree on the bits. Modifiers other
// than these three are dropped.
std::uint16_t xMask(unsigned modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & HotkeyControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotkeyShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotkeyAlt)
        mask |= XCB_MOD_MASK_1;
    return mask;
}
} // namespace

// Returns 0 for a name it cannot map. "F5" gives XK_F1 + 4, "a" gives the code of 'A', and "F13"
// falls through every branch to 0.
std::uint32_t KeysymForKeyName(const QString& name)
{
    if (name.compare(QLatin1String("Print Screen"), Qt::CaseInsensitive) == 0)
        return XK_Print;
    // The length test leaves a lone "F" to the letter branch below.
    if (name.size() >= 2 && (name.at(0) == QLatin1Char('F') || name.at(0) == QLatin1Char('f'))) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12)
            return XK_F1 + std::uint32_t(n - 1);
    }
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return c.unicode();
        // Other Latin-1 characters have keysyms equal to their codes.
        if (c.unicode() > 0x20 && c.unicode() < 0x100)
            return c.unicode();
    }
    return 0;
}

// Control with Shift is 0x05 and yields 0x05, 0x07, 0x15 and 0x17.
std::vector<std::uint16_t> GrabMasksFor(unsigned modifiers)
{
    std::vector<std::uint16_t> masks;
    for (std::uint16_t lock : kLockMasks)
        masks.push_back(std::uint16_t(xMask(modifiers) | lock));
    return masks;
}

X11Hotkeys::X11Hotkeys(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    // Having no display configured at all is quiet; only a failed connection is worth a warning.
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect reports failure through an error state on the returned object, which still has
    // to be released with xcb_disconnect.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        traceWarning(QStringLiteral("hotkeys: no X display; global hotkeys are unavailable"));
        return;
    }
    // Steps to the screen that the display name selected; rem reaching 0 means the server has no
    // such screen.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = it.data->root;
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { processPendingEvents(); });
}

X11Hotkeys::~X11Hotkeys()
{
    if (!connection_)
        return;
    // Ungrabbing needs the live connection, and the notifier must go before xcb_disconnect closes
    // the descriptor it watches.
    UnregisterAll();
    notifier_.reset();
    xcb_disconnect(connection_);
}

// Searches the server's keyboard table and returns the first keycode that lists the keysym, or 0
// for none; X keycodes start at 8, so 0 is free for this.
std::uint8_t X11Hotkeys::keycodeFor(std::uint32_t keysym) const
{
    if (!connection_ || keysym == 0)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, std::uint8_t(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
    // A letter is listed by its lower-case keysym in the first column.
    const std::uint32_t lower = (keysym >= 'A' && keysym <= 'Z') ? keysym + 32 : keysym;
    std::uint8_t found = 0;
    // The table is flat, perCode entries for each keycode. With first 8 and 7 entries per code,
    // index 213 lies in row 30 and gives keycode 38. The perCode test also guards the division.
    for (int i = 0; i < total && perCode > 0 && !found; ++i)
        if (syms[i] == keysym || syms[i] == lower)
            found = std::uint8_t(first + i / perCode);
    std::free(reply);
    return found;
}

// All or nothing: the key counts as grabbed only when every lock state was granted.
bool X11Hotkeys::grab(std::uint8_t keycode, unsigned modifiers)
{
    const std::vector<std::uint16_t> masks = GrabMasksFor(modifiers);
    std::vector<std::uint16_t> taken;
    for (std::uint16_t mask : masks) {
        // The checked form waits for the server's answer, so a refusal is known here instead of
        // arriving later as an event.
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 1, root_, mask, keycode, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC));
        if (error) {
            // BadAccess: another client holds the key; anything else is
            // just as fatal for this grab.
            if (error->error_code != kBadAccess)
                traceWarning(QStringLiteral("hotkeys: grab failed with X error %1").arg(error->error_code));
            std::free(error);
            break;
        }
        taken.push_back(mask);
    }
    // If the third mask is refused, the first two are released again, so no half-grabbed key is
    // left that works only in some lock states.
    if (taken.size() != masks.size()) {
        for (std::uint16_t mask : taken)
            xcb_ungrab_key(connection_, keycode, root_, mask);
        sync();
        return false;
    }
    return true;
}

void X11Hotkeys::ungrab(std::uint8_t keycode, unsigned modifiers)
{
    for (std::uint16_t mask : GrabMasksFor(modifiers))
        xcb_ungrab_key(connection_, keycode, root_, mask);
    sync();
}

void X11Hotkeys::sync()
{
    // A round trip: the server has acted on every request once it answers,
    // so other clients see the key free as soon as we return.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool X11Hotkeys::Register(QObject* owner, int id, unsigned modifiers, std::uint32_t keysym)
{
    // The old grab of this id goes first, so an id holds at most one grab. If the new one then
    // fails, the id is left with none.
    Unregister(id);
    const std::uint8_t keycode = keycodeFor(keysym);
    if (!connection_ || keycode == 0 || !owner)
        return false;
    const bool ok = grab(keycode, modifiers);
    // Recorded before the pending events are handled, so a press that is already queued finds its
    // entry.
    if (ok)
        grabs_.push_back({id, owner, keycode, modifiers});
    // Replies read while grabbing may have brought events along, which the
    // socket will not announce again.
    processPendingEvents();
    return ok;
}

void X11Hotkeys::Unregister(int id)
{
    for (auto it = grabs_.begin(); it != grabs_.end();) {
        if (it->id == id) {
            ungrab(it->keycode, it->modifiers);
            it = grabs_.erase(it);
        } else {
            ++it;
        }
    }
}

void X11Hotkeys::UnregisterAll()
{
    // With no connection the list is empty, because Register adds nothing then, so ungrab is not
    // reached with a null connection.
    for (const Grab& g : grabs_)
        ungrab(g.keycode, g.modifiers);
    grabs_.clear();
}

// Finds out whether a combination is free by grabbing it and letting it go at once; nothing is
// added to grabs_.
bool X11Hotkeys::Probe(unsigned modifiers, std::uint32_t keysym)
{
    const std::uint8_t keycode = keycodeFor(keysym);
    if (!connection_ || keycode == 0)
        return false;
    // Our own grab of the same key is no conflict.
    for (const Grab& g : grabs_)
        if (g.keycode == keycode && g.modifiers == modifiers)
            return true;
    const bool free = grab(keycode, modifiers);
    if (free)
        ungrab(keycode, modifiers);
    // The replies awaited above may have queued events here as well. A press of the probed key
    // matches no entry and is dropped.
    processPendingEvents();
    return free;
}

void X11Hotkeys::processPendingEvents()
{
    if (!connection_)
        return;
    constexpr std::uint16_t kIgnored = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
    constexpr std::uint16_t kUsed = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // Lock and mouse button bits are removed before comparing: Control with Caps Lock and
            // Mod2 arrives as 0x16 and becomes 0x04.
            const std::uint16_t state = std::uint16_t(press->state & ~kIgnored & kUsed);
            for (const Grab& g : grabs_)
                if (g.keycode == press->detail && xMask(g.modifiers) == state && g.owner)
                    postMessage(g.owner, kHotkeyMessage, g.id, 0);
        }
        std::free(event);
    }
}

} // namespace platform
