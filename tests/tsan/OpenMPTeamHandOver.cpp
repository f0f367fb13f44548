// The forms our OpenMP loops take, each correct: rows written by a team and
// read after its loop, in the next region or past a barrier inside one;
// sums by reduction, in a critical section and by atomic adds; a dynamic
// schedule; blocks by thread number with a shared stop flag.  Under the
// runtime the thread-sanitized build links (and its sanitizer tool) the
// pass must find no race in any of them: GCC's own runtime orders its
// teams out of the sanitizer's sight, and there every one was reported.
#include <omp.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// A team of several threads whatever OMP_NUM_THREADS says.
constexpr int kTeam = 4;
constexpr int kRows = 256;
constexpr int kWidth = 64;

using Picture = std::vector<int>;

[[gnu::noinline]] void FillRows(Picture& picture, int round)
{
#pragma omp parallel for schedule(static) num_threads(kTeam)
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture[y * kWidth + x] = y + x + round;
}

// Each row reads a row another thread of the previous region wrote.
[[gnu::noinline]] void MirrorRows(const Picture& from, Picture& to)
{
#pragma omp parallel for schedule(dynamic, 7) num_threads(kTeam)
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kWidth; ++x)
            to[y * kWidth + x] = from[(kRows - 1 - y) * kWidth + x];
}

// Rows written by the team's loop, read by other threads past the loop's
// barrier in the same region.
[[gnu::noinline]] long long SumPastTheBarrier(Picture& picture)
{
    long long total = 0;
#pragma omp parallel num_threads(kTeam)
    {
#pragma omp for schedule(static)
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                picture[y * kWidth + x] += 1;
        long long mine = 0;
#pragma omp for schedule(static) nowait
        for (int y = 0; y < kRows; ++y)
            mine += picture[(kRows - 1 - y) * kWidth];
#pragma omp critical
        total += mine;
#pragma omp barrier
#pragma omp single
        picture[0] = int(total % 1000);
    }
    return total;
}

[[gnu::noinline]] double SumByReduction(const Picture& picture)
{
    double sum = 0;
    long long count = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum, count) num_threads(kTeam)
    for (int i = 0; i < kRows * kWidth; ++i) {
        sum += picture[i];
        ++count;
    }
    return sum / double(count);
}

[[gnu::noinline]] long long SumByAtomicAdds(const Picture& picture)
{
    long long sum = 0;
#pragma omp parallel for num_threads(kTeam)
    for (int y = 0; y < kRows; ++y) {
        long long row = 0;
        for (int x = 0; x < kWidth; ++x)
            row += picture[y * kWidth + x];
#pragma omp atomic
        sum += row;
    }
    return sum;
}

// One contiguous block of rows per thread; the first thread may stop the
// others through a shared flag, as the row loops with progress do.
[[gnu::noinline]] bool BlocksWithStop(Picture& picture, int stopAt)
{
    std::atomic<bool> stop{false};
#pragma omp parallel num_threads(kTeam)
    {
        const int threads = omp_get_num_threads();
        const int id = omp_get_thread_num();
        const int per = kRows / threads;
        const int begin = id * per;
        const int end = id + 1 == threads ? kRows : begin + per;
        for (int y = begin; y < end; ++y) {
            if (stop.load(std::memory_order_relaxed))
                break;
            for (int x = 0; x < kWidth; ++x)
                picture[y * kWidth + x] *= 2;
            if (id == 0 && y == stopAt)
                stop.store(true, std::memory_order_relaxed);
        }
    }
    return !stop.load();
}

} // namespace

int main()
{
    Picture picture(kRows * kWidth), mirrored(kRows * kWidth);
    double checksum = 0;
    for (int round = 0; round < 8; ++round) {
        FillRows(picture, round);
        MirrorRows(picture, mirrored);
        checksum += double(SumPastTheBarrier(mirrored));
        checksum += SumByReduction(mirrored);
        checksum += double(SumByAtomicAdds(mirrored));
        checksum += BlocksWithStop(mirrored, round * 8) ? 1 : 0;
        checksum += mirrored[kWidth + round];
    }
    std::printf("checksum %.1f\n", checksum);
    return 0;
}
