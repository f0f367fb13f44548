#pragma once

#include "recorder/CAudioProfileLists.h"
#include "recorder/COptionPageBase.h"

class QComboBox;
class QGroupBox;
class CMoComboBox;
class CMoStatic;

namespace recorder {

// "Input Settings": the recording frame rate; the audio lists are filled
// and kept but stay hidden (the recording sets its own sound format).
class CInputDlg : public COptionPageBase {
    Q_OBJECT
public:
    CInputDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    CMoComboBox* frameRates() const { return frameRates_; }
    CMoComboBox* formats() const { return formats_; }
    CMoComboBox* properties() const { return properties_; }
    QGroupBox* audioGroup() const { return audio_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* video_;
    CMoStatic* rateLabel_;
    CMoComboBox* frameRates_;
    QGroupBox* audio_;
    CMoStatic* formatLabel_;
    CMoStatic* propertyLabel_;
    CMoComboBox* formats_;
    CMoComboBox* properties_;
    CAudioProfileLists lists_;
    QStringList propertyKeys_;
};

} // namespace recorder
