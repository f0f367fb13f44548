/*
 * Checks how menu labels and shortcuts are built from a language lookup, first on the text
 * functions alone and then on a real frame. The plain tests feed an in-memory lookup to
 * MenuItemText() with entries found by FindMenuText(). The fixture tests install a language file,
 * build the frame with makeFrame() and read the texts back from its actions and submenus. Language
 * file and options have to be set before makeFrame(), since the labels are checked straight after
 * it.
 */
#include "FrameFixture.h"

#include "app/MenuText.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "library/CTabPage.h"

#include <QMenu>
#include <QMenuBar>
#include <map>

namespace {

using F = CMontaroFrame;

// A language file made of the given lines.
LanguageLookup lookupOf(std::map<QString, QString> lines)
{
    // The map is captured by value, so the returned function stays usable after lookupOf() has
    // ended. A key that is present with an empty text returns that empty text; only an absent key
    // gives the fallback.
    return [lines](const QString& section, const QString& key, const QString& fallback) {
        auto it = lines.find(section + u'/' + key);
        return it == lines.end() ? fallback : it->second;
    };
}

TEST(MenuText, LabelsAndShortcutsComeFromTheirKeysOrTheirDefaults)
{
    // The keys must match letter for letter, including the one ending in SHORTCUR. Produce has a
    // shortcut under two sections: the expected "Ctrl+Maj+P" shows that Application_Title is read
    // and the Menu entry is ignored, while its absent label falls back to "Produce and Share...".
    const LanguageLookup lookup = lookupOf({
        {"Menu/IDS_FILE_NEWPROJECT", "Nouveau projet"},
        {"Menu/IDS_FILE_SAVEPROJECT_SHORTCUT", ""},
        {"Application_Title/IDS_APPLICATION_TITLE_PRODUCE_SHORTCUT", "Ctrl+Maj+P"},
        {"Menu/IDS_FILE_PRODUCE_SHORTCUT", "wrong key"},
        {"Menu/IDS_VIEW_MENU_TIMELINE_NEXT_EDIT_SHORTCUR", "Bas"},
        {"TrackElementMenu/IDS_POPMENU_COPY_FILTERS", "Copier les filtres"},
    });
    struct Case {
        int id;
        QString text;
    } cases[] = {
        {F::ID_NEW_PROJECT, "Nouveau projet\tCtrl+N"},
        // An empty shortcut text still leaves the tab.
        {F::ID_SAVE_PROJECT, "Save Project\t"},
        {F::ID_SAVE_PROJECT_AS, "Save Project as..."},
        {F::ID_PRODUCE, "Produce and Share...\tCtrl+Maj+P"},
        {F::ID_NEXT_EDIT, "Next Edit\tBas"},
        {F::ID_COPY_FILTERS, "Copier les filtres"},
        {F::ID_REMOVE_ALL_FROM_TIMELINE, "Remove All from Timeline\tCtrl+Alt+T"},
        {F::ID_HELP_CONTENTS, "Help &Contents\tF1"},
    };
    for (const Case& c : cases) {
        const MenuTextEntry* entry = FindMenuText(c.id);
        // Stops the test before a null entry is dereferenced below.
        ASSERT_TRUE(entry) << c.id;
        EXPECT_EQ(MenuItemText(*entry, lookup), c.text) << c.id;
    }
    // Items without keys keep their own text.
    EXPECT_FALSE(FindMenuText(F::ID_QUALITY_FULL + 1));
    EXPECT_FALSE(FindMenuText(F::ID_DISPLAY_25));
}

TEST(MenuText, StateItemsTakeTheLabelOfTheirState)
{
    // With no lines in the lookup, each text below is the built-in default, so only the two flags
    // can change the label.
    const LanguageLookup lookup = lookupOf({});
    EXPECT_EQ(MenuItemText(*FindMenuText(F::ID_SHOW_CONTENT_PANE, true, false), lookup),
              QStringLiteral("Hide Content Pane\tCtrl+1"));
    EXPECT_EQ(MenuItemText(*FindMenuText(F::ID_SHOW_CONTENT_PANE, false, false), lookup),
              QStringLiteral("Show Content Pane\tCtrl+1"));
    EXPECT_EQ(MenuItemText(*FindMenuText(F::ID_DETACH_CANVAS, true, false), lookup),
              QStringLiteral("Detach Display Area"));
    EXPECT_EQ(MenuItemText(*FindMenuText(F::ID_DETACH_CANVAS, true, true), lookup),
              QStringLiteral("Reattach Display Area"));
}

// Leaves the frame unbuilt so that a test can still change options first. The language file
// translates only some keys, which lets one frame show translated and default texts side by side.
class MenuLocalisation : public LanguageFrameTest {
protected:
    void SetUp() override
    {
        LanguageFrameTest::SetUp();
        useLanguageFile("[Menu]\nIDS_FILE_NEWPROJECT=Nouveau projet\nIDS_FILE_NEWPROJECT_SHORTCUT=Ctrl+N\n"
                        "IDS_FILE_IMPORT=Importer\nIDS_EDIT_MENU_SELECT=Choisir\n"
                        "IDS_FILE_RECENTPROJECTS=Projets récents\n");
    }
    QMenu* submenu(int id)
    {
        // Matches on the id stored in the menu's action, because the titles change with the
        // language.
        for (QMenu* menu : frame().MenuBar()->findChildren<QMenu*>())
            if (menu->menuAction()->data().toInt() == id)
                return menu;
        return nullptr;
    }
};

TEST_F(MenuLocalisation, TheFrameRelabelsItemsAndKeepsItsSubmenus)
{
    makeFrame();
    EXPECT_EQ(frame().Action(F::ID_NEW_PROJECT)->text(), QStringLiteral("Nouveau projet\tCtrl+N"));
    EXPECT_EQ(frame().Action(F::ID_UNDO)->text(), QStringLiteral("Undo\tCtrl+Z"));
    EXPECT_EQ(frame().Action(F::ID_SHOW_CONTENT_PANE)->text(), QStringLiteral("Hide Content Pane\tCtrl+1"));
    // Relabelled items keep their commands and their keys.
    EXPECT_EQ(frame().Action(F::ID_NEW_PROJECT)->data().toInt(), int(F::ID_NEW_PROJECT));
    // The key binding is checked apart from the text, as the "Ctrl+N" after the tab is only part
    // of the label.
    EXPECT_EQ(frame().Action(F::ID_NEW_PROJECT)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));

    ASSERT_TRUE(frame().RecentProjectsMenu());
    EXPECT_EQ(frame().RecentProjectsMenu()->title(), QStringLiteral("Projets récents"));
    EXPECT_EQ(frame().RecentProjectsMenu()->menuAction()->data().toInt(), int(kSubmenuRecentProjects));
    struct Case {
        int id;
        QString title;
        int holds;
    } cases[] = {
        {kSubmenuImport, "Importer", F::ID_IMPORT_MEDIA},
        {kSubmenuSelect, "Choisir", F::ID_SELECT_ALL},
        {kSubmenuDisplayArea, "Display Area", F::ID_CANVAS_ZOOM_IN},
        {kSubmenuTimeline, "Timeline", F::ID_TIMELINE_FIT},
        {kSubmenuPlaybackQuality, "Playback Quality", F::ID_QUALITY_FULL},
    };
    for (const Case& c : cases) {
        QMenu* menu = submenu(c.id);
        ASSERT_TRUE(menu) << c.id;
        EXPECT_EQ(menu->title(), c.title);
        // Finding the command inside proves that the retitled menu is the one holding the items,
        // not an empty one with the right title.
        EXPECT_TRUE(menu->actions().contains(frame().Action(c.holds))) << c.id;
    }
    // The playback qualities keep their own texts.
    EXPECT_EQ(frame().Action(F::ID_QUALITY_FULL + 1)->text(), QStringLiteral("1/2"));
}

TEST_F(MenuLocalisation, StartingWithTheContentPaneHiddenOffersToShowIt)
{
    {
        // The inner block ends the lock object's life before the frame is built.
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        generic.Get()->showTabpageContainer = 0;
    }
    makeFrame();
    EXPECT_EQ(frame().Action(F::ID_SHOW_CONTENT_PANE)->text(), QStringLiteral("Show Content Pane\tCtrl+1"));
}

} // namespace
