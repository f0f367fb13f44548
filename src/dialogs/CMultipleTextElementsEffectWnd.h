#pragma once

#include "dialogs/CTextEffectPanel.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CMoSelectTreeWnd;
class CRoundButton;
class CTextProperty;
class QPushButton;

// "Batch Edit Text": the effects of several text elements at once.  A tab
// list whose check marks switch each effect on or off sits beside the
// effect panels; every change shows on all the elements at once.  The
// caller made each element's snapshot before and turns the changes into one
// undoable edit on OK, or puts the snapshots back on Cancel.
class CMultipleTextElementsEffectWnd : public CCustomBaseDlg {
    Q_OBJECT
public:
    struct Services {
        std::weak_ptr<CTDocument> document;
        // The text subsystem's panels; the dialog's own where it gives none.
        TextEffectPanelFactory makePanel;
        // The program's online help contents.
        std::function<void()> openHelp;
    };

    explicit CMultipleTextElementsEffectWnd(Services services, QWidget* owner = nullptr);

    // Filled by the caller before DoModal.
    std::vector<std::shared_ptr<CTText>> elements;

    // The record's values at opening, and after Reset; withFontValues also
    // puts back the general font values of a new record.
    static void SetStartValues(CTextStyleData& record, bool withFontValues);

    const TextStylePtr& record() const { return record_; }
    CMoSelectTreeWnd* tabList() const { return tabs_; }
    CTextEffectPanel* panel(int tab) const { return panels_[size_t(tab)]; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    CRoundButton* helpButton() const { return help_; }
    CRoundButton* resetButton() const { return reset_; }
    int shownTab() const;

    void OnTabSelected(int tab);
    void OnTabChecked(int tab, bool on);
    void OnPanelChanged(int tab);
    void OnReset();

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showReset();
    TextEffectTargets targets() const;

    Services services_;
    TextStylePtr record_;
    CMoSelectTreeWnd* tabs_ = nullptr;
    std::array<CTextEffectPanel*, TextEffectTab::Count> panels_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    CRoundButton* help_ = nullptr;
    CRoundButton* reset_ = nullptr;
    // Each element's text property and frame size when the dialog opened.
    struct Opening {
        std::shared_ptr<CTextProperty> property;
        int frameWidth = 0;
        int frameHeight = 0;
    };
    std::vector<Opening> opening_;
};

// Runs the dialog over the elements: its result.
int RunBatchTextEffects(const CMultipleTextElementsEffectWnd::Services& services,
                        const std::vector<std::shared_ptr<CTText>>& elements, QWidget* owner);
