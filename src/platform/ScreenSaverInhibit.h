#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// Keeps the screen saver off while held, for this process only: the
// desktop's org.freedesktop.ScreenSaver inhibit when the session bus
// answers, else the X server's screen-saver suspension. Either ends with
// Release, the destructor, or the process.
class ScreenSaverInhibit {
public:
    enum class Kind { Off, SessionBus, XServer };

    ScreenSaverInhibit() = default;
    ~ScreenSaverInhibit() { Release(); }
    ScreenSaverInhibit(const ScreenSaverInhibit&) = delete;
    ScreenSaverInhibit& operator=(const ScreenSaverInhibit&) = delete;

    // False when neither way is there; holding twice is holding once.
    bool Hold(const QString& program, const QString& reason);
    void Release();
    Kind Held() const { return kind_; }

private:
    Kind kind_ = Kind::Off;
    std::uint32_t cookie_ = 0;
    void* display_ = nullptr; // the X connection that holds the suspension
};

} // namespace platform
