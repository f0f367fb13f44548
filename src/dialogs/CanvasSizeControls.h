#pragma once

#include "dialogs/CanvasSizeEdits.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <vector>

class CCheckButton;
class CMoGroupComboBox;
class CMoNumberEdit;
class CMoSpinButton;
class CTipWindow;
class QWidget;

// The canvas size and frame rate controls the options page of new projects
// and the current project's settings dialog both show: the size presets or
// a custom size with its optional locked ratio, and the enabled frame
// rates.  The window they sit in places them and decides what a change
// does; the rules of typing, leaving, stepping and the lock are here.
class CanvasSizeControls : public QObject {
    Q_OBJECT
public:
    static constexpr int kSizeMin = CanvasSizeEdits::kSizeMin;
    static constexpr int kSizeMax = CanvasSizeEdits::kSizeMax;
    static constexpr int kCustomPreset = 8;

    struct Preset {
        int id = 0;
        QString name;
        int width = 0; // 0 for Custom
        int height = 0;
    };
    struct Rate {
        int flag = 0;
        double fps = 0.0;
    };

    // The controls as children of the window; lockId is the lock button's
    // control id.  Range tips show in the tip window, none when null.
    CanvasSizeControls(QWidget* window, int lockId, CTipWindow* tip);

    // The rate as the list shows it: "30 fps", "29.97 fps".
    static QString RateText(double fps);

    // The enabled frame rates in table order and the eight presets.
    void FillLists();
    // The rate of the flag, the first when none has it.
    void SelectRateFlag(int flag);
    // The selected rate's flag; 0 when nothing is listed.
    int selectedRateFlag() const;
    // Shows a size: the first preset of that size (else Custom) with its
    // values, the custom controls usable exactly for Custom, the lock
    // checked as given and its ratio taken under Custom.
    void ShowSize(int width, int height, bool lockRatio);

    // The controls' own steps, as their notifications give them.
    void SelectPreset(int id);
    void ClickLock();
    void StepWidth(int delta) { step(true, delta); }
    void StepHeight(int delta) { step(false, delta); }

    int selectedPresetId() const;
    // The size chosen: the preset's, or under Custom the edits' values.
    QSize chosenSize() const;
    bool lockChecked() const;
    CanvasSizeEdits& size() { return size_; }
    const CanvasSizeEdits& size() const { return size_; }
    // The edit being typed in holds no number, or one outside the limits.
    bool outOfRange() const { return outOfRange_; }
    const std::vector<Preset>& presets() const { return presets_; }
    const std::vector<Rate>& rates() const { return rates_; }

    CMoGroupComboBox* presetCombo() const { return presetCombo_; }
    CMoGroupComboBox* rateCombo() const { return rateCombo_; }
    CMoNumberEdit* widthEdit() const { return widthEdit_; }
    CMoNumberEdit* heightEdit() const { return heightEdit_; }
    CMoSpinButton* widthSpin() const { return widthSpin_; }
    CMoSpinButton* heightSpin() const { return heightSpin_; }
    CCheckButton* lockButton() const { return lock_; }

signals:
    // The size shown changed: a preset chosen, a size typed, left or
    // stepped (not on ShowSize).
    void sizeChanged();
    // The lock button was clicked while usable.
    void lockChanged(bool locked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPresetChanged();
    void onTyped(bool widthEdit);
    void onLeft(bool widthEdit);
    void step(bool width, int delta);
    void showSizes();
    void setCustomControls(bool custom);
    bool lockApplies() const;

    QWidget* window_;
    CTipWindow* tip_;
    CMoGroupComboBox* presetCombo_ = nullptr;
    CMoGroupComboBox* rateCombo_ = nullptr;
    CMoNumberEdit* widthEdit_ = nullptr;
    CMoNumberEdit* heightEdit_ = nullptr;
    CMoSpinButton* widthSpin_ = nullptr;
    CMoSpinButton* heightSpin_ = nullptr;
    CCheckButton* lock_ = nullptr;

    CanvasSizeEdits size_;
    bool outOfRange_ = false;
    bool editReaction_ = true;
    std::vector<Preset> presets_;
    std::vector<Rate> rates_;
};
