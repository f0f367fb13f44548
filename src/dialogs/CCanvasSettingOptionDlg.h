#pragma once

#include "dialogs/COptionPage.h"
#include "dialogs/CanvasSizeControls.h"

#include <vector>

class CMoGroupBox;
class CMoStatic;
class QCheckBox;

// The "Default Project Settings" page: size preset or custom size with an
// optional locked ratio, frame rate, and the two media-match answers of new
// projects.  Values reach the canvas option group only at OK.
class CCanvasSettingOptionDlg : public COptionPage {
    Q_OBJECT
public:
    static constexpr int kSizeMin = CanvasSizeControls::kSizeMin;
    static constexpr int kSizeMax = CanvasSizeControls::kSizeMax;
    static constexpr int kCustomPreset = CanvasSizeControls::kCustomPreset;
    using Preset = CanvasSizeControls::Preset;
    using Rate = CanvasSizeControls::Rate;

    CCanvasSettingOptionDlg(const OptionPageServices& services, QWidget* parent = nullptr);

    void LoadFromOptions();
    void ApplyToOptions() override;
    void ReloadFromOptions() override;

    // The up-downs' steps, as their notifications give them.
    void StepWidth(int delta) { size_->StepWidth(delta); }
    void StepHeight(int delta) { size_->StepHeight(delta); }
    void SelectPreset(int id) { size_->SelectPreset(id); }
    void ClickLock() { size_->ClickLock(); }

    int pageWidth() const { return size_->size().width; }
    int pageHeight() const { return size_->size().height; }
    double ratio() const { return size_->size().ratio; }
    bool outOfRange() const { return size_->outOfRange(); }
    int selectedPresetId() const { return size_->selectedPresetId(); }
    const std::vector<Preset>& presets() const { return size_->presets(); }
    const std::vector<Rate>& rates() const { return size_->rates(); }
    static QString RateText(double fps) { return CanvasSizeControls::RateText(fps); }

    // The size, lock and frame-rate controls.
    CanvasSizeControls* sizeControls() const { return size_; }
    QCheckBox* showMatchCheck() const { return showMatch_; }
    QCheckBox* alwaysMatchCheck() const { return alwaysMatch_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitControls();
    void Layout();
    void ShowValues(bool rebuildLists);

    CMoGroupBox* group_ = nullptr;
    CMoStatic* sizeLabel_ = nullptr;
    CMoStatic* widthLabel_ = nullptr;
    CMoStatic* heightLabel_ = nullptr;
    CMoStatic* rateLabel_ = nullptr;
    CanvasSizeControls* size_ = nullptr;
    QCheckBox* showMatch_ = nullptr;
    QCheckBox* alwaysMatch_ = nullptr;
};
