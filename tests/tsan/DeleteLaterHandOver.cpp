// Each round a worker object of its own on a QThread of its own works out
// an int and hands it back by a queued signal without arguments; then the
// worker is deleted on its thread by deleteLater, and the thread by
// deleteLater on the main thread once it has finished, as the programs end
// their workers.  Qt orders all of it: the thread-sanitized pass must find
// no race here.  Run with "late-write" the worker writes its int once more
// after the signal, a race the pass must report.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRounds = 32;
bool g_lateWrite = false;

class Worker : public QObject {
    Q_OBJECT
public:
    int result = 0; // written on the worker's thread, read after done()

    void run(int round)
    {
        result = round * 7 + 2;
        emit done();
        if (g_lateWrite)
            result = -1;
    }
signals:
    void done();
};

long long g_sum = 0;
int g_seen = 0;

void startRound(QCoreApplication& app, int round)
{
    auto* thread = new QThread;
    auto* worker = new Worker;
    worker->moveToThread(thread);
    QObject::connect(worker, &Worker::done, &app, [&app, worker, thread] {
        g_sum += worker->result;
        thread->quit();
        // The slot's last touch of what it captured: Qt's own count of the
        // slot's references, which the sanitizer does not see, keeps it
        // alive past this, but the pass sees only what is posted.
        worker->deleteLater(); // on its own thread
    }, Qt::QueuedConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QObject::destroyed, &app, [&app] {
        if (++g_seen == kRounds)
            app.quit();
        else
            startRound(app, g_seen);
    }, Qt::QueuedConnection);
    thread->start();
    QMetaObject::invokeMethod(worker, [worker, round] { worker->run(round); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_lateWrite = argc > 1 && std::strcmp(argv[1], "late-write") == 0;
    startRound(app, 0);
    const int result = app.exec();
    std::printf("sum %lld\n", g_sum);
    return result;
}

#include "DeleteLaterHandOver.moc"
