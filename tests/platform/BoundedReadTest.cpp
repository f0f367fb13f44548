/*
 * Checks that readAtMost returns a device's bytes from its current position up to one byte past a
 * bound. Files cover sizes below, at and above the bound; a buffer and child processes cover a
 * moved start and a source without a known size.
 */
#include "platform/BoundedRead.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::readAtMost;

namespace {

// Letters that repeat every 26 bytes, so content that is shifted or cut shows up in a comparison.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

// A reader bounded at hundreds of megabytes is handed small files: what it
// holds is the file, not its bound.
TEST(BoundedRead, GivesTheFileOrOneBytePastTheBoundAndHoldsOnlyWhatItRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kBound = 256ll * 1024 * 1024;
    struct Case {
        qsizetype fileBytes;
        qint64 bound;
        qsizetype expected;
    };
    // The extra byte lets a caller tell a full file from an oversized one: 100 bytes bounded at
    // 100 give 100, while 101 or 5000 give 101.
    const Case cases[] = {
        {0, kBound, 0},
        {10, kBound, 10},
        {300 * 1000, kBound, 300 * 1000},
        {100, 100, 100},
        {101, 100, 101},
        {5000, 100, 101},
        {5, 0, 1},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f%1-%2").arg(c.fileBytes).arg(c.bound));
        const QByteArray content = pattern(c.fileBytes);
        {
            // The inner scope closes the file, which flushes it before it is opened for reading.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(content), content.size());
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray got = readAtMost(in, c.bound);
        EXPECT_EQ(got, content.left(c.expected)) << c.fileBytes << " bytes bounded at " << c.bound;
        // Capacity may be twice the content, with 64 bytes allowed for tiny results: 300000 bytes
        // may hold 600000, far below the 256 MiB bound.
        EXPECT_LE(got.capacity(), std::max<qsizetype>(2 * c.expected, 64)) << c.fileBytes << " bytes";
    }
}

TEST(BoundedRead, ReadsOnFromWhereTheDeviceStandsAndThroughAPipe)
{
    QByteArray content = pattern(200 * 1000);
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(1000));
    EXPECT_EQ(readAtMost(buffer, 1 << 30), content.mid(1000));

    // A pipe says no size: it is read until it ends, or past the bound.
    QProcess producer;
    producer.start(QStringLiteral("head"), {QStringLiteral("-c"), QStringLiteral("300000"), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(producer.waitForStarted());
    producer.closeWriteChannel();
    ASSERT_TRUE(producer.waitForFinished());
    EXPECT_EQ(readAtMost(producer, 1 << 30), QByteArray(300000, '\0'));

    // A second process is needed, as the first one's output has been read out.
    QProcess longer;
    longer.start(QStringLiteral("head"), {QStringLiteral("-c"), QStringLiteral("300000"), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(longer.waitForFinished());
    EXPECT_EQ(readAtMost(longer, 1000).size(), 1001);
}
