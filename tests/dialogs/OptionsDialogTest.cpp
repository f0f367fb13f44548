/*
 * Drives a real COptionDlg and its pages against the fixture's own option store, then checks which
 * page shows, how the texts fit and which values end up where. The store is looked at in two ways:
 * stored() reads the live group in memory, while reloaded() builds a second COptions and sees only
 * what was saved. Tests act on the page controls directly or send them keys. The command tests
 * pass a run function that receives the dialog, fills it in, ends it and hands back its result.
 */
#include "OptionPageTestSupport.h"

#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CTimingOptions.h"
#include "core/CWatermarkOptions.h"
#include "dialogs/CAdvancedOptionDlg.h"
#include "dialogs/CCanvasSettingOptionDlg.h"
#include "dialogs/COptionDlg.h"
#include "dialogs/CSnapshotOptionDlg.h"
#include "dialogs/CTimingOptionDlg.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CMoDurationEdit.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CTreeViewerExplorer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace dialogresult;

namespace {

// A group of another module, to see that a reset reaches groups without a page.
class MarkerGroup : public COptionsGroup<MarkerGroup> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Produce;
    explicit MarkerGroup(QString subkey) : COptionsGroup(std::move(subkey)) {}
    void Load() override {}
    // Reports success without writing, so this group cannot make SaveAll fail.
    bool Save() override { return true; }
    void SetDefaults() override { value = 0; }
    // Starts away from the default of 0, so a reset leaves a visible trace.
    int value = 7;
};

// OptionPageFixture declares home before options, so the private home exists before the store is
// built and outlives it.
struct OptionsDialog : ::testing::Test, OptionPageFixture {
    // Runs the change while the group lock is held. The new values stay in memory unless the
    // change calls Save itself, and that lets a test make the live store and the saved one differ.
    template <typename T, typename F>
    void edit(F change)
    {
        COptionsGroupLock<T> group(options.Get<T>());
        change(*group.Get());
    }
    // Returns a copy by value, so the caller can compare it after the lock has gone.
    template <typename T>
    T stored()
    {
        COptionsGroupLock<T> group(options.Get<T>());
        return *group.Get();
    }
    // What a fresh start would read from the store.
    CAdvancedOptions reloaded()
    {
        // A separate store does not see unsaved changes in the fixture's options; after a reset
        // the two can hold 2 and 9 at once.
        COptions fresh;
        COptionsGroupLock<CAdvancedOptions> group(fresh.GetAdvancedOptions());
        return *group.Get();
    }
};

} // namespace

TEST_F(OptionsDialog, OpensOnDurationAndEachItemShowsItsPageInOneRectangle)
{
    COptionDlg dialog(services());
    dialog.show();
    CTreeViewerExplorer* tree = dialog.treePane()->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "General");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Display");
    EXPECT_EQ(tree->currentItem()->text(0), "Duration");
    // The highlighted item's page alone, not every page stacked.
    auto shownPages = [&dialog] {
        // Gathers the id of each visible page instead of stopping at the first, so the comparison
        // with a one-element vector fails for a wrong page and also for two stacked ones.
        std::vector<int> shown;
        for (int id = 0; id < COptionDlg::PageCount; ++id)
            if (dialog.page(id)->isVisible())
                shown.push_back(id);
        return shown;
    };
    EXPECT_EQ(shownPages(), std::vector<int>{COptionDlg::Duration});
    EXPECT_EQ(dialog.windowTitle(), "Options");
    // Duration comes last on purpose: the checks after the loop expect it to be the page still
    // showing.
    const std::pair<const char*, int> clicks[] = {
        {"Advanced", COptionDlg::Advanced},      {"Default Project Settings", COptionDlg::ProjectSettings},
        {"Watermark", COptionDlg::Watermark},    {"Snapshots", COptionDlg::Snapshots},
        {"Duration", COptionDlg::Duration},
    };
    for (const auto& [text, id] : clicks) {
        QTreeWidgetItem* item = tree->ItemForPage(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), text);
        // Raises the tree's signal directly, so the test does not depend on where the item is
        // drawn or whether it is scrolled into view.
        emit tree->itemClicked(item, 0);
        EXPECT_EQ(shownPages(), std::vector<int>{id}) << text;
        EXPECT_EQ(dialog.page(id)->geometry(), dialog.pageRect()) << text;
        QApplication::processEvents();
        saveArtifact(dialog, QStringLiteral("options-dialog-page-%1").arg(id));
    }
    // A group caption shows no page.
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(dialog.visiblePage(), COptionDlg::Duration);
    // No page has the id 7, and such a request must leave the current page alone.
    dialog.ShowPage(7);
    EXPECT_EQ(dialog.visiblePage(), COptionDlg::Duration);
}

TEST_F(OptionsDialog, TheHardwareCheckAndTheDurationsAreNotCut)
{
    COptionDlg dialog(services());
    dialog.show();
    // Shows each page once and lets pending events run, so that the widths read below come from a
    // finished layout.
    for (int id : {int(COptionDlg::Advanced), int(COptionDlg::Duration), int(COptionDlg::ProjectSettings)}) {
        dialog.ShowPage(id);
        QApplication::processEvents();
    }
    auto* advanced = qobject_cast<CAdvancedOptionDlg*>(dialog.page(COptionDlg::Advanced));
    ASSERT_TRUE(advanced);
    QCheckBox* hardware = advanced->hardwareCheck();
    EXPECT_EQ(hardware->text(), QStringLiteral("Enable Hardware Acceleration"));
    EXPECT_GE(hardware->width(), hardware->sizeHint().width());

    auto* timing = qobject_cast<CTimingOptionDlg*>(dialog.page(COptionDlg::Duration));
    ASSERT_TRUE(timing);
    for (CMoDurationEdit* edit : timing->findChildren<CMoDurationEdit*>()) {
        ASSERT_FALSE(edit->text().isEmpty());
        // The text's advance plus 4 pixels is the least that counts as uncut, so a text 60 pixels
        // wide needs an edit of at least 64.
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 4)
            << edit->text().toStdString();
    }

    // The preset box grows towards its longest name as far as the page
    // lets it.
    auto* canvas = qobject_cast<CCanvasSettingOptionDlg*>(dialog.page(COptionDlg::ProjectSettings));
    ASSERT_TRUE(canvas);
    QComboBox* presets = canvas->sizeControls()->presetCombo();
    // The bound is scaled like the dialog itself, so the check holds at whatever DPI the skin
    // fixture sets.
    EXPECT_GT(presets->width(), CDpiHelper::ScaleX(120));
    saveArtifact(dialog, QStringLiteral("options-dialog-texts"));
}

TEST_F(OptionsDialog, EveryTextOnEveryPageShowsInFullInsideItsPage)
{
    COptionDlg dialog(services());
    dialog.show();
    // Gives failure messages a readable name: the widget's own text where it has one, otherwise
    // its class name.
    auto describe = [](const QWidget* w) {
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            return b->text();
        if (const auto* l = qobject_cast<const CMoStatic*>(w))
            return l->GetText();
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            return c->currentText();
        if (const auto* e = qobject_cast<const QLineEdit*>(w))
            return e->text();
        return QString::fromLatin1(w->metaObject()->className());
    };
    for (int id = 0; id < COptionDlg::PageCount; ++id) {
        dialog.ShowPage(id);
        QApplication::processEvents();
        COptionPage* page = dialog.page(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(page->geometry(), dialog.pageRect());
        int measured = 0;
        // The search is recursive and also returns widgets nested in other controls. Their own
        // geometry is relative to their parent, which is why the position is mapped to the page
        // further down.
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            // Edits scroll their texts (a folder may be of any length); the
            // durations are checked above.
            const int needed = NeededWidth(w);
            // isVisibleTo leaves out controls the page itself has hidden, and a needed width of 0
            // marks a widget with nothing to measure.
            if (!w->isVisibleTo(page) || needed == 0 || qobject_cast<const QLineEdit*>(w))
                continue;
            ++measured;
            const QString what = describe(w);
            EXPECT_GE(w->width(), needed) << what.toStdString();
            const QRect inPage(w->mapTo(page, QPoint(0, 0)), w->size());
            EXPECT_TRUE(page->rect().contains(inPage)) << what.toStdString();
        }
        // Without this a page whose widgets were all skipped would pass with nothing checked.
        EXPECT_GT(measured, 0);
        saveArtifact(dialog, QStringLiteral("options-dialog-fit-%1").arg(id));
    }

    // The preset box shows each of its names in full, the longest included.
    CMoGroupComboBox* presets = dialog.canvasPage()->sizeControls()->presetCombo();
    // An empty box would let the loop below pass without a single comparison.
    ASSERT_GT(presets->count(), 0);
    EXPECT_GE(presets->findText(QStringLiteral("1080p HD (1920x1080)")), 0);
    for (int i = 0; i < presets->count(); ++i)
        EXPECT_GE(presets->width(), presets->WidthForText(presets->itemText(i))) << presets->itemText(i).toStdString();
    EXPECT_TRUE(dialog.pageRect().width() >= dialog.canvasPage()->NeededWidth());
}

TEST_F(OptionsDialog, OkAppliesThePagesInOrderAndTheSnapshotValuesReachTheGroup)
{
    COptionDlg dialog(services());
    // The controls are changed without showing the dialog; the values reach the option group only
    // through OnOK.
    dialog.snapshotPage()->addToMediaCheck()->setChecked(false);
    dialog.snapshotPage()->folderEdit()->SetText(home.file("shots"));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    // The order is not that of the ids: page 2 is applied before page 1.
    EXPECT_EQ(dialog.appliedOrder(), std::vector<int>({0, 2, 1, 3, 4}));
    EXPECT_EQ(stored<CSnapshotOptions>().addToMediaBin, 0);
    EXPECT_EQ(stored<CSnapshotOptions>().folder, home.file("shots"));
}

TEST_F(OptionsDialog, EveryCancelAfterAResetKeepsTheResetValuesForTheExit)
{
    // Registered before the loop, because edit and stored look the group up in this store.
    options.RegisterGroup(OptionGroup::Produce, [](const QString& s) { return std::make_unique<MarkerGroup>(s); });
    enum class Way { CancelButton, Escape, CloseButton };
    for (Way way : {Way::CancelButton, Way::Escape, Way::CloseButton}) {
        // Saves 9 as well as setting it, so that later a 9 from reloaded() means the saved value
        // and a 2 from stored() means the reset one. Each round has to do this again, as the
        // SaveAll of the round before left 2 behind.
        edit<CAdvancedOptions>([](CAdvancedOptions& a) {
            a.autoSaveInterval = 9;
            a.Save();
        });
        // Not saved, and off the values the page accepts: opening the dialog turns 2.01 into 2.0,
        // which is also what has to remain after the cancel.
        edit<CTimingOptions>([](CTimingOptions& t) { t.transitionDuration = 2.01; });
        edit<MarkerGroup>([](MarkerGroup& m) { m.value = 7; });
        COptionDlg dialog(services());
        dialog.show();
        EXPECT_NEAR(stored<CTimingOptions>().transitionDuration, 2.0, 1e-9); // snapped on opening
        // The button says that the reset is not undone by Cancel.
        EXPECT_TRUE(dialog.resetButton()->toolTip().contains(QStringLiteral("Cancel does not undo")));
        // The reset changes the live groups at once, before the dialog is ended in any way.
        dialog.OnResetToDefault();
        EXPECT_EQ(stored<CAdvancedOptions>().autoSaveInterval, 2);
        EXPECT_EQ(stored<MarkerGroup>().value, 0); // a group without a page
        // The Escape key goes to an edit inside a page and has to find its way up to the dialog,
        // while the close button's clicked is invoked directly with its id.
        if (way == Way::CancelButton)
            dialog.cancelButton()->click();
        else if (way == Way::Escape)
            pressKey(dialog.advancedPage()->intervalEdit(), Qt::Key_Escape);
        else
            dialog.closeButton()->clicked(CCustomBaseDlg::kCloseButtonId);
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_EQ(stored<CAdvancedOptions>().autoSaveInterval, 2);
        EXPECT_DOUBLE_EQ(stored<CTimingOptions>().transitionDuration, 2.0);
        EXPECT_EQ(stored<MarkerGroup>().value, 0);
        EXPECT_EQ(reloaded().autoSaveInterval, 9) << "nothing is written at Cancel";
        // The exit writes what the reset left.
        EXPECT_TRUE(options.SaveAll());
        EXPECT_EQ(reloaded().autoSaveInterval, 2);
    }
}

TEST_F(OptionsDialog, ResetThenOkSavesTheDefaultsAtOnce)
{
    edit<CAdvancedOptions>([](CAdvancedOptions& a) {
        a.autoSaveInterval = 9;
        a.Save();
    });
    // Proves that 9 really was saved; otherwise the 2 at the end could be a default that was there
    // all along.
    ASSERT_EQ(reloaded().autoSaveInterval, 9);
    OptionsCommandServices command;
    command.pages = services();
    // Takes the place of the user: works on the dialog that RunOptionsCommand made and returns its
    // result, which the command then acts on.
    command.run = [](COptionDlg& dialog) {
        dialog.OnResetToDefault();
        dialog.OnOK();
        return dialog.result();
    };
    bool saved = false;
    EXPECT_EQ(RunOptionsCommand(nullptr, command, &saved), IDOK);
    EXPECT_TRUE(saved);
    // Here the saved value is already 2 without a call to SaveAll, unlike after a cancel.
    EXPECT_EQ(reloaded().autoSaveInterval, 2);
}

TEST_F(OptionsDialog, EnterInsideThePagesDoesNotCloseTheDialog)
{
    COptionDlg dialog(services());
    dialog.show();
    dialog.ShowPage(COptionDlg::Advanced);
    QCheckBox* zoom = dialog.advancedPage()->zoomCheck();
    // Enter is not merely swallowed by the check box: it has to flip it, so the state is noted
    // first.
    const bool before = zoom->isChecked();
    zoom->setFocus();
    pressKey(zoom, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(zoom->isChecked(), before);
    pressKey(dialog.advancedPage()->intervalEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    dialog.ShowPage(COptionDlg::ProjectSettings);
    pressKey(dialog.canvasPage()->sizeControls()->widthEdit(), Qt::Key_Return);
    pressKey(dialog.canvasPage()->showMatchCheck(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Escape in the same edit does close the dialog, so the pages hold back Enter but not each
    // key.
    pressKey(dialog.canvasPage()->sizeControls()->widthEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

TEST_F(OptionsDialog, ALongResetTextWidensItsButton)
{
    COptionDlg dialog(services());
    dialog.show();
    const QFontMetrics metrics(dialog.resetButton()->font());
    // The button is as wide as its text plus 10, but at least 105: a text of 80 gives 105, one of
    // 120 gives 130.
    const int english = std::max(105, metrics.horizontalAdvance("Reset to Default") + 10);
    EXPECT_EQ(dialog.resetButton()->width(), english);
    EXPECT_GE(dialog.okButton()->width(), 75);
    const QString longer = "Auf die Standardeinstellungen zuruecksetzen";
    dialog.resetButton()->setText(longer);
    // One more pixel is enough to bring a resize event, and with it a new layout that measures the
    // longer text. Resizing to the same size would send none.
    dialog.resize(dialog.width() + 1, dialog.height());
    QApplication::processEvents();
    EXPECT_EQ(dialog.resetButton()->width(), metrics.horizontalAdvance(longer) + 10);
    EXPECT_GT(dialog.resetButton()->width(), english);
    // QRect::right() is x + width - 1, hence the last 1. In a dialog 600 wide, with a margin of
    // 15, the button's right edge reads 584.
    EXPECT_EQ(dialog.cancelButton()->geometry().right(), dialog.width() - 15 - 1);
    // The OK button keeps a gap of 12 to the left of Cancel, and both move with the dialog's right
    // edge.
    EXPECT_EQ(dialog.okButton()->geometry().right(), dialog.cancelButton()->x() - 12 - 1);
}

TEST_F(OptionsDialog, TheOptionsCommandRestartsOrStopsTheAutoSaveTimer)
{
    QTimer timer;
    // Two minutes differs from the eight expected later, so the interval check cannot pass on the
    // starting value.
    timer.start(120000);
    int repaints = 0;
    OptionsCommandServices command;
    command.pages = services();
    command.autoSaveTimer = &timer;
    command.repaintDisplay = [&] { ++repaints; };
    command.run = [](COptionDlg& dialog) {
        dialog.advancedPage()->intervalEdit()->SetText("7");
        // The step has to build on the text just set: 7 + 1 gives 8 minutes, or 480000 ms on the
        // timer.
        dialog.advancedPage()->StepInterval(1); // 8
        dialog.OnOK();
        return dialog.result();
    };
    EXPECT_EQ(RunOptionsCommand(nullptr, command), IDOK);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 8 * 60000);
    EXPECT_EQ(repaints, 1);

    command.run = [](COptionDlg& dialog) {
        // The first run left auto-save on, so this click switches it off and the OK must stop the
        // timer.
        dialog.advancedPage()->autoSaveCheck()->click();
        dialog.OnOK();
        return dialog.result();
    };
    RunOptionsCommand(nullptr, command);
    EXPECT_FALSE(timer.isActive());

    // Cancel touches neither the timer nor the display.
    timer.start(60000);
    command.run = [](COptionDlg& dialog) {
        dialog.reject();
        return dialog.result();
    };
    EXPECT_EQ(RunOptionsCommand(nullptr, command), IDCANCEL);
    // Still the 60000 the test itself set; had the command restarted the timer, the stored 8
    // minutes would show here.
    EXPECT_EQ(timer.interval(), 60000);
    // The two OK runs account for both repaints, the cancelled one adds none.
    EXPECT_EQ(repaints, 2);
}
