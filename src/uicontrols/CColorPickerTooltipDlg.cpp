/*
 * Paints a fixed-size box with the sampled colour on the left and its three channel values in
 * stacked rows on the right. SetSampleColor stores the colour that paintEvent later splits into
 * bytes, and ShowAt passes the fixed size to the base class for placing.
 */
#include "uicontrols/CColorPickerTooltipDlg.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/OwnerDraw.h"

#include <QPainter>

using platform::colorFromColorref;

CColorPickerTooltipDlg::CColorPickerTooltipDlg(QWidget* parent) : CToolTipDlg(parent) {}

QSize CColorPickerTooltipDlg::FixedSize()
{
    // The height uses the horizontal scale because the rows do: unscaled, three rows of 17 make
    // 51, and one more pixel holds the bottom border.
    return {CDpiHelper::ScaleXStep(72), CDpiHelper::ScaleXStep(52)};
}

void CColorPickerTooltipDlg::SetSampleColor(platform::COLORREF colour)
{
    sampleColor_ = colour;
    if (isVisible())
        repaint();
}

void CColorPickerTooltipDlg::ShowAt(QPoint topLeft)
{
    showFitted(topLeft, FixedSize());
}

void CColorPickerTooltipDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const int W = r.width(), H = r.height();
    const int x1 = CDpiHelper::ScaleX(1), y1 = CDpiHelper::ScaleY(1);
    const int swatch = CDpiHelper::ScaleXStep(49), rowH = CDpiHelper::ScaleXStep(17);
    const QColor separator = colorFromColorref(CColorScheme::PaneSeparator());

    p.setFont(tipFont());
    p.setPen(colorFromColorref(CColorScheme::ToolTipText()));
    p.fillRect(QRect(0, 0, swatch, H), colorFromColorref(sampleColor_));
    p.fillRect(QRect(swatch - y1, 0, y1, H), separator);

    const platform::COLORREF rowBacks[3] = {0x00007F, 0x006400, 0xC80000};
    // The low byte is red, so 0x2D73E5 gives 229, 115, 45. The order must match rowBacks.
    const int values[3] = {int(sampleColor_ & 0xFF), int((sampleColor_ >> 8) & 0xFF),
                           int((sampleColor_ >> 16) & 0xFF)};
    const unsigned format = uicontrols::dt::CENTER | uicontrols::dt::VCENTER | uicontrols::dt::SINGLELINE |
                            uicontrols::dt::NOPREFIX | uicontrols::dt::END_ELLIPSIS;
    for (int i = 0; i < 3; ++i) {
        const QRect row(swatch, i * rowH, W - swatch, rowH);
        p.fillRect(row, colorFromColorref(rowBacks[i]));
        uicontrols::drawTextWithFormat(p, row, QString::number(values[i]), format);
        if (i > 0)
            p.fillRect(QRect(row.left(), row.top(), row.width(), y1), separator);
    }

    // The outer frame comes last, since the swatch and rows fill right up to the edges.
    p.fillRect(QRect(0, 0, x1, H - y1), separator);
    p.fillRect(QRect(x1, 0, W - x1, y1), separator);
    p.fillRect(QRect(W - x1, 0, x1, H - y1), separator);
    p.fillRect(QRect(0, H - y1, W, y1), separator);
}
