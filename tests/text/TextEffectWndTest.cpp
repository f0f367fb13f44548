// The effects dialog and its panels on a real text element: live changes,
// one step on OK, the opening look back on Cancel and Reset.
#include "TextFixture.h"

#include "composition/ElementPicture.h"
#include "pimage/CDIBFactory.h"
#include "text/CTextEffectPanelWnd.h"
#include "text/CTextEffectWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoSelectTreeWnd.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QDesktopServices>
#include <QPushButton>

namespace {

struct TextEffects : TextBoxFixture {
    SkinLoaded skin;
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        Bind(QStringLiteral("Glow"));
    }
    int Announced() const
    {
        return int(std::count(recorder.codes.begin(), recorder.codes.end(), int(Notification::TextEffectChanged)));
    }
};

TEST_F(TextEffects, OpensWithDefaultsOrTheStoredEffect)
{
    {
        CTextEffectWnd dialog(text);
        EXPECT_TRUE(dialog.Panel(0)->isVisibleTo(&dialog)) << "no effect on: inner glow first";
        EXPECT_EQ(dialog.Working().innerGlow.thickness, 30);
        EXPECT_EQ(dialog.Working().innerGlow.blendmode, 1);
        EXPECT_EQ(dialog.Working().innerGlow.enabled, 0);
        EXPECT_EQ(style().innerGlow.thickness, 0) << "the element is unchanged until the user acts";
        EXPECT_FALSE(dialog.EffectList()->GetNodeState(0));
        dialog.reject();
    }
    style().shadow = {1, 7, 9, 50, 120.0f, 0xFF};
    CTextEffectWnd dialog(text);
    EXPECT_TRUE(dialog.Panel(5)->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.Panel(0)->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.EffectList()->GetNodeState(5));
    EXPECT_EQ(dialog.Working().shadow.distance, 9) << "an effect that is on keeps its values";
    dialog.reject();
}

TEST_F(TextEffects, LiveChangesThenOkRecordOneStep)
{
    CTextEffectWnd dialog(text);
    dialog.show();
    EXPECT_FALSE(dialog.ResetButton()->isVisible());
    struct Edit {
        int panel, row;
        float value;
        std::function<float(const CTextStyleData&)> field;
        float expected;
    };
    const Edit edits[] = {
        {0, 2, 250, [](const CTextStyleData& s) { return float(s.innerGlow.thickness); }, 200},
        {1, 2, 400, [](const CTextStyleData& s) { return s.innerShadow.angle; }, 359.9f},
        {2, 0, 55, [](const CTextStyleData& s) { return float(s.bevel.elevation); }, 55},
        {3, 0, float(0x00FF00), [](const CTextStyleData& s) { return float(s.outline.color); }, float(0x00FF00)},
        {4, 0, -5, [](const CTextStyleData& s) { return float(s.blur.strength); }, 0},
        {5, 4, 60, [](const CTextStyleData& s) { return float(s.shadow.opacity); }, 60},
    };
    for (const Edit& e : edits) {
        Reset();
        dialog.Panel(e.panel)->SetRowValue(e.row, e.value);
        EXPECT_FLOAT_EQ(e.field(style()), e.expected) << "panel " << e.panel;
        EXPECT_EQ(Announced(), 1) << "panel " << e.panel;
        EXPECT_TRUE(dialog.EffectList()->GetNodeState(e.panel)) << "a change switches the effect on";
    }
    EXPECT_TRUE(dialog.ResetButton()->isVisible());
    EXPECT_EQ(style().innerGlow.enabled, 1);
    EXPECT_EQ(history.UndoCount(), 0) << "live changes record nothing";

    dialog.SetEffectOn(2, false);
    EXPECT_EQ(style().bevel.enabled, 0);
    EXPECT_EQ(style().bevel.elevation, 55) << "off keeps the values";

    for (int i = 0; i < 6; ++i) {
        dialog.EffectList()->ClearSelection();
        dialog.EffectList()->SetNodeSelected(i, true);
        dialog.ShowPanel(i);
        QImage picture(dialog.size(), QImage::Format_ARGB32);
        dialog.render(&picture);
        EXPECT_TRUE(picture.save(ArtifactFolder() + QStringLiteral("/effects-dialog-%1.png").arg(i)));
    }

    dialog.accept();
    ASSERT_EQ(history.UndoCount(), 1);
    EXPECT_EQ(history.LastUndo()->GetName(), "COMMAND: EDIT_TEXT_STYLE_DATA_TEXT_EFFECT");
    history.Undo();
    EXPECT_EQ(style().innerGlow.enabled, 0);
    EXPECT_EQ(style().shadow.enabled, 0);
    history.Redo();
    EXPECT_EQ(style().shadow.opacity, 60);
}

TEST_F(TextEffects, CancelAndResetPutBackTheOpeningLook)
{
    style().outline = {1, 4, 2, 80, 0xFF};
    {
        CTextEffectWnd dialog(text);
        dialog.Panel(3)->SetRowValue(1, 90);
        dialog.Panel(0)->SetRowValue(3, 50);
        EXPECT_EQ(style().outline.thickness, 90);
        dialog.Reset();
        EXPECT_EQ(style().outline.thickness, 4);
        EXPECT_EQ(style().innerGlow.enabled, 0);
        EXPECT_FALSE(dialog.EffectList()->GetNodeState(0));
        EXPECT_TRUE(dialog.EffectList()->GetNodeState(3));
        EXPECT_FALSE(dialog.ResetButton()->isVisibleTo(&dialog));
        dialog.Panel(3)->SetRowValue(3, 10);
        Reset();
        dialog.reject();
        EXPECT_EQ(style().outline.opacity, 80);
        EXPECT_EQ(Announced(), 1);
    }
    EXPECT_EQ(history.UndoCount(), 0) << "Cancel leaves the history as it was";
}

TEST_F(TextEffects, EyedroppersOfThePanelsReachTheCanvas)
{
    CTextEffectWnd dialog(text);
    std::vector<int> modes;
    dialog.SetColorPickHandler([&](int mode) { modes.push_back(mode); });
    for (int panel : {0, 1, 3, 5}) {
        auto* button = dialog.Panel(panel)->findChild<CMoColorPickerButton*>();
        ASSERT_TRUE(button) << panel;
        emit button->pickMode(true);
        emit button->pickMode(false);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
    dialog.reject();
}

TEST_F(TextEffects, OneChangeOnSeveralTextsIsOneNotificationNamingThemAll)
{
    auto second = std::dynamic_pointer_cast<CTText>(
        CElementFactory::CreateTextElement(doc, f.track, std::make_shared<CTextStyleData>(style())));
    ASSERT_TRUE(second);
    second->SetBeginTime(20);
    second->SetEndTime(30);
    f.track->AddChild(second);
    auto working = std::make_shared<CTextStyleData>();
    CTextEffectShadowWnd panel;
    panel.SetStyle(working);
    panel.SetTargets({text, second});
    Reset();
    panel.SetRowValue(3, 60); // distance
    EXPECT_EQ(Announced(), 1);
    const CObserverNotificationData* record = recorder.Find(Notification::TextEffectChanged);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->elements.size(), 2u);
    EXPECT_EQ(second->GetController()->GetTextProperty()->GetStyle()->shadow.distance, 60);
}

TEST_F(TextEffects, EnterOnCancelCancels)
{
    CTextEffectWnd dialog(text);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.Panel(4)->SetRowValue(0, 40);
    dialog.CancelButton()->setFocus();
    QTest::keyClick(dialog.CancelButton(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL);
    EXPECT_EQ(style().blur.enabled, 0) << "the opening look is back";
    EXPECT_EQ(history.UndoCount(), 0);
}

TEST_F(TextEffects, HelpOpensOnlyWebPages)
{
    UrlRecorder urls;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    EXPECT_TRUE(CTextEffectWnd::OpenHelp(QStringLiteral("https://help.example.org/text")));
    EXPECT_FALSE(CTextEffectWnd::OpenHelp(QStringLiteral("file:///usr/bin/xterm")));
    EXPECT_FALSE(CTextEffectWnd::OpenHelp(QStringLiteral("/usr/bin/xterm")));
    EXPECT_FALSE(CTextEffectWnd::OpenHelp(QStringLiteral("http://help.example.org/")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0].host(), "help.example.org");
}

TEST_F(TextEffects, EachPanelsChangeShowsInTheComposedTextAndCancelTakesItAway)
{
    pimage::CreateDIBFactory();
    auto composed = [&] { return RenderElementPicture(text, QSize(0, 0), ElementPictureSources{}); };
    auto differing = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return a.width() * a.height() + 1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    const QImage plain = composed();
    ASSERT_FALSE(plain.isNull());
    struct Change {
        int row;
        float value;
    };
    // Per panel (inner glow .. shadow) the user's changes, coloured where
    // the default colour would not show on white letters.
    const std::vector<std::vector<Change>> panels = {
        {{1, float(0x0000FF)}, {2, 60}},
        {{4, 12}},
        {{0, 90}},
        {{0, float(0x00FF00)}, {1, 20}},
        {{0, 40}},
        {{0, float(0xFF0000)}, {3, 20}},
    };
    for (int panel = 0; panel < int(panels.size()); ++panel) {
        CTextEffectWnd dialog(text);
        dialog.show();
        for (const Change& c : panels[size_t(panel)])
            dialog.Panel(panel)->SetRowValue(c.row, c.value);
        const QImage changed = composed();
        EXPECT_GT(differing(plain, changed), 20) << "panel " << panel;
        changed.save(ArtifactFolder() + QStringLiteral("/composed-text-effect-%1.png").arg(panel));
        dialog.reject();
        EXPECT_EQ(differing(plain, composed()), 0) << "panel " << panel;
    }
}

} // namespace
