#include "gfx/Parallel.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gfx {

namespace {

// One batch of rows; shared with the workers so that one waking late finds
// it exhausted rather than gone.
struct Batch {
    const std::function<void(int)>* fn = nullptr;
    int count = 0;
    int chunk = 1;
    int chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
};

class RowPool {
public:
    RowPool() { resize(int(std::thread::hardware_concurrency())); }
    ~RowPool() { stopAll(); }

    void resize(int total)
    {
        std::lock_guard<std::mutex> use(useMutex_);
        stopAll();
        total = std::max(1, total);
        total_ = total;
        stopping_ = false;
        for (int i = 0; i + 1 < total; ++i)
            threads_.emplace_back([this] { work(); });
    }

    int size() const { return total_; }

    void run(int count, const std::function<void(int)>& fn)
    {
        std::unique_lock<std::mutex> use(useMutex_, std::try_to_lock);
        if (!use.owns_lock() || threads_.empty() || count < 2) {
            for (int y = 0; y < count; ++y)
                fn(y);
            return;
        }
        auto batch = std::make_shared<Batch>();
        batch->fn = &fn;
        batch->count = count;
        // A few chunks per worker keep a slow worker from holding many rows.
        batch->chunk = std::max(1, count / (total_ * 4));
        batch->chunks = (count + batch->chunk - 1) / batch->chunk;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch_ = batch;
            ++generation_;
        }
        wake_.notify_all();
        drain(*batch);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return batch->done.load() == batch->chunks; });
        batch_.reset();
    }

private:
    // Runs chunks until none is left; true when this call finished the last.
    bool drain(Batch& b)
    {
        bool last = false;
        for (;;) {
            const int c = b.next.fetch_add(1);
            if (c >= b.chunks)
                return last;
            const int end = std::min(b.count, (c + 1) * b.chunk);
            for (int y = c * b.chunk; y < end; ++y)
                (*b.fn)(y);
            last = b.done.fetch_add(1) + 1 == b.chunks;
        }
    }

    void work()
    {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_)
                    return;
                seen = generation_;
                batch = batch_;
            }
            if (batch && drain(*batch)) {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_all();
            }
        }
    }

    void stopAll()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

    std::mutex useMutex_; // held by the one caller whose batch the workers run, and by resize
    std::mutex mutex_;    // guards batch_, generation_ and stopping_
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::shared_ptr<Batch> batch_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    int total_ = 1;
};

RowPool& pool()
{
    static RowPool rows;
    return rows;
}

} // namespace

void runRows(int count, const std::function<void(int)>& fn)
{
    pool().run(count, fn);
}

void setWorkerCount(int count)
{
    const int n = count > 0 ? count : omp_get_num_procs();
    omp_set_num_threads(n);
    pool().resize(n);
}

int workerCount()
{
    return pool().size();
}

} // namespace gfx
