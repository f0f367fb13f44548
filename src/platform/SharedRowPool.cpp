#include "platform/SharedRowPool.h"

#include "platform/UsableProcessors.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

// One caller's rows, on its stack until every block is done and no helper
// still looks at it.
struct RowJob {
    const std::function<void(int, int)>* fn = nullptr;
    int count = 0, block = 1, blocks = 0;
    std::atomic<int> next{0}; // the next block to take
    std::mutex mutex;         // guards done and helpers
    std::condition_variable finished;
    int done = 0;    // blocks finished
    int helpers = 0; // helpers working on it, at most wanted
    int wanted = 0;  // helpers it may have

    // Takes and runs blocks until none is left; the blocks this thread ran.
    int work()
    {
        int ran = 0;
        for (int b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
            const int begin = b * block;
            (*fn)(begin, std::min(count, begin + block));
            ++ran;
        }
        return ran;
    }
};

class RowPool {
public:
    RowPool()
    {
        const int helpers = std::clamp(usableProcessors() - 1, 0, 15);
        for (int i = 0; i < helpers; ++i) {
            try {
                threads_.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                break; // the callers do the rows themselves
            }
        }
    }
    ~RowPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

    int helpers() const { return int(threads_.size()); }

    void run(RowJob& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(&job);
        }
        for (int i = 0; i < job.wanted; ++i)
            wake_.notify_one();
        int ran = job.work();
        {
            // No helper takes it up from now on.
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        }
        std::unique_lock<std::mutex> lock(job.mutex);
        job.done += ran;
        job.finished.wait(lock, [&] { return job.done == job.blocks && job.helpers == 0; });
    }

private:
    void help()
    {
        for (;;) {
            RowJob* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || (job = open()) != nullptr; });
                if (stopping_)
                    return;
                // Counted under the pool's lock: its caller cannot have
                // taken it off the list and returned meanwhile.
                std::lock_guard<std::mutex> counted(job->mutex);
                ++job->helpers;
            }
            const int ran = job->work();
            std::lock_guard<std::mutex> lock(job->mutex);
            job->done += ran;
            --job->helpers;
            if (job->done == job->blocks && job->helpers == 0)
                job->finished.notify_all();
        }
    }

    // Under mutex_: a job with blocks left and room for a helper.
    RowJob* open()
    {
        for (RowJob* job : jobs_) {
            std::lock_guard<std::mutex> lock(job->mutex);
            if (job->next.load() < job->blocks && job->helpers < job->wanted)
                return job;
        }
        return nullptr;
    }

    std::mutex mutex_; // guards jobs_ and stopping_
    std::condition_variable wake_;
    std::deque<RowJob*> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

RowPool& sharedRows()
{
    static RowPool rows;
    return rows;
}

} // namespace

void runSharedRowBlocks(int count, int block, int threads, const std::function<void(int begin, int end)>& fn)
{
    if (count <= 0)
        return;
    RowJob job;
    job.fn = &fn;
    job.count = count;
    job.block = std::max(block, 1);
    job.blocks = (count + job.block - 1) / job.block;
    if (threads <= 0)
        threads = usableProcessors();
    job.wanted = std::min(threads, job.blocks) - 1;
    if (job.wanted <= 0) {
        job.work();
        return;
    }
    RowPool& rows = sharedRows();
    job.wanted = std::min(job.wanted, rows.helpers());
    if (job.wanted <= 0) {
        job.work();
        return;
    }
    rows.run(job);
}

} // namespace platform
