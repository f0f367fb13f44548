#include "core/CObservable.h"
#include "platform/Trace.h"

#include <algorithm>

CObservable::~CObservable() = default;

void CObservable::Attach(CObserver* observer)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back(observer);
}

void CObservable::Detach(CObserver* observer)
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::erase(observers_, observer);
    // Another thread may be inside this observer's Notify; its owner is about
    // to destroy it, so wait for that call to end.  Calls on this thread are
    // the caller itself (a detach from inside Notify) and must not be waited on.
    const auto self = std::this_thread::get_id();
    callEnded_.wait(lock, [&] {
        return std::none_of(calls_.begin(), calls_.end(),
                            [&](const Call& c) { return c.observer == observer && c.thread != self; });
    });
}

void CObservable::Notify(CObserverNotificationData* data)
{
    std::vector<CObserver*> pass;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pass = observers_;
    }
    const auto self = std::this_thread::get_id();
    for (size_t i = 0; i < pass.size(); ++i) {
        CObserver* observer = pass[i];
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Detached since the pass began: skip it.  An observer attached
            // twice is still called twice while it stays attached.
            if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
                continue;
            calls_.push_back({observer, self});
        }
        try {
            observer->Notify(this, data);
        } catch (...) {
            platform::traceException(QStringLiteral("observer of notification %1").arg(data ? data->code : -1));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = std::find_if(calls_.rbegin(), calls_.rend(),
                                   [&](const Call& c) { return c.observer == observer && c.thread == self; });
            if (it != calls_.rend())
                calls_.erase(std::next(it).base());
        }
        callEnded_.notify_all();
    }
}

int CObservable::ObserverCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(observers_.size());
}
