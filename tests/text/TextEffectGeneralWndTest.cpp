// The general settings panel in a host of the test's own, over two texts.
#include "SliderGround.h"
#include "TextFixture.h"

#include "text/CTextEffectGeneralWnd.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CPixaltoFancySlider.h"

namespace {

// Sets up two text elements on one track, the first with five characters and the second empty,
// because the panel treats an empty text differently. The panel shares the working style with the
// test, writes to both elements and reports to host, whose message counts the tests read.
struct GeneralPanel : TextBoxFixture {
    SkinLoaded skin;
    MessageParent host;
    CTextEffectGeneralWnd* panel = nullptr;
    std::shared_ptr<CTextStyleData> working = std::make_shared<CTextStyleData>();
    std::shared_ptr<CTText> first, second;

    // The base fixture has to run first, since it provides the document, the track and the text
    // used here.
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        Bind(QStringLiteral("First"));
        first = text;
        auto style = std::make_shared<CTextStyleData>();
        style->horizontal = 1;
        style->xScale = style->yScale = 1;
        second = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(doc, f.track, style));
        second->SetBeginTime(20);
        second->SetEndTime(30);
        f.track->AddChild(second);
        // The block starts switched off, and this must be set before LoadFromStyle() reads it into
        // the controls.
        working->generalEnabled = 0;
        panel = new CTextEffectGeneralWnd(&host);
        panel->SetWorkingStyle(working);
        panel->SetTargets({first, second});
        panel->resize(400, 320);
        panel->LoadFromStyle();
        // Drops whatever creating and adding the second text announced, so the tests can compare
        // exact lists.
        Reset();
    }
    // Returns a reference to the style held by the element, so a test both reads results and
    // plants starting values through it.
    static CTextStyleData& styleOf(const std::shared_ptr<CTText>& t)
    {
        return *t->GetController()->GetTextProperty()->GetStyle();
    }
};

// The working style starts with the block off, so the first button also has to switch it on and
// write the settings nobody touched.
TEST_F(GeneralPanel, OffShowsTheDefaultsAndTheFirstChangeAppliesEverything)
{
    EXPECT_EQ(panel->SizeSlider()->GetValueInt(), 210);
    for (auto b : {CTextEffectGeneralWnd::Horizontal, CTextEffectGeneralWnd::Left, CTextEffectGeneralWnd::Top})
        EXPECT_FALSE(panel->ButtonAt(b)->GetCheck());

    // One click on Center: the alignment comes from the button, the size 210 from the defaults on
    // display.
    panel->OnButton(CTextEffectGeneralWnd::Center);
    EXPECT_EQ(working->generalEnabled, 1);
    for (const auto& t : {first, second}) {
        EXPECT_EQ(styleOf(t).alignment, 2);
        EXPECT_EQ(styleOf(t).defaultFontSize, 210);
    }
    // "First" has five characters, so one run covers the inclusive range {0, 4}.
    EXPECT_EQ(styleOf(first).textFontSize, (std::vector<FontSizeRun>{{210, 210, 210, {{0, 4}}}}));
    EXPECT_TRUE(styleOf(second).textFontSize.empty()) << "an empty text only takes the defaults";
    EXPECT_EQ(host.count(WM_TEXTEFFECT_GENERAL_CHANGED), 1);
    EXPECT_EQ(recorder.codes, (std::vector<int>{Notification::TextEffectChanged}));
    // Both elements travel in a single notification, so an observer reacts once.
    EXPECT_EQ(recorder.records[0].elements.size(), 2u);

    panel->OnButton(CTextEffectGeneralWnd::Center);
    EXPECT_EQ(host.count(WM_TEXTEFFECT_GENERAL_CHANGED), 1) << "the option in force sends nothing";

    panel->OnButton(CTextEffectGeneralWnd::Bold);
    EXPECT_EQ(styleOf(first).textBold, (TextRangeList{{0, 4}}));
    EXPECT_TRUE(styleOf(second).textBold.empty()) << "an empty text gets no bold range";

    // Kept for comparison: going from size 210 to 400 must make the measured text, and with it the
    // frame, wider.
    const int width = styleOf(first).editFrameWidth;
    panel->OnSizeChanged(400);
    EXPECT_GT(styleOf(first).editFrameWidth, width) << "the frame follows the measured text";
    EXPECT_EQ(history.UndoCount(), 0) << "the panel records no command of its own";

    // A family that is not installed is never written as an empty name.
    styleOf(first).SetFontName(QStringLiteral("Own Family"));
    // Index -1 means that no family is selected, so the colour change below has no name to write
    // and must leave the text's own.
    panel->FontList()->setCurrentIndex(-1);
    panel->OnColorChanged(0x0000FF);
    EXPECT_EQ(styleOf(first).textFontName[0].fontName, "Own Family");
    EXPECT_EQ(styleOf(first).textFontColor[0].color, 0x0000FFu);

    std::vector<int> modes;
    panel->SetColorPickHandler([&](int mode) { modes.push_back(mode); });
    // The signal is emitted directly, so no real eyedropper session starts.
    emit panel->ColorButton()->pickMode(true);
    emit panel->ColorButton()->pickMode(false);
    EXPECT_EQ(modes, (std::vector<int>{1, 0})) << "the eyedropper turns colour picking on and off";

    QImage picture(panel->size(), QImage::Format_ARGB32);
    panel->render(&picture);
    EXPECT_TRUE(picture.save(ArtifactFolder() + QStringLiteral("/general-panel.png")));
    // The size slider lies on the panel's own ground.
    const CPixaltoFancySlider* size = panel->findChild<CPixaltoFancySlider*>();
    ASSERT_NE(size, nullptr);
    // The counts are pixels inside the slider's rectangle. More than half must have the pane's
    // colour and fewer than one in twenty may be light, which a slider painting its own light
    // background would break.
    const SliderGround g = SliderGroundIn(picture, size->geometry(),
                                          platform::colorFromColorref(CColorScheme::PropertyPaneBack()));
    EXPECT_GT(g.ground * 2, g.all) << g.ground << " of " << g.all;
    EXPECT_LT(g.light * 20, g.all) << g.light << " light pixels";
}

// The panel is switched by its host here and not by a click, so it changes the texts but sends
// neither a message nor a notification.
TEST_F(GeneralPanel, TheHostsToggleAppliesTheBlockOrGivesBackWhatEachTextHadAtOpening)
{
    // As the host does on opening: each text's own look kept as its
    // controller's preview text.
    styleOf(first).alignment = 1;
    styleOf(first).SetFontSize(90);
    // A copy by value, so it keeps the opening look while the element's style is changed
    // underneath.
    const CTextStyleData opened = styleOf(first);
    for (const auto& t : {first, second})
        t->GetController()->SetPreviewTextProperty(t->GetController()->GetTextProperty().get());

    // Switched on: the block as the working style holds it, on every text.
    working->generalEnabled = 1;
    working->defaultFontSize = 333;
    working->horizontal = 1;
    working->alignment = 2;
    working->position = 2;
    panel->LoadFromStyle();
    ASSERT_TRUE(panel->ButtonAt(CTextEffectGeneralWnd::Center)->GetCheck());
    ASSERT_EQ(styleOf(first).textFontSize[0].fontSize, 90) << "loading changes no text";
    // The working style's switch decides the direction: 1 writes the block to the texts, 0 brings
    // back each preview text's look.
    panel->ApplyGeneralOnHostToggle();
    EXPECT_EQ(styleOf(first).textFontSize[0].fontSize, 333);
    EXPECT_EQ(styleOf(first).alignment, 2);
    EXPECT_EQ(styleOf(first).position, 2);
    EXPECT_EQ(styleOf(second).defaultFontSize, 210) << "an empty text keeps its own defaults";
    EXPECT_EQ(styleOf(second).position, 2);
    EXPECT_TRUE(recorder.codes.empty()) << "the host sends the notification";
    EXPECT_EQ(host.count(WM_TEXTEFFECT_GENERAL_CHANGED), 0);

    // Switched off: the runs, flags and layout values of the opening come back.
    working->generalEnabled = 0;
    panel->ApplyGeneralOnHostToggle();
    EXPECT_EQ(styleOf(first).textFontSize, opened.textFontSize);
    EXPECT_EQ(styleOf(first).textFontName, opened.textFontName);
    EXPECT_EQ(styleOf(first).textFontColor, opened.textFontColor);
    EXPECT_EQ(styleOf(first).alignment, 1);
    EXPECT_EQ(styleOf(first).position, opened.position);
    // The content is compared too, since restoring the look must not disturb the characters.
    EXPECT_EQ(styleOf(first).content, QStringLiteral("First"));
    EXPECT_EQ(styleOf(second).position, 0);

    // A text the host left no opening look for is left as it is.
    working->generalEnabled = 1;
    // Applies the block again, so the second text is back at position 2 before its preview is
    // taken away.
    panel->ApplyGeneralOnHostToggle();
    second->GetController()->SetPreviewTextProperty(nullptr);
    working->generalEnabled = 0;
    panel->ApplyGeneralOnHostToggle();
    // Still 2 with the block off: without a preview there is nothing to go back to, and the value
    // applied last remains.
    EXPECT_EQ(styleOf(second).position, 2);
    EXPECT_EQ(history.UndoCount(), 0);
}

} // namespace
