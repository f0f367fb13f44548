// What an import did not take reaches the user with its reason.
#include "MediaFixtures.h"
#include "common/HeicFiles.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "media/MediaImportReport.h"
#include "media/MediaServices.h"
#include "plugins/CPlugInManager.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MediaImportReasons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
        UsePlugIns();
    }
    QString at(const char* name) const { return Media().dir + u'/' + QLatin1String(name); }
    // The files written under their names, then imported with the other
    // paths: the report of what was refused; *taken the items made.
    MediaImportReport importWritten(const std::vector<std::pair<const char*, QByteArray>>& files, QStringList others,
                                    int* taken)
    {
        for (const auto& [name, bytes] : files) {
            others << at(name);
            EXPECT_TRUE(writeTestFile(others.back(), bytes));
        }
        auto manager = std::make_shared<CMediaBinManager>();
        QStringList failed;
        MediaImportReport report;
        manager->ImportFiles(others, &failed, 0, &report);
        *taken = manager->Count();
        manager->StopWorkers();
        return report;
    }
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
    manager->StopWorkers();
}

// Refusals that are neither damage nor an unsupported kind: the first line
// names no kind, and each file's line says what is true of it.
TEST(MediaImportMessage, ReasonsOfNoKindAreNotCalledDamaged)
{
    MediaImportReport report;
    report.refused.push_back({QStringLiteral("/media/past end.mov"), MediaFailure::EditedPastEnd});
    const QString message = MediaImportMessage(report);
    EXPECT_TRUE(message.startsWith("Cannot load one or more media files:\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("past end.mov: its edit list starts it past the end of its media, so it shows "
                                 "nothing"))
        << message.toStdString();
    EXPECT_FALSE(message.contains("damaged")) << message.toStdString();
}

// Damaged files of each kind are refused with the reason, and the box's
// first line says they are damaged, not of an unsupported type; a video
// whose coding has no decoder here is said to need a codec.
TEST_F(MediaImportReasons, DamagedFilesAreRefusedAsDamagedWithTheirReasons)
{
    const auto made = [this](const char* name, const QStringList& args) {
        const QString path = at(name);
        QProcess p;
        p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{path});
        p.waitForFinished(60000);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto spoilt = [](QByteArray b, qsizetype from, qsizetype to) {
        for (qsizetype i = std::max<qsizetype>(from, 0); i < to && i < b.size(); ++i)
            b[i] = char(i * 91 + 7);
        return b;
    };
    const QByteArray gif = made("whole.gif", {"-f", "lavfi", "-i", "testsrc=s=64x48:d=0.3:r=10", "-f", "gif"});
    const QByteArray mp4 = made("whole.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:d=1:r=10", "-c:v", "libx264",
                                              "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    const QByteArray tif = made("whole.tif", {"-f", "lavfi", "-i", "testsrc=s=64x48", "-frames:v", "1", "-pix_fmt",
                                              "yuv420p", "-compression_algo", "deflate"});
    const QByteArray avi = made("whole.avi", {"-f", "lavfi", "-i", "testsrc=s=64x48:d=1:r=10", "-c:v", "mpeg4",
                                              "-f", "avi"});
    ASSERT_FALSE(gif.isEmpty() || mp4.isEmpty() || tif.isEmpty() || avi.isEmpty());
    // The GIF cut inside its first frame; the video's coded frames (the
    // mdat box) overwritten; the TIFF's pixel data (before the directory
    // at its end) overwritten in its middle.
    const int palette = (std::uint8_t(gif[10]) & 0x80) ? 3 << ((std::uint8_t(gif[10]) & 7) + 1) : 0;
    const qsizetype firstFrame = gif.indexOf(char(0x2c), 13 + palette);
    const qsizetype mdat = mp4.indexOf("mdat");
    const qsizetype mdatSize = mdat >= 4 ? qsizetype(std::uint8_t(mp4[mdat - 4])) << 24 | std::uint8_t(mp4[mdat - 3]) << 16
                                               | std::uint8_t(mp4[mdat - 2]) << 8 | std::uint8_t(mp4[mdat - 1])
                                         : 0;
    const std::uint32_t ifd = std::uint8_t(tif[4]) | (std::uint8_t(tif[5]) << 8);
    ASSERT_GT(firstFrame, 0);
    // The GIF whole but for its first frame's compressed data, garbled
    // inside its first block: its decoder hands back a picture all the
    // same, and says so only in its log.
    QByteArray garbled = gif;
    {
        const std::uint8_t flags = std::uint8_t(gif[firstFrame + 9]);
        const qsizetype codeSize = firstFrame + 10 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
        ASSERT_LT(codeSize + 2, gif.size());
        const int block = std::uint8_t(gif[codeSize + 1]);
        garbled = spoilt(gif, codeSize + 2 + block / 4, codeSize + 2 + block);
    }
    ASSERT_GT(mdat, 0);
    ASSERT_LE(mdat - 4 + mdatSize, mp4.size());
    ASSERT_GT(ifd, 64u);
    QByteArray noCodec = avi;
    noCodec.replace("FMP4", "ZZZZ"); // a coding no decoder knows
    const struct {
        const char* name;
        QByteArray bytes;
        int failure;
    } cases[] = {
        {"cut.gif", gif.left(firstFrame + 40), MediaFailure::VideoDamaged},
        {"garbled.gif", garbled, MediaFailure::VideoDamaged},
        {"frames.mp4", spoilt(mp4, mdat + 4, mdat - 4 + mdatSize), MediaFailure::VideoDamaged},
        {"pixels.tif", spoilt(tif, 8 + (ifd - 8) / 3, 8 + 2 * (ifd - 8) / 3), MediaFailure::PictureDamaged},
    };
    std::vector<std::pair<const char*, QByteArray>> files;
    for (const auto& c : cases)
        files.emplace_back(c.name, c.bytes);
    int taken = 0;
    const MediaImportReport report = importWritten(files, {Media().png}, &taken);
    EXPECT_EQ(taken, 1) << "only the good picture is taken";
    ASSERT_EQ(report.refused.size(), std::size(cases));
    const QString message = MediaImportMessage(report);
    EXPECT_TRUE(message.startsWith("Cannot load one or more media files because they are damaged."))
        << message.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(report.refused[i].failure, cases[i].failure) << cases[i].name;
        const QString line = QString::fromLatin1(cases[i].name) + ": " + MediaFailureText(cases[i].failure);
        EXPECT_TRUE(message.contains(line)) << line.toStdString() << "\n" << message.toStdString();
    }

    MediaImportReport codecReport = importWritten({{"no codec.avi", noCodec}}, {}, &taken);
    EXPECT_EQ(taken, 0);
    ASSERT_EQ(codecReport.refused.size(), 1u);
    EXPECT_EQ(codecReport.refused[0].failure, MediaFailure::VideoUnsupported);
    EXPECT_TRUE(MediaImportMessage(codecReport).startsWith("Cannot load one or more media files because of "
                                                           "unsupported file type or missing codec."));
    // Reasons of both kinds: the first line names neither.
    codecReport.refused.push_back(report.refused.front());
    EXPECT_TRUE(MediaImportMessage(codecReport).startsWith("Cannot load one or more media files:\n"));
}

// An HEIC whose grid cannot be decoded is refused at import with its
// reason, not taken and found undecodable later: one whose tiles cannot
// cover its declared size is damaged; a legal grid of 10,000 tiles whose
// size is over the decoder's limit says so.  A grid that fits is taken.
TEST_F(MediaImportReasons, AnHeicWhoseGridCannotBeDecodedIsRefusedWithTheReason)
{
    const QString fits = at("grid.heic"), uncovered = at("uncovered-grid.heic"), over = at("10000 tiles.heic");
    QImage tile(64, 64, QImage::Format_RGB32);
    tile.fill(qRgb(30, 120, 200));
    // 100 x 100 tiles of 192 pixels: 19200 pixels a side, over the 16384
    // of the one pixel limit.
    QImage large(192, 192, QImage::Format_RGB32);
    large.fill(qRgb(200, 120, 30));
    if (!fixtures::writeHeicGrid(fits, tile, 128, 64, 1, 2) || !fixtures::writeHeicGrid(uncovered, tile, 40000, 40000) ||
        !fixtures::writeHeicGrid(over, large, 19200, 19200, 100, 100))
        GTEST_SKIP() << "needs an HEVC encoder for the fixture";
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles({fits, uncovered, over}, &failed, 0, &report));
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_TRUE(manager->FindByPath(fits));
    ASSERT_EQ(report.refused.size(), 2u);
    const QString message = MediaImportMessage(report);
    const std::pair<QString, int> refused[] = {{uncovered, MediaFailure::PictureDamaged},
                                               {over, MediaFailure::PictureOverLimit}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(report.refused[i].path, refused[i].first);
        EXPECT_EQ(report.refused[i].failure, refused[i].second);
        const QString line = QFileInfo(refused[i].first).fileName() + ": " + MediaFailureText(refused[i].second);
        EXPECT_TRUE(message.contains(line)) << message.toStdString();
    }
    EXPECT_TRUE(message.contains("10000 tiles.heic: larger than the picture decoder takes (over 268 megapixels)"))
        << message.toStdString();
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

// Headers stating what cannot be: the probe hands out those facts as
// unknown, and the item says why it is not usable.
TEST_F(MediaImportReasons, ImpossibleStatedValuesAreTheReason)
{
    const auto wav = [](int channels, quint32 rate, int frames) {
        QByteArray fmt;
        QDataStream f(&fmt, QIODevice::WriteOnly);
        f.setByteOrder(QDataStream::LittleEndian);
        f << quint16(1) << quint16(channels) << rate << quint32(rate * quint32(channels) * 2) << quint16(channels * 2)
          << quint16(16);
        QByteArray body = "WAVEfmt " + QByteArray("\x10\0\0\0", 4) + fmt + "data";
        const QByteArray data(frames * channels * 2, '\0');
        QByteArray size;
        QDataStream d(&size, QIODevice::WriteOnly);
        d.setByteOrder(QDataStream::LittleEndian);
        d << quint32(data.size());
        body += size + data;
        QByteArray riff;
        QDataStream r(&riff, QIODevice::WriteOnly);
        r.setByteOrder(QDataStream::LittleEndian);
        r << quint32(body.size());
        return "RIFF" + riff + body;
    };
    // A raw picture stream 40000 pixels wide, under a name the bin takes
    // (the probe reads the content).
    const QByteArray wide = "YUV4MPEG2 W40000 H16 F25:1 C420jpeg\nFRAME\n" + QByteArray(40000 * 16 * 3 / 2, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
        int failure;
        const char* text;
    } cases[] = {
        {"two hundred channels.wav", wav(200, 8000, 800), MediaFailure::BadSoundFormat,
         "damaged: its sample rate or channel count is impossible"},
        {"two megahertz.wav", wav(2, 2000000, 20000), MediaFailure::BadSoundFormat,
         "damaged: its sample rate or channel count is impossible"},
        {"too wide.avi", wide, MediaFailure::BadPictureSize, "damaged: its picture size is impossible"},
    };
    QStringList paths;
    for (const auto& c : cases) {
        paths << at(c.name);
        ASSERT_TRUE(writeTestFile(paths.back(), c.bytes));
    }
    paths << Media().audioWav;
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(paths, &failed, 0, &report));
    EXPECT_EQ(manager->Count(), 1) << "the good sound is taken";
    ASSERT_EQ(report.refused.size(), std::size(cases));
    const QString message = MediaImportMessage(report);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(report.refused[i].failure, cases[i].failure) << cases[i].name;
        const QString line = QString::fromUtf8(cases[i].name) + ": " + cases[i].text;
        EXPECT_TRUE(message.contains(line)) << line.toStdString() << "\n" << message.toStdString();
    }
    manager->StopWorkers();
}

// Kinds the bin does not take are refused like files that do not read: in
// the failed paths the callers know and in the message, with the reason.
TEST_F(MediaImportReasons, FilesOfKindsTheBinDoesNotTakeAreRefusedWithTheReason)
{
    const QStringList others{at("clip.mkv"), at("clip.webm"), at("song.flac"), Media().textFile};
    for (const QString& p : others) {
        if (!QFile::exists(p)) {
            ASSERT_TRUE(writeTestFile(p, "x"));
        }
    }
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(QStringList{others[0], Media().png} + others.mid(1), &failed, 0, &report));
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_EQ(failed, others);
    ASSERT_EQ(report.refused.size(), size_t(others.size()));
    const QString message = MediaImportMessage(report);
    for (qsizetype i = 0; i < others.size(); ++i) {
        EXPECT_EQ(report.refused[size_t(i)].path, others[i]);
        EXPECT_EQ(report.refused[size_t(i)].failure, MediaFailure::NotTaken);
        const QString line = QFileInfo(others[i]).fileName() + ": this kind of file is not supported";
        EXPECT_TRUE(message.contains(line)) << line.toStdString() << "\n" << message.toStdString();
    }
    EXPECT_TRUE(MediaImportMessage(MediaImportReport{}).isEmpty());
    // A disk of them names the first five hundred (the box scrolls them)
    // and counts the rest.
    MediaImportReport many;
    for (int i = 0; i < 505; ++i)
        many.refused.push_back({QStringLiteral("/x/%1.mkv").arg(i), MediaFailure::NotTaken});
    const QString long_ = MediaImportMessage(many);
    EXPECT_TRUE(long_.contains("/499.mkv: ") || long_.contains("\n499.mkv: ")) << long_.toStdString();
    EXPECT_FALSE(long_.contains("500.mkv: ")) << long_.toStdString();
    EXPECT_TRUE(long_.endsWith("and 5 more")) << long_.toStdString();
    manager->StopWorkers();
}

// Legal but awkward files: those in kinds the bin takes become items (a
// variable rate read as its average and marked so), the others are refused
// with a reason; none is dropped without one.
TEST_F(MediaImportReasons, AwkwardFilesBecomeItemsOrAreRefusedWithAReason)
{
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
    // 160 frames over 10 s at uneven times.
    const QStringList variable{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30:duration=10", "-vf",
                               "select='lt(mod(n\\,30)\\,15)+eq(mod(n\\,30)\\,20)'", "-fps_mode", "vfr"};
    const QStringList tenBit{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-pix_fmt",
                             "yuv420p10le"};
    const QStringList alpha{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1,format=yuva420p",
                            "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-b:v", "0", "-crf", "30"};
    const QStringList hiRes{"-f", "lavfi", "-i", "sine=duration=1:sample_rate=96000", "-ar", "96000"};
    const struct {
        const char* name;
        QStringList args;
        int failure; // None: taken
    } cases[] = {
        {"vfr.mp4", variable + x264 + QStringList{"-pix_fmt", "yuv420p"}, MediaFailure::None},
        {"vfr.mkv", variable + x264 + QStringList{"-pix_fmt", "yuv420p"}, MediaFailure::NotTaken},
        {"ten bit.mp4", tenBit + x264, MediaFailure::None},
        {"ten bit.mkv", tenBit + x264, MediaFailure::NotTaken},
        {"alpha.webm", alpha, MediaFailure::NotTaken},
        {"hi res.flac", hiRes + QStringList{"-c:a", "flac"}, MediaFailure::NotTaken},
        {"hi res.wav", hiRes, MediaFailure::None},
        {"hi res.m4a", hiRes + QStringList{"-c:a", "aac"}, MediaFailure::None},
    };
    QStringList paths;
    for (const auto& c : cases) {
        const QString path = at(c.name);
        if (!QFile::exists(path)) {
            QProcess p;
            p.start("ffmpeg", QStringList{"-v", "error", "-y"} + c.args + QStringList{path});
            ASSERT_TRUE(p.waitForFinished(120000)) << c.name;
            ASSERT_EQ(p.exitCode(), 0) << c.name << p.readAllStandardError().toStdString();
        }
        paths << path;
    }
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    MediaImportReport report;
    EXPECT_TRUE(manager->ImportFiles(paths, &failed, 0, &report));
    QStringList refused;
    for (const auto& c : cases) {
        const QString path = at(c.name);
        if (c.failure == MediaFailure::None) {
            const MediaItemPtr item = manager->FindItemByPath(path);
            ASSERT_TRUE(item) << c.name;
            EXPECT_GT(item->GetDuration(), 0.5) << c.name;
            continue;
        }
        refused << path;
        const auto r = std::find_if(report.refused.begin(), report.refused.end(),
                                    [&](const MediaImportReport::Refused& x) { return x.path == path; });
        ASSERT_NE(r, report.refused.end()) << c.name;
        EXPECT_EQ(r->failure, c.failure) << c.name;
    }
    EXPECT_EQ(failed, refused);
    EXPECT_EQ(report.refused.size(), size_t(refused.size()));
    // The variable rate is the average, and the item says it varies.
    const MediaItemPtr vfr = manager->FindItemByPath(at("vfr.mp4"));
    ASSERT_TRUE(vfr);
    EXPECT_NEAR(vfr->Facts()->frameRate, 16.0, 1.0);
    EXPECT_TRUE(vfr->Facts()->variableFrameRate);
    const MediaItemPtr tenBitItem = manager->FindItemByPath(at("ten bit.mp4"));
    ASSERT_TRUE(tenBitItem);
    EXPECT_FALSE(tenBitItem->Facts()->variableFrameRate);
    EXPECT_NEAR(tenBitItem->Facts()->frameRate, 10.0, 0.01);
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
    // The sound outlasts the picture: the clip lasts until the sound ends.
    EXPECT_NEAR(item.GetDuration(), 2.0, 0.05);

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
