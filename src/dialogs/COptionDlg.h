#pragma once

#include "core/COptions.h"
#include "dialogs/COptionPage.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <array>
#include <functional>

class CAdvancedOptionDlg;
class CCanvasSettingOptionDlg;
class CSnapshotOptionDlg;
class CTimingOptionDlg;
class CTreeViewerExplorerPane;
class CWatermarkOptionDlg;
class QPushButton;
class QTimer;

// The editor's options dialog: a page tree, five pages in one rectangle,
// and "Reset to Default", OK and Cancel.  OK writes every page into its
// option group; Cancel, Escape and the close button write no page.  A reset
// changes every group at once and stays when the dialog is cancelled: the
// caller saves it after OK, the program at its exit.
class COptionDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    enum Page { Duration = 0, Advanced = 1, ProjectSettings = 2, Watermark = 3, Snapshots = 4, PageCount = 5 };

    COptionDlg(const OptionPageServices& services, QWidget* owner = nullptr);
    ~COptionDlg() override;

    void ShowPage(int id);
    // The visible page's id, -1 when none is.
    int visiblePage() const;
    COptionPage* page(int id) const;
    // The rectangle all pages share, in the dialog's coordinates.
    QRect pageRect() const;

    CTimingOptionDlg* timingPage() const { return timing_; }
    CAdvancedOptionDlg* advancedPage() const { return advanced_; }
    CCanvasSettingOptionDlg* canvasPage() const { return canvas_; }
    CWatermarkOptionDlg* watermarkPage() const { return watermark_; }
    CSnapshotOptionDlg* snapshotPage() const { return snapshot_; }
    CTreeViewerExplorerPane* treePane() const { return pane_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* resetButton() const { return reset_; }

    // The order the pages were applied in at the last OK, for checks.
    const std::vector<int>& appliedOrder() const { return appliedOrder_; }

public slots:
    void OnOK();
    void OnResetToDefault();

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LayoutControls();
    void FitPagesToTheirTexts();

    OptionPageServices services_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* reset_ = nullptr;
    CTreeViewerExplorerPane* pane_ = nullptr;
    CCanvasSettingOptionDlg* canvas_ = nullptr;
    CTimingOptionDlg* timing_ = nullptr;
    CAdvancedOptionDlg* advanced_ = nullptr;
    CWatermarkOptionDlg* watermark_ = nullptr;
    CSnapshotOptionDlg* snapshot_ = nullptr;
    std::vector<int> appliedOrder_;
};

// What the frame's Options command needs: the store, the pages' services,
// the auto-save timer and a repaint of the display area.
struct OptionsCommandServices {
    OptionPageServices pages;
    QTimer* autoSaveTimer = nullptr;
    std::function<void()> repaintDisplay;
    // Runs the dialog modally; tests replace it to answer without a loop.
    std::function<int(COptionDlg&)> run;
};

// The frame's Options command: runs the dialog and, on OK, saves every
// group, restarts the auto-save timer from the advanced group (stopped when
// auto-save is off) and repaints the display area.  Returns the dialog's
// result; false save results are reported through `saved`.
int RunOptionsCommand(QWidget* owner, const OptionsCommandServices& services, bool* saved = nullptr);
