#include "FrameFixture.h"

#include "library/CContentPackManager.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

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
