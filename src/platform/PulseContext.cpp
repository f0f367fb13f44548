/*
 * Runs a PulseAudio threaded main loop and one context on it, and turns the asynchronous
 * connection into a blocking call. connect() starts the loop and sleeps in wait(); onContextState,
 * on the loop's thread, wakes it through signal() once the state is final. A failed attempt is
 * torn down by the same disconnect() that the destructor uses, so both pointers are null again
 * afterwards.
 */
#include "platform/PulseContext.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/thread-mainloop.h>

namespace platform {

namespace {

// Intermediate states such as authorizing wake nobody, because connect() could only go back to
// sleep on them.
void onContextState(pa_context* c, void* user)
{
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        static_cast<PulseContext*>(user)->signal();
        break;
    default:
        break;
    }
}

} // namespace

PulseContext::~PulseContext() { disconnect(); }

bool PulseContext::connect(const QString& server, QString* error)
{
    disconnect();
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        if (error)
            *error = QStringLiteral("Cannot create the sound server event loop");
        return false;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Velmora");
    if (!context_) {
        if (error)
            *error = QStringLiteral("Cannot create a sound server connection");
        disconnect();
        return false;
    }
    pa_context_set_state_callback(context_, &onContextState, this);
    const QByteArray serverName = server.toUtf8();
    // Held from before the loop starts until the final state is seen, so no state change can slip
    // in between reading the state and sleeping. wait() gives the lock up while it sleeps.
    lock();
    bool ok = pa_threaded_mainloop_start(loop_) >= 0
              && pa_context_connect(context_, server.isEmpty() ? nullptr : serverName.constData(),
                                    PA_CONTEXT_NOAUTOSPAWN, nullptr)
                     >= 0;
    if (ok) {
        // Connecting ends in READY or FAILED; libpulse bounds the wait itself.
        for (;;) {
            const pa_context_state_t s = pa_context_get_state(context_);
            if (s == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(s)) {
                ok = false;
                break;
            }
            wait();
        }
    }
    // The reason is read while the context still exists; after disconnect() lastError() would be
    // empty.
    if (!ok && error)
        *error = QStringLiteral("Cannot reach the sound server: %1").arg(lastError());
    unlock();
    if (!ok)
        disconnect();
    return ok;
}

void PulseContext::disconnect()
{
    // The thread is stopped first, so the context can be taken apart without the lock. Stopping
    // joins that thread, so the caller must not hold the lock here.
    if (loop_)
        pa_threaded_mainloop_stop(loop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    if (loop_) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

void PulseContext::lock() { pa_threaded_mainloop_lock(loop_); }
void PulseContext::unlock() { pa_threaded_mainloop_unlock(loop_); }
void PulseContext::wait() { pa_threaded_mainloop_wait(loop_); }
void PulseContext::signal() { pa_threaded_mainloop_signal(loop_, 0); }

QString PulseContext::lastError() const
{
    return context_ ? QString::fromUtf8(pa_strerror(pa_context_errno(context_))) : QString();
}

} // namespace platform
