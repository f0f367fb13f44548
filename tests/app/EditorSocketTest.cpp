// The running editor's socket as other processes use it: second starts
// handing over their requests and the recorder handing off recordings.
#include "EditorRoadFixture.h"
#include "../media/MediaFixtures.h"

#include "app/MediaImport.h"
#include "app/RecordingReceiver.h"
#include "app/SingleInstance.h"
#include "core/CCommandLineManager.h"
#include "platform/LocalInstance.h"

#include "common/Served.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSet>

#include <future>

using platform::LocalInstance;

namespace {

class EditorSocket : public EditorRoadTest {
protected:
    void SetUp() override
    {
        EditorRoadTest::SetUp();
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.file(QStringLiteral("runtime"))));
        QDir().mkpath(home.file(QStringLiteral("runtime")));
        QFile::setPermissions(home.file(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket_ = HandOver::EditorSocketName();
        frame().Importer().SetDriveCheck(ExternalDriveCheck(
            [] { return std::vector<platform::MountedVolume>{{"/", "/dev/sda1", "ext4"}}; },
            QStringLiteral("/nonexistent")));
    }
    void TearDown() override
    {
        // The run's own runtime folder comes back for the tests after.
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        EditorRoadTest::TearDown();
    }
    // The start's first step, then the frame taking the requests.
    void serve()
    {
        CParameterInfo nothing;
        ASSERT_FALSE(HandOver::TakeOrHandOver(instance_, socket_, nothing, {}));
        HandOver::Serve(instance_, frame(), recordings_);
    }
    bool send(const QJsonObject& message)
    {
        return served([&] { return LocalInstance::Send(socket_, message, -1, nullptr, 5000); });
    }
    int binCount(const QString& path) const
    {
        int n = 0;
        for (const auto& item : PictureOf(*frame_().Document()).bin)
            n += item.path == path ? 1 : 0;
        return n;
    }
    CMontaroFrame& frame_() const { return const_cast<EditorSocket*>(this)->frame(); }
    QString copyOf(const QString& file, const QString& name)
    {
        const QString path = home.file(QStringLiteral("media/") + name);
        EXPECT_TRUE(QFile::copy(file, path));
        return path;
    }

    QByteArray savedRuntime_;
    bool hadRuntime_ = false;
    QString socket_;
    LocalInstance instance_;
    RecordingReceiver recordings_{[this](const QString& file) {
        return frame().Importer().ImportMediaFiles({file}, MediaImport::Normal, false, false);
    }};
};

} // namespace

TEST_F(EditorSocket, TwoRecordingsHandedOffEachArriveOnce)
{
    serve();
    const QString first = copyOf(videoFile(), QStringLiteral("Capture-1.mp4"));
    const QString second = copyOf(videoFile(), QStringLiteral("Capture-2.mp4"));
    EXPECT_TRUE(send(QJsonObject{{"importRecording", first}}));
    EXPECT_TRUE(send(QJsonObject{{"importRecording", second}}));
    EXPECT_EQ(binCount(first), 1);
    EXPECT_EQ(binCount(second), 1);
    // Not a recording: refused, nothing imported.
    EXPECT_FALSE(send(QJsonObject{{"importRecording", pictureFile()}}));
    EXPECT_EQ(binCount(pictureFile()), 0);
}

TEST_F(EditorSocket, AHandOverWhoseFirstRecordIsMediaImportsEveryPath)
{
    serve();
    QJsonArray records{QJsonObject{{"kind", 0}, {"path", pictureFile()}},
                       QJsonObject{{"kind", 2}, {"path", soundFile()}}};
    EXPECT_TRUE(send(QJsonObject{{"records", records}}));
    EXPECT_EQ(binCount(pictureFile()), 1);
    EXPECT_EQ(binCount(soundFile()), 1);

    // A hostile message changes nothing; the editor answers the next.
    QJsonArray hostile{QJsonObject{{"kind", 0}, {"path", videoFile()}}, QJsonObject{{"kind", 7}, {"path", videoFile()}}};
    EXPECT_FALSE(send(QJsonObject{{"records", hostile}}));
    EXPECT_EQ(binCount(videoFile()), 0);
    EXPECT_TRUE(send(QJsonObject{{"records", QJsonArray{QJsonObject{{"kind", 0}, {"path", videoFile()}}}}}));
    EXPECT_EQ(binCount(videoFile()), 1);
}

// A camera roll of 5,000 files named on a second start's command line:
// more than one message carries, so it travels in parts, and every file
// is in My Media, once, after one import.
TEST_F(EditorSocket, FiveThousandFilesHandedOverAllReachTheBin)
{
    serve();
    const QString roll = home.file(QStringLiteral("media/roll"));
    ASSERT_TRUE(QDir().mkpath(roll));
    CParameterInfo media;
    media.kind = CParameterInfo::ImportMedia;
    for (int i = 0; i < 5000; ++i) {
        const QString path = roll + QStringLiteral("/IMG_%1.png").arg(i, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(pictureFile(), path));
        media.mediaFiles << path;
    }
    LocalInstance second;
    EXPECT_TRUE(served([&] { return HandOver::TakeOrHandOver(second, socket_, media, {}); }));
    ASSERT_TRUE(WaitUntil([&] { return !frame().Importer().IsChecking(); }, 600));
    QSet<QString> inBin;
    for (const auto& item : PictureOf(*frame().Document()).bin)
        inBin.insert(item.path);
    EXPECT_EQ(inBin.size(), 5000);
    for (const QString& path : {media.mediaFiles.front(), media.mediaFiles.back()})
        EXPECT_TRUE(inBin.contains(path)) << path.toStdString();
    EXPECT_EQ(PictureOf(*frame().Document()).bin.size(), 5000u);
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().join(u'\n').toStdString();
}

// More files than the parts of one hand-over carry: nothing is sent but
// their number, and the running editor says so.
TEST_F(EditorSocket, ARequestBeyondWhatAHandOverCarriesIsSaidSo)
{
    serve();
    CParameterInfo media;
    media.kind = CParameterInfo::ImportMedia;
    for (int i = 0; i <= HandOver::kMaxRequestRecords; ++i)
        media.mediaFiles << pictureFile();
    LocalInstance second;
    EXPECT_TRUE(served([&] { return HandOver::TakeOrHandOver(second, socket_, media, {}); }));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text,
              QStringLiteral("%1 files were named, more than the %2 that can be handed to the running Pixalto Velmora "
                             "at once. Nothing was opened.")
                  .arg(HandOver::kMaxRequestRecords + 1)
                  .arg(HandOver::kMaxRequestRecords));
    EXPECT_EQ(binCount(pictureFile()), 0);
}

TEST_F(EditorSocket, ARequestSentDuringStartUpIsCarriedOutOnceTheFrameServes)
{
    CParameterInfo nothing;
    ASSERT_FALSE(HandOver::TakeOrHandOver(instance_, socket_, nothing, {}));
    auto early = std::async(std::launch::async, [&] {
        return LocalInstance::Send(socket_, QJsonObject{{"records", QJsonArray{QJsonObject{{"kind", 0}, {"path", pictureFile()}}}}},
                                   -1, nullptr, 5000);
    });
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(binCount(pictureFile()), 0);
    HandOver::Serve(instance_, frame(), recordings_);
    while (early.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(early.get());
    EXPECT_EQ(binCount(pictureFile()), 1);

    // A second start finds the lock taken and hands over.
    LocalInstance other;
    CParameterInfo media;
    media.kind = CParameterInfo::ImportMedia;
    media.mediaFiles = QStringList{soundFile()};
    EXPECT_TRUE(served([&] { return HandOver::TakeOrHandOver(other, socket_, media, {}); }));
    EXPECT_EQ(binCount(soundFile()), 1);
}

TEST_F(EditorSocket, AnEditorThatIsEndingLeavesASecondStartToOpenItsOwnWindow)
{
    serve();
    frame().show();
    ASSERT_TRUE(frame().close());
    // Started while the first shuts down, the second start finds the
    // instance free and takes it: it opens its own window.
    LocalInstance second;
    ASSERT_TRUE(second.Listen(socket_)) << "the ending editor still holds the instance";
    int received = 0;
    QObject::connect(&second, &LocalInstance::messageReceived, [&received](const QJsonObject&, QJsonObject* answer) {
        ++received;
        (*answer)[QStringLiteral("ack")] = true;
    });
    // A third start hands over to the second, nothing to the closing window.
    LocalInstance third;
    CParameterInfo media;
    media.kind = CParameterInfo::ImportMedia;
    media.mediaFiles = QStringList{soundFile()};
    EXPECT_TRUE(served([&] { return HandOver::TakeOrHandOver(third, socket_, media, {}); }));
    EXPECT_EQ(received, 1);
    EXPECT_EQ(binCount(soundFile()), 0);
}
