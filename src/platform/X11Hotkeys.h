#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

namespace platform {

// The message a pressed hotkey posts to its owner; wParam is the hotkey id.
constexpr unsigned kHotkeyMessage = 0x0312;

// Modifier flags of a global hotkey.
enum HotkeyModifiers : unsigned { HotkeyControl = 1, HotkeyShift = 2, HotkeyAlt = 4 };

// The keysym of a key name the recorder stores: "F1" to "F12", one
// character, "Print Screen"; 0 for "None" and for names it does not know.
std::uint32_t KeysymForKeyName(const QString& name);

// The X modifier masks one hotkey is grabbed with: its own modifiers alone
// and with CapsLock, NumLock and both, so the locks never hide it.
std::vector<std::uint16_t> GrabMasksFor(unsigned modifiers);

// Global hotkeys on X11: keys grabbed on the root window through a
// connection of our own, whose presses are read on the thread that made the
// object and posted to their owner as kHotkeyMessage with the id.  Without
// an X display (a Wayland session) nothing can be registered and
// available() says so; the recorder then works from its window.
class X11Hotkeys {
public:
    // Connects to `display` (empty: $DISPLAY).
    explicit X11Hotkeys(const QString& display = {});
    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    bool available() const { return connection_ != nullptr; }

    // Grabs the key for the owner; false when the key is taken by another
    // client, no key is given (keysym 0: a grab of "any key" would take
    // every shortcut of the desktop) or there is no X display.  The id's
    // earlier grab is dropped first.
    bool Register(QObject* owner, int id, unsigned modifiers, std::uint32_t keysym);
    void Unregister(int id);
    void UnregisterAll();
    // Whether the key could be grabbed now; nothing stays grabbed.
    bool Probe(unsigned modifiers, std::uint32_t keysym);

    // Reads what the server sent and posts the presses (also called by the
    // socket notifier).
    void processPendingEvents();

private:
    struct Grab {
        int id = 0;
        QPointer<QObject> owner;
        std::uint8_t keycode = 0;
        unsigned modifiers = 0;
    };

    std::uint8_t keycodeFor(std::uint32_t keysym) const;
    bool grab(std::uint8_t keycode, unsigned modifiers);
    void ungrab(std::uint8_t keycode, unsigned modifiers);
    void sync();

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Grab> grabs_;
};

} // namespace platform
