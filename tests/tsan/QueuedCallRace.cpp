// A worker hands calls to the UI thread's event loop and then, with no
// order between the two, writes the value each call writes as well.  The
// thread-sanitized pass must report it: Qt's frames under the queued call
// must not hide a race of our own code, and the hand-over of the calls
// themselves, as the test programs tell it to the sanitizer, is no race.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {

constexpr int kRounds = 64;
int g_values[kRounds] = {};

[[gnu::noinline]] void WrittenByTheWorker(int round) { g_values[round] = 1; }
[[gnu::noinline]] void WrittenByTheQueuedCall(int round) { g_values[round] = 2; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::thread worker;
    int pending = kRounds; // the UI thread's alone
    QTimer::singleShot(0, &app, [&] {
        worker = std::thread([&] {
            for (int round = 0; round < kRounds; ++round) {
                QMetaObject::invokeMethod(
                    &app,
                    [&, round] {
                        WrittenByTheQueuedCall(round);
                        if (--pending == 0) {
                            worker.join();
                            app.quit();
                        }
                    },
                    Qt::QueuedConnection);
                WrittenByTheWorker(round);
            }
        });
    });
    const int result = app.exec();
    int sum = 0;
    for (int v : g_values)
        sum += v;
    std::printf("values %d\n", sum);
    return result;
}
