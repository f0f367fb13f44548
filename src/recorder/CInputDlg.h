#pragma once

#include "recorder/CAudioProfileLists.h"
#include "recorder/COptionPageBase.h"

class QComboBox;
class QGroupBox;
class QLabel;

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* video_;
    QLabel* rateLabel_;
    QComboBox* frameRates_;
    QGroupBox* audio_;
    QLabel* formatLabel_;
    QLabel* propertyLabel_;
    QComboBox* formats_;
    QComboBox* properties_;
    CAudioProfileLists lists_;
    QStringList propertyKeys_;
};

} // namespace recorder
