/*
 * Checks how the language manager maps language ids to command ids, scans a folder for Qt
 * translation files and loads one of them into the application. A scan fills a map keyed by
 * language id and also sets the current language id, while loading is a separate step that accepts
 * just the languages in the command table. The tests therefore scan first and then load. Two of
 * them need Qt's own translation files and skip themselves when these are not installed.
 */
#include "core/CCodejockLanguageManger.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using M = CCodejockLanguageManger;

TEST(ToolkitLanguage, SixLanguageTableBothWays)
{
    const std::pair<std::uint16_t, int> rows[] = {{0x0804, 35202}, {0x0404, 35203}, {0x0409, 35208},
                                                  {0x040C, 35211}, {0x0407, 35212}, {0x0411, 35217}};
    for (const auto& [lang, cmd] : rows) {
        EXPECT_EQ(M::CommandForLanguage(lang), cmd);
        EXPECT_EQ(M::LanguageForCommand(cmd), lang);
    }
    // In both directions 0 stands for "no entry", so callers have to test for it before using the
    // result.
    EXPECT_EQ(M::CommandForLanguage(0x0410), 0) << "Italian is not in the table";
    EXPECT_EQ(M::LanguageForCommand(35209), 0);
    EXPECT_EQ(M::LanguageIdOfLocale("zh_TW"), 0x0404);
    // Austrian German falls back to the one German entry, whereas Chinese keeps its region, since
    // 0x0404 and 0x0804 are separate rows.
    EXPECT_EQ(M::LanguageIdOfLocale("de_AT"), 0x0407);
    EXPECT_EQ(M::LanguageIdOfLocale("xx"), 0);
}

TEST(ToolkitLanguage, QtsOwnTranslationsLoadForTableLanguagesOnly)
{
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(qtFolder + "/qtbase_de.qm"))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    M manager;
    ASSERT_TRUE(manager.ScanLanguageLibraries());
    ASSERT_TRUE(manager.libraries().count(0x0407));
    EXPECT_EQ(manager.libraries().at(0x0407).commandId, 35212);
    ASSERT_TRUE(manager.libraries().count(0x0410));
    // A language outside the table still gets a map entry, with command id 0. Being in the map is
    // thus no promise that it can be loaded.
    EXPECT_EQ(manager.libraries().at(0x0410).commandId, 0) << "scanned into the map";
    EXPECT_FALSE(manager.LoadForLanguage(0x0410)) << "but never loaded";
    EXPECT_FALSE(manager.isLoaded());

    ASSERT_TRUE(manager.LoadForLanguage(0x0407));
    EXPECT_EQ(manager.languageId(), 0x0407);
    EXPECT_TRUE(manager.isLoaded());
    // A standard text of the toolkit now reads in German.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    // The lookup goes through QCoreApplication, so it proves that the translator was really
    // installed and not just read.
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
    ASSERT_TRUE(manager.LoadForLanguage(0x0411));
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"))
        << "the previous language is removed";
}

TEST(ToolkitLanguage, AMissingOrDamagedFileLoadsNothing)
{
    QTemporaryDir dir;
    {
        // The inner block closes the file, which flushes its bytes to disk before the scan looks
        // at it.
        QFile bad(dir.filePath("qtbase_fr.qm"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a translation");
    }
    M manager;
    // The scan succeeds although its one file is unusable: a damaged file is left out of the map
    // and is no error for the folder.
    ASSERT_TRUE(manager.ScanLanguageLibraries(dir.path()));
    EXPECT_TRUE(manager.libraries().empty());
    EXPECT_FALSE(manager.LoadLanguageLibrary(dir.filePath("qtbase_fr.qm")));
    EXPECT_EQ(manager.languageId(), 0);
    EXPECT_FALSE(manager.LoadForLanguage(0x040C));
}

TEST(ToolkitLanguage, TheLastFileFoundGivesTheLanguageThatStartUpLoads)
{
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(qtFolder + "/qtbase_de.qm") || !QFile::exists(qtFolder + "/qtbase_it.qm"))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    struct Case {
        QStringList files;
        std::uint16_t language;
        bool loads;
    };
    // With German and Italian present the scan ends on 0x0410, and the load at start-up is then
    // refused even though German was available. An empty folder leaves the id at 0, which loads
    // nothing either.
    const Case cases[] = {
        {{"qtbase_de.qm"}, 0x0407, true},
        // Italian comes after German by name and is outside the table.
        {{"qtbase_de.qm", "qtbase_it.qm"}, 0x0410, false},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir languages;
        for (const QString& f : c.files)
            ASSERT_TRUE(QFile::copy(qtFolder + "/" + f, languages.filePath(f)));
        M manager;
        ASSERT_TRUE(manager.ScanLanguageLibraries(languages.path()));
        // Nothing has been loaded at this point, so the id comes from the scan alone.
        EXPECT_EQ(manager.languageId(), c.language) << c.files.join(',').toStdString();
        EXPECT_EQ(manager.LoadForLanguage(manager.languageId()), c.loads) << c.files.join(',').toStdString();
        EXPECT_EQ(manager.isLoaded(), c.loads);
    }
}
