#pragma once

#include "dialogs/COptionPage.h"

#include <QList>
#include <vector>

class CMoGroupBox;
class CMoGroupComboBox;
class CMoNumberEdit;
class CMoSpinButton;
class CMoStatic;
class QCheckBox;
class QPushButton;

// The "Advanced" page: temporary folder, hardware acceleration and device,
// auto-save and its interval, zoom-to-fit on load and the default playback
// quality.  Values reach the advanced option group only at OK.
class CAdvancedOptionDlg : public COptionPage {
    Q_OBJECT
public:
    static constexpr int kIntervalMin = 1;
    static constexpr int kIntervalMax = 60;

    struct Device {
        int kind = 0;
        QString name;
    };
    struct Quality {
        int id = 0;
        QString name;
        float factor = 1.0f;
    };

    CAdvancedOptionDlg(const OptionPageServices& services, QWidget* parent = nullptr);

    void LoadFromOptions();
    void ApplyToOptions() override;
    void ReloadFromOptions() override { LoadFromOptions(); }

    // The browse step: the folder chooser starts at the nearest existing
    // parent of the edit's text and a chosen folder replaces the text.
    void Browse();

    int interval() const { return interval_; }
    bool outOfRange() const { return outOfRange_; }
    const std::vector<Device>& devices() const { return devices_; }
    const std::vector<Quality>& qualities() const { return qualities_; }

    CMoNumberEdit* folderEdit() const { return folderEdit_; }
    QPushButton* browseButton() const { return browse_; }
    QCheckBox* hardwareCheck() const { return hardwareCheck_; }
    CMoGroupComboBox* deviceCombo() const { return deviceCombo_; }
    QCheckBox* autoSaveCheck() const { return autoSaveCheck_; }
    CMoNumberEdit* intervalEdit() const { return intervalEdit_; }
    CMoSpinButton* intervalSpin() const { return intervalSpin_; }
    QCheckBox* zoomCheck() const { return zoomCheck_; }
    CMoGroupComboBox* qualityCombo() const { return qualityCombo_; }

    // The up-down's step, as its notification gives it.
    void StepInterval(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitControls();
    void Layout();
    void OnHardwareSwitch();
    void OnAutoSaveSwitch();
    void OnIntervalTyped();
    void OnIntervalLeft();

    CMoGroupBox* folderGroup_ = nullptr;
    CMoNumberEdit* folderEdit_ = nullptr;
    QPushButton* browse_ = nullptr;
    CMoGroupBox* hardwareGroup_ = nullptr;
    QCheckBox* hardwareCheck_ = nullptr;
    CMoGroupComboBox* deviceCombo_ = nullptr;
    CMoGroupBox* autoSaveGroup_ = nullptr;
    QCheckBox* autoSaveCheck_ = nullptr;
    CMoStatic* intervalLabel_ = nullptr;
    CMoNumberEdit* intervalEdit_ = nullptr;
    CMoSpinButton* intervalSpin_ = nullptr;
    CMoStatic* minuteLabel_ = nullptr;
    QCheckBox* zoomCheck_ = nullptr;
    CMoStatic* qualityLabel_ = nullptr;
    CMoGroupComboBox* qualityCombo_ = nullptr;

    int interval_ = 2;
    bool outOfRange_ = false;
    std::vector<Device> devices_;
    std::vector<Quality> qualities_;
};
