// What an import did not take reaches the user with its reason.
#include "MediaFixtures.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "media/MediaImportReport.h"
#include "media/MediaServices.h"
#include "plugins/CPlugInManager.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class MediaImportReasons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
        UsePlugIns();
    }
    QString at(const char* name) const { return Media().dir + u'/' + QLatin1String(name); }
    // The first half of a video: its index at the end is gone.
    QString truncatedVideo() const
    {
        const QString path = at("cut.mp4");
        QFile in(Media().videoWithSound);
        if (!QFile::exists(path) && in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            writeTestFile(path, bytes.left(bytes.size() / 2));
        }
        return path;
    }
    // A JPEG picture under a video's name: one frame and no length.
    QString pictureNamedMp4() const
    {
        const QString path = at("picture.mp4");
        if (!QFile::exists(path)) {
            QProcess p;
            p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=64x48", "-frames:v", "1",
                               "-c:v", "mjpeg", "-f", "image2", path});
            p.waitForFinished(60000);
        }
        return path;
    }
};

TEST_F(MediaImportReasons, EachRefusedFileCarriesItsReason)
{
    const struct {
        QString path;
        int failure;
        const char* text;
    } cases[] = {
        {Media().garbageMp4, MediaFailure::NotMedia, "not a media file"},
        {truncatedVideo(), MediaFailure::Damaged, "damaged or truncated"},
        {Media().folder, MediaFailure::Unreadable, "cannot be read"},
        {Media().missing, MediaFailure::Missing, "not found"},
        {Media().soundOnlyMp4, MediaFailure::NoVideo, "holds no video"},
        {pictureNamedMp4(), MediaFailure::NoVideo, "holds no video"},
    };
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList paths{Media().png};
    for (const auto& c : cases)
        paths << c.path;
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(paths, &failed, 0, &report));
    EXPECT_EQ(manager->Count(), 1);
    ASSERT_EQ(report.refused.size(), std::size(cases));
    EXPECT_EQ(failed.size(), qsizetype(std::size(cases)));
    const QString message = MediaImportMessage(report);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(report.refused[i].path, cases[i].path);
        EXPECT_EQ(report.refused[i].failure, cases[i].failure) << cases[i].path.toStdString();
        EXPECT_EQ(MediaFailureText(cases[i].failure), QString::fromLatin1(cases[i].text));
        const QString line = QFileInfo(cases[i].path).fileName() + ": " + cases[i].text;
        EXPECT_TRUE(message.contains(line)) << line.toStdString() << "\n" << message.toStdString();
    }
    EXPECT_TRUE(message.startsWith("Cannot load one or more media files")) << message.toStdString();
    EXPECT_TRUE(report.notTaken.isEmpty());
    manager->StopWorkers();
}

// A picture that made its decoder fail (in a helper, or in an earlier run
// that it ended) is quarantined: the import says so rather than that it
// cannot be read, and the other files are taken.
TEST_F(MediaImportReasons, AQuarantinedPictureIsSaidToHaveMadeItsDecoderFail)
{
    const QString copy = at("crashed.png");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(Media().png, copy));
    ASSERT_TRUE(MediaServices::PlugIns()->Quarantine().Add(copy, true));
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles({copy, Media().png}, &failed, 0, &report));
    EXPECT_EQ(manager->Count(), 1);
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].failure, MediaFailure::PictureQuarantined);
    EXPECT_TRUE(MediaImportMessage(report).contains(
        "crashed.png: made the picture decoder fail and is no longer opened (quarantined)"))
        << MediaImportMessage(report).toStdString();
    manager->StopWorkers();
}

// Kinds the bin does not take are still dropped from the import (and from
// the failed paths the callers know), but the message names them.
TEST_F(MediaImportReasons, FilesOfKindsTheBinDoesNotTakeAreNamed)
{
    const QStringList others{at("clip.mkv"), at("clip.webm"), at("song.flac"), at("more.flac"), Media().textFile};
    for (const QString& p : others) {
        if (!QFile::exists(p)) {
            ASSERT_TRUE(writeTestFile(p, "x"));
        }
    }
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_FALSE(manager->ImportFiles(others, &failed, 0, &report));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(report.notTaken, others);
    const QString message = MediaImportMessage(report);
    EXPECT_TRUE(message.contains("My Media does not take .flac files: song.flac, more.flac")) << message.toStdString();
    EXPECT_TRUE(message.contains("My Media does not take .mkv files: clip.mkv")) << message.toStdString();
    EXPECT_TRUE(message.contains("My Media does not take .webm files: clip.webm")) << message.toStdString();
    EXPECT_TRUE(message.contains("My Media does not take .txt files: notes.txt")) << message.toStdString();
    EXPECT_TRUE(MediaImportMessage(MediaImportReport{}).isEmpty());
    manager->StopWorkers();
}

TEST_F(MediaImportReasons, APictureNamedMp4IsAnUnsupportedVideoNotOneOfNoLength)
{
    CVideoMediaItem item(pictureNamedMp4());
    item.id = CMediaInfoManager::TakeMediaId();
    EXPECT_FALSE(item.CheckFile());
    EXPECT_EQ(item.GetState(), MediaState::Unsupported);
    EXPECT_EQ(item.GetFailure(), MediaFailure::NoVideo);
    CVideoMediaItem decoded(pictureNamedMp4());
    decoded.id = CMediaInfoManager::TakeMediaId();
    EXPECT_FALSE(decoded.RunDecode(true));
    EXPECT_EQ(decoded.GetState(), MediaState::Unsupported);
}

} // namespace

#include "document/ProjectFileReader.h"

#include <json/value.h>

namespace {

// The bin's items and the project reader's plain list read a file's facts
// through one probe: a clip whose sound outlasts its picture is as long as
// its picture in both.
TEST_F(MediaImportReasons, TheBinAndTheProjectReaderReadOneLength)
{
    const QString path = Media().dir + "/long sound.mp4";
    if (!QFile::exists(path)) {
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:d=1:r=10", "-f", "lavfi", "-i",
                           "sine=d=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                           path});
        ASSERT_TRUE(p.waitForFinished(60000));
    }
    CVideoMediaItem item(path);
    item.id = CMediaInfoManager::TakeMediaId();
    ASSERT_TRUE(item.CheckFile());
    EXPECT_NEAR(item.GetDuration(), 1.0, 0.05);

    Json::Value root;
    root["mediabin"][0]["type"] = MediaKind::Video;
    CMediaInfoManager plain;
    ASSERT_TRUE(ProjectFileReader::ReadMediaBin(root, {path}, &plain, {}));
    const MediaInfoPtr read = plain.FindByPath(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->state, MediaState::Decoded);
    EXPECT_NEAR(read->Facts()->duration, item.GetDuration(), 1e-9);
    EXPECT_EQ(read->Facts()->width, item.GetWidth());
    EXPECT_NEAR(read->Facts()->frameRate, 10.0, 0.01);
    EXPECT_TRUE(read->Facts()->hasAudio);

    // A video entry whose file holds only sound is unsupported in both.
    CVideoMediaItem soundOnly(Media().soundOnlyMp4);
    soundOnly.id = CMediaInfoManager::TakeMediaId();
    EXPECT_FALSE(soundOnly.CheckFile());
    EXPECT_EQ(soundOnly.GetState(), MediaState::Unsupported);
    ASSERT_TRUE(ProjectFileReader::ReadMediaBin(root, {Media().soundOnlyMp4}, &plain, {}));
    ASSERT_TRUE(plain.FindByPath(Media().soundOnlyMp4));
    EXPECT_EQ(plain.FindByPath(Media().soundOnlyMp4)->state, MediaState::Unsupported);
}

} // namespace
