/*
 * Drives the canvas settings page through its controls and checks three things against each other:
 * the sizes the page holds, the texts its edits show and the values in the options group. A test
 * first writes the group, then builds a page, which reads the group as it is constructed; changes
 * stay in the page until ApplyToOptions. Sizes run from 52 to 4096, and with the ratio locked a
 * change of one side computes the other, but is undone when the partner falls outside that range.
 */
#include "OptionPageTestSupport.h"

#include "core/CCanvasOptions.h"
#include "dialogs/CCanvasSettingOptionDlg.h"
#include "dialogs/CMoSpinButton.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace {

struct CanvasPage : ::testing::Test, OptionPageFixture {
    template <typename F>
    void edit(F change)
    {
        COptionsGroupLock<CCanvasOptions> group(options.GetCanvasOptions());
        change(*group.Get());
    }
    CCanvasOptions stored()
    {
        COptionsGroupLock<CCanvasOptions> group(options.GetCanvasOptions());
        // Returns a copy, made before the lock is released, so later changes by the page do not
        // show in it.
        return *group.Get();
    }
    void storeSize(int width, int height, int lock)
    {
        edit([=](CCanvasOptions& c) {
            c.width = width;
            c.height = height;
            c.lockRatio = lock;
        });
    }
};

} // namespace

TEST_F(CanvasPage, EmptyStoreShowsTheDefaults)
{
    CCanvasSettingOptionDlg page(services());
    // A widget counts as visible only once its window is shown, so the isVisible checks in these
    // tests depend on this call.
    page.show();
    EXPECT_EQ(page.sizeControls()->presetCombo()->currentText(), "1080p HD (1920x1080)");
    EXPECT_EQ(page.sizeControls()->widthEdit()->text(), "1920");
    EXPECT_EQ(page.sizeControls()->heightEdit()->text(), "1080");
    EXPECT_FALSE(page.sizeControls()->widthEdit()->isEnabled());
    EXPECT_FALSE(page.sizeControls()->heightSpin()->isEnabled());
    EXPECT_FALSE(page.sizeControls()->lockButton()->isVisible());
    EXPECT_EQ(page.sizeControls()->rateCombo()->currentText(), "30 fps");
    EXPECT_TRUE(page.showMatchCheck()->isChecked());
    EXPECT_TRUE(page.alwaysMatchCheck()->isChecked());
    ASSERT_EQ(page.sizeControls()->presetCombo()->count(), 8);
    EXPECT_EQ(page.sizeControls()->presetCombo()->itemText(4), "GIF Size (480x270)");
    EXPECT_EQ(page.sizeControls()->presetCombo()->itemText(7), "Custom");
    saveArtifact(page, "options-project-defaults-page");
}

TEST_F(CanvasPage, RatesAreListedWholeOrWithTwoDecimals)
{
    CCanvasSettingOptionDlg page(services());
    QStringList shown;
    for (int i = 0; i < page.sizeControls()->rateCombo()->count(); ++i)
        shown << page.sizeControls()->rateCombo()->itemText(i);
    EXPECT_EQ(shown, QStringList({"23.97 fps", "24 fps", "25 fps", "29.97 fps", "30 fps", "59.94 fps", "60 fps"}));
    // A stored rate that is not enabled selects the first.
    edit([](CCanvasOptions& c) { c.frameRate = 2; });
    CCanvasSettingOptionDlg other(services());
    EXPECT_EQ(other.sizeControls()->rateCombo()->currentText(), "23.97 fps");
    // Index 3 is 29.97 fps, kept in the group as 32; the stored number is neither the list index
    // nor the rate itself.
    other.sizeControls()->rateCombo()->setCurrentIndex(3);
    other.ApplyToOptions();
    EXPECT_EQ(stored().frameRate, 32);
}

TEST_F(CanvasPage, SizeWithoutPresetSelectsCustom)
{
    for (int lock : {0, 1}) {
        storeSize(1000, 1000, lock);
        CCanvasSettingOptionDlg page(services());
        page.show();
        // Custom is the eighth entry, at index 7, and its id is 8. No preset has 1000x1000, so the
        // page falls back to Custom and enables the edits.
        EXPECT_EQ(page.selectedPresetId(), 8);
        EXPECT_TRUE(page.sizeControls()->widthEdit()->isEnabled());
        EXPECT_TRUE(page.sizeControls()->widthSpin()->isEnabled());
        EXPECT_TRUE(page.sizeControls()->lockButton()->isVisible());
        EXPECT_EQ(page.sizeControls()->lockButton()->IsChecked(), lock == 1);
        EXPECT_DOUBLE_EQ(page.ratio(), 1.0);
    }
}

TEST_F(CanvasPage, ASizeOutsideTheLimitsIsShownAndWrittenBackClamped)
{
    // Both ends are tried: 0 becomes 52 and 10000 becomes 4096. ApplyToOptions stores the clamped
    // size although nobody edited it.
    for (const auto& [kept, shown] : {std::pair{0, 52}, std::pair{10000, 4096}}) {
        storeSize(kept, kept, 0);
        CCanvasSettingOptionDlg page(services());
        EXPECT_EQ(page.selectedPresetId(), 8);
        EXPECT_EQ(page.sizeControls()->widthEdit()->text(), QString::number(shown));
        EXPECT_EQ(page.sizeControls()->heightEdit()->text(), QString::number(shown));
        page.ApplyToOptions();
        EXPECT_EQ(stored().width, shown);
        EXPECT_EQ(stored().height, shown);
    }
}

struct TypingCase {
    int width, height;   // stored, lock checked, Custom
    bool typeWidth;
    const char* typed;   // one keystroke at a time
    int endWidth, endHeight;
    const char* widthText, *heightText;
};

TEST_F(CanvasPage, LockedRatioFollowsTypingAndUndoesSizesOutOfRange)
{
    // In the first case 1 and 12 would give heights of about 1 and 7, under 52, and are undone;
    // 128 gives 72 and 1280 gives 720. In the last case 300 gives 533 and is the last accepted
    // step before 3000.
    const TypingCase cases[] = {
        {1920, 1080, true, "1280", 1280, 720, "1280", "720"},
        {1920, 1080, false, "720", 1280, 720, "1280", "720"},
        // The height of 3000 would be 5333: the step is undone, the text stays.
        {1080, 1920, true, "3000", 300, 533, "3000", "533"},
    };
    for (const TypingCase& c : cases) {
        storeSize(c.width, c.height, 1);
        CCanvasSettingOptionDlg page(services());
        page.show();
        page.SelectPreset(8); // both sizes are presets' sizes
        ASSERT_TRUE(page.sizeControls()->lockButton()->IsChecked());
        CMoNumberEdit* edit = c.typeWidth ? page.sizeControls()->widthEdit() : page.sizeControls()->heightEdit();
        edit->selectAll();
        typeText(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(page.pageWidth(), c.endWidth) << c.typed;
        EXPECT_EQ(page.pageHeight(), c.endHeight) << c.typed;
        EXPECT_EQ(page.sizeControls()->widthEdit()->text(), c.widthText) << c.typed;
        EXPECT_EQ(page.sizeControls()->heightEdit()->text(), c.heightText) << c.typed;
    }
}

TEST_F(CanvasPage, IntermediateTextsBelowTheMinimumAreUndone)
{
    storeSize(1920, 1080, 1);
    CCanvasSettingOptionDlg page(services());
    page.show();
    page.SelectPreset(8);
    page.sizeControls()->widthEdit()->selectAll();
    // Each pair holds a key and the height after it. The text grows as 1, 12, 128, 1280: the first
    // two leave 1080 untouched, since their heights would be below 52.
    const std::pair<const char*, int> steps[] = {{"1", 1080}, {"2", 1080}, {"8", 72}, {"0", 720}};
    for (const auto& [key, height] : steps) {
        typeText(page.sizeControls()->widthEdit(), key);
        EXPECT_EQ(page.pageHeight(), height) << page.sizeControls()->widthEdit()->text().toStdString();
    }
    EXPECT_TRUE(tip.isPending() == false);
}

TEST_F(CanvasPage, LeavingTakesTheTypedValueClampedWithoutTheRatio)
{
    storeSize(1080, 1920, 1);
    CCanvasSettingOptionDlg page(services());
    page.show();
    page.SelectPreset(8);
    page.sizeControls()->widthEdit()->selectAll();
    typeText(page.sizeControls()->widthEdit(), "5000");
    EXPECT_TRUE(page.outOfRange());
    EXPECT_TRUE(tip.isPending());
    EXPECT_EQ(tip.text(), "Please enter a number between 52 and 4096");
    // Leaving clamps 5000 to 4096 on its own. With the ratio 1080/1920 the height would have to be
    // about 7282, past the limit, so it stays where the last accepted text put it: 500 / 0.5625 =
    // 888.9, rounded to 889.
    leaveWidget(page.sizeControls()->widthEdit());
    EXPECT_EQ(page.pageWidth(), 4096);
    EXPECT_EQ(page.sizeControls()->widthEdit()->text(), "4096");
    EXPECT_EQ(page.pageHeight(), 889); // from "500"; leaving does not recompute it
    EXPECT_FALSE(page.outOfRange());
    EXPECT_FALSE(tip.isPending());
}

TEST_F(CanvasPage, LettersAreDroppedAndAnEmptyEditStoresTheMinimum)
{
    storeSize(1000, 800, 0);
    CCanvasSettingOptionDlg page(services());
    page.show();
    page.sizeControls()->heightEdit()->selectAll();
    typeText(page.sizeControls()->heightEdit(), "6x0");
    EXPECT_EQ(page.sizeControls()->heightEdit()->text(), "60");
    // An empty text counts as out of range; it stays empty until Return turns it into the minimum
    // of 52.
    selectAllAndType(page.sizeControls()->widthEdit(), "");
    EXPECT_TRUE(page.outOfRange());
    pressKey(page.sizeControls()->widthEdit(), Qt::Key_Return);
    EXPECT_EQ(page.sizeControls()->widthEdit()->text(), "52");
    page.ApplyToOptions();
    EXPECT_EQ(stored().width, 52);
    EXPECT_EQ(stored().height, 60);
}

TEST_F(CanvasPage, UpDownsStopAtTheEndsAndKeepTheRatio)
{
    // Width starts at its upper end and height at its lower one, so one unlocked page tests both
    // stops.
    storeSize(4096, 52, 0);
    CCanvasSettingOptionDlg page(services());
    page.StepWidth(1);
    EXPECT_EQ(page.pageWidth(), 4096);
    page.StepHeight(-1);
    EXPECT_EQ(page.pageHeight(), 52);
    page.StepWidth(-1);
    EXPECT_EQ(page.pageWidth(), 4095);
    EXPECT_EQ(page.sizeControls()->widthEdit()->text(), "4095");

    storeSize(1600, 900, 1);
    CCanvasSettingOptionDlg locked(services());
    locked.StepWidth(1);
    EXPECT_EQ(locked.pageWidth(), 1601);
    EXPECT_EQ(locked.pageHeight(), 900); // 1601 / 1.777 truncated
    // The ratio stays that of the stored 1600x900: 901 * 1.7778 = 1601.8, truncated to 1601.
    // Typing rounds instead, as 889 from 888.9 shows.
    locked.StepHeight(1);
    EXPECT_EQ(locked.pageHeight(), 901);
    EXPECT_EQ(locked.pageWidth(), 1601);
    // A partner that would leave the range undoes the step.
    storeSize(4096, 2304, 1);
    CCanvasSettingOptionDlg edge(services());
    // 2305 * 1.7778 is about 4097.8, above 4096, so both sides stay as they were.
    edge.StepHeight(1);
    EXPECT_EQ(edge.pageHeight(), 2304);
    EXPECT_EQ(edge.pageWidth(), 4096);
}

TEST_F(CanvasPage, PresetChoiceAndLockReachTheGroupOnlyAtApply)
{
    storeSize(1000, 1000, 1);
    CCanvasSettingOptionDlg page(services());
    page.show();
    page.SelectPreset(3);
    // A preset hides the lock button, but the lock itself is kept and is still stored as 1 at
    // apply.
    EXPECT_FALSE(page.sizeControls()->lockButton()->isVisible());
    EXPECT_EQ(page.sizeControls()->widthEdit()->text(), "1280");
    EXPECT_EQ(stored().width, 1000);
    // The check starts ticked by default, so one click clears it and 0 is stored.
    page.showMatchCheck()->click();
    page.ApplyToOptions();
    EXPECT_EQ(stored().width, 1280);
    EXPECT_EQ(stored().height, 720);
    EXPECT_EQ(stored().lockRatio, 1);
    EXPECT_EQ(stored().showMatchMsgBox, 0);
    // Back to Custom: the ratio is the preset's.
    page.SelectPreset(8);
    EXPECT_TRUE(page.sizeControls()->lockButton()->isVisible());
    EXPECT_NEAR(page.ratio(), 1280.0 / 720.0, 1e-9);
    // The button's state is set by hand and its click handler called directly; with the lock off
    // the ratio becomes 1.0, not 1280/720.
    page.sizeControls()->lockButton()->SetChecked(false);
    page.ClickLock();
    EXPECT_DOUBLE_EQ(page.ratio(), 1.0);
}

TEST_F(CanvasPage, ReloadShowsTheResetGroup)
{
    storeSize(1000, 1000, 1);
    edit([](CCanvasOptions& c) { c.frameRate = 512; });
    CCanvasSettingOptionDlg page(services());
    EXPECT_EQ(page.sizeControls()->rateCombo()->currentText(), "60 fps");
    options.ResetAllToDefaults();
    page.ReloadFromOptions();
    EXPECT_EQ(page.sizeControls()->presetCombo()->currentText(), "1080p HD (1920x1080)");
    EXPECT_EQ(page.sizeControls()->rateCombo()->currentText(), "30 fps");
    EXPECT_FALSE(page.sizeControls()->lockButton()->IsChecked());
    // Reloading must not append the presets to the list a second time.
    EXPECT_EQ(page.sizeControls()->presetCombo()->count(), 8);
}
