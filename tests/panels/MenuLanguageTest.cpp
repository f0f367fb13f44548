// The panels' menus are built in code and take their texts from the
// language file in use; keys the file lacks keep their English defaults.
#include "PanelFixture.h"

#include "core/CMultiLanguage.h"
#include "panels/CPropertyAnimationWnd.h"
#include "panels/CPropertyBehaviorWnd.h"
#include "panels/CPropertyTransitionWnd.h"
#include "uicontrols/CModeSwitchBar.h"
#include "uicontrols/CSubMenuButton.h"

#include <QMenu>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Runs each test under a language file of its own. The language instance is shared by the whole
// process, so SetUp remembers the one in use and TearDown puts it back; otherwise later tests
// could read the translated texts. A test calls UseLanguage before looking up a panel or menu,
// since that call replaces the pane.
struct MenuLanguage : PanelFixture {
    std::shared_ptr<CMultiLanguage> before;
    void SetUp() override
    {
        PanelFixture::SetUp();
        before = CMultiLanguage::Instance();
    }
    void TearDown() override
    {
        CMultiLanguage::SetInstance(before);
        PanelFixture::TearDown();
    }
    // A language file of the given text, in use from now on, and a pane
    // built with it.
    void UseLanguage(const QByteArray& ini)
    {
        // ASSERT_TRUE returns without a value on failure, so this helper has to be void.
        ASSERT_TRUE(writeTestFile(home.file(QStringLiteral("program/Languages/videoeditor.ini")), ini));
        auto language = std::make_shared<CMultiLanguage>();
        // The file sits in Languages beside the program path given here, and FinishStartup then
        // picks it by name.
        ASSERT_TRUE(language->InitLanguageFolder(home.file(QStringLiteral("program/velmora-editor"))));
        language->FinishStartup(QStringLiteral("videoeditor.ini"));
        CMultiLanguage::SetInstance(language);
        // The fixture's pane was made under the earlier language, so the menus need a new one,
        // built after SetInstance. The assignment below destroys the old pane, which is why it is
        // detached first.
        doc->Detach(pane.get());
        pane = std::make_unique<CPropertyWnd>(PaneServices());
        doc->Attach(pane.get());
    }
    QMenu* TransitionMenu() const
    {
        auto* p = dynamic_cast<CPropertyTransitionWnd*>(pane->FindPanel(PropertyTypeId::Transition));
        // Null when the cast fails, so the test asserts the menu before using it.
        return p ? p->typeButton()->popupMenu() : nullptr;
    }
    QMenu* EasingMenu(int type) const
    {
        auto* p = dynamic_cast<CPropertyAnimationWnd*>(pane->FindPanel(type));
        return p ? p->easingButton()->popupMenu() : nullptr;
    }
};

TEST_F(MenuLanguage, TransitionAndEasingMenusTakeTheLanguageFilesTexts)
{
    // The bytes C3 A9 are é in UTF-8. The literal is split after them because a hex escape takes
    // in as many hex digits as follow, and the a of "aire" is one.
    UseLanguage("[LibraryTransition]\n"
                "IDS_LIBRARY_TRANSITION_CATEGORY_FADE=Fondus\n"
                "IDS_LIBRARY_TRANSITION_FADE=Fondu\n"
                "IDS_LIBRARY_TRANSITION_FADE_THROUGH_BLACK=Fondu au noir\n"
                "[TrackElementMenu]\n"
                "IDS_POPMENU_ANIMATION_EASING_LINEAR=Lin\xC3\xA9" "aire\n"
                "IDS_POPMENU_ANIMATION_BOUNCE=Rebond\n");
    // Checks the lookup by itself first: a missed key would give the fallback x, which tells a
    // file that was not loaded from a menu that ignores it.
    EXPECT_EQ(LoadLangString(QStringLiteral("LibraryTransition"), QStringLiteral("IDS_LIBRARY_TRANSITION_FADE"),
                             QStringLiteral("x")),
              QStringLiteral("Fondu"));
    QMenu* transitions = TransitionMenu();
    ASSERT_TRUE(transitions);
    ASSERT_EQ(transitions->actions().size(), 5);
    QAction* fades = transitions->actions()[0];
    EXPECT_EQ(fades->text(), QStringLiteral("Fondus"));
    ASSERT_TRUE(fades->menu());
    const QList<QAction*> kinds = fades->menu()->actions();
    ASSERT_EQ(kinds.size(), 3);
    EXPECT_EQ(kinds[0]->text(), QStringLiteral("Fondu"));
    EXPECT_EQ(kinds[1]->text(), QStringLiteral("Fondu au noir"));
    EXPECT_EQ(kinds[2]->text(), QStringLiteral("Fade to White")) << "a key the file lacks keeps its default";
    EXPECT_EQ(transitions->actions()[1]->text(), QStringLiteral("Movement"));

    for (int type : {PropertyTypeId::ImageAnimation, PropertyTypeId::TextAnimation}) {
        SCOPED_TRACE(type);
        QMenu* easing = EasingMenu(type);
        ASSERT_TRUE(easing);
        QStringList texts;
        // Separators are left out, so the list holds the five choices in menu order: two with
        // texts from the file, three with their English defaults.
        for (QAction* a : easing->actions())
            if (!a->isSeparator())
                texts << a->text();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Auto"), QStringLiteral("Exponential In/Out"),
                                      QString::fromUtf8("Lin\xC3\xA9" "aire"), QStringLiteral("Spring"),
                                      QStringLiteral("Rebond")}));
    }
}

TEST_F(MenuLanguage, TheBehaviourMovementMenuAndCaptionsTakeTheLanguageFilesTexts)
{
    // Sine has two keys with different texts, a short one for the menu entry and a full one for
    // the caption, so a mix-up between them shows.
    UseLanguage("[PropertyBehavior]\n"
                "IDS_PROPERTY_BEHAVIOR_MOVEMENT_BOUNCE=Rebond\n"
                "IDS_PROPERTY_BEHAVIOR_MOVEMENT_EASE_IN=Entr\xC3\xA9" "e\n"
                "IDS_PROPERTY_BEHAVIOR_MOVEMENT_SINE=Sinus\n"
                "IDS_PROPERTY_BEHAVIOR_MOVEMENT_EASE_IN_SINE=Entr\xC3\xA9" "e - Sinus\n"
                "IDS_PROPERTY_BEHAVIOR_TYPE_OUT=Sortie\n");
    auto* panel = dynamic_cast<CPropertyBehaviorWnd*>(pane->FindPanel(PropertyTypeId::Behavior));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->tabs()->Buttons()[2].text, QStringLiteral("Sortie"));
    EXPECT_EQ(panel->tabs()->Buttons()[1].text, QStringLiteral("During"));
    for (CPropertyBehaviorPage* page :
         std::initializer_list<CPropertyBehaviorPage*>{panel->inPage(), panel->duringPage(), panel->outPage()}) {
        SCOPED_TRACE(page->kind());
        QMenu* top = page->movementButton()->popupMenu();
        ASSERT_TRUE(top);
        ASSERT_EQ(top->actions().size(), 6);
        EXPECT_EQ(top->actions()[0]->text(), QStringLiteral("Rebond"));
        EXPECT_EQ(top->actions()[1]->text(), QStringLiteral("Ease Both"));
        QAction* easeIn = top->actions()[2];
        EXPECT_EQ(easeIn->text(), QString::fromUtf8("Entr\xC3\xA9" "e"));
        ASSERT_TRUE(easeIn->menu());
        EXPECT_EQ(easeIn->menu()->actions()[0]->text(), QStringLiteral("Sinus"));
        // The command number stays in the action's data whatever the text says, and the search
        // below uses the same 34094 to find the entry behind this menu item.
        EXPECT_EQ(easeIn->menu()->actions()[0]->data().toInt(), 34094);
        EXPECT_EQ(easeIn->menu()->actions()[1]->text(), QStringLiteral("Quad"));
        EXPECT_EQ(top->actions()[4]->text(), QStringLiteral("Linear"));
        // The caption shows an entry's full name.
        const auto& entries = BehaviorMovementEntries();
        const auto sine = std::find_if(entries.begin(), entries.end(),
                                       [](const BehaviorMovementEntry& e) { return e.command == 34094; });
        // Must hold before sine is dereferenced, as find_if returns end() if no entry carries the
        // number.
        ASSERT_NE(sine, entries.end());
        EXPECT_EQ(LoadLangString(QStringLiteral("PropertyBehavior"), sine->key, sine->english),
                  QString::fromUtf8("Entr\xC3\xA9" "e - Sinus"));
    }
}

} // namespace
