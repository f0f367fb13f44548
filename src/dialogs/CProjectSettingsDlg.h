#pragma once

#include "dialogs/CanvasSizeEdits.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCheckButton;
class CMoColorPickerButton;
class CMoGroupComboBox;
class CMoNumberEdit;
class CMoSpinButton;
class CMoStatic;
class CProject;
class CTipWindow;
class QPushButton;

// What the project settings dialog tells the main window while it runs.
namespace ProjectSettingsMessage {
constexpr unsigned CanvasSizeChanged = 1125;  // the elements refit, the display area is laid out again
constexpr unsigned CanvasColorChanged = 1126; // the canvas windows repaint
constexpr unsigned FrameRateChanged = 1127;   // the document is re-timed
} // namespace ProjectSettingsMessage

// The current project's canvas size (a preset, or a custom size with an
// optional locked ratio), background colour and frame rate, edited live:
// each change is written into the project and announced at once.  Apply
// keeps them and marks the project modified when something differs from
// the opening values; Cancel writes the opening values back.
class CProjectSettingsDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    static constexpr int kSizeMin = CanvasSizeEdits::kSizeMin;
    static constexpr int kSizeMax = CanvasSizeEdits::kSizeMax;
    static constexpr int kCustomPreset = 8;

    struct Services {
        std::shared_ptr<CProject> project;
        CTipWindow* tipWindow = nullptr;
        // Posts one message to the main window; by default the application's.
        std::function<void(unsigned id, std::intptr_t wParam)> post;
    };
    struct Preset {
        int type = 0;
        QString text;
        int width = 0, height = 0;
    };
    struct Rate {
        int flag = 0;
        double fps = 0;
    };

    explicit CProjectSettingsDlg(Services services, QWidget* parent = nullptr);

    // The steps of the controls, as their notifications give them.
    void SelectPreset(int type);
    void SelectRate(int flag);
    void StepWidth(int delta) { stepSize(true, delta); }
    void StepHeight(int delta) { stepSize(false, delta); }
    void ClickLock();
    void PickColor(std::uint32_t colorref);
    void OnApply();
    void OnCancel();

    int selectedPresetType() const;
    int dialogWidth() const { return size_.width; }
    int dialogHeight() const { return size_.height; }
    double ratio() const { return size_.ratio; }
    const std::vector<Preset>& presets() const { return presets_; }
    const std::vector<Rate>& rates() const { return rates_; }

    CMoGroupComboBox* presetCombo() const { return presetCombo_; }
    CMoGroupComboBox* rateCombo() const { return rateCombo_; }
    CMoNumberEdit* widthEdit() const { return widthEdit_; }
    CMoNumberEdit* heightEdit() const { return heightEdit_; }
    CMoSpinButton* widthSpin() const { return widthSpin_; }
    CMoSpinButton* heightSpin() const { return heightSpin_; }
    CCheckButton* lockButton() const { return lock_; }
    CMoColorPickerButton* colorButton() const { return color_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fillLists();
    void showOpeningValues();
    void setCustomControls(bool custom);
    void onPresetChanged();
    void onRateChanged();
    void onSizeTyped(bool widthEdit);
    void onSizeLeft(bool widthEdit);
    void stepSize(bool width, int delta);
    void showSizes();
    bool lockApplies() const;
    void applyCanvasSize();
    void updateRangeTip(QWidget* edit, bool outOfRange);
    void post(unsigned id, std::intptr_t wParam = 0);

    Services services_;
    CMoStatic* sizeLabel_ = nullptr;
    CMoGroupComboBox* presetCombo_ = nullptr;
    CMoStatic* widthLabel_ = nullptr;
    CMoNumberEdit* widthEdit_ = nullptr;
    CMoSpinButton* widthSpin_ = nullptr;
    CMoStatic* heightLabel_ = nullptr;
    CMoNumberEdit* heightEdit_ = nullptr;
    CMoSpinButton* heightSpin_ = nullptr;
    CCheckButton* lock_ = nullptr;
    CMoStatic* colorLabel_ = nullptr;
    CMoColorPickerButton* color_ = nullptr;
    CMoStatic* rateLabel_ = nullptr;
    CMoGroupComboBox* rateCombo_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;

    std::vector<Preset> presets_;
    std::vector<Rate> rates_;
    CanvasSizeEdits size_;
    bool editReaction_ = true;
    bool ended_ = false;
    struct Opening {
        int width = 0, height = 0, presetType = kCustomPreset, lockRatio = 0;
        std::uint32_t color = 0;
        int frameRateFlag = 0;
    } opening_;
};
