#pragma once

#include "panels/SliderSettingsPanels.h"
#include "platform/Colorref.h"

#include <optional>

class CMoColorPickerButton;
class CMoStatic;
class QCheckBox;

// A filter that acts on one chosen colour: a swatch with its picker and
// eyedropper, its sliders and an invert box.  Colours chosen in the open
// picker show live; closing it with another colour is one command.
class CColorSettingsPanel : public CSliderSettingsPanel {
    Q_OBJECT
public:
    struct Colors {
        const char* labelKey;
        int checkLift; // pixels the invert box moves up from the row end
    };
    CColorSettingsPanel(CPropertyWnd* owner, int typeId, Colors colors, QWidget* parent);

    void CreateControls() override;
    void OnColorChanging(platform::COLORREF colour, bool fromEyedropper);
    void OnColorChanged();
    void OnColorPickMode(bool on);
    void OnInvertClicked();

    CMoColorPickerButton* swatch() const { return swatch_; }
    QCheckBox* invertBox() const { return invert_; }
    platform::COLORREF lastColor() const { return lastColor_; }

protected:
    int FirstRowTop() const override;
    void FillExtraFields(CFilterSettings& s) const override;
    void LoadExtraFields(const CFilterSettings& s) override;

private:
    static platform::COLORREF colorOf(const CFilterSettings& s);
    Colors colors_;
    CMoStatic* label_ = nullptr;
    CMoColorPickerButton* swatch_ = nullptr;
    QCheckBox* invert_ = nullptr;
    platform::COLORREF lastColor_ = 0;
    // A colour being chosen, which the settings built meanwhile carry.
    std::optional<platform::COLORREF> choosing_;
};

class CPropertyRemoveColorWnd : public CColorSettingsPanel {
public:
    CPropertyRemoveColorWnd(CPropertyWnd* owner, QWidget* parent);
};
class CPropertyColorPassWnd : public CColorSettingsPanel {
public:
    CPropertyColorPassWnd(CPropertyWnd* owner, QWidget* parent);
};
