#pragma once

#include "uicontrols/CMoFlatEdit.h"

// The duration field: a time in seconds shown as a time code at the frame
// rate its owner supplies, stepped frame by frame with Up and Down, read
// loosely when typed, and snapped and clamped when it is committed (focus
// loss or Enter).  Without a frame rate it does not step and refuses text.
class CMoDurationEdit : public CMoFlatEdit {
    Q_OBJECT
public:
    explicit CMoDurationEdit(QWidget* parent = nullptr);

    void SetFrameRate(double fps) { frameRate_ = fps; }
    double frameRate() const { return frameRate_; }
    void SetRange(double minimum, double maximum)
    {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    void SetValue(double value) { value_ = value; }
    double GetValue() const { return value_; }

    QString FormatTimeCode(double seconds) const;
    void UpdateText();
    void StepUp(int count);
    void StepDown(int count);
    // Reads the window text into the value; see the .cpp.
    void CommitText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hasRate() const;

    double frameRate_ = 0.0;
    double maximum_ = 0.0;
    double minimum_ = 0.0;
    double value_ = 0.0;
};
