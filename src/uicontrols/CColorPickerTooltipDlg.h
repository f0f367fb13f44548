#pragma once

#include "platform/Colorref.h"
#include "uicontrols/CToolTipDlg.h"

// The small window that follows the eyedropper: a swatch of the sampled
// colour beside its red, green and blue values.
class CColorPickerTooltipDlg : public CToolTipDlg {
    Q_OBJECT
public:
    explicit CColorPickerTooltipDlg(QWidget* parent = nullptr);

    // Repaints at once when shown.
    void SetSampleColor(platform::COLORREF colour);
    platform::COLORREF sampleColor() const { return sampleColor_; }

    static QSize FixedSize();
    void ShowAt(QPoint topLeft) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::COLORREF sampleColor_ = 0;
};
