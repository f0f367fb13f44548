/*
 * Paints the recorder's push buttons and check boxes by hand from the button theme colours, and
 * builds its common controls with shared settings. Both paint methods take their state from Qt at
 * the moment of painting, so the hover and focus look is not stored anywhere. The check box keeps
 * one piece of state, whether its caption is cut. Painting, resizing, polishing and font changes
 * refresh it through the same measuring method, which sets the tooltip as well.
 */
#include "recorder/RecorderControls.h"

#include "core/CDpiHelper.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace recorder {

using platform::colorFromColorref;

CThemedButton::CThemedButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // An auto-default button in a dialog would answer the Enter key once it has focus; this turns
    // that off.
    setAutoDefault(false);
    // With this attribute Qt repaints the widget when the pointer enters or leaves, which the hot
    // border in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
}

void CThemedButton::paintEvent(QPaintEvent*)
{
    using namespace buttontheme;
    QPainter painter(this);
    // A checkable button that is checked keeps the pressed face after the mouse is released.
    const bool down = isDown() || isChecked();
    const bool hot = isEnabled() && (underMouse() || hasFocus());
    painter.fillRect(rect(), colorFromColorref(down ? kPressedFace : kFace));
    painter.setPen(colorFromColorref(hot ? kHotBorder : kBorder));
    // A one-pixel outline covers one pixel more than its rectangle to the right and below, so the
    // rectangle is shrunk by one to keep those edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(colorFromColorref(isEnabled() ? kText : kDimText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

CThemedCheckBox::CThemedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_Hover);
}

QRect CThemedCheckBox::boxRect() const
{
    const int side = CDpiHelper::ScaleX(13);
    // The box sits at the left edge, centred vertically: a side of 13 in a height of 20 gives a
    // top of (20 - 13) / 2 = 3.
    return QRect(0, (height() - side) / 2, side, side);
}

bool CThemedCheckBox::hitButton(const QPoint& pos) const
{
    // The whole widget takes the click, including the empty space after the caption, rather than
    // the area the Qt style would choose.
    return rect().contains(pos);
}

QString CThemedCheckBox::shownCaption()
{
    const QRect box = boxRect();
    // The room is what remains after the box and a scaled gap: unscaled, a width of 100 leaves 100
    // - 12 - 1 - 4 = 83. A widget narrower than that gives 0, never a negative width.
    const int room = std::max(0, width() - box.right() - 1 - CDpiHelper::ScaleX(4));
    const QFontMetrics metrics(font());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    const bool cut = shown != text();
    // The tooltip is touched only when the cut state flips, or when the text changed while still
    // cut. This keeps repeated paints from setting it again, and leaves alone a tooltip set
    // elsewhere while the caption fits.
    if (cut != cut_ || (cut && toolTip() != text())) {
        cut_ = cut;
        // Only a cut caption needs its whole text shown elsewhere.
        setToolTip(cut ? text() : QString());
    }
    return shown;
}

void CThemedCheckBox::paintEvent(QPaintEvent*)
{
    using namespace buttontheme;
    QPainter painter(this);
    const QRect box = boxRect();
    const bool hot = isEnabled() && (underMouse() || hasFocus());
    painter.fillRect(box, colorFromColorref(kBoxBack));
    painter.setPen(colorFromColorref(hot ? kHotBorder : kBorder));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (isChecked()) {
        // The tick: two strokes inside a three-pixel margin.
        const QRectF in = QRectF(box).adjusted(3, 3, -3, -3);
        QPainterPath tick;
        // For a 13-pixel box at the origin the inner square runs from 3 to 10, so the tick goes
        // from (3, 6.5) down to (5.8, 10) and up to (10, 3).
        tick.moveTo(in.left(), in.center().y());
        tick.lineTo(in.left() + in.width() * 0.4, in.bottom());
        tick.lineTo(in.right(), in.top());
        QPen pen(colorFromColorref(isEnabled() ? kTick : kCheckDimText));
        pen.setWidthF(std::max(2.0, CDpiHelper::ScaleX(2) * 1.0));
        pen.setCapStyle(Qt::FlatCap);
        // The clip and the antialiasing are for the tick alone; restoring the painter keeps them
        // off the caption drawn afterwards.
        painter.save();
        // The tick never bleeds onto the border.
        painter.setClipRect(box.adjusted(1, 1, -1, -1));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(tick, pen);
        painter.restore();
    }
    painter.setPen(colorFromColorref(isEnabled() ? kCheckText : kCheckDimText));
    painter.setFont(font());
    const QRect caption(box.right() + 1 + CDpiHelper::ScaleX(4), 0, width(), height());
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownCaption());
}

void CThemedCheckBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    // A new width can cut or free the caption, so the flag and tooltip are brought up to date
    // without waiting for a paint; the returned text is not needed here.
    shownCaption();
}

bool CThemedCheckBox::event(QEvent* event)
{
    // The base class handles the event first, so the measurement uses the font as it stands
    // afterwards. Setting the tooltip sends another event through here, but of a type that does
    // not measure again.
    const bool result = QCheckBox::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)
        shownCaption();
    return result;
}

CThemedButton* MakeRecorderButton(QWidget* parent, const QString& text, const CPixaltoCaptureApp* app)
{
    auto* button = new CThemedButton(text, parent);
    if (app)
        button->setFont(app->GetSmallUiFont());
    return button;
}

CThemedCheckBox* MakeRecorderCheck(QWidget* parent, const QString& text, const CPixaltoCaptureApp* app)
{
    auto* box = new CThemedCheckBox(text, parent);
    if (app)
        box->setFont(app->GetSmallUiFont());
    return box;
}

CMoStatic* MakeRecorderLabel(QWidget* parent, const QString& text, const QFont* font)
{
    auto* label = new CMoStatic(parent);
    label->SetMarked(false);
    label->SetBackColor(theme::kPageBackground);
    label->SetTextColors(theme::kLabelText, 0x0000FF);
    label->SetAlignLeft(true);
    if (font)
        label->SetFont(font);
    label->SetText(text);
    return label;
}

CMoNumberEdit* MakeRecorderTextEdit(QWidget* parent, const CPixaltoCaptureApp* app)
{
    auto* edit = new CMoNumberEdit(parent);
    edit->SetMode(CMoNumberEdit::FreeText);
    if (app)
        edit->setFont(app->GetSmallUiFont());
    return edit;
}

CMoComboBox* MakeRecorderCombo(QWidget* parent, const CPixaltoCaptureApp* app)
{
    auto* combo = new CMoComboBox(parent);
    combo->SetEditReadOnly();
    combo->SetItemHeight(CDpiHelper::ScaleY(16));
    if (app) {
        combo->SetArrowImage(&app->GetThreeStateButtonSkin());
        combo->SetFont(app->GetSmallUiFont());
    }
    return combo;
}

} // namespace recorder
