// Races inside a parallel loop, which the thread-sanitized pass must report
// although the runtime and its sanitizer tool order everything else the
// team does: a sum the team's threads add to without a reduction, and rows
// one thread reads while the others may still write them (the loop does
// not wait for the team and nothing else does).  The argument picks one.
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kTeam = 4;
constexpr int kRows = 256;

[[gnu::noinline]] long long AddedWithoutReduction(const std::vector<int>& rows)
{
    long long sum = 0;
#pragma omp parallel for schedule(static) num_threads(kTeam)
    for (int y = 0; y < kRows; ++y)
        sum += rows[y];
    return sum;
}

[[gnu::noinline]] long long ReadBeforeTheTeamIsDone(std::vector<int>& rows)
{
    long long sum = 0;
#pragma omp parallel num_threads(kTeam)
    {
#pragma omp for schedule(static) nowait
        for (int y = 0; y < kRows; ++y)
            rows[y] = y;
#pragma omp single
        for (int y = 0; y < kRows; ++y)
            sum += rows[y];
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> rows(kRows, 1);
    const bool unordered = argc > 1 && std::strcmp(argv[1], "ReadBeforeTheTeamIsDone") == 0;
    long long sum = 0;
    for (int round = 0; round < 4; ++round)
        sum += unordered ? ReadBeforeTheTeamIsDone(rows) : AddedWithoutReduction(rows);
    std::printf("sum %lld\n", sum);
    return 0;
}
