#pragma once

#include "recorder/CGeneralOptions.h"
#include "recorder/COptionPageBase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace recorder {

// "General Settings": screensaver, output folder, file-name prompt,
// temporary folder and the hardware encoder.
class CGeneralSettingDlg : public COptionPageBase {
    Q_OBJECT
public:
    CGeneralSettingDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    QCheckBox* screensaver() const { return screensaver_; }
    QLineEdit* outputFolder() const { return output_; }
    QPushButton* outputBrowse() const { return outputBrowse_; }
    QCheckBox* prompt() const { return prompt_; }
    QLineEdit* tempFolder() const { return temp_; }
    QPushButton* tempBrowse() const { return tempBrowse_; }
    QCheckBox* useGpu() const { return useGpu_; }
    QComboBox* gpuList() const { return gpu_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadFromOptions();
    void browse(QLineEdit* edit);
    void checkClash(QLineEdit* changed);

    CMoGroupBox* record_;
    CMoGroupBox* saving_;
    CMoGroupBox* temporary_;
    CMoGroupBox* hardware_;
    QLabel* outputLabel_;
    QCheckBox* screensaver_;
    QLineEdit* output_;
    QPushButton* outputBrowse_;
    QCheckBox* prompt_;
    QLineEdit* temp_;
    QPushButton* tempBrowse_;
    QCheckBox* useGpu_;
    QComboBox* gpu_;
    std::vector<GpuDeviceItem> devices_;
    bool restoring_ = false;
};

} // namespace recorder
