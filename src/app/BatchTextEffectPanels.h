#pragma once

#include "dialogs/CTextEffectPanel.h"
#include "text/TextEditMessages.h"

class CTextEffectGeneralWnd;
class CTextEffectPanelWnd;

// One of the text panels (general settings or an effect) as a panel of the
// batch effects dialog: it shares the dialog's record and elements, and
// passes the panel's change message on as changed().
class CTextEffectHostedPanel final : public CTextEffectPanel {
public:
    CTextEffectHostedPanel(int tab, const TextEffectTargets& targets, QWidget* parent, const ColorPickHandler& colorPick);

    void LoadFromRecord() override;
    void ApplySwitch() override;

    // Exactly one of the two is set.
    CTextEffectGeneralWnd* general() const { return general_; }
    CTextEffectPanelWnd* effect() const { return effect_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CTextEffectGeneralWnd* general_ = nullptr;
    CTextEffectPanelWnd* effect_ = nullptr;
};

// The batch dialog's panel factory that gives it the text panels; the
// colour pickers' eyedropper goes to colorPick.
TextEffectPanelFactory TextEffectPanelsForBatchDialog(ColorPickHandler colorPick);
