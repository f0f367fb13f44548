/*
 * Pins down how texts are looked up in an INI file beside the program, and what comes back when a
 * text is not found. The fixture derives the file path from a program path in a temporary home;
 * the tests write that file and read it back through GetString. IniProfile keeps a cache shared by
 * the whole process, so it is cleared before each fixture test and after each write made through
 * the fixture. The last test works through the shared instance instead and removes it at its end.
 */
#include "common/TempDir.h"
#include "core/CMultiLanguage.h"
#include "platform/IniProfile.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QByteArray utf16le(const QString& text)
{
    // The byte order mark comes first in the output and tells the reader which encoding follows.
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc(text);
}

struct LanguageFixture : ::testing::Test {
    TempHome home;
    CMultiLanguage lang;
    void SetUp() override
    {
        platform::IniProfile::clearCache();
        // The folder must be set before anything is written, since writeLanguage takes its target
        // from lang.filePath().
        ASSERT_TRUE(lang.InitLanguageFolder(home.file("bin/velmora-editor")));
        lang.FinishStartup();
    }
    void writeLanguage(const QByteArray& bytes)
    {
        ASSERT_TRUE(writeTestFile(lang.filePath(), bytes));
        // Without this the next lookup could be answered from the file's previous contents.
        platform::IniProfile::clearCache();
    }
};

} // namespace

TEST_F(LanguageFixture, StartupSetsTheEditorFileBesideTheProgram)
{
    EXPECT_EQ(lang.languageFolder(), home.file("bin/Languages"));
    EXPECT_EQ(lang.fileName(), "videoeditor.ini");
    EXPECT_EQ(lang.filePath(), home.file("bin/Languages/videoeditor.ini"));
    EXPECT_EQ(lang.languageCode(), "en");

    CMultiLanguage bare;
    // A program path without a folder part is refused and the folder stays empty. FinishStartup
    // still sets the file name, which is why the full path below starts with a bare slash.
    EXPECT_FALSE(bare.InitLanguageFolder("velmora-editor"));
    EXPECT_TRUE(bare.languageFolder().isEmpty());
    bare.FinishStartup();
    EXPECT_EQ(bare.filePath(), "/videoeditor.ini");
}

TEST_F(LanguageFixture, MissingFileGivesEveryDefault)
{
    EXPECT_EQ(lang.GetString("Common", "IDS_OK", "OK"), "OK");
    // Trailing blanks are dropped from a default text too, not only from stored ones.
    EXPECT_EQ(lang.GetString("Common", "IDS_TRAIL", "Close  "), "Close");
}

TEST_F(LanguageFixture, LookupRules)
{
    // Blanks around keys and values are dropped, but a closed pair of quotes is removed and keeps
    // the blanks inside it; a lone quote stays. The first "=" ends the key, so IDS_EQ gives "a=b".
    // Section names ignore case, which makes [common] a repeat of [Common].
    writeLanguage("; a comment\n"
                  "[Common]\n"
                  "IDS_OK = Fine \n"
                  "IDS_EMPTY=\n"
                  "IDS_QUOTED=\"  spaced  \"\n"
                  "IDS_HALF=\"open\n"
                  "ids_lower=lower key\n"
                  "IDS_EQ=a=b\n"
                  "[Menu]\n"
                  "IDS_OK=Menu OK\n"
                  "[common]\n"
                  "IDS_LATER=hidden\n");
    struct Case { const char* section; const char* key; const char* expected; };
    const Case cases[] = {
        {"Common", "IDS_OK", "Fine"},
        {"COMMON", "ids_ok", "Fine"},
        {"Common", "IDS_EMPTY", ""},
        {"Common", "IDS_QUOTED", "  spaced  "},
        {"Common", "IDS_HALF", "\"open"},
        {"Common", "IDS_LOWER", "lower key"},
        {"Common", "IDS_EQ", "a=b"},
        {"Menu", "IDS_OK", "Menu OK"},
        {"Common", "IDS_LATER", "default"},      // a repeated section stays hidden
        {"Common", "IDS_MISSING", "default"},
        {"Nowhere", "IDS_OK", "default"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lang.GetString(c.section, c.key, "default"), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;
}

TEST_F(LanguageFixture, LongTextsAreCutTo511)
{
    const QString stored(600, u'x');
    writeLanguage("[Common]\nIDS_LONG=" + stored.toUtf8() + "\n");
    // The cut is the same for a stored text and for a default: 600 characters come back as the
    // first 511.
    EXPECT_EQ(lang.GetString("Common", "IDS_LONG", "d"), stored.left(511));
    EXPECT_EQ(lang.GetString("Common", "IDS_NONE", QString(600, u'y')), QString(511, u'y'));
}

TEST_F(LanguageFixture, ReadsUtf16AndUtf8Files)
{
    const QString text = QString::fromUtf8("[Common]\r\nIDS_HELLO=Grüße 世界\r\n");
    writeLanguage(utf16le(text));
    EXPECT_EQ(lang.GetString("Common", "IDS_HELLO", "x"), QString::fromUtf8("Grüße 世界"));

    // The UTF-8 byte order mark stands directly before "[Common]" and must not hide that section
    // header.
    writeLanguage("\xEF\xBB\xBF[Common]\nIDS_HELLO=Ünïcode\n");
    EXPECT_EQ(lang.GetString("Common", "IDS_HELLO", "x"), QString::fromUtf8("Ünïcode"));
}

TEST_F(LanguageFixture, AChangedFileIsReadAgain)
{
    writeLanguage("[Common]\nIDS_A=first\n");
    EXPECT_EQ(lang.GetString("Common", "IDS_A", "x"), "first");
    writeLanguage("[Common]\nIDS_A=second, longer\n");
    EXPECT_EQ(lang.GetString("Common", "IDS_A", "x"), "second, longer");
}

TEST(LanguageInstance, CallSitesUseTheApplicationsFile)
{
    TempHome home;
    platform::IniProfile::clearCache();
    EXPECT_EQ(LoadLangString("Common", "IDS_OK", "OK"), "OK");
    auto lang = std::make_shared<CMultiLanguage>();
    lang->InitLanguageFolder(home.file("velmora-editor"));
    lang->FinishStartup();
    ASSERT_TRUE(writeTestFile(lang->filePath(), "[Common]\nIDS_OK=Okay\n"));
    CMultiLanguage::SetInstance(lang);
    EXPECT_EQ(LoadLangString("Common", "IDS_OK", "OK"), "Okay");
    // The instance is process-wide; left in place it would answer lookups in later tests.
    CMultiLanguage::SetInstance(nullptr);
}
