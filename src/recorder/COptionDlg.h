#pragma once

#include "recorder/COptions.h"
#include "recorder/CCustomBaseDlg.h"
#include "recorder/RecorderChoosers.h"

#include <array>

class CTreeViewerExplorerPane;

namespace recorder {

class CThemedButton;

class COptionPageBase;

// The recorder's options dialog: seven pages behind a page tree.  OK has
// every page store its values, then checks that both hotkeys can be
// registered; Cancel, the close button and Escape store nothing more.  What
// was already stored stays: the position buttons and the caption prompt
// switch store on the click, and a refused OK has had every page apply.
class COptionDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    enum Page { General, TimeStamp, Caption, Watermark, Input, Hotkey, Webcam, kPageCount };

    COptionDlg(RecorderPageContext context, QWidget* parent = nullptr);
    ~COptionDlg() override;

    void ShowPage(int index);
    int visiblePage() const;
    COptionPageBase* page(int index) const { return pages_[size_t(index)]; }
    CTreeViewerExplorerPane* treePane() const { return pane_; }
    CThemedButton* okButton() const { return ok_; }
    CThemedButton* cancelButton() const { return cancel_; }

    // The text shown when a hotkey cannot be registered.
    static QString HotkeyConflictText(const QString& languageFile, bool start, bool ctrl, bool shift, bool alt,
                                      const QString& keyName);

public slots:
    void OnOK();
    void reject() override;

protected:
    void OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool TestHotkey(bool start);

    RecorderPageContext context_;
    CThemedButton* ok_ = nullptr;
    CThemedButton* cancel_ = nullptr;
    CThemedButton* reset_ = nullptr;
    CTreeViewerExplorerPane* pane_ = nullptr;
    std::array<COptionPageBase*, kPageCount> pages_{};
};

} // namespace recorder
