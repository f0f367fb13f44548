// A worker of Qt's (QThread) works out ints, keeps them where the main
// thread reads them, and says so by a queued signal without arguments;
// the main thread reads them in the slot.  The signal alone orders the
// two, in each form the first argument names:
//  - once: one value, one emission, a round at a time;
//  - twice: two values, each by an emission of the same signal, the second
//    written while the slot may be reading the first;
//  - delete-later: a worker and a thread of their own each round, ended
//    by deleteLater (the worker on its thread, the thread once finished).
// The thread-sanitized pass must find no race in any.  With "late-write"
// second, the worker writes its first value once more after the signal: a
// race the pass must report.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRounds = 32;
bool g_lateWrite = false;
long long g_sum = 0;

class Worker : public QObject {
    Q_OBJECT
public:
    int values[2 * kRounds] = {}; // written on the worker, read after each ready()

    void produce(int round, int count)
    {
        for (int k = 0; k < count; ++k) {
            values[count * round + k] = round * 10 + k + 1;
            emit ready();
        }
        if (g_lateWrite)
            values[count * round] = -1;
    }
signals:
    void ready();
};

// The once and twice forms: one worker, `count` values a round.
int runRounds(QCoreApplication& app, int count)
{
    QThread thread;
    Worker worker;
    worker.moveToThread(&thread);
    int read = 0;
    QObject::connect(&worker, &Worker::ready, &app, [&] {
        g_sum += worker.values[read++];
        if (read == count * kRounds) {
            thread.quit();
            app.quit();
        } else if (read % count == 0) {
            QMetaObject::invokeMethod(&worker, [&worker, read, count] { worker.produce(read / count, count); },
                                      Qt::QueuedConnection);
        }
    }, Qt::QueuedConnection);
    thread.start();
    QMetaObject::invokeMethod(&worker, [&worker, count] { worker.produce(0, count); }, Qt::QueuedConnection);
    const int result = app.exec();
    thread.wait();
    return result;
}

int g_ended = 0;

void startDeletedLater(QCoreApplication& app, int round)
{
    auto* thread = new QThread;
    auto* worker = new Worker;
    worker->moveToThread(thread);
    QObject::connect(worker, &Worker::ready, &app, [worker, thread, round] {
        g_sum += worker->values[round];
        thread->quit();
        // The slot's last touch of what it captured: Qt's own count of the
        // slot's references, which the sanitizer does not see, keeps it
        // alive past this, but the sanitizer is told only what is posted.
        worker->deleteLater(); // on its own thread
    }, Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QObject::destroyed, &app, [&app] {
        if (++g_ended == kRounds)
            app.quit();
        else
            startDeletedLater(app, g_ended);
    }, Qt::QueuedConnection);
    thread->start();
    QMetaObject::invokeMethod(worker, [worker, round] { worker->produce(round, 1); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* form = argc > 1 ? argv[1] : "once";
    g_lateWrite = argc > 2 && std::strcmp(argv[2], "late-write") == 0;
    int result = 0;
    if (std::strcmp(form, "delete-later") == 0) {
        startDeletedLater(app, 0);
        result = app.exec();
    } else {
        result = runRounds(app, std::strcmp(form, "twice") == 0 ? 2 : 1);
    }
    std::printf("sum %lld\n", g_sum);
    return result;
}

#include "SignalHandOvers.moc"
