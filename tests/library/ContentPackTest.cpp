/*
 * Checks how content packs are judged, moved between folders and registered. The first tests cover
 * the plain rules for versions, pack names and paths; those after them follow a pack from its
 * manifest through the staging folder into OnlineContents and on to the scan that hands its
 * presets to other managers. Packs are written as small folders below a temporary home, often with
 * nothing but a manifest. The pack manager is a single shared object, so the fixture resets it
 * around each of its tests.
 */
#include "LibraryTestSupport.h"

#include "core/FileHelpers.h"
#include "document/ProjectContentPacks.h"
#include "library/CContentPackManager.h"
#include "model/properties/CTextStylePresetManager.h"
#include "model/CBehaviorPresetManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Fills the template in two steps: the id replaces both %1 marks, then the four texts go in
// together, so a percent sign inside one of them is not taken for a mark. Nothing is escaped. The
// content goes in without quotes, which lets a caller pass an array or some other wrong type on
// purpose.
QByteArray Manifest(int id, const QString& packName, const QString& version = QStringLiteral("1.0"),
                    const QString& minimum = QStringLiteral("5.0"), const QString& content = QStringLiteral("{}"))
{
    return QStringLiteral(R"({"id": %1, "language": "en", "title": "Pack %1", "pack_name": "%2", "version": "%3",
                             "minimum_required_version": "%4", "content": %5})")
        .arg(id)
        .arg(packName, version, minimum, content)
        .toUtf8();
}

// The temporary home is a member, so it exists before SetUp runs and is still there during
// TearDown, when the manager is reset.
class ContentPackTest : public ::testing::Test {
protected:
    void SetUp() override { CContentPackManager::Instance().Reset(); }
    void TearDown() override { CContentPackManager::Instance().Reset(); }
    // An unpacked pack in the staging folder under a folder name.
    QString Unpacked(const QString& folderName, const QByteArray& manifest)
    {
        // The folder name is free to differ from the pack_name in the manifest, as it does for an
        // archive unpacked under a temporary name.
        const QString folder = CContentPackManager::PackTempFolder() + QLatin1Char('/') + folderName;
        EXPECT_TRUE(writeTestFile(folder + QStringLiteral("/manifest.json"), manifest));
        return folder;
    }
    QString Installed(const QString& name, const QByteArray& manifest)
    {
        // Writes to disk only; the manager does not hear of the pack until a test calls
        // ScanInstalled.
        const QString folder = CContentPackManager::OnlineContentsFolder() + QLatin1Char('/') + name;
        EXPECT_TRUE(writeTestFile(folder + QStringLiteral("/manifest.json"), manifest));
        return folder;
    }
    TempHome home;
};

} // namespace

TEST(ContentPackRules, VersionsAreDottedDecimalsComparedByValue)
{
    struct Case {
        const char *a, *b;
        int result;
        bool valid;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1, true},   {"1.9", "1.10", -1, true},  {"1.9", "1.9", 0, true},
        {"5.0", "5.0", 0, true},    {"5.0.0.1", "5.0", 1, true}, {"5", "5.0.0", 0, true},
        {"1.a", "1.0", 0, false},   {"", "1", 0, false},         {"1..2", "1.2", 0, false},
        {"1.-2", "1.2", 0, false},  {" 1", "1", 0, false},
        {"1234567890123456789012345678901234567890", "1", 0, false}, // 40 digits
        {"999999999", "1", 1, true},
    };
    for (const Case& c : cases) {
        // Starts out false, so the valid cases prove that the function sets it.
        bool valid = false;
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b), &valid), c.result) << c.a;
        EXPECT_EQ(valid, c.valid) << c.a;
    }
}

TEST(ContentPackRules, PackNamesArePlainFolderNames)
{
    for (const char* good : {"Travel Pack", "pack_2.1", "A-b"})
        EXPECT_TRUE(IsSafePackName(QString::fromLatin1(good))) << good;
    // 300 characters is more than common file systems take for one name, which is usually 255 at
    // most.
    const QString tooLong(300, QLatin1Char('a'));
    // Beside the names that climb or hold a separator of either kind, this refuses a leading dot,
    // a line break, a colon and the empty name.
    for (const QString& bad : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QString(), tooLong, QStringLiteral(".hidden"), QStringLiteral("a\nb"),
                               QStringLiteral("x:y")})
        EXPECT_FALSE(IsSafePackName(bad)) << bad.toStdString();
}

TEST(ContentPackRules, ContentPathsStayInsideThePack)
{
    TempHome home;
    const QString pack = home.file(QStringLiteral("pack"));
    ASSERT_TRUE(writeTestFile(pack + QStringLiteral("/media/a.png"), "x"));
    ASSERT_TRUE(writeTestFile(home.file(QStringLiteral("secret.txt")), "x"));
    // The link's own path lies inside the pack, so comparing path texts would accept it; it must
    // be refused for where it leads.
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("secret.txt")), pack + QStringLiteral("/media/link.png")));
    EXPECT_EQ(ResolvePackPath(pack, QStringLiteral("./media/a.png")), pack + QStringLiteral("/media/a.png"));
    // Backslashes count as separators, so a path written in the Windows manner resolves to the
    // same file.
    EXPECT_EQ(ResolvePackPath(pack, QStringLiteral(".\\media\\a.png")), pack + QStringLiteral("/media/a.png"));
    // This file does not exist and is still resolved: the rule is about where a path lies, not
    // about what is there.
    EXPECT_EQ(ResolvePackPath(pack, QStringLiteral("media/later.png")), pack + QStringLiteral("/media/later.png"));
    // In media/../../secret.txt the first step up only returns to the pack folder and the second
    // leaves it, so the path has to be judged as a whole.
    for (const char* bad : {"/etc/passwd", "../secret.txt", "media/../../secret.txt", "..\\secret.txt",
                            "C:\\Windows\\x", "media/link.png", ""})
        EXPECT_FALSE(ResolvePackPath(pack, QString::fromLatin1(bad))) << bad;
}

TEST_F(ContentPackTest, DamagedManifestsAreInvalidWithoutAnError)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        int result;
    };
    const Case cases[] = {
        {"valid", Manifest(7, "Seven"), ManifestValid},
        {"null root", "null", ManifestInvalid},
        {"array root", "[1, 2]", ManifestInvalid},
        {"not JSON", "{\"id\": ", ManifestInvalid},
        {"id as text", QByteArray(Manifest(7, "Seven")).replace("\"id\": 7", "\"id\": \"7\""), ManifestInvalid},
        {"title as number", QByteArray(Manifest(7, "Seven")).replace("\"title\": \"Pack 7\"", "\"title\": 3"),
         ManifestInvalid},
        {"no pack name", QByteArray(Manifest(7, "Seven")).replace("\"pack_name\": \"Seven\",", ""), ManifestInvalid},
        {"pack name ..", Manifest(7, ".."), ManifestInvalid},
        {"pack name a/b", Manifest(7, "a/b"), ManifestInvalid},
        {"pack name empty", Manifest(7, ""), ManifestInvalid},
        {"pack name long", Manifest(7, QString(300, QLatin1Char('p'))), ManifestInvalid},
        {"version with letters", Manifest(7, "Seven", "1.0b"), ManifestInvalid},
        {"version of 40 digits", Manifest(7, "Seven", QString(40, QLatin1Char('9'))), ManifestInvalid},
        {"no content", QByteArray(Manifest(7, "Seven")).replace(", \"content\": {}", ""), ManifestInvalid},
        {"content not an object", Manifest(7, "Seven", "1.0", "5.0", "[]"), ManifestInvalid},
        {"minimum 5.0", Manifest(7, "Seven", "1.0", "5.0"), ManifestValid},
        {"minimum 5.0.0.1", Manifest(7, "Seven", "1.0", "5.0.0.1"), ManifestNeedsNewerProgram},
        {"comments", "// a pack\n" + Manifest(7, "Seven"), ManifestValid},
    };
    for (const Case& c : cases) {
        const QString path = home.file(QStringLiteral("m/manifest.json"));
        ASSERT_TRUE(writeTestFile(path, c.bytes));
        ContentPackInfo info;
        EXPECT_EQ(CContentPackManager::ParseManifest(path, &info), c.result) << c.what;
    }
    // Listed paths that leave the pack are left out, the others kept.
    const QString path = home.file(QStringLiteral("m/manifest.json"));
    // Of the four behaviour entries one is a good relative path, one is absolute, one climbs out
    // and one is a number.
    ASSERT_TRUE(writeTestFile(path, Manifest(7, "Seven", "1.0", "5.0",
                                             R"({"behavior": ["./b/one.json", "/etc/passwd", "../x.json", 5],
                                                 "overlay": "not a list"})")));
    ContentPackInfo info;
    ASSERT_EQ(CContentPackManager::ParseManifest(path, &info), ManifestValid);
    // The kept path is made absolute from the manifest's folder. The file itself was never
    // written, so a listed file need not exist for the manifest to be valid.
    EXPECT_EQ(info.contents[PackContentKind::Behavior], QStringList{home.file(QStringLiteral("m/b/one.json"))});
    // A value of the wrong type under one kind leaves that kind without an entry and does not
    // spoil the manifest.
    EXPECT_FALSE(info.contents.count(PackContentKind::Overlay));
}

TEST_F(ContentPackTest, PrepareAnswersNewUpgradeInstalledNewerAndInvalid)
{
    CContentPackManager& m = CContentPackManager::Instance();
    QString title, name;
    // The first call asks for the title and name; the later ones pass null for both, so these
    // outputs are optional.
    EXPECT_EQ(m.PrepareUnpackedPack(Unpacked(QStringLiteral("unzipped1"), Manifest(9, "Nine", "1.9")), &title, &name),
              PackNew);
    EXPECT_EQ(title, QStringLiteral("Pack 9"));
    EXPECT_EQ(name, QStringLiteral("Nine"));
    // Moved to its pack name inside the staging folder.
    EXPECT_TRUE(QFileInfo::exists(CContentPackManager::PackTempFolder() + QStringLiteral("/Nine/manifest.json")));
    EXPECT_FALSE(QFileInfo::exists(CContentPackManager::PackTempFolder() + QStringLiteral("/unzipped1")));

    ContentPackInfo installed;
    // The record is put in by hand with no folder on disk, so the answers below rest on id and
    // version alone.
    installed.id = 9;
    installed.version = QStringLiteral("1.9");
    m.AddInstalled(installed);
    // An upgrade by number, as 10 is above 9; comparing the versions as text would call it older.
    EXPECT_EQ(m.PrepareUnpackedPack(Unpacked(QStringLiteral("u2"), Manifest(9, "Nine", "1.10")), nullptr, nullptr),
              PackUpgrade);
    EXPECT_EQ(m.PrepareUnpackedPack(Unpacked(QStringLiteral("u3"), Manifest(9, "Nine", "1.9")), nullptr, nullptr),
              PackAlreadyInstalled);
    // This pack is also older than the installed 1.9, yet the answer names the program's version
    // as the obstacle.
    EXPECT_EQ(m.PrepareUnpackedPack(Unpacked(QStringLiteral("u4"), Manifest(9, "Nine", "1.0", "6.0")), nullptr,
                                    nullptr),
              PackNeedsNewerProgram);
    // An empty object is sound JSON but lacks the required fields, and a folder that does not
    // exist gets the same answer.
    EXPECT_EQ(m.PrepareUnpackedPack(Unpacked(QStringLiteral("u5"), "{}"), nullptr, nullptr), PackUnusable);
    EXPECT_EQ(m.PrepareUnpackedPack(home.file(QStringLiteral("nowhere")), nullptr, nullptr), PackUnusable);
}

TEST_F(ContentPackTest, HostileNamesNeverTouchAnythingOutsideThePackFolders)
{
    // Beside the staging folder lies what a ".." would reach.
    const QString sentinel = QFileInfo(CContentPackManager::PackTempFolder()).absolutePath() + "/keep/file.txt";
    // From the staging folder, both ../keep and a/../../keep lead to the folder of this file, so a
    // careless move or delete would hit it.
    ASSERT_TRUE(writeTestFile(sentinel, "mine"));
    CContentPackManager& m = CContentPackManager::Instance();
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("../keep"), QStringLiteral("a/../../keep"),
                                QStringLiteral("/tmp")}) {
        const QString folder = Unpacked(QStringLiteral("hostile"), Manifest(11, name));
        EXPECT_EQ(m.PrepareUnpackedPack(folder, nullptr, nullptr), PackUnusable) << name.toStdString();
        // A refused pack stays where it was unpacked; clearing it away is left to the caller.
        EXPECT_TRUE(QFileInfo::exists(folder)) << name.toStdString();
        // Removed so that the next name starts from a fresh folder.
        DeleteDirectoryTree(folder);
    }
    EXPECT_TRUE(QFileInfo::exists(sentinel));
    // A folder under a hostile name is not moved into OnlineContents.
    EXPECT_FALSE(MovePackToOnlineContents(home.file(QStringLiteral(".."))));
    EXPECT_TRUE(QFileInfo::exists(sentinel));
}

TEST_F(ContentPackTest, MoveReplacesAnInstalledPackWhole)
{
    // This is also the path where the fresh pack must arrive, since the move keeps the folder's
    // last name, Nine.
    const QString old = Installed(QStringLiteral("Nine"), Manifest(9, "Nine", "1.9"));
    // The stale file exists only in the old pack and new.json only in the fresh one, which tells
    // replacing from merging.
    ASSERT_TRUE(writeTestFile(old + QStringLiteral("/stale.json"), "old"));
    const QString fresh = Unpacked(QStringLiteral("Nine"), Manifest(9, "Nine", "1.10"));
    ASSERT_TRUE(writeTestFile(fresh + QStringLiteral("/new.json"), "new"));
    ASSERT_TRUE(MovePackToOnlineContents(fresh));
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/new.json")));
    EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("/stale.json"))); // replaced, not merged
    ContentPackInfo info;
    ASSERT_EQ(CContentPackManager::ParseManifest(old + QStringLiteral("/manifest.json"), &info), ManifestValid);
    EXPECT_EQ(info.version, QStringLiteral("1.10"));
    // Nothing of the swap is left beside it.
    EXPECT_EQ(QDir(CContentPackManager::OnlineContentsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                          QDir::Hidden),
              QStringList{QStringLiteral("Nine")});
}

TEST_F(ContentPackTest, ScanLoadsTheFirstPackOfAnIdAndItsBehaviours)
{
    const QString preset = R"({"id": 70001, "type": 0, "easingfunc": 1, "duration": 1.0, "speed": 0.5,
                               "default_caption": "Pack Bounce", "preview_video": "bounce.mp4",
                               "preview_thumbnail": "bounce.png", "preview_video_duration": 30})";
    const QString a = Installed(QStringLiteral("A Pack"),
                                Manifest(21, "A Pack", "1.0", "5.0", R"({"behavior": ["./presets/bounce.json"]})"));
    ASSERT_TRUE(writeTestFile(a + QStringLiteral("/presets/bounce.json"), preset.toUtf8()));
    // Its version is higher than that of A Pack, so being left out shows that the first pack of an
    // id wins and not the newest.
    Installed(QStringLiteral("B Pack"), Manifest(21, "B Pack", "2.0"));   // same id: left out
    Installed(QStringLiteral("C Pack"), Manifest(22, "C Pack", "1.0", "9.0")); // needs a newer program
    // A manifest that cannot be parsed must not stop the scan or reach the list.
    Installed(QStringLiteral("D Pack"), "{ broken");
    CContentPackManager& m = CContentPackManager::Instance();
    m.ScanInstalled();
    const auto installed = m.Installed();
    // One of the four folders is left: B repeats an id, C needs version 9.0 and D is broken.
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].packName, QStringLiteral("A Pack"));
    EXPECT_TRUE(m.IsInstalled(21));
    EXPECT_FALSE(m.IsInstalled(22));
    EXPECT_EQ(m.InstalledPackLines(), QStringList{QStringLiteral("Pack 21 - v1.0")});
    // The project side asks the same record.
    EXPECT_TRUE(ProjectContentPacks::Instance().IsInstalled(21));
    EXPECT_EQ(ProjectContentPacks::Instance().Title(21), QStringLiteral("Pack 21"));
    EXPECT_FALSE(ProjectContentPacks::Instance().IsInstalled(5));

    // The scan passes a pack's presets on to this second shared manager, which is asked here by
    // the id in the preset file.
    const BehaviorDataPtr loaded = CBehaviorPresetManager::Instance().Find(70001);
    ASSERT_TRUE(loaded);
    // The category is the id of the pack, 21, which is how a preset can be traced to it.
    EXPECT_EQ(loaded->category, 21);
    // The video name is resolved against the folder of the preset file, not against the root of
    // the pack.
    EXPECT_TRUE(loaded->previewVideo.startsWith(a + QStringLiteral("/presets/")));
}

TEST_F(ContentPackTest, InstalledListIsASnapshotForLoaders)
{
    CContentPackManager& m = CContentPackManager::Instance();
    ContentPackInfo one;
    one.id = 1;
    one.title = QStringLiteral("Zebra");
    one.version = QStringLiteral("2.0");
    m.AddInstalled(one);
    // A copy of its own, so a loader can walk it while packs are added; the later AddInstalled
    // must not show up in it.
    const std::vector<ContentPackInfo> snapshot = m.Installed();
    ContentPackInfo two = one;
    two.id = 2;
    two.title = QStringLiteral("Apple");
    m.AddInstalled(two); // arrives during a load
    EXPECT_EQ(snapshot.size(), 1u);
    // Apple was added second and comes first: the lines are sorted by title.
    EXPECT_EQ(m.InstalledPackLines(), (QStringList{QStringLiteral("Apple - v2.0"), QStringLiteral("Zebra - v2.0")}));
}

TEST_F(ContentPackTest, PendingUpgradesMoveInAndBrokenOnesGo)
{
    const QString upgrades = CContentPackManager::PackToUpgradeFolder();
    ASSERT_TRUE(writeTestFile(upgrades + QStringLiteral("/Nine/manifest.json"), Manifest(9, "Nine", "2.0")));
    // The manifest names an acceptable pack; it is the folder's leading dot that keeps this one
    // from moving in.
    ASSERT_TRUE(writeTestFile(upgrades + QStringLiteral("/.odd/manifest.json"), Manifest(10, "odd")));
    // The return value counts the packs that moved, so the refused folder is not in it.
    EXPECT_EQ(MovePendingPackUpgrades(), 1);
    EXPECT_TRUE(QFileInfo::exists(CContentPackManager::OnlineContentsFolder() + QStringLiteral("/Nine/manifest.json")));
    // The refused folder is deleted and not kept for another try. Without the Hidden flag the
    // dotted folder would not be listed and the check would prove nothing.
    EXPECT_TRUE(QDir(upgrades).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ContentPackTest, AnInstalledPacksTextStylesReachThePresetList)
{
    auto& presets = CTextStylePresetManager::Instance();
    // This list is shared by the whole process. It is emptied so that presets of earlier tests are
    // not taken for the pack's, and emptied again at the end for the tests that follow.
    presets.Clear();
    const QString a = Installed(QStringLiteral("Styles Pack"),
                                Manifest(31, "Styles Pack", "1.0", "5.0", R"({"textstyle": ["./styles/bold.json"]})"));
    ASSERT_TRUE(writeTestFile(a + QStringLiteral("/styles/bold.json"),
                              R"({"textStyleName": "Bold Pack Title", "id": 5, "textStyleImagePath": "./bold.png"})"));
    CContentPackManager::Instance().ScanInstalled();
    ASSERT_FALSE(presets.GetAll().empty());
    const TextItemPtr style = presets.GetAll().back();
    // The style file carries an id of its own, 5; the kind must be 31, the id from the manifest.
    EXPECT_EQ(style->style->textStyleDefault, 31) << "a pack preset's kind is its pack";
    // The picture's relative path starts from the styles folder, where the preset file lies.
    EXPECT_EQ(style->style->imagePath, a + QStringLiteral("/styles/bold.png"));
    presets.Clear();
}
