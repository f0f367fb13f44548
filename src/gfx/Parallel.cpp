#include "gfx/Parallel.h"

#include "platform/OpenMpTeams.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gfx {

namespace {

// One batch of rows; shared with the workers so that one waking late finds
// it exhausted rather than gone.
struct Batch {
    const std::function<bool(int, int)>* fn = nullptr;
    int count = 0;
    int chunk = 1;
    int chunks = 0;
    std::atomic<int> next{1}; // chunk 0 is the caller's
    std::atomic<int> done{0};
    std::atomic<int> seats{0}; // pool workers still allowed to join
    std::atomic<bool> stopped{false};
};

// Set while this thread runs rows of a batch: a loop inside a row stays on
// its thread without touching the pool's locks (the caller holds one).
thread_local bool insideRows = false;

class RowPool {
public:
    RowPool() { resize(platform::usableProcessors()); }
    ~RowPool() { stopAll(); }

    void resize(int total)
    {
        std::lock_guard<std::mutex> use(useMutex_);
        stopAll();
        total = std::max(1, total);
        total_ = total;
        stopping_ = false;
        for (int i = 0; i + 1 < total; ++i)
            threads_.emplace_back([this, i] { work(i + 1); });
    }

    int size() const { return total_; }

    // weigh: the first chunk decides how many workers the rest is worth;
    // otherwise every allowed worker is woken at once (callers that stop on
    // a report expect the rows to go on beside their first chunk).
    bool run(int count, int workers, int chunk, const std::function<bool(int, int)>& fn, bool weigh)
    {
        std::unique_lock<std::mutex> use(useMutex_, std::defer_lock);
        workers = std::min(workers, total_);
        if (insideRows || threads_.empty() || count < 2 || workers < 2 || !use.try_lock()) {
            for (int y = 0; y < count; ++y)
                if (!fn(y, 0))
                    return false;
            return true;
        }
        auto batch = std::make_shared<Batch>();
        batch->fn = &fn;
        batch->count = count;
        // A few chunks per worker keep a slow worker from holding many rows.
        batch->chunk = chunk > 0 ? chunk : std::max(1, count / (workers * 4));
        batch->chunks = (count + batch->chunk - 1) / batch->chunk;
        // The first chunk is always the caller's, so that its reports (and a
        // stop they ask for) come before any other row is done.  It runs
        // before any worker is woken: what it took tells what the rest is
        // worth, and a batch of a few tens of microseconds (a small picture
        // laid over the frame) costs less done here than in the wake-ups.
        // A row that throws on this thread stops the batch; the workers
        // leave fn before the exception goes on.
        std::exception_ptr failure;
        insideRows = true;
        bool published = false;
        try {
            if (!weigh) {
                publish(batch, workers - 1);
                published = true;
            }
            const auto begun = std::chrono::steady_clock::now();
            runChunk(*batch, 0, 0);
            const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
            const int helpers =
                published || batch->stopped.load() ? 0 : helpersFor(first * (batch->chunks - 1), workers - 1);
            if (helpers > 0) {
                publish(batch, helpers);
                published = true;
            }
            drain(*batch, 0);
        } catch (...) {
            failure = std::current_exception();
            batch->stopped.store(true);
            drain(*batch, 0); // counts the chunks nobody took
        }
        insideRows = false;
        if (published) {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, [&] { return batch->done.load() == batch->chunks; });
            batch_.reset();
        }
        if (failure)
            std::rethrow_exception(failure);
        return !batch->stopped.load();
    }

private:
    // Workers worth waking for `seconds` of rows left: each is to get a
    // share well above what waking it costs (a few microseconds on each
    // side, more on a loaded machine), at most `most`.
    static int helpersFor(double seconds, int most)
    {
        constexpr double kShare = 100e-6;
        if (!(seconds > 2 * kShare))
            return 0;
        return int(std::min(double(most), std::floor(seconds / kShare) - 1));
    }

    // Hands the batch to `helpers` sleeping workers; the others sleep on.
    void publish(const std::shared_ptr<Batch>& batch, int helpers)
    {
        batch->seats.store(helpers);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch_ = batch;
            ++generation_;
        }
        if (helpers + 1 >= total_)
            wake_.notify_all();
        else
            for (int i = 0; i < helpers; ++i)
                wake_.notify_one();
    }

    // Runs chunk c; true when it was the last to finish.
    static bool runChunk(Batch& b, int c, int worker)
    {
        // Counted as done even when a row throws, so that the batch ends.
        struct Count {
            Batch& b;
            bool* last;
            ~Count() { *last = b.done.fetch_add(1) + 1 == b.chunks; }
        };
        bool last = false;
        {
            const Count counted{b, &last};
            const int end = std::min(b.count, (c + 1) * b.chunk);
            for (int y = c * b.chunk; y < end; ++y) {
                if (b.stopped.load(std::memory_order_relaxed))
                    break;
                if (!(*b.fn)(y, worker))
                    b.stopped.store(true, std::memory_order_relaxed);
            }
        }
        return last;
    }

    // Runs chunks until none is left; true when this call finished the last.
    static bool drain(Batch& b, int worker)
    {
        bool last = false;
        for (;;) {
            const int c = b.next.fetch_add(1);
            if (c >= b.chunks)
                return last;
            last = runChunk(b, c, worker) || last;
        }
    }

    void work(int worker)
    {
        insideRows = true;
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
            if (batch && batch->seats.fetch_sub(1) > 0 && drain(*batch, worker)) {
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
    const std::function<bool(int, int)> each = [&fn](int y, int) {
        fn(y);
        return true;
    };
    pool().run(count, pool().size(), 0, each, true);
}

bool runRowChunks(int count, int workers, int chunk, const std::function<bool(int, int)>& fn)
{
    if (count <= 0)
        return true;
    return pool().run(count, workers, chunk, fn, false);
}

void setWorkerCount(int count)
{
    const int n = count > 0 ? count : platform::usableProcessors();
    omp_set_num_threads(n);
    pool().resize(n);
}

void sizeOpenMpTeams()
{
    omp_set_num_threads(platform::usableProcessors());
}

void followUsableProcessors()
{
    platform::followUsableProcessorsInOpenMp();
}

int teamSize()
{
    followUsableProcessors();
    return std::max(1, omp_get_max_threads());
}

int workerCount()
{
    return pool().size();
}

} // namespace gfx
