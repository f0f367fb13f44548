// The project settings dialog on a live project: presets and Custom, the
// size limits, the locked ratio while typing and spinning, the messages of
// each change, Apply's modified mark and Cancel's way back.
#include "OptionPageTestSupport.h"

#include "core/CFrameRateTable.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/CProjectSettingsDlg.h"
#include "document/CProject.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct ProjectSettings : ::testing::Test, OptionPageFixture {
    std::shared_ptr<CProject> project = std::make_shared<CProject>();
    // Each message the dialog posts, in order, as id and value. open() does not clear the list, so
    // a test with several dialogs clears it or counts the total.
    std::vector<std::pair<unsigned, std::intptr_t>> posts;

    ProjectSettings()
    {
        // The frame rate table is one instance for the whole process, so it is set here and put
        // back in the destructor; otherwise a rate picked in one test would leak into the next.
        // Flag 64 is the "30 fps" the rate box shows.
        CFrameRateTable::Instance().SetCurrentByFlag(64);
        project->modified = 0;
        project->untouched = true;
    }
    ~ProjectSettings() override { CFrameRateTable::Instance().SetCurrentByFlag(64); }
    // Writes size and lock into the project before building the dialog, which opens on them and
    // returns to them on Cancel. The post function holds this, so the dialog must not outlive the
    // fixture.
    std::unique_ptr<CProjectSettingsDlg> open(int width, int height, int lock = 0)
    {
        project->canvasWidth = width;
        project->canvasHeight = height;
        project->lockRatio = lock;
        CProjectSettingsDlg::Services s;
        s.project = project;
        s.tipWindow = &tip;
        s.post = [this](unsigned id, std::intptr_t w) { posts.emplace_back(id, w); };
        auto d = std::make_unique<CProjectSettingsDlg>(s);
        d->show();
        return d;
    }
    int count(unsigned id) const
    {
        return int(std::count_if(posts.begin(), posts.end(), [&](const auto& p) { return p.first == id; }));
    }
};

} // namespace

TEST_F(ProjectSettings, OpensOnThePresetOfTheProjectsSizeOrCustom)
{
    // 1000 x 1000 matches no preset and gives type 8, Custom, the only row here with editable
    // fields and a visible lock.
    struct Case {
        int width, height;
        int preset;
        bool editable;
    } cases[] = {{1280, 720, 3, false}, {1920, 1080, 2, false}, {1000, 1000, 8, true}};
    for (const Case& k : cases) {
        auto d = open(k.width, k.height);
        EXPECT_EQ(d->selectedPresetType(), k.preset) << k.width;
        EXPECT_EQ(d->sizeControls()->widthEdit()->isEnabled(), k.editable) << k.width;
        EXPECT_EQ(d->sizeControls()->lockButton()->isVisible(), k.editable) << k.width;
        EXPECT_EQ(d->sizeControls()->widthEdit()->text(), QString::number(k.width));
    }
    auto d = open(1280, 720);
    EXPECT_EQ(d->windowTitle(), "Project Settings");
    EXPECT_EQ(d->sizeControls()->presetCombo()->currentText(), "720p HD (1280x720)");
    // The box counts from 0 and the types from 1, so Custom is item 7 but type 8.
    EXPECT_EQ(d->sizeControls()->presetCombo()->itemText(7), "Custom");
    EXPECT_EQ(d->sizeControls()->rateCombo()->currentText(), "30 fps");
    EXPECT_EQ(d->sizeControls()->rateCombo()->count(), 7);
    saveArtifact(*d, "project-settings-720p");
    EXPECT_TRUE(posts.empty()) << "opening changes nothing";
}

TEST_F(ProjectSettings, APresetResizesTheCanvasAtOnce)
{
    auto d = open(1000, 1000);
    d->SelectPreset(2);
    EXPECT_EQ(d->sizeControls()->widthEdit()->text(), "1920");
    EXPECT_EQ(d->sizeControls()->heightEdit()->text(), "1080");
    EXPECT_FALSE(d->sizeControls()->widthEdit()->isEnabled());
    EXPECT_EQ(project->canvasWidth, 1920);
    EXPECT_EQ(project->canvasHeight, 1080);
    // Width and height both change, yet one message covers the two.
    EXPECT_EQ(count(ProjectSettingsMessage::CanvasSizeChanged), 1);
}

TEST_F(ProjectSettings, TypingWithTheRatioLockedKeepsBothSidesInRange)
{
    // Each keystroke is handled: 9 (clamped to 52, partner 29 out of range)
    // falls back to 1920 x 1080, 96 gives 96 x 54, 960 gives 960 x 540.
    auto d = open(1920, 1080, 1);
    // 1920 x 1080 opens on a preset with its fields disabled. Choosing Custom makes them editable
    // and leaves the size and the 16:9 ratio as they are.
    d->SelectPreset(8);
    d->sizeControls()->widthEdit()->selectAll();
    // The keys add up in the field to 9, 96 and 960. The "9" therefore stays in the edit even
    // though the canvas falls back to 1920 x 1080; writing the fallback into the field would spoil
    // the next key.
    const struct {
        const char* key;
        int width, height;
    } steps[] = {{"9", 1920, 1080}, {"6", 96, 54}, {"0", 960, 540}};
    for (const auto& s : steps) {
        typeText(d->sizeControls()->widthEdit(), QString::fromLatin1(s.key));
        EXPECT_EQ(project->canvasWidth, s.width) << s.key;
        EXPECT_EQ(project->canvasHeight, s.height) << s.key;
    }
    EXPECT_EQ(d->sizeControls()->heightEdit()->text(), "540");

    // 90 would need a height of 51.
    auto e = open(1920, 1080, 1);
    e->SelectPreset(8);
    e->sizeControls()->widthEdit()->selectAll();
    typeText(e->sizeControls()->widthEdit(), QStringLiteral("90"));
    // 90 x 1080 / 1920 is about 50.6, under the limit of 52 whether rounded or cut, so neither
    // side changes.
    EXPECT_EQ(project->canvasWidth, 1920);
    EXPECT_EQ(project->canvasHeight, 1080);

    // Letters are dropped.
    auto f = open(1000, 1000);
    // Opened without the lock, so the width changes alone and the height plays no part.
    f->sizeControls()->widthEdit()->selectAll();
    typeText(f->sizeControls()->widthEdit(), QStringLiteral("a7b00"));
    EXPECT_EQ(f->sizeControls()->widthEdit()->text(), "700");
    EXPECT_EQ(project->canvasWidth, 700);
}

TEST_F(ProjectSettings, SpinsStopAtTheLimits)
{
    // At a limit the step changes nothing and posts nothing. 4095 + 5 would be 4100 and is cut to
    // 4096, which is still a change and posts one message.
    struct Case {
        int width, delta;
        int want;
        int messages;
    } cases[] = {{4096, 1, 4096, 0}, {52, -1, 52, 0}, {1000, 1, 1001, 1}, {4095, 5, 4096, 1}};
    for (const Case& k : cases) {
        // Cleared for each row, so that messages from the row before are not counted.
        posts.clear();
        auto d = open(k.width, 1000);
        d->StepWidth(k.delta);
        EXPECT_EQ(project->canvasWidth, k.want) << k.width << " " << k.delta;
        EXPECT_EQ(count(ProjectSettingsMessage::CanvasSizeChanged), k.messages) << k.width;
    }
    // With the ratio locked the partner follows, truncated; a partner out of
    // range leaves both.
    auto d = open(1000, 500, 1);
    // 1001 x 500 / 1000 is 500.5, cut to 500: the width moves and the height stays.
    d->StepWidth(1);
    EXPECT_EQ(project->canvasHeight, 500);
    // 1002 gives exactly 501 by the opening ratio of 1000 to 500. Taken from the current 1001 x
    // 500 it would be 500.4 and stay at 500, so the ratio must not be worked out anew at each
    // step.
    d->StepWidth(1);
    EXPECT_EQ(project->canvasWidth, 1002);
    EXPECT_EQ(project->canvasHeight, 501);
    auto narrow = open(4000, 52, 1);
    // 3999 x 52 / 4000 is about 51.99, cut to 51 and so too small; the step is refused for both
    // sides.
    narrow->StepWidth(-1);
    EXPECT_EQ(project->canvasWidth, 4000) << "the height would drop under 52";
    EXPECT_EQ(project->canvasHeight, 52);
}

TEST_F(ProjectSettings, ColourAndFrameRateAreLive)
{
    auto d = open(1920, 1080);
    // The colour reaches the project at once, with no Apply.
    d->PickColor(0x00336699);
    EXPECT_EQ(project->backgroundColor, 0x00336699u);
    EXPECT_EQ(count(ProjectSettingsMessage::CanvasColorChanged), 1);
    d->SelectRate(32); // 25 fps
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 32);
    EXPECT_EQ(count(ProjectSettingsMessage::FrameRateChanged), 1);
    d->SelectRate(32);
    // The count is the total since the test began, so it stays at 1.
    EXPECT_EQ(count(ProjectSettingsMessage::FrameRateChanged), 1) << "the same rate again says nothing";
}

TEST_F(ProjectSettings, ApplyMarksModifiedOnlyWhenSomethingChanged)
{
    {
        auto d = open(1920, 1080);
        d->OnApply();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(project->modified, 0);
        EXPECT_TRUE(project->untouched);
        // Apply posts the message even when nothing changed, with the value 0 and the project
        // still unmodified.
        ASSERT_EQ(count(platform::msg::WM_PROJECT_MODIFIED), 1);
        EXPECT_EQ(posts.back().second, 0);
    }
    posts.clear();
    {
        auto d = open(1920, 1080);
        d->SelectPreset(3);
        d->OnApply();
        EXPECT_EQ(project->modified, 1);
        EXPECT_FALSE(project->untouched);
        // The size message of the preset comes earlier in the list; the modified mark, with the
        // value 1, has to be the last one.
        EXPECT_EQ(posts.back(), (std::pair<unsigned, std::intptr_t>{platform::msg::WM_PROJECT_MODIFIED, 1}));
        EXPECT_EQ(project->canvasWidth, 1280);
    }
    posts.clear();
    {
        // Already modified: nothing is posted.
        auto d = open(1920, 1080);
        // The project is shared by all three blocks and open() does not touch its modified flag,
        // so the 1 from the block above still stands.
        d->OnApply();
        EXPECT_EQ(count(platform::msg::WM_PROJECT_MODIFIED), 0);
    }
}

TEST_F(ProjectSettings, CancelWritesTheOpeningValuesBack)
{
    auto d = open(1000, 1000, 0);
    d->sizeControls()->widthEdit()->selectAll();
    typeText(d->sizeControls()->widthEdit(), QStringLiteral("800"));
    d->PickColor(0x00FF0000);
    d->SelectRate(256);
    // These two checks show that the edits did reach the table and the project, so the values
    // after Cancel were really put back and not just never changed.
    ASSERT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 256);
    ASSERT_EQ(project->canvasWidth, 800);
    saveArtifact(*d, "project-settings-custom");
    d->OnCancel();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(project->canvasWidth, 1000);
    EXPECT_EQ(project->canvasHeight, 1000);
    // The test never set a colour before opening, so 0 is the project's own starting value.
    EXPECT_EQ(project->backgroundColor, 0u);
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    EXPECT_EQ(project->modified, 0);

    // The dialog's close button ends as Cancel does.
    auto e = open(1920, 1080);
    e->SelectPreset(3);
    // The preset had already made the project 1280 wide; reject alone has to bring back 1920.
    e->reject();
    EXPECT_EQ(project->canvasWidth, 1920);
}
