// A worker on a QThread hands two ints back one after the other, each by an
// emission of the same queued signal without arguments: the second value is
// written after the first emission, so the slot reading the first may run
// while the worker writes the second.  Each value lives in a slot of its
// own; each emission orders the write before it.  The thread-sanitized pass
// must find no race here.  Run with "late-write" the worker writes the first
// value once more after the second emission, a race the pass must report.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRounds = 64;
bool g_lateWrite = false;

class Pair : public QObject {
    Q_OBJECT
public:
    int values[2 * kRounds] = {};
    std::atomic<int> written{0}; // how many of values the worker has handed over

    void produce(int round)
    {
        for (int k = 0; k < 2; ++k) {
            values[2 * round + k] = round * 10 + k;
            written.store(2 * round + k + 1, std::memory_order_relaxed);
            emit ready();
        }
        if (g_lateWrite)
            values[2 * round] = -1;
    }
signals:
    void ready();
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_lateWrite = argc > 1 && std::strcmp(argv[1], "late-write") == 0;
    QThread thread;
    Pair pair;
    pair.moveToThread(&thread);
    long long sum = 0;
    int read = 0;
    QObject::connect(&pair, &Pair::ready, &app, [&] {
        // One value per emission, in the order they were emitted.
        sum += pair.values[read++];
        if (read == 2 * kRounds) {
            thread.quit();
            app.quit();
        } else if (read % 2 == 0) {
            QMetaObject::invokeMethod(&pair, [&pair, read] { pair.produce(read / 2); }, Qt::QueuedConnection);
        }
    }, Qt::QueuedConnection);
    thread.start();
    QMetaObject::invokeMethod(&pair, [&pair] { pair.produce(0); }, Qt::QueuedConnection);
    const int result = app.exec();
    thread.wait();
    std::printf("sum %lld\n", sum);
    return result;
}

#include "RepeatedEmitHandOver.moc"
