#include "common/TempDir.h"
#include "core/DualRegistryKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::SettingsError::kCantWrite;
using platform::SettingsError::kNotFound;
using platform::SettingsValue;

namespace {
const QString kKey = QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora");
}

TEST(SettingsStore, TypedValuesRoundTrip)
{
    TempHome home;
    const QString odd = QString::fromUtf8("a;b, c = \"d\" % / \\ ünï\ncode [x]");
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(key.HasWriteKey());
        EXPECT_EQ(key.SetDword("Number", 0xFFFFFFFFu), 0);
        EXPECT_EQ(key.SetString("Text", odd), 0);
        EXPECT_EQ(key.SetString("Empty", ""), 0);
        EXPECT_EQ(key.SetBinary("Blob", QByteArray("\0\x01\xFF", 3)), 0);
        EXPECT_EQ(key.SetMultiString("List", {"/p/a;b.vmpx", "/p/c,d.vmpx"}), 0);
        EXPECT_EQ(key.SetString("Odd/Name\\Here", "v"), 0);
        EXPECT_EQ(key.Close(), 0);
    }
    EXPECT_TRUE(QFileInfo(home.file("config/Kerbo Systems/Pixalto Velmora.ini")).isFile());

    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(key.QueryDword("Number", 1), 0xFFFFFFFFu);
    EXPECT_EQ(key.QueryString("Text").value_or("?"), odd);
    EXPECT_EQ(key.QueryString("Empty").value_or("?"), "");
    QByteArray blob;
    EXPECT_EQ(key.QueryValue("Blob", &blob), 0);
    EXPECT_EQ(blob, QByteArray("\0\x01\xFF", 3));
    QStringList list;
    EXPECT_EQ(key.QueryMultiString("List", &list), 0);
    EXPECT_EQ(list, (QStringList{"/p/a;b.vmpx", "/p/c,d.vmpx"}));
    EXPECT_EQ(key.QueryString("Odd/Name\\Here").value_or("?"), "v");
}

TEST(SettingsStore, QueriesFollowTheClassicRules)
{
    TempHome home;
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    key.SetString("Short", "a");          // 4 bytes with its terminator
    key.SetString("Long", "abcdef");
    key.SetMultiString("NoEntries", {});

    EXPECT_EQ(key.QueryDword("Missing", 42), 42u);
    EXPECT_EQ(key.QueryDword("Short", 42), 0x61u);   // read as its bytes
    EXPECT_EQ(key.QueryDword("Long", 42), 42u);      // does not fit four bytes
    EXPECT_FALSE(key.QueryString("Missing"));

    qint64 size = -1;
    EXPECT_EQ(key.QueryValue("Long", nullptr, &size), 0);
    EXPECT_EQ(size, 14); // six UTF-16 characters and the terminator
    EXPECT_EQ(key.QueryValue("Missing", nullptr, &size), kNotFound);

    QByteArray raw;
    key.QueryValue("NoEntries", &raw);
    EXPECT_EQ(raw, QByteArray(1, '\0'));
    QStringList list{"stale"};
    EXPECT_EQ(key.QueryMultiString("NoEntries", &list), 0);
    EXPECT_TRUE(list.isEmpty());

    QStringList subkeys;
    EXPECT_EQ(key.EnumSubKeys(&subkeys), 0);
    EXPECT_TRUE(subkeys.isEmpty());
    DualRegistryKey child;
    child.OpenSubKey(key, "Plugins\\Cache");
    EXPECT_EQ(child.SetDword("Count", 3), 0);
    child.Close();
    key.Close();
    key.Open(HKEY_CURRENT_USER, kKey);
    key.EnumSubKeys(&subkeys);
    EXPECT_EQ(subkeys, QStringList{"Plugins"});
    EXPECT_FALSE(key.QueryString("Count")); // the child's value stays in the child
}

TEST(SettingsStore, UnwritableStoreReportsInsteadOfPretending)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through read-only folders";
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("config/Kerbo Systems")));
    ASSERT_EQ(chmod(QFile::encodeName(home.file("config/Kerbo Systems")).constData(), 0500), 0);
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_FALSE(key.HasWriteKey());
    EXPECT_EQ(key.SetDword("X", 1), kCantWrite);
    chmod(QFile::encodeName(home.file("config/Kerbo Systems")).constData(), 0700);
}

TEST(SettingsStore, FileInTheWayMeansNoWriteKey)
{
    // Works as root too: a file where the maker's folder should be.
    TempHome home;
    ASSERT_TRUE(writeTestFile(home.file("config/Kerbo Systems"), "not a folder"));
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_FALSE(key.HasWriteKey());
    EXPECT_EQ(key.SetDword("X", 1), kCantWrite);
    EXPECT_EQ(key.QueryDword("X", 9), 9u);
    EXPECT_EQ(key.Close(), 0);
}

TEST(SettingsStore, MachineRootIsReadOnly)
{
    TempHome home;
    ASSERT_TRUE(writeTestFile(home.file("etc-xdg/Kerbo Systems/Burner.ini"), "Installed=\"dword:1\"\n"));
    DualRegistryKey key;
    EXPECT_EQ(key.OpenReadOnly(HKEY_LOCAL_MACHINE, "Software\\Kerbo Systems\\Burner"), 0);
    EXPECT_EQ(key.QueryDword("Installed", 0), 1u);
    EXPECT_EQ(key.SetDword("Installed", 2), kCantWrite);
    DualRegistryKey open;
    open.Open(HKEY_LOCAL_MACHINE, "Software\\Kerbo Systems\\Burner");
    EXPECT_FALSE(open.HasWriteKey());
    EXPECT_TRUE(open.HasReadKey());
}

TEST(SettingsStore, WritesOfAnotherProgramSurvive)
{
    TempHome home;
    const QString file = home.file("config/Kerbo Systems/Pixalto Velmora.ini");
    DualRegistryKey editor;
    editor.Open(HKEY_CURRENT_USER, kKey);
    editor.SetDword("EditorValue", 1);

    // Meanwhile the recorder writes its own value to the same file.
    ASSERT_TRUE(writeTestFile(file, "[General]\nScreenCaptureFrameRate=\"dword:30\"\n"));
    EXPECT_EQ(editor.Close(), 0);

    DualRegistryKey reader;
    reader.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(reader.QueryDword("EditorValue", 0), 1u);
    EXPECT_EQ(reader.QueryDword("ScreenCaptureFrameRate", 0), 30u);
    // Nothing but the file itself is left behind (the write went through a
    // temporary file and a rename).
    const QStringList entries = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries, QStringList{"Pixalto Velmora.ini"});
}

TEST(SettingsStore, UnsafeKeyPathsAreRefused)
{
    TempHome home;
    for (const char* bad : {"Software\\..\\..\\etc", "Software\\Kerbo Systems\\..", ""}) {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, QString::fromLatin1(bad));
        EXPECT_FALSE(key.HasWriteKey()) << bad;
        EXPECT_FALSE(key.HasReadKey()) << bad;
    }
}
