// A worker of Qt's (QThread) works out an int, keeps it where the main
// thread reads it, and says so by a queued signal without arguments; the
// main thread reads the int in the slot.  The signal alone orders the two:
// the thread-sanitized pass must find no race here.  Run with "late-write"
// the worker writes the int once more after the signal, a race the pass
// must report.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRounds = 64;
bool g_lateWrite = false;

class Counter : public QObject {
    Q_OBJECT
public:
    int result = 0; // written on the worker, read after done()

    void count(int round)
    {
        result = round * 3 + 1;
        emit done();
        if (g_lateWrite)
            result = -1;
    }
signals:
    void done();
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_lateWrite = argc > 1 && std::strcmp(argv[1], "late-write") == 0;
    QThread thread;
    Counter counter;
    counter.moveToThread(&thread);
    long long sum = 0;
    int seen = 0;
    QObject::connect(&counter, &Counter::done, &app, [&] {
        sum += counter.result;
        if (++seen == kRounds) {
            thread.quit();
            app.quit();
        } else {
            QMetaObject::invokeMethod(&counter, [&counter, seen] { counter.count(seen); }, Qt::QueuedConnection);
        }
    }, Qt::QueuedConnection);
    thread.start();
    QMetaObject::invokeMethod(&counter, [&counter] { counter.count(0); }, Qt::QueuedConnection);
    const int result = app.exec();
    thread.wait();
    std::printf("sum %lld\n", sum);
    return result;
}

#include "NoArgumentSignalHandOver.moc"
