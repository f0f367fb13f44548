// A worker thread of Qt's (QThread) fills a buffer, then hands it to the
// main thread by a queued signal; the main thread reads it in the slot and
// ends the worker.  Each round is ordered by the signal alone.  The
// thread-sanitized pass must find no race here: a report would be one of
// the sanitizer's blind spots in Qt, taken for a race of ours.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 64;
std::vector<int> g_buffer(4096);

class Filler : public QObject {
    Q_OBJECT
public:
    void fill(int round)
    {
        for (int& v : g_buffer)
            v = round;
        emit filled(round, QStringLiteral("round %1").arg(round));
    }
signals:
    void filled(int round, const QString& label);
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QThread thread;
    Filler filler;
    filler.moveToThread(&thread);
    long long sum = 0;
    int seen = 0;
    QObject::connect(&filler, &Filler::filled, &app, [&](int round, const QString& label) {
        for (int v : g_buffer)
            sum += v;
        sum += label.size();
        if (++seen == kRounds) {
            thread.quit();
            app.quit();
        } else {
            QMetaObject::invokeMethod(&filler, [&filler, round] { filler.fill(round + 1); }, Qt::QueuedConnection);
        }
    }, Qt::QueuedConnection);
    thread.start();
    QMetaObject::invokeMethod(&filler, [&filler] { filler.fill(0); }, Qt::QueuedConnection);
    const int result = app.exec();
    thread.wait();
    std::printf("sum %lld\n", sum);
    return result;
}

#include "QueuedSignalHandOver.moc"
