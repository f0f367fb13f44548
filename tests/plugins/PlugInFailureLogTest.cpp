// The plug-ins and the decoder's helper link no log of their own: what they
// say went wrong reaches the program's log through the host, in process
// and from the helper's process alike.
#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "platform/ProgramLog.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

using pimage::CDIBRef;

namespace {

// A JPEG whose frame header states a sample precision libjpeg does not
// take: the file starts as a JPEG and does not read.
QByteArray jpegOfBadPrecision()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!fixtures::blocks(32, 16).save(&buffer, "JPG", 90))
        return {};
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0 || frame + 4 >= jpeg.size())
        return {};
    jpeg[frame + 4] = 7; // after the marker and the segment's length
    return jpeg;
}

// The program log of a test, in its own folder; its text after a flush.
struct TestLog {
    explicit TestLog(const QString& folder)
    {
        platform::ProgramLogSetup setup;
        setup.program = QStringLiteral("velmora-test");
        setup.folder = folder;
        started = platform::StartProgramLog(setup);
    }
    ~TestLog() { platform::StopProgramLog(); }
    QString Text() const
    {
        if (!platform::FlushProgramLog(10000))
            return QStringLiteral("(the log did not flush)");
        QFile file(platform::LogFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool started = false;
};

// The numbers of the test decoder's warnings in the log's text.
std::set<int> warningsIn(const QString& text)
{
    std::set<int> numbers;
    static const QRegularExpression line(QStringLiteral("WARNING test decoder: warning (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();)
        numbers.insert(it.next().captured(1).toInt());
    return numbers;
}

} // namespace

// The decoder's own reason for a damaged file, which the host's result
// code cannot carry, is in the log whether the decoder runs in the editor
// or in its helper.
TEST(PlugInFailureLog, ADamagedPictureLeavesTheDecodersReasonInTheLog)
{
    const QByteArray damaged = jpegOfBadPrecision();
    ASSERT_FALSE(damaged.isEmpty());
    PlugInHost host;
    StartImagePlugIns(*host.manager);
    ID_PlugIn* standard = decoderNamed(*host.manager, kStandardDecoderFileName);
    ASSERT_NE(standard, nullptr);
    for (const bool isolated : {false, true}) {
        const QString where = isolated ? QStringLiteral("isolated") : QStringLiteral("in-process");
        const QString path = host.home.file(where + QStringLiteral(".jpg"));
        ASSERT_TRUE(writeTestFile(path, damaged));
        standard->SetIsolated(isolated);
        TestLog log(host.Folder(QStringLiteral("log-") + where));
        ASSERT_TRUE(log.started);
        CDIBRef dib;
        EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get())) << where.toStdString();
        const QString text = log.Text();
        EXPECT_TRUE(text.contains(QStringLiteral("WARNING picture plug-in: a JPEG picture does not read: "
                                                 "Unsupported JPEG data precision 7")))
            << where.toStdString() << ":\n" << text.toStdString();
        EXPECT_TRUE(standard->LastIsolationFailure().isEmpty()) << where.toStdString();
    }
}

// A helper that ends because the plug-in threw has sent why before it ends.
TEST(PlugInFailureLog, TheHelpersFailureReachesTheLogBeforeItEnds)
{
    PlugInHost host;
    ID_PlugIn* decoder = host.StartWithTestDecoder();
    ASSERT_NE(decoder, nullptr);
    decoder->SetIsolated(true);
    const QString path = host.home.file(QStringLiteral("throws.ktst"));
    ASSERT_TRUE(writeTestFile(path, ktstFile('T', 4, 3)));
    TestLog log(host.Folder(QStringLiteral("log")));
    ASSERT_TRUE(log.started);
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
    EXPECT_FALSE(decoder->LastIsolationFailure().isEmpty());
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("FAILURE picture decoder helper: a plug-in call: broken picture")))
        << text.toStdString();
}

// Every line a plug-in tells the host reaches the log; from the helper, a
// reply brings a bounded number and counts the rest, and the picture still
// loads.
TEST(PlugInFailureLog, APlugInsLinesReachTheLogWithinTheHelpersBound)
{
    std::set<int> all, first32;
    for (int i = 1; i <= 40; ++i) {
        all.insert(i);
        if (i <= 32)
            first32.insert(i);
    }
    const struct {
        bool isolated;
        std::set<int> logged;
        bool leftOutCounted;
    } cases[] = {{false, all, false}, {true, first32, true}};
    for (const auto& c : cases) {
        PlugInHost host;
        ID_PlugIn* decoder = host.StartWithTestDecoder();
        ASSERT_NE(decoder, nullptr);
        decoder->SetIsolated(c.isolated);
        const QString path = host.home.file(QStringLiteral("talks.ktst"));
        ASSERT_TRUE(writeTestFile(path, ktstFile('L', 4, 3)));
        TestLog log(host.Folder(QStringLiteral("log")));
        ASSERT_TRUE(log.started);
        CDIBRef dib;
        EXPECT_TRUE(LoadImageFile(path, &dib, host.manager.get())) << c.isolated;
        const QString text = log.Text();
        EXPECT_EQ(warningsIn(text), c.logged) << c.isolated << ":\n" << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("picture decoder helper: 8 more warnings and failures left out")),
                  c.leftOutCounted)
            << c.isolated;
        EXPECT_TRUE(decoder->LastIsolationFailure().isEmpty()) << decoder->LastIsolationFailure().toStdString();
    }
}
