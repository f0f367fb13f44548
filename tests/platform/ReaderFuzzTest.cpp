/*
 * Replays fixed seeds through the two fuzz entries, so that their rules are checked in an ordinary
 * test run. The language-file seeds are written by hand in several encodings. The main settings
 * seed is produced by the settings code itself: values are stored, flushed, and the file's bytes
 * read back. That seed must first pass through the entry unaltered, with its values counted,
 * before the replay starts from it.
 */
#include "common/FuzzCorpus.h"
#include "common/TempDir.h"

#include "../../fuzz/LanguageFileFuzzEntry.h"
#include "../../fuzz/SettingsFuzzEntry.h"

#include <QFile>
#include <gtest/gtest.h>

// The language-file and settings fuzz targets' entries over fixed corpora:
// a crash or leak shows under the sanitizer build, a broken rule as a failure.
TEST(PlatformReaderFuzz, LanguageFileEntryOverAFixedCorpus)
{
    // Builds the UTF-16 seed by hand: the mark FF FE, then each unit with its low byte first, so
    // 'O' (0x4F) becomes 4F 00.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QStringLiteral("[Common]\r\nIDS_OK=OK\r\n[LibraryAdvance]\r\nIDS_ADVANCE_CLIP_SPEED=Vitesse\r\n"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // The first seed mixes quoting styles and repeats a section name in another case; the others
    // bring in a UTF-8 mark with four-byte characters, and UTF-16.
    const std::vector<QByteArray> seeds = {
        "; language file\n[Common]\nIDS_OK = \"OK\" \nIDS_CANCEL='Cancel'\n\n[LibraryAdvance]\n"
        "IDS_ADVANCE_CLIP_SPEED=Clip Speed\n[common]\nIDS_OK=second section is ignored\n",
        "\xEF\xBB\xBF[a]\na=\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F"
        "\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n",
        utf16,
    };
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 800, 0x13198A2E03707344ull,
        [](const QByteArray& in) { return FuzzLanguageFileOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size())); },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(200).toStdString();
}

TEST(PlatformReaderFuzz, SettingsEntryOverAFixedCorpus)
{
    TempHome home;
    // A settings file as the program writes it, with values of every type.
    QByteArray written;
    {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser,
                                               QStringLiteral("Software\\FuzzSeed\\Product"), true);
        ASSERT_TRUE(key);
        key->setValue(QStringLiteral("enable"), platform::SettingsValue::fromDword(1));
        key->setValue(QStringLiteral("name"), platform::SettingsValue::fromString(QStringLiteral("a = b; \"c\"")));
        // The explicit length is needed because the data starts with a zero byte, which would
        // otherwise end the string at once.
        key->setValue(QStringLiteral("blob"), platform::SettingsValue::fromBinary(QByteArray("\x00\x01\xFF", 3)));
        key->setValue(QStringLiteral("list"),
                      platform::SettingsValue::fromList({QStringLiteral("one"), QStringLiteral("two, three")}));
        auto child = key->openChild(QStringLiteral("Sub\\Deeper"), true);
        ASSERT_TRUE(child);
        child->setValue(QStringLiteral("x"), platform::SettingsValue::fromDword(7));
        // Both flushes come before the read below, since the seed is taken from the file on disk
        // and not from the key objects.
        ASSERT_EQ(child->flush(), 0);
        ASSERT_EQ(key->flush(), 0);
        QFile f(key->filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        written = f.readAll();
    }
    ASSERT_FALSE(written.isEmpty());
    // The doubled backslashes put a backslash and a digit into the text, not a real zero byte.
    const std::vector<QByteArray> seeds = {written, "[General]\nx=@ByteArray(\\0\\x1)\n[a%2Fb]\ny=@Variant(\\0)\n"};
    // The entry reads the seed as the program wrote it.
    int read = 0;
    ASSERT_TRUE(FuzzSettingsOnce(reinterpret_cast<const std::uint8_t*>(written.constData()), std::size_t(written.size()), &read));
    // Four values in the key plus x in its child make 5, so the child's value has to be in the
    // same file.
    EXPECT_EQ(read, 5);
    QByteArray failed;
    const int failures = fuzzcorpus::Replay(
        seeds, 150, 0xA4093822299F31D0ull,
        [](const QByteArray& in) { return FuzzSettingsOnce(reinterpret_cast<const std::uint8_t*>(in.constData()), std::size_t(in.size())); },
        &failed);
    EXPECT_EQ(failures, 0) << failed.left(200).toStdString();
}
