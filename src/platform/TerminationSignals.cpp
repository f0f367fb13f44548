/*
 * Carries SIGTERM and SIGINT out of the signal handler through non-blocking pipes. The constructor
 * opens a pipe, puts a socket notifier on its read end and then installs the handler; drain turns
 * each byte that arrives into one emission of requested. EndWithin adds a second pipe, read by its
 * own thread, which ends the process once the bound has passed after the first request.
 * Descriptors and previous handlers are file-wide because a handler receives no object pointer, so
 * a second object stays uninstalled while the first holds them.
 */
#include "platform/TerminationSignals.h"

#include "platform/ProgramLog.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

// The pipe's ends; the handler touches only the write end.
int g_pipe[2] = {-1, -1};
// The end watch's pipe, when one runs: each request is written there too.
// A zero byte is no signal: it stops the watch.
int g_watchPipe[2] = {-1, -1};
std::atomic<int> g_watchWrite{-1};
constexpr int kTerminationSignalList[] = {SIGTERM, SIGINT};
struct sigaction g_previous[2];

extern "C" void onTerminationSignal(int sig)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // A full pipe already holds a request; nothing more is needed.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    if (const int watch = g_watchWrite.load(); watch >= 0)
        [[maybe_unused]] const ssize_t watched = ::write(watch, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // When another object already owns the pipe, pipe2 is not called and the descriptors stay as
    // they are; they are reset only after a failed pipe2.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (g_pipe[0] < 0)
            g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kTerminationSignalList[i], &action, &g_previous[i]);
    installed_ = true;
}

void TerminationSignals::EndWithin(std::chrono::milliseconds bound)
{
    // A second call is ignored while a watch runs, so the first bound stays in force.
    if (!installed_ || endWatch_.joinable() || ::pipe2(g_watchPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (!endWatch_.joinable())
            g_watchPipe[0] = g_watchPipe[1] = -1;
        return;
    }
    g_watchWrite.store(g_watchPipe[1]);
    endWatch_ = std::thread([fd = g_watchPipe[0], bound] {
        using Clock = std::chrono::steady_clock;
        bool requested = false;
        Clock::time_point until{};
        for (;;) {
            int wait = -1;
            if (requested) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
                // Before a request, -1 lets poll sleep without limit; afterwards a passed deadline
                // is held to 0, since a negative value would again mean no limit.
                wait = int(std::max<long long>(0, left.count()));
            }
            pollfd watched{fd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, wait);
            if (ready == 0 && requested) {
                // Only system calls: the loop that did not end may hold
                // any of the program's locks.
                LogLastWords("the end request was not carried out in time; ended");
                ::_exit(0);
            }
            unsigned char bytes[16];
            ssize_t got = 0;
            while ((got = ::read(fd, bytes, sizeof bytes)) > 0)
                for (ssize_t i = 0; i < got; ++i) {
                    if (bytes[i] == 0)
                        return;
                    // Only the first request sets the deadline: with a bound of 5 s, a second
                    // signal after 3 s does not move it.
                    if (!requested) {
                        requested = true;
                        until = Clock::now() + bound;
                    }
                }
        }
    });
}

TerminationSignals::~TerminationSignals()
{
    if (endWatch_.joinable()) {
        const unsigned char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(g_watchPipe[1], &stop, 1);
        // The thread must be gone before its read end is closed.
        endWatch_.join();
        g_watchWrite.store(-1);
        ::close(g_watchPipe[0]);
        ::close(g_watchPipe[1]);
        g_watchPipe[0] = g_watchPipe[1] = -1;
    }
    if (!installed_)
        return;
    // The old handlers return before the pipe closes, so later signals no longer lead to a write
    // there.
    for (int i = 0; i < 2; ++i)
        ::sigaction(kTerminationSignalList[i], &g_previous[i], nullptr);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::drain()
{
    unsigned char bytes[16];
    ssize_t got = 0;
    while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            emit requested(int(bytes[i]));
}

} // namespace platform
