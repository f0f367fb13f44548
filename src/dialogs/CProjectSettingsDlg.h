#pragma once

#include "dialogs/CanvasSizeControls.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMoColorPickerButton;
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
    static constexpr int kSizeMin = CanvasSizeControls::kSizeMin;
    static constexpr int kSizeMax = CanvasSizeControls::kSizeMax;
    static constexpr int kCustomPreset = CanvasSizeControls::kCustomPreset;

    struct Services {
        std::shared_ptr<CProject> project;
        CTipWindow* tipWindow = nullptr;
        // Posts one message to the main window; by default the application's.
        std::function<void(unsigned id, std::intptr_t wParam)> post;
    };
    using Preset = CanvasSizeControls::Preset;
    using Rate = CanvasSizeControls::Rate;

    explicit CProjectSettingsDlg(Services services, QWidget* parent = nullptr);

    // The steps of the controls, as their notifications give them.
    void SelectPreset(int type) { size_->SelectPreset(type); }
    void SelectRate(int flag);
    void StepWidth(int delta) { size_->StepWidth(delta); }
    void StepHeight(int delta) { size_->StepHeight(delta); }
    void ClickLock() { size_->ClickLock(); }
    void PickColor(std::uint32_t colorref);
    void OnApply();
    void OnCancel();

    int selectedPresetType() const { return size_->selectedPresetId(); }
    int dialogWidth() const { return size_->size().width; }
    int dialogHeight() const { return size_->size().height; }
    double ratio() const { return size_->size().ratio; }
    const std::vector<Preset>& presets() const { return size_->presets(); }
    const std::vector<Rate>& rates() const { return size_->rates(); }

    // The size, lock and frame-rate controls.
    CanvasSizeControls* sizeControls() const { return size_; }
    CMoColorPickerButton* colorButton() const { return color_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

public slots:
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showOpeningValues();
    void onSizeChanged();
    void onRateChanged();
    void applyCanvasSize();
    void post(unsigned id, std::intptr_t wParam = 0);

    Services services_;
    CMoStatic* sizeLabel_ = nullptr;
    CMoStatic* widthLabel_ = nullptr;
    CMoStatic* heightLabel_ = nullptr;
    CMoStatic* colorLabel_ = nullptr;
    CMoColorPickerButton* color_ = nullptr;
    CMoStatic* rateLabel_ = nullptr;
    CanvasSizeControls* size_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;

    bool ended_ = false;
    struct Opening {
        int width = 0, height = 0, presetType = kCustomPreset, lockRatio = 0;
        std::uint32_t color = 0;
        int frameRateFlag = 0;
    } opening_;
};
