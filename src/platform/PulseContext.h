#pragma once

#include <QString>

struct pa_context;
struct pa_threaded_mainloop;

namespace platform {

// A connection to the sound server with its own event thread. Callbacks run
// on that thread; callers take lock() around every call into the context.
class PulseContext {
public:
    PulseContext() = default;
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    // server: empty for the user's default server. False with a reason when
    // the server cannot be reached.
    bool connect(const QString& server, QString* error);
    // Joins the event thread; no callback runs after it returns.
    void disconnect();

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }
    void lock();
    void unlock();
    // Inside lock(): waits for signal() from a callback.
    void wait();
    void signal();
    QString lastError() const;

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// Holds the context's lock for a scope.
class PulseLock {
public:
    explicit PulseLock(PulseContext& c) : c_(c) { c_.lock(); }
    ~PulseLock() { c_.unlock(); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    PulseContext& c_;
};

} // namespace platform
