// Our worker writes a buffer while the main thread hands the same bytes to
// Qt, which copies them inside its own code (a QByteArray of the bytes, a
// QImage's copy of a picture over them), with no order between the two.
// The thread-sanitized pass must report it, with our write on one side: Qt
// not being built with the sanitizer must not hide a race of ours against
// its copy.
#include "common/TsanQtHandOvers.h"

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 64;
std::vector<unsigned char> g_pixels(kSide * kSide * 4);
std::atomic<bool> g_started{false};

[[gnu::noinline]] void WrittenByTheWorker(int round)
{
    std::memset(g_pixels.data(), round & 0xff, g_pixels.size());
}

} // namespace

int main(int argc, char** argv)
{
    const bool image = argc > 1 && std::strcmp(argv[1], "image") == 0;
    std::thread worker([] {
        g_started.store(true);
        for (int round = 0; round < 2000; ++round)
            WrittenByTheWorker(round);
    });
    while (!g_started.load()) {
    }
    long long sum = 0;
    for (int round = 0; round < 200; ++round) {
        if (image) {
            const QImage over(g_pixels.data(), kSide, kSide, QImage::Format_ARGB32);
            sum += over.copy().constBits()[round % 16];
        } else {
            const QByteArray bytes(reinterpret_cast<const char*>(g_pixels.data()), qsizetype(g_pixels.size()));
            sum += bytes.at(round % 16);
        }
    }
    worker.join();
    std::printf("sum %lld\n", sum);
    return 0;
}
