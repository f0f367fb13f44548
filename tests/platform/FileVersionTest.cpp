/*
 * Checks where a file's version comes from: the entry our plug-ins carry, the soname and file name
 * of other libraries, or nowhere for plain text, missing files and damaged ELF data. Tests that
 * need built plug-ins or an installed Qt skip themselves when those are absent. The choice among
 * translations is tested by itself, on plain lists.
 */
#include "platform/FileVersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::FileVersionInfo;

namespace {

QString pluginFolder()
{
    return QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/PlugIns");
}

} // namespace

TEST(FileVersion, OurPluginsAnswerThroughTheirVersionEntry)
{
    const QStringList plugins = QDir(pluginFolder()).entryList({QStringLiteral("*.kpl")}, QDir::Files);
    if (plugins.isEmpty())
        GTEST_SKIP() << "the plug-ins are not built";
    for (const QString& name : plugins) {
        FileVersionInfo info(pluginFolder() + QLatin1Char('/') + name);
        // Starting from -1 shows that all four numbers were written, since two of the expected
        // ones are 0.
        int a = -1, b = -1, c = -1, d = -1;
        ASSERT_EQ(info.GetFileVersion(&a, &b, &c, &d), 0) << name.toStdString();
        EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({1, 0, 0, 1})) << name.toStdString();
        char16_t company[64] = {};
        const int bytes = info.GetCompanyName(company, sizeof company);
        EXPECT_GT(bytes, 0) << name.toStdString();
        char16_t cut[5] = {u'#', u'#', u'#', u'#', u'#'};
        // Sizes are in bytes: 4 bytes hold two char16_t, so cut[0] and cut[1] are filled and
        // cut[2] must keep its '#'.
        EXPECT_EQ(info.GetCompanyName(cut, 4), 4) << "a short buffer gets the first bytes only";
        EXPECT_EQ(cut[2], u'#');
    }
}

TEST(FileVersion, LibrariesWithoutTheEntryGiveTheirSonameVersion)
{
    const QString qtCore = QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6");
    if (!QFile::exists(qtCore))
        GTEST_SKIP() << "no Qt library at the Debian path";
    EXPECT_EQ(FileVersionInfo::ReadSoname(qtCore), QByteArray("libQt6Core.so.6"));
    FileVersionInfo info(qtCore);
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(info.GetFileVersion(&a, &b, &c, &d), 0);
    EXPECT_EQ(a, QT_VERSION_MAJOR);
    // The soname ends in 6 and carries no minor number. The comparison also assumes that the
    // installed library is the Qt these tests were built with.
    EXPECT_EQ(b, QT_VERSION_MINOR) << "the file name says more than the soname";
    EXPECT_EQ(info.GetCompanyName(nullptr, 0), 0);
}

TEST(FileVersion, FilesWithoutVersionsAndDamagedElf)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The enclosing block closes the file, which writes out QFile's buffer before the file is
        // examined.
        f.write("plain text");
    }
    FileVersionInfo none(text);
    EXPECT_EQ(none.status(), FileVersionInfo::NoVersionInfo);
    int a = 0, b = 0, c = 0, d = 0;
    // The return value is 0 for success and 1 for no version, the reverse of a bool.
    EXPECT_EQ(none.GetFileVersion(&a, &b, &c, &d), 1);
    EXPECT_EQ(none.GetCompanyName(nullptr, 0), 0);
    EXPECT_EQ(FileVersionInfo(dir.filePath("missing.so")).status(), FileVersionInfo::NoVersionInfo);

    // An ELF header whose section table points past the end.
    QByteArray elf(64, '\0');
    // The literal is split because E is a hex digit: written together, \x7fE would be read as one
    // escape.
    std::memcpy(elf.data(), "\x7f" "ELF", 4);
    elf[4] = 2;   // 64-bit
    elf[5] = 1;   // little-endian
    // The table is said to start at 1 GiB in a file of 64 bytes, so a reader that trusted the
    // offset would leave the data. The 30 entries of 64 bytes make the header otherwise plausible.
    const std::uint64_t shoff = 1u << 30;
    std::memcpy(elf.data() + 0x28, &shoff, 8);
    const std::uint16_t shentsize = 64, shnum = 30;
    std::memcpy(elf.data() + 0x3A, &shentsize, 2);
    std::memcpy(elf.data() + 0x3C, &shnum, 2);
    // The name ends like a version, 1.2, but must not be enough to give a damaged file one.
    const QString bad = dir.filePath("libbad.so.1.2");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(elf);
    }
    EXPECT_TRUE(FileVersionInfo::ReadSoname(bad).isEmpty());
    EXPECT_EQ(FileVersionInfo(bad).status(), FileVersionInfo::NoVersionInfo);
}

TEST(FileVersion, TranslationThatFitsTheUserBest)
{
    using T = FileVersionInfo::Translation;
    // The first entry matches only 1252 and the second only 0x0407; index 1 shows that the first
    // number of a pair outweighs the second.
    EXPECT_EQ(FileVersionInfo::ChooseTranslation({T{0x0409, 1252}, T{0x0407, 1200}}, 0x0407, 1252), 1);
    // Neither entry matches 0x0409 in full, but 0x0809 shares its low byte 09 and beats 0x0000.
    EXPECT_EQ(FileVersionInfo::ChooseTranslation({T{0x0000, 1252}, T{0x0809, 1252}}, 0x0409, 1252), 1);
    EXPECT_EQ(FileVersionInfo::ChooseTranslation({T{0x0409, 1252}, T{0x0409, 1252}}, 0x0409, 1252), 0)
        << "a later entry must score strictly higher";
    EXPECT_EQ(FileVersionInfo::ChooseTranslation({}, 0x0409, 1252), -1);
}
