#pragma once

#include "recorder/CAudioProfileLists.h"
#include "recorder/COptionPageBase.h"

class QComboBox;
class QGroupBox;

namespace recorder {

// "Input Settings": the recording frame rate; the audio lists are filled
// and kept but stay hidden (the recording sets its own sound format).
class CInputDlg : public COptionPageBase {
    Q_OBJECT
public:
    CInputDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    QComboBox* frameRates() const { return frameRates_; }
    QComboBox* formats() const { return formats_; }
    QComboBox* properties() const { return properties_; }
    QGroupBox* audioGroup() const { return audio_; }

private:
    QComboBox* frameRates_;
    QGroupBox* audio_;
    QComboBox* formats_;
    QComboBox* properties_;
    CAudioProfileLists lists_;
    QStringList propertyKeys_;
};

} // namespace recorder
