#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QUrl>
#include <array>
#include <functional>
#include <memory>

class CMoSelectTreeWnd;
class CRoundButton;
class CTText;
class CTextEffectPanelWnd;
class CTextStyleData;
class QPushButton;

// The dialog in which the six effects of one text element are edited, each
// change shown on the canvas at once.  OK records everything as one step;
// Cancel puts the opening look back.
class CTextEffectWnd : public CCustomBaseDlg {
public:
    CTextEffectWnd(std::shared_ptr<CTText> element, QWidget* parent = nullptr);
    ~CTextEffectWnd() override;

    CTextEffectPanelWnd* Panel(int index) const { return panels_[std::size_t(index)]; }
    CMoSelectTreeWnd* EffectList() const { return list_; }
    CRoundButton* ResetButton() const { return reset_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    const CTextStyleData& Working() const { return *working_; }
    void SetColorPickHandler(const std::function<void(int)>& handler);
    // The panel of the effect, the others hidden.
    void ShowPanel(int index);
    // An effect's check mark.
    void SetEffectOn(int index, bool on);
    // Every effect as it was when the dialog opened.
    void Reset();
    // The help page; only an https address is opened.
    static bool OpenHelp(const QString& address);

    void done(int result) override;

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    bool event(QEvent* event) override;

private:
    void announce();
    void showReset(bool show);

    std::shared_ptr<CTText> element_;
    std::shared_ptr<CTextStyleData> working_;
    // The element's style at opening: what Reset, Cancel and Undo return to.
    std::shared_ptr<CTextStyleData> backup_;
    int blendMode_ = 0;
    float opacity_ = 100;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    CRoundButton* help_ = nullptr;
    CRoundButton* reset_ = nullptr;
    CMoSelectTreeWnd* list_ = nullptr;
    std::array<CTextEffectPanelWnd*, 6> panels_{};
};
