// The panels' menus are built in code and take their texts from the
// language file in use; keys the file lacks keep their English defaults.
#include "PanelFixture.h"

#include "core/CMultiLanguage.h"
#include "panels/CPropertyAnimationWnd.h"
#include "panels/CPropertyTransitionWnd.h"
#include "uicontrols/CSubMenuButton.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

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
        ASSERT_TRUE(writeTestFile(home.file(QStringLiteral("program/Languages/videoeditor.ini")), ini));
        auto language = std::make_shared<CMultiLanguage>();
        ASSERT_TRUE(language->InitLanguageFolder(home.file(QStringLiteral("program/velmora-editor"))));
        language->FinishStartup(QStringLiteral("videoeditor.ini"));
        CMultiLanguage::SetInstance(language);
        doc->Detach(pane.get());
        pane = std::make_unique<CPropertyWnd>(PaneServices());
        doc->Attach(pane.get());
    }
    QMenu* TransitionMenu() const
    {
        auto* p = dynamic_cast<CPropertyTransitionWnd*>(pane->FindPanel(PropertyTypeId::Transition));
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
    UseLanguage("[LibraryTransition]\n"
                "IDS_LIBRARY_TRANSITION_CATEGORY_FADE=Fondus\n"
                "IDS_LIBRARY_TRANSITION_FADE=Fondu\n"
                "IDS_LIBRARY_TRANSITION_FADE_THROUGH_BLACK=Fondu au noir\n"
                "[TrackElementMenu]\n"
                "IDS_POPMENU_ANIMATION_EASING_LINEAR=Lin\xC3\xA9" "aire\n"
                "IDS_POPMENU_ANIMATION_BOUNCE=Rebond\n");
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
        for (QAction* a : easing->actions())
            if (!a->isSeparator())
                texts << a->text();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Auto"), QStringLiteral("Exponential In/Out"),
                                      QString::fromUtf8("Lin\xC3\xA9" "aire"), QStringLiteral("Spring"),
                                      QStringLiteral("Rebond")}));
    }
}

} // namespace
