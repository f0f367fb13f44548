/*
 * Declares the general options page, which keeps its controls as members from construction on and
 * hands them out through plain accessors. Edits stay in the controls until ApplyToOptions copies
 * them to the options.
 */
#pragma once

#include "recorder/CGeneralOptions.h"
#include "recorder/COptionPageBase.h"

class CMoComboBox;
class CMoNumberEdit;
class CMoStatic;
class QLineEdit;

namespace recorder {

// "General Settings": screensaver, output folder, file-name prompt,
// temporary folder and the hardware encoder.
class CGeneralSettingDlg : public COptionPageBase {
    Q_OBJECT
public:
    CGeneralSettingDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    CThemedCheckBox* screensaver() const { return screensaver_; }
    CMoNumberEdit* outputFolder() const { return output_; }
    CThemedButton* outputBrowse() const { return outputBrowse_; }
    CThemedCheckBox* prompt() const { return prompt_; }
    CMoNumberEdit* tempFolder() const { return temp_; }
    CThemedButton* tempBrowse() const { return tempBrowse_; }
    CThemedCheckBox* useGpu() const { return useGpu_; }
    CMoComboBox* gpuList() const { return gpu_; }
    CMoStatic* outputLabel() const { return outputLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadFromOptions();
    void browse(QLineEdit* edit);
    // Compares both folder fields after one has changed; on a clash it warns and puts the options'
    // folder back into the changed one.
    void checkClash(QLineEdit* changed);

    CMoGroupBox* record_;
    CMoGroupBox* saving_;
    CMoGroupBox* temporary_;
    CMoGroupBox* hardware_;
    CMoStatic* outputLabel_;
    CThemedCheckBox* screensaver_;
    CMoNumberEdit* output_;
    CThemedButton* outputBrowse_;
    CThemedCheckBox* prompt_;
    CMoNumberEdit* temp_;
    CThemedButton* tempBrowse_;
    CThemedCheckBox* useGpu_;
    CMoComboBox* gpu_;
    // The devices behind the rows of gpu_, in the same order; empty when the list shows just its
    // "none detected" text.
    std::vector<GpuDeviceItem> devices_;
    // Set while checkClash itself writes to a field, so that this write does not start another
    // check.
    bool restoring_ = false;
};

} // namespace recorder
