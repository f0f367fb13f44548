// A task of Qt's thread pool (QtConcurrent::run) fills a buffer; the caller
// reads it after waitForFinished.  The wait alone orders the two: the
// thread-sanitized pass must find no race here.
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> buffer(4096);
    long long sum = 0;
    for (int round = 0; round < 32; ++round) {
        QFuture<void> task = QtConcurrent::run([&buffer, round] {
            for (int& v : buffer)
                v = round;
        });
        task.waitForFinished();
        for (int v : buffer)
            sum += v;
    }
    std::printf("sum %lld\n", sum);
    return 0;
}
