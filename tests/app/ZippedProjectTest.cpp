/*
 * Drives the frame's commands for exporting and importing a zipped project, and checks what lands
 * on disk, which messages come up and which project is current afterwards. Answers are queued in
 * dialogs() before a command runs, because the command takes its paths and confirmations from
 * there; the texts it showed are read back from the same place. Import tests either export a zip
 * through the frame first or build one with libzip when they need special contents. An import
 * unpacks into a folder named after the zip inside the chosen target, so film.zip taken to
 * "imported" gives "imported/film".
 */
#include "FrameFixture.h"

#include "common/SmallDisk.h"

#include "core/CAdvancedOptions.h"
#include "core/CGenericOptions.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "media/CMediaBinManager.h"
#include "platform/ZipArchive.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <zip.h>

using namespace dialogresult;
using F = CMontaroFrame;

namespace {

// Adds to the frame fixture a media bin that the document shares and a scratch area for looking
// into zips.
class ZippedProject : public FrameTest {
protected:
    void TearDown() override
    {
        // Tests that build their zip by hand never make a bin, so the pointer may be null. Its
        // workers are stopped first, so that none still runs while the base fixture is taken down.
        if (bin_)
            bin_->StopWorkers();
        FrameTest::TearDown();
    }

    // A saved project whose bin holds two pictures, of which only "used.png"
    // is on the timeline (as the bin's usage question answers it).
    QString savedProjectWithMedia()
    {
        makeFrame();
        QDir().mkpath(projects());
        const QString path = projects() + QStringLiteral("/film.vmpx");
        // Saved before the bin is attached, so the file on disk lists neither picture yet.
        EXPECT_TRUE(frame().SaveProjectTo(path));
        bin_ = std::make_shared<CMediaBinManager>();
        std::vector<MediaItemPtr> items;
        for (const char* name : {"used.png", "spare.png"}) {
            const QString file = home.file(QStringLiteral("media/") + QString::fromLatin1(name));
            QDir().mkpath(QFileInfo(file).absolutePath());
            QImage picture(8, 6, QImage::Format_RGB32);
            // The first letter tells the two names apart. The red fill is looked for again in the
            // exported copy; PNG is lossless, so an exact comparison works there.
            picture.fill(name[0] == 'u' ? Qt::red : Qt::blue);
            EXPECT_TRUE(picture.save(file));
            items.push_back(bin_->CreateMediaItem(file));
        }
        bin_->InsertItems(items);
        // No clip is put on the timeline. This answer alone makes used.png count as used, which
        // decides what an export without the whole bin packs.
        bin_->SetUsageQuery([](const QString& p) { return p.endsWith(QStringLiteral("used.png")); });
        frame().Document()->SetMediaManager(bin_);
        return path;
    }

    // The saved project exported with its whole bin; empty on failure.
    QString exportedWithAllMedia()
    {
        // This also makes the frame, so a caller needs no makeFrame() of its own.
        savedProjectWithMedia();
        setIncludeAll(true);
        const QString zip = home.file(QStringLiteral("out/film.zip"));
        QDir().mkpath(QFileInfo(zip).absolutePath());
        dialogs().exportZipAnswers = {zip};
        const bool ran = frame().RunCommand(F::ID_EXPORT_ZIPPED);
        // An ASSERT would return without a value, which a function returning a string cannot do;
        // the caller checks for the empty path instead.
        EXPECT_TRUE(ran);
        return ran ? zip : QString();
    }

    void setIncludeAll(bool all)
    {
        LockOptions<CGenericOptions>()->exportIncludeMediaBin = all ? 1 : 0;
    }

    // The zip's files by name, unpacked into a fresh folder.
    QStringList unpack(const QString& zip, QString* folder)
    {
        *folder = scratch_.filePath(QStringLiteral("look%1").arg(++looks_));
        QString error;
        EXPECT_TRUE(platform::extractZipArchive(zip, *folder, &error)) << error.toStdString();
        // Files at the top level only, sorted by name, so a caller can compare the result with a
        // fixed list.
        return QDir(*folder).entryList(QDir::Files, QDir::Name);
    }

    // Null until savedProjectWithMedia() makes it. Held here as well as by the document, so that
    // TearDown can reach it.
    std::shared_ptr<CMediaBinManager> bin_;
    QTemporaryDir scratch_;
    // Raised before use: the first zip goes to look1, the second to look2, and files of an earlier
    // zip cannot appear in a later listing.
    int looks_ = 0;
};

// The refusal has to come before the file chooser: an answer is queued, yet the chooser must not
// be called.
TEST_F(ZippedProject, ANeverSavedProjectIsNotExported)
{
    makeFrame();
    edit();
    const QString zip = projects() + QStringLiteral("/x.zip");
    dialogs().exportZipAnswers = {zip};
    // The command returns true although nothing is exported, so the checks below are what prove
    // the refusal.
    EXPECT_TRUE(frame().RunCommand(F::ID_EXPORT_ZIPPED));
    EXPECT_EQ(dialogs().exportZipCalls, 0);
    EXPECT_EQ(dialogs().texts(), QStringList{"Please save your project prior to exporting."});
    EXPECT_FALSE(QFile::exists(zip));
}

// One project is exported twice, first with the whole bin and then with only the used media, and
// both the packed copy and the project's own file are read back.
TEST_F(ZippedProject, TheZipHoldsTheProjectAndItsMediaAndTheOwnFileNoZipMark)
{
    struct Case {
        bool includeAll;
        QStringList packed;
    };
    // The names stand in the sorted order that unpack() returns.
    const Case cases[] = {{true, {"film.vmpx", "spare.png", "used.png"}}, {false, {"film.vmpx", "used.png"}}};
    const QString project = savedProjectWithMedia();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.includeAll);
        setIncludeAll(c.includeAll);
        edit();
        ASSERT_EQ(current()->modified, 1);
        const QString zip = home.file(QStringLiteral("out/film.zip"));
        QDir().mkpath(QFileInfo(zip).absolutePath());
        // The zip of the first round would bring up the overwrite question in the second, and the
        // exact list of texts below would no longer match.
        QFile::remove(zip);
        dialogs().exportZipAnswers = {zip};
        ASSERT_TRUE(frame().RunCommand(F::ID_EXPORT_ZIPPED));
        // The export ends with a word of where the zip went, and nothing else.
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("The project has been exported to:\n") + zip});

        QString folder;
        EXPECT_EQ(unpack(zip, &folder), c.packed);
        Json::Value inside;
        ASSERT_TRUE(ProjectFileReader::ParseProjectFile(folder + QStringLiteral("/film.vmpx"), &inside));
        EXPECT_EQ(inside["projecttype"]["iszip"].asInt(), 1);
        // Each packed file except the project itself is a bin entry: 3 - 1 = 2 with the whole bin,
        // 2 - 1 = 1 without.
        ASSERT_EQ(inside["mediabin"].size(), Json::ArrayIndex(c.packed.size() - 1));
        // The packed project must name its media by bare file name, as they lie beside it; a path
        // into the original media folder would not be in the list.
        for (const Json::Value& entry : inside["mediabin"])
            EXPECT_TRUE(c.packed.contains(QString::fromStdString(entry["src"].asString())));
        EXPECT_EQ(QImage(folder + QStringLiteral("/used.png")).pixel(0, 0), QColor(Qt::red).rgb());

        // The own file holds the edits, without the mark; the project stays
        // modified, and the export folder is remembered.
        Json::Value own;
        ASSERT_TRUE(ProjectFileReader::ParseProjectFile(project, &own));
        // JsonCpp reads an absent value as 0, so a file without the mark passes as well as one
        // that holds 0.
        EXPECT_EQ(own["projecttype"]["iszip"].asInt(), 0);
        EXPECT_EQ(own["timeline"]["trackcount"], inside["timeline"]["trackcount"]);
        EXPECT_EQ(current()->modified, 1);
        EXPECT_EQ(LockOptions<CAdvancedOptions>()->exportFolder, QFileInfo(zip).absolutePath());
        // The next round compares the whole list of texts again, so it has to start empty.
        dialogs().messages.clear();
    }
}

// The same export is answered No and then Yes, to show that No leaves both the zip and the
// project's own file as they were.
TEST_F(ZippedProject, AnExistingZipIsReplacedOnlyAfterYes)
{
    const QString project = savedProjectWithMedia();
    // Without a change in memory, the own file could come out the same after the export, and the
    // last comparison would prove nothing.
    edit();
    const QString zip = projects() + QStringLiteral("/film.zip");
    Fixtures::Write(zip, "old zip");
    const QByteArray before = Fixtures::Read(project);

    dialogs().exportZipAnswers = {zip};
    dialogs().messageAnswers = {IDNO};
    ASSERT_TRUE(frame().RunCommand(F::ID_EXPORT_ZIPPED));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("This file already exists:\n%1\n\nDo you want to overwrite it?")
                                              .arg(zip));
    EXPECT_EQ(dialogs().messages[0].buttonSet, CCustomMsgBox::MsgBoxYesNo);
    EXPECT_EQ(Fixtures::Read(zip), "old zip");
    // An export also writes the project's own file, so the question must be settled before that
    // write.
    EXPECT_EQ(Fixtures::Read(project), before);

    dialogs().exportZipAnswers = {zip};
    dialogs().messageAnswers = {IDYES};
    ASSERT_TRUE(frame().RunCommand(F::ID_EXPORT_ZIPPED));
    QString folder;
    // The option for the whole bin is not set in this test, so only the project is looked for,
    // which is packed either way.
    EXPECT_TRUE(unpack(zip, &folder).contains(QStringLiteral("film.vmpx")));
    EXPECT_NE(Fixtures::Read(project), before);
}

// The same zip is imported twice, with opening switched off and then on.
TEST_F(ZippedProject, ImportUnpacksIntoTheZipsFolderAndOpensItsProject)
{
    const QString zip = exportedWithAllMedia();
    ASSERT_FALSE(zip.isEmpty());

    const QString target = home.file(QStringLiteral("imported"));
    QDir().mkpath(target);
    // Without the option the zip is unpacked and nothing else happens.
    LockOptions<CGenericOptions>()->openProjectAfterImport = 0;
    const QString before = current()->fullPath;
    dialogs().importZipAnswers = {{zip, target}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    const QString opened = target + QStringLiteral("/film/film.vmpx");
    EXPECT_TRUE(QFileInfo(opened).isFile());
    // The spare picture is there because the zip was exported with the whole bin.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/film/spare.png")).isFile());
    EXPECT_EQ(current()->fullPath, before);

    LockOptions<CGenericOptions>()->openProjectAfterImport = 1;
    dialogs().importZipAnswers = {{zip, target}};
    // The folder "film" is already there from the first import; the project is still expected at
    // the same path, not in a second folder with another name.
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    EXPECT_EQ(current()->fullPath, opened);
    EXPECT_EQ(current()->zipped, 1);
    EXPECT_EQ(recentList().value(0), opened);
    // Its media are found beside it, so no missing-media question came up.
    for (const QString& text : dialogs().texts())
        EXPECT_FALSE(text.contains(QStringLiteral("missing"))) << text.toStdString();
}

// Both entries hold the same bytes, so only the file names can decide which is opened and whether
// it counts as converted. The older one is added last, so simply taking the first entry would
// fail. A project opened this way stays out of the recent list.
TEST_F(ZippedProject, AnOlderGenerationProjectInTheZipIsOpenedFirstAndMarkedConverted)
{
    makeFrame();
    const QByteArray project = Fixtures::ProjectBytes();
    const QString zip = home.file(QStringLiteral("both.zip"));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    // The final 0 of zip_source_buffer leaves ownership of the bytes here: libzip neither copies
    // nor frees them, so the array must live until zip_close.
    for (const char* name : {"new.vmpx", "old.mtrpx"})
        zip_file_add(archive, name, zip_source_buffer(archive, project.constData(), zip_uint64_t(project.size()), 0),
                     0);
    ASSERT_EQ(zip_close(archive), 0);

    const QString target = home.file(QStringLiteral("imported"));
    QDir().mkpath(target);
    dialogs().importZipAnswers = {{zip, target}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    EXPECT_EQ(current()->fullPath, target + QStringLiteral("/both/old.mtrpx"));
    EXPECT_EQ(current()->openedFromOlderFormat, 1);
    EXPECT_TRUE(recentList().isEmpty());
}

// An archiver that zips a folder puts the project one folder down, with
// its media beside it: unpacked whole and opened from there.
TEST_F(ZippedProject, AProjectInASubFolderOfTheZipIsUnpackedAndOpened)
{
    makeFrame();
    const QByteArray project = Fixtures::ProjectBytes();
    const QString zip = home.file(QStringLiteral("folder.zip"));
    static const char picture[] = "not read";
    {
        int code = 0;
        zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr);
        // zip_dir_add returns the index of the new entry, 0 for the first one, and a negative
        // number on failure.
        ASSERT_GE(zip_dir_add(archive, "film", 0), 0);
        // The archive reads the bytes when it is closed.
        const std::pair<const char*, QByteArray> entries[] = {{"film/film.vmpx", project},
                                                              {"film/media/used.png", QByteArray(picture)}};
        for (const auto& [name, bytes] : entries)
            ASSERT_GE(zip_file_add(archive, name, zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0),
                                   0),
                      0)
                << name;
        // Closed inside the block, while the entries array that owns the bytes still exists.
        ASSERT_EQ(zip_close(archive), 0);
    }

    const QString target = home.file(QStringLiteral("imported"));
    QDir().mkpath(target);
    dialogs().importZipAnswers = {{zip, target}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    for (const QString& text : dialogs().texts())
        EXPECT_FALSE(text.contains(QStringLiteral("could not be unpacked"))) << text.toStdString();
    // The first "folder" comes from the name of the zip, "film" from the path inside it.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/folder/film/media/used.png")).isFile());
    EXPECT_EQ(current()->fullPath, target + QStringLiteral("/folder/film/film.vmpx"));
}

// One entry is an ordinary project and the other climbs out of the unpack folder; the whole zip
// must be refused, not just the second entry.
TEST_F(ZippedProject, AHostileZipIsRefusedWithAMessageAndWritesNothing)
{
    makeFrame();
    const QString zip = home.file(QStringLiteral("bad.zip"));
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    static const char project[] = "{}";
    static const char evil[] = "evil";
    // The length 2 leaves out the string's terminating zero.
    zip_file_add(archive, "bad.vmpx", zip_source_buffer(archive, project, 2, 0), 0);
    zip_file_add(archive, "../../escaped.txt", zip_source_buffer(archive, evil, 4, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);

    const QString target = home.file(QStringLiteral("into/deep"));
    QDir().mkpath(target);
    dialogs().importZipAnswers = {{zip, target}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.startsWith(QStringLiteral("The zipped project could not be unpacked.")));
    // Unpacking would go to into/deep/bad, and two steps up from there is "into", so this is where
    // the entry would have landed.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("into/escaped.txt"))));
    // The ordinary entry comes first in the zip, yet not even its folder may remain.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/bad")));
}

// A small zip whose entry unpacks to more than the disk holds: refused
// before the disk fills, and said as such rather than as an unknown error.
TEST_F(ZippedProject, AZipLargerThanTheFreeSpaceSaysNoSpaceLeftAndWritesNothing)
{
    SmallDisk disk(256);
    // Checked before anything else is set up, since the test means nothing without a disk of
    // limited size.
    if (!disk.ok())
        GTEST_SKIP() << "no private file system can be mounted here";
    makeFrame();
    const QString zip = home.file(QStringLiteral("large.zip"));
    const QByteArray project = Fixtures::ProjectBytes();
    // 8 << 20 is 8,388,608 bytes. Zeros compress to almost nothing, so the zip stays small while
    // its contents do not.
    static const QByteArray zeros(8 << 20, '\0');
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    zip_file_add(archive, "large.vmpx", zip_source_buffer(archive, project.constData(), zip_uint64_t(project.size()), 0),
                 0);
    zip_file_add(archive, "clip.mov", zip_source_buffer(archive, zeros.constData(), zip_uint64_t(zeros.size()), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    // Makes sure the zip itself is small, below 131,072 bytes, so that only the unpacked size can
    // be the cause of the refusal.
    ASSERT_LT(QFileInfo(zip).size(), 128 * 1024);

    const QString before = current()->fullPath;
    dialogs().importZipAnswers = {{zip, disk.path()}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    const QString text = dialogs().messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("There is no space left on the disk to unpack the zipped project.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Unknown error"))) << text.toStdString();
    // Hidden entries and folders count too, so a partly written file or an empty unpack folder
    // would fail this.
    EXPECT_TRUE(QDir(disk.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(current()->fullPath, before);
}

// Here the unpacked files stay, unlike with a refused zip, and the message tells the user which
// folder they are in.
TEST_F(ZippedProject, AZipOfOnlyMediaSaysItHoldsNoProject)
{
    makeFrame();
    const QString zip = home.file(QStringLiteral("pictures.zip"));
    static const char png[] = "not really a picture";
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    // sizeof counts the terminating zero as well, which does no harm as the contents are never
    // compared.
    zip_file_add(archive, "holiday.png", zip_source_buffer(archive, png, sizeof png, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);

    const QString target = home.file(QStringLiteral("imported"));
    QDir().mkpath(target);
    const QString before = current()->fullPath;
    dialogs().importZipAnswers = {{zip, target}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/pictures/holiday.png")).isFile());
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, QStringLiteral("The zip file holds no project. Its files were unpacked into %1.")
                                              .arg(target + QStringLiteral("/pictures")));
    EXPECT_EQ(current()->fullPath, before);
}

// The program has just unpacked the zip itself: media missing now were
// missing from the zip, and the message says so instead of asking the user
// to unpack it.
TEST_F(ZippedProject, MediaMissingFromAnImportedZipAreSaidToBeMissingFromTheZip)
{
    const QString zip = exportedWithAllMedia();
    ASSERT_FALSE(zip.isEmpty());
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), 0, &code);
    ASSERT_NE(archive, nullptr);
    const zip_int64_t spare = zip_name_locate(archive, "spare.png", 0);
    ASSERT_GE(spare, 0);
    // Only the picture is taken out; the packed project still lists it in its bin, which is what
    // makes it missing. libzip carries out the deletion in zip_close.
    ASSERT_EQ(zip_delete(archive, zip_uint64_t(spare)), 0);
    ASSERT_EQ(zip_close(archive), 0);

    const QString target = home.file(QStringLiteral("imported"));
    QDir().mkpath(target);
    // The export has left its own message behind, which would otherwise be among the texts checked
    // below.
    dialogs().messages.clear();
    dialogs().messageAnswers = {IDYES, IDOK}; // open it with a file missing
    dialogs().importZipAnswers = {{zip, target}};
    ASSERT_TRUE(frame().RunCommand(F::ID_IMPORT_ZIPPED));
    EXPECT_EQ(current()->fullPath, target + QStringLiteral("/film/film.vmpx"));
    const QStringList texts = dialogs().texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("The project was unpacked, but the zip file did not hold all of its "
                                              "media. The missing files are marked in the media bin.")))
        << texts.join(u'\n').toStdString();
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("Cannot open projects located within zip files")))
            << text.toStdString();
}

} // namespace
