#include "OptionPageTestSupport.h"

#include "core/CAdvancedOptions.h"
#include "dialogs/CAdvancedOptionDlg.h"
#include "dialogs/CMoSpinButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct AdvancedPage : ::testing::Test, OptionPageFixture {
    // The hardware query is static and would outlast the test, so it is cleared here; otherwise
    // the next test would see this one's devices.
    void TearDown() override { CAdvancedOptions::SetHardwareQuery(nullptr); }
    static void reportDevices(QList<HardwareDeviceInfo> devices, bool available = true)
    {
        // Captures by value because the query is called long after reportDevices has returned and
        // its arguments are gone.
        CAdvancedOptions::SetHardwareQuery([=](QList<HardwareDeviceInfo>* out) {
            *out = devices;
            return available;
        });
    }
    template <typename F>
    void edit(F change)
    {
        COptionsGroupLock<CAdvancedOptions> group(options.GetAdvancedOptions());
        change(*group.Get());
    }
    CAdvancedOptions stored()
    {
        // Returns a copy, so the caller can keep reading after the lock object is gone. The copy
        // does not follow later changes; tests call stored() again after each apply.
        COptionsGroupLock<CAdvancedOptions> group(options.GetAdvancedOptions());
        return *group.Get();
    }
};

} // namespace

TEST_F(AdvancedPage, EmptyStoreWithHardwareShowsTheDefaults)
{
    reportDevices({{1, "Render A"}, {2, "Card B"}});
    CAdvancedOptionDlg page(services());
    // The group puts the devices in its order of preference; the page keeps it.
    ASSERT_EQ(page.devices().size(), 2u);
    EXPECT_EQ(page.devices()[0].name, stored().gpuDevices[0].name);
    EXPECT_TRUE(page.hardwareCheck()->isEnabled());
    EXPECT_TRUE(page.hardwareCheck()->isChecked());
    EXPECT_TRUE(page.deviceCombo()->isEnabled());
    EXPECT_EQ(page.deviceCombo()->currentText(), page.devices()[0].name);
    EXPECT_TRUE(page.autoSaveCheck()->isChecked());
    EXPECT_EQ(page.intervalEdit()->text(), "2");
    EXPECT_TRUE(page.zoomCheck()->isChecked());
    EXPECT_EQ(page.qualityCombo()->currentText(), "Full");
    ASSERT_EQ(page.qualityCombo()->count(), 5);
    EXPECT_EQ(page.qualityCombo()->itemText(4), "1/16");
    saveArtifact(page, "options-advanced-page");
}

TEST_F(AdvancedPage, NoHardwareDisablesTheSwitchAndOkLeavesGpuAlone)
{
    // With no device reported, a stored kind of 5 must survive the apply although the list cannot
    // show it, while useGpu is stored as 0.
    edit([](CAdvancedOptions& a) { a.gpuType = 5; });
    CAdvancedOptionDlg page(services());
    EXPECT_FALSE(page.hardwareCheck()->isEnabled());
    EXPECT_FALSE(page.deviceCombo()->isEnabled());
    EXPECT_EQ(page.deviceCombo()->currentText(), "No Hardware Device Detected.");
    page.ApplyToOptions();
    EXPECT_EQ(stored().gpuType, 5);
    EXPECT_EQ(stored().useGpu, 0);
}

TEST_F(AdvancedPage, TwoDevicesOfOneKindShowTheLastAndStoreOnlyTheKind)
{
    reportDevices({{1, "Render A"}, {2, "Card B"}, {2, "Card C"}});
    edit([](CAdvancedOptions& a) {
        // Load runs first, so whatever it fills in, gpuType ends as 2.
        a.Load();
        a.gpuType = 2;
    });
    CAdvancedOptionDlg page(services());
    EXPECT_EQ(page.deviceCombo()->currentText(), "Card C");
    const auto& list = page.devices();
    // The device order is chosen by the options group, so the entry of kind 1 is searched for
    // instead of assumed. If there is none, the index equals the list's size and the ASSERT stops
    // the test before the combo is used.
    const int first = int(std::find_if(list.begin(), list.end(), [](const auto& d) { return d.kind == 1; }) - list.begin());
    ASSERT_LT(first, int(list.size()));
    page.deviceCombo()->setCurrentIndex(first);
    page.ApplyToOptions();
    EXPECT_EQ(stored().gpuType, 1);
    // A kind the engine stopped reporting is not stored.
    reportDevices({{2, "Card B"}});
    page.deviceCombo()->setCurrentIndex(0);
    // Puts the stored kind back to 2 after the selection has changed, so a 1 written by the next
    // apply would be seen.
    edit([](CAdvancedOptions& a) { a.gpuType = 2; });
    page.ApplyToOptions();
    EXPECT_EQ(stored().gpuType, 2);
}

TEST_F(AdvancedPage, HardwareSwitchEnablesTheDeviceList)
{
    reportDevices({{1, "Render A"}});
    edit([](CAdvancedOptions& a) { a.Load(); });
    CAdvancedOptionDlg page(services());
    page.hardwareCheck()->click();
    EXPECT_FALSE(page.deviceCombo()->isEnabled());
    // The switch starts checked, so the first click turned it off; the apply must store that as 0.
    page.ApplyToOptions();
    EXPECT_EQ(stored().useGpu, 0);
    page.hardwareCheck()->click();
    EXPECT_TRUE(page.deviceCombo()->isEnabled());
}

TEST_F(AdvancedPage, TypedIntervalsShowTheTipAndAreClampedOnLeaving)
{
    struct Case {
        const char* typed;
        bool tip;
        int left;
    };
    // An empty field shows no tip while it is being edited but still becomes 1 on leaving. It
    // stands last, so the apply after the loop stores 1.
    const Case cases[] = {{"0", true, 1}, {"75", true, 60}, {"30", false, 30}, {"", false, 1}};
    CAdvancedOptionDlg page(services());
    page.show();
    for (const Case& c : cases) {
        // Takes down the previous case's tip, so that isPending() speaks for this case alone.
        HideTooltipWindow(&tip);
        selectAllAndType(page.intervalEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(page.outOfRange(), c.tip) << c.typed;
        EXPECT_EQ(tip.isPending(), c.tip) << c.typed;
        if (c.tip) {
            EXPECT_EQ(tip.text(), "Please enter a number between 1 and 60");
        }
        leaveWidget(page.intervalEdit());
        EXPECT_EQ(page.interval(), c.left) << c.typed;
        EXPECT_EQ(page.intervalEdit()->text(), QString::number(c.left)) << c.typed;
        EXPECT_FALSE(tip.isPending()) << c.typed;
    }
    page.ApplyToOptions();
    EXPECT_EQ(stored().autoSaveInterval, 1);
}

TEST_F(AdvancedPage, IntervalTakesDigitsOnlyAndEnterStaysOnThePage)
{
    CAdvancedOptionDlg page(services());
    page.intervalEdit()->selectAll();
    // The letter and the minus are dropped, which leaves 15. The 0 typed next makes 150, and
    // Return clamps it to 60 without the field losing focus.
    typeText(page.intervalEdit(), "1a-5");
    EXPECT_EQ(page.intervalEdit()->text(), "15");
    typeText(page.intervalEdit(), "0");
    pressKey(page.intervalEdit(), Qt::Key_Return);
    EXPECT_EQ(page.intervalEdit()->text(), "60");
}

TEST_F(AdvancedPage, UpDownStopsAtItsEnds)
{
    CAdvancedOptionDlg page(services());
    page.intervalEdit()->SetText("60");
    page.StepInterval(1);
    EXPECT_EQ(page.interval(), 60);
    page.StepInterval(-5);
    EXPECT_EQ(page.interval(), 59); // one step whatever the size
    page.intervalEdit()->SetText("1");
    page.StepInterval(-1);
    EXPECT_EQ(page.interval(), 1);
    // A point near the top of the spin button means one step up.
    EXPECT_EQ(page.intervalSpin()->StepAt(QPoint(2, 1)), 1);
}

TEST_F(AdvancedPage, UncheckingAutoSaveDisablesTheInterval)
{
    CAdvancedOptionDlg page(services());
    page.autoSaveCheck()->click();
    EXPECT_FALSE(page.intervalEdit()->isEnabled());
    EXPECT_FALSE(page.intervalSpin()->isEnabled());
    // With auto-save off a step is ignored too, not just the typed input, so the default of 2
    // stays.
    page.StepInterval(1);
    EXPECT_EQ(page.interval(), 2);
    page.ApplyToOptions();
    EXPECT_EQ(stored().autoSaveEnable, 0);
}

TEST_F(AdvancedPage, StoredQualityOutsideTheTableSelectsHalf)
{
    // Stored qualities count from 1 while the combo counts from 0: 3 is entry 2 and 5 is entry 4.
    // The values 0 and 9 have no entry and show 1/2.
    const std::pair<int, const char*> cases[] = {{9, "1/2"}, {0, "1/2"}, {3, "1/4"}, {5, "1/16"}};
    for (const auto& [stored, shown] : cases) {
        edit([stored](CAdvancedOptions& a) { a.playbackQuality = stored; });
        // The page takes the quality when it is built, so each case needs a new one.
        CAdvancedOptionDlg page(services());
        EXPECT_EQ(page.qualityCombo()->currentText(), shown) << stored;
    }
    CAdvancedOptionDlg page(services());
    // Entry 3 is stored as 4.
    page.qualityCombo()->setCurrentIndex(3);
    page.ApplyToOptions();
    EXPECT_EQ(stored().playbackQuality, 4);
}

TEST_F(AdvancedPage, BrowseStartsAtTheNearestExistingFolder)
{
    const QString base = home.file("work");
    QDir().mkpath(base);
    CAdvancedOptionDlg page(services());
    // Two missing levels and a trailing slash: the search has to climb from gone/deeper back to
    // work.
    page.folderEdit()->SetText(base + "/gone/deeper/");
    chooser.answer = home.file("chosen");
    page.browseButton()->click();
    EXPECT_EQ(chooser.lastStart, base);
    EXPECT_EQ(chooser.lastTitle, "Browse For Folder");
    EXPECT_EQ(page.folderEdit()->text(), chooser.answer);
    // Nothing reaches the group before OK; a cancelled chooser keeps the text.
    EXPECT_NE(stored().tempFolder, chooser.answer);
    // An empty answer stands for a cancelled chooser.
    chooser.answer.clear();
    page.Browse();
    EXPECT_EQ(page.folderEdit()->text(), home.file("chosen"));
    page.ApplyToOptions();
    EXPECT_EQ(stored().tempFolder, home.file("chosen"));
}

TEST_F(AdvancedPage, ReloadAfterResetShowsTheFirstDeviceAndFull)
{
    reportDevices({{2, "Render A"}, {3, "Card C"}});
    edit([](CAdvancedOptions& a) {
        a.Load();
        a.gpuType = 3;
        a.playbackQuality = 4;
        a.autoSaveEnable = 0;
    });
    CAdvancedOptionDlg page(services());
    EXPECT_EQ(page.deviceCombo()->currentText(), "Card C");
    // The reset changes the store behind the open page, which goes on showing Card C until it is
    // reloaded. The apply at the end then writes kind 2, the device now shown, and not the old 3.
    options.ResetAllToDefaults();
    page.ReloadFromOptions();
    EXPECT_EQ(page.deviceCombo()->currentText(), "Render A");
    EXPECT_EQ(page.qualityCombo()->currentText(), "Full");
    EXPECT_TRUE(page.intervalEdit()->isEnabled());
    page.ApplyToOptions();
    EXPECT_EQ(stored().gpuType, 2);
}

TEST(OptionPageText, RangeTipIsFilledByPosition)
{
    // The numbers go in as lower limit, then upper limit. The cases below show that one %d too
    // few, or an added %s, rejects the whole text.
    EXPECT_EQ(FormatIntRangeText("Between %d and %d!", 52, 4096), "Between 52 and 4096!");
    // A translation that would misuse a format falls back to English.
    EXPECT_EQ(FormatIntRangeText("Only %d", 1, 60), "Please enter a number between 1 and 60");
    EXPECT_EQ(FormatIntRangeText("%s %d %d", 1, 60), "Please enter a number between 1 and 60");
    EXPECT_EQ(FormatIntRangeText("%d-%d", 1, 60), "1-60");
}

TEST(OptionPageText, NearestExistingFolder)
{
    TempHome home;
    QDir().mkpath(home.file("a/b"));
    // An existing folder loses its trailing slash, missing levels are climbed until one exists,
    // and the root and an empty text come back as they are.
    const std::pair<QString, QString> cases[] = {
        {home.file("a/b/"), home.file("a/b")},
        {home.file("a/b/c/d"), home.file("a/b")},
        {home.file("a"), home.file("a")},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [typed, start] : cases)
        EXPECT_EQ(NearestExistingFolder(typed), start) << typed.toStdString();
}

TEST_F(AdvancedPage, WithoutAMainWindowTipNothingShowsAndTheValueIsStillClamped)
{
    OptionPageServices bare = services();
    // Both pointers are null, but the fixture's tip and chooser still exist, so the checks below
    // can tell that neither was used.
    bare.tipWindow = nullptr;
    bare.chooser = nullptr;
    CAdvancedOptionDlg page(bare);
    selectAllAndType(page.intervalEdit(), "99");
    EXPECT_TRUE(page.outOfRange());
    EXPECT_FALSE(tip.isPending());
    leaveWidget(page.intervalEdit());
    EXPECT_EQ(page.interval(), 60);
    page.Browse(); // no chooser: nothing happens
    EXPECT_EQ(chooser.calls, 0);
}
