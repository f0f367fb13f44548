#pragma once

#include "dialogs/COptionPage.h"
#include "dialogs/CanvasSizeEdits.h"

#include <vector>

class CCheckButton;
class CMoGroupBox;
class CMoGroupComboBox;
class CMoNumberEdit;
class CMoSpinButton;
class CMoStatic;
class QCheckBox;

// The "Default Project Settings" page: size preset or custom size with an
// optional locked ratio, frame rate, and the two media-match answers of new
// projects.  Values reach the canvas option group only at OK.
class CCanvasSettingOptionDlg : public COptionPage {
    Q_OBJECT
public:
    static constexpr int kSizeMin = CanvasSizeEdits::kSizeMin;
    static constexpr int kSizeMax = CanvasSizeEdits::kSizeMax;
    static constexpr int kCustomPreset = 8;

    struct Preset {
        int id = 0;
        QString name;
        int width = 0;
        int height = 0;
    };
    struct Rate {
        int flag = 0;
        double fps = 0.0;
    };

    CCanvasSettingOptionDlg(const OptionPageServices& services, QWidget* parent = nullptr);

    void LoadFromOptions();
    void ApplyToOptions() override;
    void ReloadFromOptions() override;

    // The up-downs' steps, as their notifications give them.
    void StepWidth(int delta) { StepSize(true, delta); }
    void StepHeight(int delta) { StepSize(false, delta); }
    void SelectPreset(int id);
    void ClickLock();

    int pageWidth() const { return size_.width; }
    int pageHeight() const { return size_.height; }
    double ratio() const { return size_.ratio; }
    bool outOfRange() const { return outOfRange_; }
    int selectedPresetId() const;
    const std::vector<Preset>& presets() const { return presets_; }
    const std::vector<Rate>& rates() const { return rates_; }
    // The rate as the list shows it: "30 fps", "29.97 fps".
    static QString RateText(double fps);

    CMoGroupComboBox* presetCombo() const { return presetCombo_; }
    CMoGroupComboBox* rateCombo() const { return rateCombo_; }
    CMoNumberEdit* widthEdit() const { return widthEdit_; }
    CMoNumberEdit* heightEdit() const { return heightEdit_; }
    CMoSpinButton* widthSpin() const { return widthSpin_; }
    CMoSpinButton* heightSpin() const { return heightSpin_; }
    CCheckButton* lockButton() const { return lock_; }
    QCheckBox* showMatchCheck() const { return showMatch_; }
    QCheckBox* alwaysMatchCheck() const { return alwaysMatch_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitControls();
    void Layout();
    void ShowValues(bool rebuildLists);
    void SetCustomControls(bool custom);
    void OnPresetChanged();
    void OnSizeTyped(bool widthEdit);
    void OnSizeLeft(bool widthEdit);
    void StepSize(bool width, int delta);
    void ShowSizes();
    bool lockApplies() const;

    CMoGroupBox* group_ = nullptr;
    CMoStatic* sizeLabel_ = nullptr;
    CMoGroupComboBox* presetCombo_ = nullptr;
    CMoStatic* widthLabel_ = nullptr;
    CMoNumberEdit* widthEdit_ = nullptr;
    CMoSpinButton* widthSpin_ = nullptr;
    CMoStatic* heightLabel_ = nullptr;
    CMoNumberEdit* heightEdit_ = nullptr;
    CMoSpinButton* heightSpin_ = nullptr;
    CCheckButton* lock_ = nullptr;
    CMoStatic* rateLabel_ = nullptr;
    CMoGroupComboBox* rateCombo_ = nullptr;
    QCheckBox* showMatch_ = nullptr;
    QCheckBox* alwaysMatch_ = nullptr;

    CanvasSizeEdits size_;
    bool outOfRange_ = false;
    bool editReaction_ = true;
    std::vector<Preset> presets_;
    std::vector<Rate> rates_;
};
