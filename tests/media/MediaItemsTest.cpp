/*
 * Checks what happens to a media file from its path to a finished media item, using real fixture
 * files. CreateMediaItem makes the item, CheckFile probes it, and InsertItems hands accepted items
 * to the manager's workers, which post a message for each decoded one. Some tests stop the workers
 * first and call RunDecode themselves, so that files can be changed or removed between probe and
 * decode. The last two tests need no fixtures: they check image type names and what an item
 * derives from its path alone.
 */
#include "MediaFixtures.h"
#include "media/CAudioMediaItem.h"
#include "media/CImageMediaItem.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "media/ImageTypeNames.h"
#include "media/MediaMessages.h"
#include "media/MediaServices.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of the import table. The path is a pointer to a member of MediaSet, not a string, so the
// table can be a constant built before any fixture exists; the test resolves it with
// Media().*c.path.
struct ImportCase {
    QString MediaSet::*path;
    int kind;
    bool accepted;      // passes the probe
    int probeState;     // state after the probe
    int finalState;     // after the decode worker
    int width, height;  // 0: not checked
    bool sound;
};

// A refused row has the same state in both columns, as it is never inserted and so never reaches a
// worker. A GIF is expected as a video without sound, not as an image.
const ImportCase kImports[] = {
    {&MediaSet::videoWithSound, MediaKind::Video, true, 0, 5, 160, 120, true},
    {&MediaSet::videoSilent, MediaKind::Video, true, 0, 5, 96, 64, false},
    {&MediaSet::audioWav, MediaKind::Audio, true, 0, 5, 0, 0, true},
    {&MediaSet::audioMp3, MediaKind::Audio, true, 0, 5, 0, 0, true},
    {&MediaSet::png, MediaKind::Image, true, 0, 5, 64, 48, false},
    {&MediaSet::jpg, MediaKind::Image, true, 0, 5, 64, 48, false},
    {&MediaSet::bmp, MediaKind::Image, true, 0, 5, 64, 48, false},
    {&MediaSet::gif, MediaKind::Video, true, 0, 5, 48, 32, false},
    {&MediaSet::missing, MediaKind::Video, false, 1, 1, 0, 0, false},
    {&MediaSet::folder, MediaKind::Video, false, 2, 2, 0, 0, false},
    {&MediaSet::garbageMp4, MediaKind::Video, false, 4, 4, 0, 0, false},
    {&MediaSet::soundOnlyMp4, MediaKind::Video, false, 4, 4, 0, 0, false},
};

class MediaImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest leave out the test body, so no test runs on missing
        // fixtures.
        ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
        UsePlugIns();
    }
};

TEST_F(MediaImport, EveryKindEndsInItsStateWithDetailsAndThumbnail)
{
    auto manager = std::make_shared<CMediaBinManager>();
    MessageSink sink;
    manager->SetOwnerWindow(&sink);
    std::vector<MediaItemPtr> accepted;
    for (const ImportCase& c : kImports) {
        const QString path = Media().*c.path;
        MediaItemPtr item = manager->CreateMediaItem(path);
        ASSERT_TRUE(item) << path.toStdString();
        EXPECT_EQ(item->kind, c.kind) << path.toStdString();
        // The id is taken by hand because the item was not made by an import. The frame cache key
        // and the sound item's id are compared with it further down.
        item->id = CMediaInfoManager::TakeMediaId();
        EXPECT_EQ(item->CheckFile(), c.accepted) << path.toStdString();
        EXPECT_EQ(item->GetState(), c.probeState) << path.toStdString();
        // A refused file is finished at once, while an accepted one still has its decode to come.
        EXPECT_EQ(item->IsProcessed(), !c.accepted) << path.toStdString();
        if (c.accepted)
            accepted.push_back(item);
    }
    // All accepted items go in with one call, so one "added" message is expected but one "decoded"
    // message for each item: with this table, 1 and 8.
    manager->InsertItems(accepted);
    ASSERT_TRUE(WaitUntil([&] { return sink.count(media::msg::WM_MEDIA_DECODED) == int(accepted.size()); }));
    EXPECT_EQ(sink.count(media::msg::WM_MEDIA_ITEMS_ADDED), 1);
    for (const MessageSink::Message& m : sink.messages)
        if (m.id == media::msg::WM_MEDIA_DECODED) {
            // The message names the manager by its serial and the item by its id, so a receiver
            // can look the item up instead of being handed a pointer.
            EXPECT_EQ(m.wParam, manager->Serial());
            EXPECT_TRUE(manager->FindItemById(std::int32_t(m.lParam)));
        }
    const QSize box = MediaServices::ThumbnailBox();
    for (const ImportCase& c : kImports) {
        if (!c.accepted)
            continue;
        const QString path = Media().*c.path;
        MediaItemPtr item = manager->FindItemByPath(path);
        ASSERT_TRUE(item) << path.toStdString();
        EXPECT_EQ(item->GetState(), c.finalState) << path.toStdString();
        EXPECT_TRUE(item->IsProcessed());
        EXPECT_GT(item->GetDuration(), 0.0) << path.toStdString();
        EXPECT_GT(item->fileSize, 0u);
        if (c.width) {
            EXPECT_EQ(item->GetWidth(), c.width) << path.toStdString();
            EXPECT_EQ(item->GetHeight(), c.height) << path.toStdString();
            pimage::CDIBRef thumb = item->GetThumbnail();
            ASSERT_FALSE(thumb.IsEmpty()) << path.toStdString();
            EXPECT_LE(thumb->GetWidth(), box.width());
            EXPECT_LE(thumb->GetHeight(), box.height());
            EXPECT_EQ(item->Facts()->thumbnailWidth, thumb->GetWidth());
        }
        // The first frame of a video must be in the frame cache under the item's id at time 0. Its
        // sound is a separate item that shares that id and has to be decoded as well.
        if (auto* video = dynamic_cast<CVideoMediaItem*>(item.get())) {
            EXPECT_EQ(bool(video->GetAudioItem()), c.sound) << path.toStdString();
            EXPECT_TRUE(manager->FrameCache()->Contains(MakeMediaFrameKey(item->id, 0.0)));
            if (video->GetAudioItem()) {
                EXPECT_EQ(video->GetAudioItem()->id, item->id);
                EXPECT_EQ(video->GetAudioItem()->GetState(), MediaState::Decoded);
            }
        }
        if (auto* audio = dynamic_cast<CAudioMediaItem*>(item.get())) {
            EXPECT_EQ(audio->GetSampleRate(), 8000);
            EXPECT_EQ(audio->GetChannels(), 1);
            EXPECT_TRUE(audio->GetThumbnail().IsEmpty());
        }
        if (auto* image = dynamic_cast<CImageMediaItem*>(item.get())) {
            EXPECT_DOUBLE_EQ(image->GetDuration(), 4.0);
            // The text goes from type name to format code to short name: a type name of "PNG"
            // gives "PNG Image".
            EXPECT_EQ(image->GetTypeText(), GetImageFormatName(ImageFormatCodeFromTypeName(image->GetTypeName())) + " Image");
        }
    }
    // The red clip's thumbnail is red (BGRA rows, y from the bottom).
    MediaItemPtr red = manager->FindItemByPath(Media().videoWithSound);
    pimage::CDIBRef thumb = red->GetThumbnail();
    const int bpp = thumb->GetBitCount() / 8;
    ASSERT_GE(bpp, 3);
    // The middle pixel is taken, so the result does not depend on which end the rows start from.
    // With 32 bits a pixel, bpp is 4, and px[2] is red and px[1] green. The pointer leads into the
    // bitmap's own rows, so thumb has to outlive it.
    const std::uint8_t* px = thumb->GetRow(thumb->GetHeight() / 2) + bpp * (thumb->GetWidth() / 2);
    EXPECT_GT(px[2], 200);
    EXPECT_LT(px[1], 60);
    // The sink is declared after the manager and so is destroyed before it; it must be detached
    // while it still exists.
    manager->SetOwnerWindow(nullptr);
    manager->StopWorkers();
}

// A file of a kind the bin does not take is a failed path like the others.
TEST_F(MediaImport, ImportReportsFailedPathsAndUnknownKinds)
{
    auto manager = std::make_shared<CMediaBinManager>();
    QStringList failed;
    // One good path is enough for true, even with three of the four refused. The failed list keeps
    // the order in which the paths were given.
    EXPECT_TRUE(manager->ImportFiles({Media().png, Media().missing, Media().folder, Media().textFile}, &failed));
    EXPECT_EQ(failed, (QStringList{Media().missing, Media().folder, Media().textFile}));
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_TRUE(manager->Contains(Media().png.toUpper()) || manager->Contains(Media().png));
}

TEST_F(MediaImport, FileThatChangesOrVanishesAfterImport)
{
    auto manager = std::make_shared<CMediaBinManager>();
    manager->StopWorkers(); // decoded by hand below
    const QString changed = Media().dir + "/changed.wav", gone = Media().dir + "/gone.png";
    // Copies are used because the fixtures are shared and these two files get overwritten and
    // removed.
    ASSERT_TRUE(QFile::copy(Media().audioWav, changed));
    ASSERT_TRUE(QFile::copy(Media().png, gone));
    std::vector<MediaItemPtr> items;
    QStringList failed;
    manager->MakeItems({changed, gone}, 0, &items, &failed);
    ASSERT_EQ(items.size(), 2u);
    // Both items passed the probe with good files, so it is the decode that has to notice the
    // change. A file that is still there but holds no audio ends as Unsupported, a removed one as
    // Missing.
    ASSERT_TRUE(writeTestFile(changed, QByteArray(2048, 'z')));
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_FALSE(items[0]->RunDecode(false));
    EXPECT_EQ(items[0]->GetState(), MediaState::Unsupported);
    EXPECT_FALSE(items[1]->RunDecode(false));
    EXPECT_EQ(items[1]->GetState(), MediaState::Missing);
    // Processed items are left alone until a device change brings them back.
    EXPECT_FALSE(items[1]->RunDecode(false));
    manager->InsertItems(items);
    // The file is still gone, so the call has nothing to report. Once it is back, the same call
    // returns true and resets the item to NotChecked, which is what lets RunDecode work on it
    // again.
    EXPECT_FALSE(manager->OnDeviceChange(false));
    ASSERT_TRUE(QFile::copy(Media().png, gone));
    EXPECT_TRUE(manager->OnDeviceChange(false));
    EXPECT_EQ(items[1]->GetState(), MediaState::NotChecked);
    EXPECT_TRUE(items[1]->RunDecode(false));
    EXPECT_EQ(items[1]->GetState(), MediaState::Decoded);
    ASSERT_TRUE(QFile::remove(gone));
    // A decoded item whose file has gone becomes Missing here directly, with no decode in between.
    EXPECT_TRUE(manager->OnDeviceChange(true));
    EXPECT_EQ(items[1]->GetState(), MediaState::Missing);
}

// A checked file takes its size and time from the file it reaches, and its
// name too when the path ends in a link; a link among the folders above it
// leaves the name as given.
TEST_F(MediaImport, ACheckedFileNamesTheFileItReaches)
{
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QFileInfo target(Media().videoWithSound);
    // The link's name differs from its target's, so the two can be told apart, but it keeps the
    // .mp4 ending, since the bin picks a kind by extension.
    const QString fileLink = links.filePath(QStringLiteral("Holiday.mp4"));
    const QString folderLink = links.filePath(QStringLiteral("clips"));
    ASSERT_TRUE(QFile::link(target.filePath(), fileLink));
    ASSERT_TRUE(QFile::link(target.path(), folderLink));
    auto manager = std::make_shared<CMediaBinManager>();
    const struct {
        QString path, name;
    } cases[] = {
        {target.filePath(), target.fileName()},
        {fileLink, target.fileName()},
        {folderLink + u'/' + target.fileName(), target.fileName()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        MediaItemPtr item = manager->CreateMediaItem(c.path);
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->CheckFile());
        EXPECT_EQ(item->fileName, c.name);
        // The path stays as given in all three cases, even where the name is taken from the link's
        // target.
        EXPECT_EQ(item->fullPath, c.path);
        EXPECT_EQ(item->fileSize, std::uint64_t(target.size()));
        EXPECT_EQ(item->modificationTime, target.lastModified());
    }
    manager->StopWorkers();
}

// A regular file under a video's name that does not open for reading is
// refused as unreadable, whether or not a probe's open is what finds it.
// Root reads every file whatever its permissions: there, the file is a link
// to a write-only attribute of the kernel's, which no one opens for reading.
TEST_F(MediaImport, AVideoThatDoesNotOpenForReadingIsUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("locked.mp4"));
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::copy(Media().videoSilent, path));
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    } else {
        QString writeOnly;
        QDirIterator found(QStringLiteral("/sys/devices"), {QStringLiteral("rescan")}, QDir::Files | QDir::System,
                           QDirIterator::Subdirectories);
        while (writeOnly.isEmpty() && found.hasNext()) {
            const QString candidate = found.next();
            struct stat st {};
            // stat follows links, so the mode is that of the file reached. It must be exactly
            // 0200, write for the owner and nothing else, on a regular file; a folder or device
            // would be refused for another reason.
            if (::stat(QFile::encodeName(candidate).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && (st.st_mode & 0777) == 0200)
                writeOnly = candidate;
        }
        // The test is skipped if nothing was found, if the link could not be made, or if the file
        // opens after all, since it would then prove nothing.
        if (writeOnly.isEmpty() || !QFile::link(writeOnly, path) || QFile(path).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "no file here that root cannot read";
    }
    auto manager = std::make_shared<CMediaBinManager>();
    MediaItemPtr item = manager->CreateMediaItem(path);
    ASSERT_TRUE(item);
    item->id = CMediaInfoManager::TakeMediaId();
    EXPECT_FALSE(item->CheckFile());
    EXPECT_EQ(item->GetState(), MediaState::Invalid);
    EXPECT_EQ(item->GetFailure(), MediaFailure::Unreadable);
    EXPECT_TRUE(item->IsProcessed());
    QStringList failed;
    MediaImportReport report;
    // The import does its own check, so it must reach the same refusal as the direct call above.
    // The report holds the reason as a plain int, hence the cast.
    EXPECT_FALSE(manager->ImportFiles({path}, &failed, 0, &report));
    EXPECT_EQ(failed, QStringList{path});
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].failure, int(MediaFailure::Unreadable));
    manager->StopWorkers();
}

TEST_F(MediaImport, RotateTagTurnsTheThumbnail)
{
    auto manager = std::make_shared<CMediaBinManager>();
    manager->StopWorkers();
    std::vector<MediaItemPtr> items;
    manager->MakeItems({Media().videoRotated}, 0, &items, nullptr);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0]->RunDecode(false));
    auto* video = dynamic_cast<CVideoMediaItem*>(items[0].get());
    // Either quarter turn will do: 90 % 180 and 270 % 180 are both 90. Such a turn swaps width and
    // height, so the thumbnail has to come out taller than wide.
    EXPECT_EQ(video->GetRotation() % 180, 90);
    EXPECT_GT(video->GetThumbnailHeight(), video->GetThumbnailWidth());
}

TEST(ImageTypeNames, CodesAndNames)
{
    struct Case {
        const char* typeName;
        const char* name;
    };
    // A type name with no known format gives an empty name. One that mentions two formats still
    // gives a single result: the long text holds both JPEG and PNG and yields JPG.
    const Case cases[] = {{"PNG", "PNG"}, {"Nikon NEF", ""}, {"TIFF Image", "TIF"}, {"Bitmap image", "BMP"},
                          {"A very long JPEG Image name PNG was here", "JPG"}, {"GIF", "GIF"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetImageFormatName(ImageFormatCodeFromTypeName(QString::fromLatin1(c.typeName))),
                  QString::fromLatin1(c.name))
            << c.typeName;
    // The first letter lies in the lowest byte: 'A' is 0x41, 'P' 0x50 and 'D' 0x44, which gives
    // 0x445041.
    EXPECT_EQ(PackedFormatCode("APD"), 0x445041u);
}

TEST(MediaItem, NamesExtensionsAndChecks)
{
    CAudioMediaItem noFolder(QStringLiteral("name"));
    EXPECT_EQ(noFolder.fileName, "name");
    // Without a dot the whole name counts as the extension, in capitals. With several dots only
    // the part after the last one does, so "Song.final.mp3" gives "MP3".
    EXPECT_EQ(noFolder.GetExtension(), "NAME");
    CAudioMediaItem item(QStringLiteral("/x/y/Song.final.mp3"));
    EXPECT_EQ(item.fileName, "Song.final.mp3");
    EXPECT_EQ(item.GetExtension(), "MP3");
    EXPECT_EQ(item.fullScalePeak, 100);
    EXPECT_EQ(item.referenceWidth.load(), 0);
    EXPECT_EQ(item.GetLevelState(), AudioLevelState::NotStarted);
    // The text replaces %s alone; other percent marks pass through untouched and need no argument.
    EXPECT_EQ(FormatMediaText("Decoding %s... %n %d", "/a"), "Decoding /a... %n %d");
}

} // namespace
