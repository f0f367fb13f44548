/*
 * Tests two option pages, one for default durations and one for snapshots, against an options
 * store owned by the fixture. A page loads its values when constructed, is changed through its
 * controls, and writes back in ApplyToOptions, while ReloadFromOptions refreshes it after a reset.
 * The stored() helpers read the store separately from the page, which shows when a change really
 * arrives there. The duration tests also depend on the global frame rate, which must be selected
 * before the page is built.
 */
#include "OptionPageTestSupport.h"

#include "core/CFrameRateTable.h"
#include "core/CTimingOptions.h"
#include "core/CWatermarkOptions.h"
#include "dialogs/CSnapshotOptionDlg.h"
#include "dialogs/CTimingOptionDlg.h"
#include "uicontrols/CMoDurationEdit.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct TimingPage : ::testing::Test, OptionPageFixture {
    void SetUp() override { CFrameRateTable::Instance().SetCurrentByFlag(64); }
    // The rate table outlives the test, so the default is put back here, also after the test that
    // switches to another rate.
    void TearDown() override { CFrameRateTable::Instance().SetCurrentByFlag(CFrameRateTable::kDefaultFlag); }
    // Returns a copy, made before the group object is destroyed, so callers hold no access to the
    // options while they compare.
    CTimingOptions stored()
    {
        COptionsGroupLock<CTimingOptions> group(options.GetTimingOptions());
        return *group.Get();
    }
    void storeTransition(double seconds)
    {
        COptionsGroupLock<CTimingOptions> group(options.GetTimingOptions());
        group->transitionDuration = seconds;
    }
};

} // namespace

TEST_F(TimingPage, ShowsTheDefaultsAsTimeCodes)
{
    CTimingOptionDlg page(services());
    // Indexed by row, so the table needs an entry for every row up to kRowCount.
    const char* expected[] = {"0:00:02;00", "0:00:05;00", "0:00:04;00", "0:00:01;00",
                              "0:00:01;00", "0:00:05;00", "0:00:05;00"};
    for (int r = 0; r < CTimingOptionDlg::kRowCount; ++r)
        EXPECT_EQ(page.edit(r)->text(), expected[r]) << r;
    EXPECT_EQ(page.label(5)->GetText(), "Mosaic:");
    saveArtifact(page, "options-duration-page");
}

TEST_F(TimingPage, StepsStopAtOneFrameAndAtTheRowMaximum)
{
    CTimingOptionDlg page(services());
    // Two seconds are 60 frames, so 59 steps reach a single frame and the remaining 21 must change
    // nothing.
    for (int i = 0; i < 80; ++i)
        page.StepRow(0, -1);
    EXPECT_EQ(page.edit(0)->text(), "0:00:00;01");
    EXPECT_NEAR(page.edit(0)->GetValue(), 1.0 / 30, 1e-9);
    // Row 0 ends at 5 s, or 150 frames: 149 steps up from one frame, well within 200.
    for (int i = 0; i < 200; ++i)
        page.StepRow(0, 1);
    EXPECT_EQ(page.edit(0)->text(), "0:00:05;00");
    // Row 1 has its own limit of 60 s. From 5 s that is 1800 - 150 = 1650 steps.
    for (int i = 0; i < 2000; ++i)
        page.StepRow(1, 1);
    EXPECT_EQ(page.edit(1)->text(), "0:01:00;00");
    page.StepRow(1, 0);
    EXPECT_EQ(page.edit(1)->text(), "0:01:00;00");
}

TEST_F(TimingPage, AStoredValueOutsideTheRangeIsShownAndStepsBackIn)
{
    storeTransition(10.0);
    CTimingOptionDlg page(services());
    EXPECT_EQ(page.edit(0)->text(), "0:00:10;00");
    // A step up from 10 s lands on the row maximum of 5 s, not on 10 s plus a frame.
    page.StepRow(0, 1);
    EXPECT_NEAR(page.edit(0)->GetValue(), 5.0, 1e-9);
    storeTransition(10.0);
    CTimingOptionDlg other(services());
    // A step down only takes one frame off, 300 to 299, even though the result is still above the
    // maximum.
    other.StepRow(0, -1);
    EXPECT_NEAR(other.edit(0)->GetValue(), 10.0 - 1.0 / 30, 1e-9);
}

TEST_F(TimingPage, OpeningAtNtscSnapsTheGroupAndOkStoresTheSnappedValues)
{
    ASSERT_TRUE(CFrameRateTable::Instance().SetCurrentByFlag(32));
    // Building the page already rewrites the stored group to whole frames: 2 s becomes 60 / 29.97,
    // about 2.002 s. This happens before any OK.
    CTimingOptionDlg page(services());
    const double sixtyFrames = 60 / 29.97;
    EXPECT_NEAR(stored().transitionDuration, sixtyFrames, 1e-9);
    storeTransition(1.0); // the page holds its own copy now
    // Apply writes the page's own copy over the 1.0 stored behind its back.
    page.ApplyToOptions();
    EXPECT_NEAR(stored().transitionDuration, sixtyFrames, 1e-9);
    EXPECT_NEAR(stored().imageDuration, 150 / 29.97, 1e-9);
}

TEST_F(TimingPage, ReloadShowsTheResetValuesAndEnterDoesNothing)
{
    storeTransition(3.0);
    CTimingOptionDlg page(services());
    // This unsaved step must be lost in the reload, along with the stored 3 s.
    page.StepRow(2, 1);
    options.ResetAllToDefaults();
    page.ReloadFromOptions();
    EXPECT_EQ(page.edit(0)->text(), "0:00:02;00");
    EXPECT_EQ(page.edit(2)->text(), "0:00:04;00");
    page.StepRow(3, 1);
    // Enter must leave the stepped value alone: 31 frames, shown as one second and one frame.
    pressKey(page.edit(3), Qt::Key_Return);
    EXPECT_EQ(page.edit(3)->text(), "0:00:01;01");
    page.ApplyToOptions();
    EXPECT_NEAR(stored().animationDuration, 31.0 / 30, 1e-9);
}

namespace {

struct SnapshotPage : ::testing::Test, OptionPageFixture {
    CSnapshotOptions stored()
    {
        COptionsGroupLock<CSnapshotOptions> group(options.GetSnapshotOptions());
        return *group.Get();
    }
};

} // namespace

TEST_F(SnapshotPage, ChooserStartsAtTheNearestExistingFolder)
{
    const QString work = home.file("Work");
    QDir().mkpath(work);
    CSnapshotOptionDlg page(services());
    // Each pair holds the typed text and the folder the chooser should open in. A trailing slash
    // is dropped, and missing levels are climbed until a folder exists: Work/missing/deeper leads
    // to Work.
    const std::pair<QString, QString> cases[] = {
        {work + "/", work},
        {work + "/missing/deeper", work},
        {"/", "/"},
        {"", ""}, // no start folder: the chooser picks its own
    };
    for (const auto& [typed, start] : cases) {
        page.folderEdit()->SetText(typed);
        page.browseButton()->click();
        EXPECT_EQ(chooser.lastStart, start) << typed.toStdString();
        EXPECT_EQ(page.folderEdit()->text(), typed) << "a cancelled chooser keeps the text";
    }
    // With an answer set, the text changes, but the store keeps its old folder until
    // ApplyToOptions.
    chooser.answer = work;
    page.Browse();
    EXPECT_EQ(page.folderEdit()->text(), work);
    EXPECT_NE(stored().folder, work);
}

TEST_F(SnapshotPage, OkStoresTheBoxAndTheTextAsTyped)
{
    CSnapshotOptionDlg page(services());
    saveArtifact(page, "options-snapshots-page");
    const QString before = stored().folder;
    EXPECT_EQ(page.folderEdit()->text(), before);
    EXPECT_TRUE(page.addToMediaCheck()->isChecked());
    page.addToMediaCheck()->click();
    page.ApplyToOptions();
    EXPECT_EQ(stored().addToMediaBin, 0);
    EXPECT_EQ(stored().folder, before);
    // The folder does not exist, yet it is stored as typed: applying neither checks nor corrects
    // it.
    page.folderEdit()->SetText(home.file("not/there"));
    page.ApplyToOptions();
    EXPECT_EQ(stored().folder, home.file("not/there"));
}

TEST_F(SnapshotPage, ReloadAfterResetKeepsTheMessageChoice)
{
    {
        COptionsGroupLock<CSnapshotOptions> group(options.GetSnapshotOptions());
        group->showMessage = 0;
        group->addToMediaBin = 0;
        group->folder = home.file("elsewhere");
    }
    CSnapshotOptionDlg page(services());
    EXPECT_FALSE(page.addToMediaCheck()->isChecked());
    options.ResetAllToDefaults();
    page.ReloadFromOptions();
    EXPECT_TRUE(page.addToMediaCheck()->isChecked());
    EXPECT_TRUE(page.folderEdit()->text().endsWith("Kerbo Systems/Pixalto Velmora/Snapshots"));
    // The reset restores the folder and the media bin flag but leaves showMessage at 0, so the
    // user's choice about the message survives.
    EXPECT_EQ(stored().showMessage, 0);
}
