#include "FrameFixture.h"

#include "library/CContentPackManager.h"
#include "library/CMediaBinWnd.h"
#include "platform/ZipArchive.h"
#include "uicontrols/CMoButton.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>

#include <sys/stat.h>
#include <zip.h>

namespace {

QByteArray manifest(int id, const char* packName, const char* version)
{
    return QStringLiteral(R"({"id": %1, "language": "en", "title": "Pack %1", "pack_name": "%2", "version": "%3",
                             "minimum_required_version": "5.0", "content": {}})")
        .arg(id)
        .arg(QLatin1String(packName), QLatin1String(version))
        .toUtf8();
}

class ContentPackInstall : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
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
        const QString source = home.file(QStringLiteral("src/") + fileName + QStringLiteral("/manifest.json"));
        EXPECT_TRUE(writeTestFile(source, manifestBytes));
        const QString zip = home.file(QStringLiteral("downloads/") + fileName);
        QDir().mkpath(QFileInfo(zip).absolutePath());
        QString error;
        EXPECT_TRUE(platform::writeZipArchive(zip, {{source, QStringLiteral("manifest.json")}}, &error))
            << error.toStdString();
        return zip;
    }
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
    ASSERT_TRUE(frame().ImportContentPackFiles({file}));
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(online("Nine") + QStringLiteral("/manifest.json")));
    EXPECT_TRUE(CContentPackManager::Instance().IsInstalled(9));
    EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder()));
    EXPECT_EQ(loaded.count(), 1);

    ASSERT_TRUE(frame().ImportContentPackFiles({file}));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages.front().text, QStringLiteral("You already have this pack, or a newer version."));
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(ContentPackInstall, AnUpgradeWaitsForTheRestartAndTheOthersStillInstall)
{
    ASSERT_TRUE(frame().ImportContentPackFiles({packFile(QStringLiteral("nine.vmcp"), manifest(9, "Nine", "1.0"))}));
    QSignalSpy loaded(&frame(), &CMontaroFrame::contentPacksInstalled);
    const QString newer = packFile(QStringLiteral("nine2.vmcp"), manifest(9, "Nine", "2.0"));
    const QString fresh = packFile(QStringLiteral("ten.vmcp"), manifest(10, "Ten", "1.0"));
    const QString broken = home.file(QStringLiteral("downloads/broken.vmcp"));
    ASSERT_TRUE(writeTestFile(broken, "not an archive"));
    dialogs().messageAnswers = {1, 1, 1};
    ASSERT_TRUE(frame().ImportContentPackFiles({newer, broken, fresh}));

    EXPECT_TRUE(QFileInfo::exists(CContentPackManager::PackToUpgradeFolder() + QStringLiteral("/Nine/manifest.json")));
    EXPECT_TRUE(QFileInfo::exists(online("Ten") + QStringLiteral("/manifest.json")));
    EXPECT_TRUE(CContentPackManager::Instance().IsInstalled(10));
    ASSERT_FALSE(dialogs().messages.empty());
    EXPECT_EQ(dialogs().messages.front().text, QStringLiteral("Content Pack failed to import. Try to import again."));
    // Only the restart follows: no library refresh.
    EXPECT_EQ(loaded.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs().texts().join(u'|').contains(QStringLiteral("restart")))
        << dialogs().texts().join(u'|').toStdString();
}

// Archives another program could make, each with a good manifest beside one
// hostile entry: the unpacking refuses them before any pack folder reaches
// the pack manager, and nothing is written outside the pack folders.
TEST_F(ContentPackInstall, HostileArchivesAreRefusedWholeAndWriteNothingOutside)
{
    const QString outsideFile = home.file(QStringLiteral("outside/secret.txt"));
    ASSERT_TRUE(writeTestFile(outsideFile, "keep"));
    const QString absoluteTarget = home.file(QStringLiteral("outside/absolute.txt"));
    struct Case {
        const char* label;
        QByteArray entryName;
        QByteArray bytes;
        bool link;
    };
    const Case cases[] = {
        {"parent", "../escaped.txt", "escaped", false},
        {"nested parent", "content/../../escaped.txt", "escaped", false},
        {"absolute", QFile::encodeName(absoluteTarget), "escaped", false},
        {"link entry", "secret-link", QFile::encodeName(outsideFile), true},
    };
    int id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zip = home.file(QStringLiteral("downloads/hostile-%1.vmcp").arg(id));
        QDir().mkpath(QFileInfo(zip).absolutePath());
        const QByteArray good = manifest(id, "Hostile", "1.0");
        int code = 0;
        zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(archive, nullptr);
        zip_file_add(archive, "manifest.json", zip_source_buffer(archive, good.constData(), zip_uint64_t(good.size()), 0),
                     ZIP_FL_ENC_GUESS);
        const zip_int64_t index = zip_file_add(
            archive, c.entryName.constData(), zip_source_buffer(archive, c.bytes.constData(), zip_uint64_t(c.bytes.size()), 0),
            ZIP_FL_ENC_GUESS);
        ASSERT_GE(index, 0);
        if (c.link) {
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
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(CContentPackManager::PackTempFolder()).absolutePath()
                                       + QStringLiteral("/escaped.txt")));
        EXPECT_FALSE(QFileInfo::exists(absoluteTarget));
        ASSERT_FALSE(dialogs().messages.empty()) << "the refusal is said";
        EXPECT_EQ(dialogs().messages.front().text, QStringLiteral("Content Pack failed to import. Try to import again."));
        ++id;
    }
    QFile kept(outsideFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
}

TEST_F(ContentPackInstall, TheLibraryTabsPackButtonsReachTheFrame)
{
    frame().CreatePanes();
    CMediaBinWnd* bin = frame().findChild<CMediaBinWnd*>();
    ASSERT_TRUE(bin);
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
    frame().SetUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    emit download->clicked(34301);
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), QStringLiteral("https"));

    dialogs().contentPackAnswers = {{packFile(QStringLiteral("eleven.vmcp"), manifest(11, "Eleven", "1.0"))}};
    emit import->clicked(34302);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs().contentPackCalls, 1);
    EXPECT_TRUE(CContentPackManager::Instance().IsInstalled(11));
    EXPECT_TRUE(QFileInfo::exists(online("Eleven") + QStringLiteral("/manifest.json")));
}
