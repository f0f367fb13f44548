#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A thread-safe signal: entries are called in connection order on the
// emitting thread, outside the signal's list lock.  A connection disconnects
// when it is destroyed and waits for a call of its slot running on another
// thread, so a listener that keeps its connection as a member is never
// called once it is gone.
template <typename... Args>
class Signal {
    struct Slot {
        std::function<void(Args...)> call;
        std::recursive_mutex callMutex; // held while the slot runs; recursive for a slot that disconnects itself
        bool connected = true;          // guarded by callMutex
    };
    struct State {
        mutable std::mutex mutex; // guards entries
        std::vector<std::shared_ptr<Slot>> entries;
    };

public:
    class Connection {
    public:
        Connection() = default;
        Connection(Connection&& other) noexcept = default;
        Connection& operator=(Connection&& other) noexcept
        {
            if (this != &other) {
                disconnect();
                state_ = std::move(other.state_);
                slot_ = std::move(other.slot_);
            }
            return *this;
        }
        ~Connection() { disconnect(); }

        void disconnect()
        {
            if (slot_) {
                std::lock_guard<std::recursive_mutex> lock(slot_->callMutex);
                slot_->connected = false;
            }
            if (auto state = state_.lock()) {
                std::lock_guard<std::mutex> lock(state->mutex);
                std::erase(state->entries, slot_);
            }
            slot_.reset();
            state_.reset();
        }
        bool connected() const { return slot_ != nullptr; }

    private:
        friend class Signal;
        std::weak_ptr<State> state_;
        std::shared_ptr<Slot> slot_;
    };

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(std::function<void(Args...)> call)
    {
        auto slot = std::make_shared<Slot>();
        slot->call = std::move(call);
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->entries.push_back(slot);
        }
        Connection c;
        c.state_ = state_;
        c.slot_ = std::move(slot);
        return c;
    }

    void fire(Args... args)
    {
        if (blocked_.load())
            return;
        std::vector<std::shared_ptr<Slot>> entries;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            entries = state_->entries;
        }
        for (const auto& slot : entries) {
            std::lock_guard<std::recursive_mutex> calling(slot->callMutex);
            if (slot->connected)
                slot->call(args...);
        }
    }

    void setBlocked(bool blocked) { blocked_.store(blocked); }
    bool isBlocked() const { return blocked_.load(); }
    int slotCount() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return int(state_->entries.size());
    }

private:
    std::shared_ptr<State> state_;
    std::atomic<bool> blocked_{false};
};
