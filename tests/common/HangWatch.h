#pragma once

// A test that hangs is ended by ctest's bound with nothing but its name:
// where it hung is lost, and a hang seen once in many runs cannot be
// found again.  So a test that runs far longer than any test should has
// every thread's stack written to the output (by gdb, where the machine
// has it), once, and runs on: ctest still decides.  The bound is
// VELMORA_TEST_HANG_SECONDS, or by default well inside ctest's bound for
// the build (the sanitized builds run slower and are given longer).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

class HangWatch final : public ::testing::EmptyTestEventListener {
public:
    // Adds a watch to the test program's listeners, which own it.
    static void install()
    {
        const std::chrono::seconds bound = boundFromEnvironment();
        if (bound.count() > 0)
            ::testing::UnitTest::GetInstance()->listeners().Append(new HangWatch(bound));
    }

    ~HangWatch() override
    {
        // A child forked by a death test has no watch thread to join.
        if (getpid() != owner_) {
            thread_.detach();
            (void)state_.release();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->stopping = true;
        }
        state_->wake.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // Every thread's stack, from a debugger attached to this process, or
    // the threads' names and kernel waits where none can attach.
    static void writeStacks()
    {
        std::fflush(nullptr);
        if (gdbWroteStacks())
            return;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return;
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            const auto read = [&](const char* what) {
                std::ifstream f(std::string("/proc/self/task/") + task->d_name + "/" + what);
                std::string all, line;
                while (std::getline(f, line))
                    all += (all.empty() ? "" : "\n") + line;
                return all;
            };
            std::fprintf(stderr, "thread %s (%s) waits in %s\n%s\n", task->d_name, read("comm").c_str(),
                         read("wchan").c_str(), read("stack").c_str());
        }
        closedir(tasks);
        std::fflush(stderr);
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->name = std::string(test.test_suite_name()) + "." + test.name();
        state_->started = std::chrono::steady_clock::now();
        state_->wake.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->started.reset();
        state_->wake.notify_all();
    }

private:
    explicit HangWatch(std::chrono::seconds bound)
        : bound_(bound)
        , thread_([this] { watch(); })
    {
    }

    static std::chrono::seconds boundFromEnvironment()
    {
        if (const char* given = std::getenv("VELMORA_TEST_HANG_SECONDS"))
            return std::chrono::seconds(std::strtol(given, nullptr, 10));
#if defined(__SANITIZE_THREAD__)
        return std::chrono::seconds(600);
#elif defined(__SANITIZE_ADDRESS__)
        return std::chrono::seconds(400);
#else
        return std::chrono::seconds(200);
#endif
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        while (!state_->stopping) {
            if (!state_->started) {
                state_->wake.wait_for(lock, std::chrono::seconds(60));
                continue;
            }
            const auto since = *state_->started;
            const auto due = since + bound_;
            if (std::chrono::steady_clock::now() < due) {
                state_->wake.wait_until(lock, due);
                continue;
            }
            const std::string name = state_->name;
            lock.unlock();
            writeStacks(name);
            lock.lock();
            // Once a test: wait for the next one.
            while (!state_->stopping && state_->started && *state_->started == since)
                state_->wake.wait_for(lock, std::chrono::seconds(60));
        }
    }

    void writeStacks(const std::string& name) const
    {
        std::fprintf(stderr, "\n== %s has run %lld s: every thread's stack follows\n", name.c_str(),
                     static_cast<long long>(bound_.count()));
        writeStacks();
    }

    static bool gdbWroteStacks()
    {
        // A child may look into its parent only when the parent allows it.
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        const std::string pid = std::to_string(getpid());
        const char* argv[] = {"gdb", "-nx", "-batch", "-p", pid.c_str(), "-ex", "set pagination off",
                              "-ex", "thread apply all bt", nullptr};
        pid_t child = -1;
        if (posix_spawnp(&child, "gdb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return false;
        // gdb reads the program's symbols first; a gdb that hangs too is
        // ended, so that the watch never holds the program.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                std::fprintf(stderr, "== gdb did not finish in 120 s\n");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fflush(nullptr);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // What the watch thread shares, on the heap: a child forked by a death
    // test copies it with waiters the child does not have, and leaves it.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<std::chrono::steady_clock::time_point> started;
        std::string name;
        bool stopping = false;
    };

    const std::chrono::seconds bound_;
    std::unique_ptr<State> state_ = std::make_unique<State>();
    const pid_t owner_ = getpid();
    std::thread thread_;
};
