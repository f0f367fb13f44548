/*
 * Drives content pack import through the main frame and checks three results: what lands on disk,
 * what the pack manager reports as installed and what the user is told. Most tests build a .vmcp
 * archive under the fixture's home, hand it to ImportContentPackFiles and then read the recorded
 * dialog messages. One test starts later, giving an already unpacked folder to
 * InstallContentPacks, and the last one starts earlier, at the library tab's buttons. The pack
 * manager is one shared instance, so it is reset before and after each test.
 */
#include "FrameFixture.h"

#include "library/CContentPackManager.h"
#include "library/CMediaBinWnd.h"
#include "platform/ZipArchive.h"
#include "uicontrols/CMoButton.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>

#include "common/SmallDisk.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// The first arg call fills both %1 markers, so id 9 gives "id": 9 and the title "Pack 9", the name
// the import message lists. The second fills %2 and %3 in one pass, so a percent marker inside
// packName is not replaced again. packName goes in unescaped: "../Outside" arrives as written, but
// a quote or backslash would change the JSON.
QByteArray manifest(int id, const char* packName, const char* version)
{
    return QStringLiteral(R"({"id": %1, "language": "en", "title": "Pack %1", "pack_name": "%2", "version": "%3",
                             "minimum_required_version": "5.0", "content": {}})")
        .arg(id)
        .arg(QLatin1String(packName), QLatin1String(version))
        .toUtf8();
}

// An archive as another program could make it: each entry stored as it is.
void writeStoredZip(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // A failed ASSERT returns from this helper only, which is why it must return void; the calling
    // test goes on with the failure recorded.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument of zip_source_buffer is 0, so libzip borrows the bytes and does not
        // free them. They are read when the archive is closed, so the caller's entries must stay
        // alive and unchanged until then.
        const zip_int64_t index =
            zip_file_add(archive, name, zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
        ASSERT_GE(index, 0);
        // Without compression the payload stands byte for byte in the file, which lets the torn
        // archive test find it and alter it there.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is written here, not in the loop, so a source that cannot be read or a full disk
    // shows up as a failed close.
    ASSERT_EQ(zip_close(archive), 0);
}

class ContentPackInstall : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Done before the frame is built, so that the frame does not start with what an earlier
        // test left in the shared manager.
        CContentPackManager::Instance().Reset();
        makeFrame();
        frame().SetLoadPacing(false);
    }
    void TearDown() override
    {
        CContentPackManager::Instance().Reset();
        FrameTest::TearDown();
    }
    // A pack file as the web site hands it out.
    QString packFile(const QString& fileName, const QByteArray& manifestBytes)
    {
        // The source folder carries the archive's file name, so nine.vmcp and nine2.vmcp keep
        // separate manifests within one test. In the archive the entry is plain manifest.json, at
        // the root.
        const QString source = home.file(QStringLiteral("src/") + fileName + QStringLiteral("/manifest.json"));
        EXPECT_TRUE(writeTestFile(source, manifestBytes));
        const QString zip = home.file(QStringLiteral("downloads/") + fileName);
        QDir().mkpath(QFileInfo(zip).absolutePath());
        QString error;
        EXPECT_TRUE(platform::writeZipArchive(zip, {{source, QStringLiteral("manifest.json")}}, &error))
            << error.toStdString();
        return zip;
    }
    // Where an installed pack is expected. The name is the manifest's pack_name, not the name of
    // the downloaded file.
    QString online(const char* name) const
    {
        return CContentPackManager::OnlineContentsFolder() + QLatin1Char('/') + QLatin1String(name);
    }
};

} // namespace

TEST_F(ContentPackInstall, ANewPackIsInstalledAndTheSameOneAgainIsRefused)
{
    QSignalSpy loaded(&frame(), &CMontaroFrame::contentPacksInstalled);
    // The file's name need not be the pack's folder name.
    const QString file = packFile(QStringLiteral("nine-download.vmcp"), manifest(9, "Nine", "1.0"));
    // A true result does not mean that a pack was installed: the refused and damaged files below
    // return true as well. The outcome has to be read from the messages, the manager and the
    // folders.
    ASSERT_TRUE(frame().ImportContentPackFiles({file}));
    // The user is told what arrived, once, after the library has it.
    EXPECT_EQ(dialogs().texts(),
              QStringList{"The Content Pack has been imported. Its content is in the Library:\n\nPack 9"});
    EXPECT_EQ(dialogs().messages.front().picture, MessagePicture::Information);
    // Cleared so that the size and front() checks after the second import see only that import's
    // message.
    dialogs().messages.clear();
    EXPECT_TRUE(QFileInfo::exists(online("Nine") + QStringLiteral("/manifest.json")));
    EXPECT_TRUE(CContentPackManager::Instance().IsInstalled(9));
    EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder()));
    EXPECT_EQ(loaded.count(), 1);

    // The same file carries the same id and version, 1.0 against 1.0, so being equal is enough for
    // the refusal, and the signal count stays at 1.
    ASSERT_TRUE(frame().ImportContentPackFiles({file}));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages.front().text, QStringLiteral("You already have this pack, or a newer version."));
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(ContentPackInstall, AnUpgradeWaitsForTheRestartAndTheOthersStillInstall)
{
    ASSERT_TRUE(frame().ImportContentPackFiles({packFile(QStringLiteral("nine.vmcp"), manifest(9, "Nine", "1.0"))}));
    dialogs().messages.clear();
    // Attached after version 1.0 went in, so that first install is not counted and the 0 expected
    // below speaks for the second import alone.
    QSignalSpy loaded(&frame(), &CMontaroFrame::contentPacksInstalled);
    // Same id and pack name as the installed pack but version 2.0, which makes it an upgrade: it
    // is expected in the upgrade folder, not in place of the installed one.
    const QString newer = packFile(QStringLiteral("nine2.vmcp"), manifest(9, "Nine", "2.0"));
    const QString fresh = packFile(QStringLiteral("ten.vmcp"), manifest(10, "Ten", "1.0"));
    const QString broken = home.file(QStringLiteral("downloads/broken.vmcp"));
    ASSERT_TRUE(writeTestFile(broken, "not an archive"));
    // Queued before the import because it leads to more than one message, the broken file's first
    // and the restart's after it.
    dialogs().messageAnswers = {1, 1, 1};
    // The broken file stands in the middle on purpose: Ten, which follows it, must still be
    // installed.
    ASSERT_TRUE(frame().ImportContentPackFiles({newer, broken, fresh}));

    EXPECT_TRUE(QFileInfo::exists(CContentPackManager::PackToUpgradeFolder() + QStringLiteral("/Nine/manifest.json")));
    EXPECT_TRUE(QFileInfo::exists(online("Ten") + QStringLiteral("/manifest.json")));
    EXPECT_TRUE(CContentPackManager::Instance().IsInstalled(10));
    ASSERT_FALSE(dialogs().messages.empty());
    EXPECT_EQ(dialogs().messages.front().text,
              QStringLiteral("The Content Pack file is damaged or cannot be read.\n\nbroken.vmcp"));
    // Only the restart follows: no library refresh.
    EXPECT_EQ(loaded.count(), 0);
    // Lets queued work run first, so the restart message is found whether it was shown during the
    // import or posted for later.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs().texts().join(u'|').contains(QStringLiteral("restart")))
        << dialogs().texts().join(u'|').toStdString();
}

// Archives another program could make, each with a good manifest beside one
// hostile entry: the unpacking refuses them before any pack folder reaches
// the pack manager, and nothing is written outside the pack folders.
TEST_F(ContentPackInstall, HostileArchivesAreRefusedWholeAndWriteNothingOutside)
{
    // Its content is compared after the loop, to show that the link case did not write through to
    // the link's target.
    const QString outsideFile = home.file(QStringLiteral("outside/secret.txt"));
    ASSERT_TRUE(writeTestFile(outsideFile, "keep"));
    const QString absoluteTarget = home.file(QStringLiteral("outside/absolute.txt"));
    struct Case {
        const char* label;
        QByteArray entryName;
        QByteArray bytes;
        // When true the entry is stored as a symbolic link, and bytes holds the path it points to.
        bool link;
    };
    // The first two rows name the same place by different routes: in content/../../escaped.txt the
    // first .. cancels content, which leaves ../escaped.txt. A check that looks only at the start
    // of a name would catch one and miss the other.
    const Case cases[] = {
        {"parent", "../escaped.txt", "escaped", false},
        {"nested parent", "content/../../escaped.txt", "escaped", false},
        {"absolute", QFile::encodeName(absoluteTarget), "escaped", false},
        {"link entry", "secret-link", QFile::encodeName(outsideFile), true},
    };
    // Each case gets its own id, 40 to 43, and with it its own archive name, so no case can be
    // refused merely because an earlier one was installed.
    int id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zip = home.file(QStringLiteral("downloads/hostile-%1.vmcp").arg(id));
        QDir().mkpath(QFileInfo(zip).absolutePath());
        const QByteArray good = manifest(id, "Hostile", "1.0");
        int code = 0;
        zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr);
        // A valid manifest goes in first, so the refusal can only be owed to the entry added after
        // it.
        zip_file_add(archive, "manifest.json", zip_source_buffer(archive, good.constData(), zip_uint64_t(good.size()), 0),
                     ZIP_FL_ENC_GUESS);
        const zip_int64_t index = zip_file_add(
            archive, c.entryName.constData(), zip_source_buffer(archive, c.bytes.constData(), zip_uint64_t(c.bytes.size()), 0),
            ZIP_FL_ENC_GUESS);
        ASSERT_GE(index, 0);
        if (c.link) {
            // For Unix entries the file mode sits in the upper 16 bits of the external attributes.
            // S_IFLNK | 0777 is 0xA1FF, so the stored value is 0xA1FF0000, which marks the entry
            // as a link rather than a file.
            ASSERT_EQ(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                       zip_uint32_t(S_IFLNK | 0777) << 16),
                      0);
        }
        ASSERT_EQ(zip_close(archive), 0);

        dialogs().messages.clear();
        ASSERT_TRUE(frame().ImportContentPackFiles({zip}));
        EXPECT_FALSE(CContentPackManager::Instance().IsInstalled(id));
        EXPECT_FALSE(QFileInfo::exists(online("Hostile")));
        EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder()));
        // The parent of the temp folder is where ../escaped.txt would land if it were unpacked
        // straight into that folder.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(CContentPackManager::PackTempFolder()).absolutePath()
                                       + QStringLiteral("/escaped.txt")));
        EXPECT_FALSE(QFileInfo::exists(absoluteTarget));
        // Must be fatal: front() on an empty list is undefined, and the next check calls it.
        ASSERT_FALSE(dialogs().messages.empty()) << "the refusal is said";
        EXPECT_TRUE(dialogs().messages.front().text.startsWith(
            QStringLiteral("The Content Pack holds a file or folder name that would leave its folder.")))
            << dialogs().messages.front().text.toStdString();
        ++id;
    }
    QFile kept(outsideFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

// Each refused pack says why, and none leaves anything installed or staged.
TEST_F(ContentPackInstall, EachRefusalSaysWhyAndInstallsNothing)
{
    const QString damagedText = QStringLiteral("The Content Pack file is damaged or cannot be read.");
    const QString manifestText = QStringLiteral("The Content Pack's manifest is damaged.");
    struct Case {
        const char* file;
        std::vector<std::pair<const char*, QByteArray>> entries; // none: not an archive
        QString text;
        // A fragment the message must hold besides its opening text, so that two rows with the
        // same opening, such as the manifest ones, are still told apart by their cause.
        const char* detail;
    };
    // The 5000 open brackets are never closed and fail on depth. The id -5 reaches the manifest as
    // a bare number, so it parses and is refused for its value. In the last row the entry name is
    // harmless and the pack_name is what climbs out, so the folder named by the manifest is
    // checked as well as the entries.
    const Case cases[] = {
        {"text.vmcp", {}, damagedText, "text.vmcp"},
        {"readme.vmcp", {{"readme.txt", "hello"}}, QStringLiteral("The file is not a Content Pack: it holds no manifest."),
         "readme"},
        {"deep.vmcp", {{"manifest.json", QByteArray(5000, '[')}}, manifestText, "nested too deeply"},
        {"negative.vmcp", {{"manifest.json", manifest(-5, "Negative", "1.0")}}, manifestText, "negative"},
        {"outside.vmcp", {{"manifest.json", manifest(8, "../Outside", "1.0")}},
         QStringLiteral("The Content Pack holds a file or folder name that would leave its folder."), "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString zip = home.file(QStringLiteral("downloads/") + QLatin1String(c.file));
        if (c.entries.empty())
            ASSERT_TRUE(writeTestFile(zip, "plain text"));
        else
            writeStoredZip(zip, c.entries);
        dialogs().messages.clear();
        ASSERT_TRUE(frame().ImportContentPackFiles({zip}));
        ASSERT_EQ(dialogs().messages.size(), 1u);
        const QString text = dialogs().messages.front().text;
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.detail))) << text.toStdString();
        EXPECT_TRUE(CContentPackManager::Instance().Installed().empty());
        EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder()));
        // Looks at the whole folder instead of one pack name, because the rows name different
        // packs and some name none.
        EXPECT_TRUE(QDir(CContentPackManager::OnlineContentsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
}

// A pack over the size a pack may have says so, with the limits, and not
// that a second try might work.
TEST_F(ContentPackInstall, APackTooLargeSaysItIsTooLarge)
{
    // Owns the strings that entries points into, so it is filled completely before the pointers
    // are taken and has to outlive writeStoredZip.
    std::vector<QByteArray> names;
    // The bound is inclusive: 0 to 20000 gives 20001 pieces, and the manifest makes 20002 entries,
    // just over the limit of 20000.
    for (int i = 0; i <= 20000; ++i)
        names.push_back(QByteArray("pieces/") + QByteArray::number(i));
    std::vector<std::pair<const char*, QByteArray>> entries{{"manifest.json", manifest(14, "Huge", "1.0")}};
    for (const QByteArray& name : names)
        entries.emplace_back(name.constData(), QByteArray("x"));
    const QString zip = home.file(QStringLiteral("downloads/huge.vmcp"));
    writeStoredZip(zip, entries);
    ASSERT_TRUE(frame().ImportContentPackFiles({zip}));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages.front().text,
              QStringLiteral("The Content Pack is larger than a pack may be: at most 20000 files and 8 GB unpacked."
                             "\n\nhuge.vmcp"));
    EXPECT_TRUE(CContentPackManager::Instance().Installed().empty());
    EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder()));
}

// The manifest unpacks, a later entry does not: nothing of the pack is
// installed from what was written before the failure.
TEST_F(ContentPackInstall, APackThatFailsToUnpackIsNeverInstalled)
{
    const QString zip = home.file(QStringLiteral("downloads/torn.vmcp"));
    const QByteArray media(4000, 'm');
    // The manifest comes first, so it can already be on disk when the clip fails.
    writeStoredZip(zip, {{"manifest.json", manifest(12, "Torn", "1.0")}, {"clip.mp4", media}});
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Works only because the entry is stored uncompressed; a run of 4000 equal bytes is also long
    // enough not to be met by chance elsewhere in the archive.
    const qsizetype at = bytes.indexOf(media);
    ASSERT_GE(at, 0);
    // Halfway into the 4000 bytes, so names, sizes and headers stay intact and the archive still
    // opens; the fault appears only when the entry is read.
    bytes[at + 2000] = 'x'; // the entry's checksum no longer holds
    // readAll left the position at the end. Going back to 0 overwrites the file in place, and as
    // the length is unchanged no old bytes remain behind.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    ASSERT_TRUE(frame().ImportContentPackFiles({zip}));
    EXPECT_FALSE(CContentPackManager::Instance().IsInstalled(12));
    EXPECT_FALSE(QFileInfo::exists(online("Torn")));
    EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder()));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages.front().text.startsWith(QStringLiteral("The Content Pack file is damaged")))
        << dialogs().messages.front().text.toStdString();
}

TEST_F(ContentPackInstall, APackLargerThanTheFreeSpaceSaysNoSpaceLeft)
{
    SmallDisk disk(256);
    if (!disk.ok())
        GTEST_SKIP() << "no private file system can be mounted here";
    const QString zip = home.file(QStringLiteral("downloads/big.vmcp"));
    writeStoredZip(zip, {{"manifest.json", manifest(13, "Big", "1.0")}});
    {
        // A large entry, deflated to a few kilobytes.
        int code = 0;
        // Flag 0 opens the existing archive, so the clip is appended after the manifest. No
        // compression method is set here, so libzip's default applies.
        zip_t* archive = zip_open(QFile::encodeName(zip).constData(), 0, &code);
        ASSERT_NE(archive, nullptr);
        // 8 << 20 is 8388608 bytes. The buffer is borrowed by the archive and must live until the
        // zip_close below.
        static const QByteArray zeros(8 << 20, '\0');
        ASSERT_GE(zip_file_add(archive, "clip.mov", zip_source_buffer(archive, zeros.constData(), zip_uint64_t(zeros.size()), 0), 0),
                  0);
        ASSERT_EQ(zip_close(archive), 0);
    }
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk.path()));
    // The result is kept and asserted only after the variable is put back: a failed ASSERT returns
    // at once and would leave later tests with the small disk as their cache.
    const bool imported = frame().ImportContentPackFiles({zip});
    // Asked for while the small disk is still the cache, since the same call afterwards could name
    // another folder.
    const QString temp = CContentPackManager::PackTempFolder();
    qputenv("XDG_CACHE_HOME", cache);
    ASSERT_TRUE(imported);
    EXPECT_FALSE(CContentPackManager::Instance().IsInstalled(13));
    EXPECT_FALSE(QFileInfo::exists(temp));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages.front().text.startsWith(
        QStringLiteral("There is no space left on the disk to import the Content Pack.")))
        << dialogs().messages.front().text.toStdString();
}

// A pack whose manifest no longer reads once moved into place (here a link
// that leads elsewhere from there) is taken out again and said, never left
// half installed.
TEST_F(ContentPackInstall, APackWhoseManifestDoesNotReadInPlaceIsRemovedAndSaid)
{
    // Sets up by hand the state after unpacking, a pack folder inside the temp folder, because an
    // archive holding a link entry would be refused before this stage.
    const QString temp = CContentPackManager::PackTempFolder();
    const QString folder = temp + QStringLiteral("/Linked");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeTestFile(QFileInfo(temp).absolutePath() + QStringLiteral("/real-manifest.json"),
                              manifest(14, "Linked", "1.0")));
    // A relative link is resolved from the folder that holds it. From temp/Linked, ../../ leads to
    // the parent of the temp folder, where the real manifest was just written, so it reads here;
    // once the folder moves, the same text points from the new place.
    ASSERT_EQ(::symlink("../../real-manifest.json", QFile::encodeName(folder + QStringLiteral("/manifest.json")).constData()),
              0);
    ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/clip.txt"), "media"));

    QSignalSpy loaded(&frame(), &CMontaroFrame::contentPacksInstalled);
    frame().InstallContentPacks({folder});
    EXPECT_FALSE(CContentPackManager::Instance().IsInstalled(14));
    EXPECT_FALSE(QFileInfo::exists(online("Linked")));
    EXPECT_EQ(loaded.count(), 0);
    ASSERT_EQ(dialogs().messages.size(), 1u) << "the failure is said";
    EXPECT_TRUE(dialogs().messages.front().text.startsWith(QStringLiteral("The file is not a Content Pack")))
        << dialogs().messages.front().text.toStdString();
}

TEST_F(ContentPackInstall, TheLibraryTabsPackButtonsReachTheFrame)
{
    frame().CreatePanes();
    CMediaBinWnd* bin = frame().findChild<CMediaBinWnd*>();
    ASSERT_TRUE(bin);
    // Opened before the lookup, so that the tab's buttons are there to be found.
    bin->OnLibraryTab();
    auto buttonOf = [&](int id) -> CMoButton* {
        for (CMoButton* b : bin->findChildren<CMoButton*>())
            if (b->controlId() == id)
                return b;
        return nullptr;
    };
    CMoButton* download = buttonOf(34301);
    CMoButton* import = buttonOf(34302);
    ASSERT_TRUE(download && import);

    QList<QUrl> opened;
    // Stands in for the system's opener, so no browser starts. It records the address and reports
    // success.
    frame().SetUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    // The signal is emitted directly with the control's id, so what is tested is the wiring from
    // the button to the frame, not mouse handling.
    emit download->clicked(34301);
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), QStringLiteral("https"));

    // Has to be set before the click, because the file dialog is answered from this list while the
    // click is handled.
    dialogs().contentPackAnswers = {{packFile(QStringLiteral("eleven.vmcp"), manifest(11, "Eleven", "1.0"))}};
    emit import->clicked(34302);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs().contentPackCalls, 1);
    EXPECT_TRUE(CContentPackManager::Instance().IsInstalled(11));
    EXPECT_TRUE(QFileInfo::exists(online("Eleven") + QStringLiteral("/manifest.json")));
}
