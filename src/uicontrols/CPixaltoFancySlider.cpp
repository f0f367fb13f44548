/*
 * Joins a renderer child, which holds the position and range and draws the slider, with a number
 * field opened over its value. Mouse, wheel, keys and typed text end in the renderer's position;
 * OnRendererPos then refreshes the text and emits changed when the position differs from
 * m_fLastNotified. Keys and context menus pass through PreTranslate whether the slider, the
 * renderer or the field receives them. SetLabelRange belongs before Initialize, which hands the
 * range and default to the renderer.
 */
#include "uicontrols/CPixaltoFancySlider.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CAMSEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

const FancySliderStyle kPresets[] = {{0, false, 210, 26, 1, true, 1}};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

} // namespace

CPixaltoFancySlider::CPixaltoFancySlider(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    renderer_ = new CPixaltoFancySliderRenderer(this, 3455);
    renderer_->installEventFilter(this);
    setFocusProxy(renderer_);
    // The reported position is ignored because OnRendererPos reads it from the renderer; a
    // non-zero id marks the call as coming from there.
    connect(renderer_, &CPixaltoFancySliderRenderer::rendererPos, this, [this](int id, int) { OnRendererPos(id != 0); });
}

void CPixaltoFancySlider::SetLabelRange(const QString& label, float minimum, float maximum, float defaultValue,
                                        bool decimal)
{
    label_ = label;
    renderer_->SetLabel(label);
    // Inner and output range start out equal, so GetValue returns the position unscaled.
    m_fMin = m_fOutMin = minimum;
    m_fMax = m_fOutMax = maximum;
    // -999999 stands for no default; it and a default outside the range leave the earlier one in
    // place.
    if (defaultValue != -999999.0f && defaultValue >= minimum && defaultValue <= maximum)
        m_fDefault = defaultValue;
    m_bDecimal = decimal;
}

void CPixaltoFancySlider::Initialize(int preset)
{
    // An unknown preset falls back to the first entry, with its sizes as they stand in the table.
    m_style = kPresets[0];
    bool found = false;
    for (const FancySliderStyle& s : kPresets)
        if (s.id == preset) {
            m_style = s;
            found = true;
            break;
        }
    if (found) {
        m_style.width = CDpiHelper::ScaleX(m_style.width);
        m_style.height = CDpiHelper::ScaleY(m_style.height);
    }
    renderer_->setGeometry(rect());
    renderer_->show();
    renderer_->SetPresetIndex(preset);
    renderer_->SetShowValue(m_style.showValueInLabel);
    renderer_->SetRange(int(m_fMin), int(m_fMax), false);
    // The page is a tenth of the span, or of the longer side when the range crosses zero: -50 to
    // 100 gives 10, 0 to 200 gives 20.
    const float d = (m_fMin < 0 && 0 < m_fMax) ? std::max(-m_fMin, m_fMax) : m_fMax - m_fMin;
    renderer_->SetPageSize(int(d / 10));
    if (m_nStep > 1)
        renderer_->SetStepAndScale(m_nStep, m_bLogScale);
    renderer_->SetMargins(0, CDpiHelper::ScaleY(3), 0, 0);
    renderer_->SetPos(m_fDefault);
    // Set before UpdateValueText, which can reach OnRendererPos: the starting value then counts as
    // reported and is not announced as a change.
    m_fLastNotified = m_fDefault;
    Layout();
    UpdateValueText(m_fDefault);
}

void CPixaltoFancySlider::SetLayoutMode(int mode)
{
    renderer_->SetLayoutMode(mode);
    // Layout asks the renderer for its mode, so the mode has to be set first.
    Layout();
}

void CPixaltoFancySlider::Layout()
{
    renderer_->setGeometry(rect());
    const int right = width();
    // Unscaled, a slider 210 wide gets a field from 176 to 209 and from row 13 to 25. In mode 1
    // the field is centred instead: at a height of 26 it starts at row 6.
    const int left = right - CDpiHelper::ScaleX(37) + CDpiHelper::ScaleY(3);
    int top = CDpiHelper::ScaleY(13);
    if (renderer_->layoutMode() == 1)
        top = (height() - CDpiHelper::ScaleY(13)) / 2;
    const QRect field(QPoint(left, top), QPoint(right - 1, top + CDpiHelper::ScaleY(13) - 1));
    renderer_->SetFieldRect(field);
    renderer_->SetLayoutKind(1);
    if (field_ != nullptr)
        field_->setGeometry(field);
}

void CPixaltoFancySlider::resizeEvent(QResizeEvent*)
{
    Layout();
}

QSize CPixaltoFancySlider::GetPreferredSize() const
{
    int w = m_style.width;
    if (m_style.hasNumericField)
        w += (m_style.fieldPad != 0 ? 1 : 0) + (field_ != nullptr ? field_->width() : 0);
    return {w, m_style.height};
}

bool CPixaltoFancySlider::HasFocus() const
{
    QWidget* f = QApplication::focusWidget();
    return f != nullptr && (f == renderer_ || f == field_);
}

float CPixaltoFancySlider::GetValue() const
{
    const float v = renderer_->GetPos();
    // Also keeps the scaling below from dividing by zero.
    if (m_fMin == m_fMax)
        return 0.0f;
    if (m_fMin == m_fOutMin && m_fMax == m_fOutMax)
        return v;
    // Linear mapping onto the output range: position 25 in 0 to 100 becomes 12.5 for an output of
    // 10 to 20.
    return m_fOutMin + (v - m_fMin) / (m_fMax - m_fMin) * (m_fOutMax - m_fOutMin);
}

int CPixaltoFancySlider::GetValueInt() const
{
    return roundHalfAway(GetValue());
}

void CPixaltoFancySlider::SetValueInt(int value, bool notify)
{
    SetValue(float(value), notify);
}

void CPixaltoFancySlider::SetValue(float value, bool notify)
{
    // std::clamp needs an upper bound not below the lower one; an inverted range of 5 to 3
    // therefore yields 5.
    value = std::clamp(value, float(renderer_->GetRangeMin()), float(std::max(renderer_->GetRangeMin(), renderer_->GetRangeMax())));
    renderer_->SetPos(value);
    UpdateValueText(value);
    // With a numeric field, UpdateValueText has already led to the notification, through
    // OnRendererPos or the field's textChanged.
    if (notify && !m_style.hasNumericField)
        OnRendererPos(false);
}

void CPixaltoFancySlider::ResetToDefault()
{
    SetValueInt(int(m_fDefault), true);
    if (m_bNotify) {
        // Emitted even when the slider already stood at its default.
        emit changed(this);
        m_fLastNotified = float(GetValueInt());
    }
}

QString CPixaltoFancySlider::paintedText() const
{
    const float v = renderer_->GetPos();
    return m_bDecimal ? QString::number(double(v), 'f', 2) : QString::number(roundHalfAway(v));
}

void CPixaltoFancySlider::UpdateValueText(float x)
{
    const QString text = m_bDecimal ? QString::number(double(x), 'f', 2) : QString::number(int(x));
    if (!m_style.hasNumericField)
        return;
    renderer_->SetValueText(text);
    // An open field takes the text, and its textChanged handler reports the change. Otherwise
    // OnRendererPos does that and replaces the truncated text with the rounded one: 2.6 is first
    // set as 2, then as 3.
    if (field_ != nullptr && field_->isVisible())
        field_->SetText(text);
    else
        OnRendererPos(false);
    renderer_->repaint();
}

void CPixaltoFancySlider::OnRendererPos(bool fromRenderer)
{
    renderer_->SetValueText(paintedText());
    // UpdateValueText may call back with false, which ends the mutual calls after one round. If
    // that inner call has reported the position, the comparison below finds it equal and emits
    // nothing more.
    if (m_style.hasNumericField && fromRenderer)
        UpdateValueText(renderer_->GetPos());
    const float v = renderer_->GetPos();
    if (m_bNotify && v != m_fLastNotified) {
        // Stored before the signal, so a listener that sets the value again is compared with the
        // new one.
        m_fLastNotified = v;
        emit changed(this);
    }
}

void CPixaltoFancySlider::OpenNumericField()
{
    // closeField merely hides the field, so the one from the last opening is still here to be
    // deleted.
    delete field_;
    field_ = nullptr;
    if (m_bDecimal) {
        field_ = new CAMSNumericEdit(9, 4, this);
        field_->behavior().SetMaxDecimalPlaces(2);
    } else {
        field_ = new CAMSIntegerEdit(9, this);
    }
    field_->setAlignment(Qt::AlignRight);
    field_->setGeometry(renderer_->fieldRect());
    field_->behavior().SetRange(m_fMin, m_fMax);
    field_->behavior().ModifyFlags(0x00FF, 0);
    field_->behavior().SetRefocus(false);
    field_->behavior().SetErrorHandler(rangeHandler_);
    field_->SetBackColor(0xB4B4B4);
    if (m_fMin >= 0)
        field_->behavior().AllowNegative(false);
    field_->setEnabled(isEnabled());
    field_->installEventFilter(this);
    UpdateValueText(renderer_->GetPos());
    // The field gets the truncated text, the renderer paints the rounded one.
    const float v = renderer_->GetPos();
    field_->SetText(m_bDecimal ? QString::number(double(v), 'f', 2) : QString::number(int(v)));
    // Connected after the field has its first text: with 2.6 held, the truncated 2 would otherwise
    // be read back and move the slider.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        QChar point, group;
        field_->behavior().GetSeparators(&point, &group);
        QString plain = text;
        plain.remove(group);
        bool ok = false;
        const double v = plain.toDouble(&ok);
        // Half-typed input such as an empty text or a lone minus leaves the position alone.
        if (!ok)
            return;
        // A number below the minimum is passed over, as it may be unfinished: with a minimum of
        // 10, the 1 of 15 does not move the slider.
        if (float(v) != renderer_->GetPos() && !(v < int(m_fMin))) {
            renderer_->SetPos(float(v));
            OnRendererPos(false);
        }
        // Catches a position set from outside while the field is open: the text then matches the
        // renderer, the block above is skipped, and the change is still unreported.
        if (m_bNotify && renderer_->GetPos() != m_fLastNotified) {
            m_fLastNotified = renderer_->GetPos();
            emit changed(this);
        }
    });
    field_->show();
    renderer_->SetEditing(true);
    renderer_->repaint();
    field_->setFocus(Qt::MouseFocusReason);
    field_->selectAll();
}

void CPixaltoFancySlider::closeField()
{
    // The call is queued from the focus loss, so the field may be hidden already; released is then
    // not sent twice.
    if (field_ == nullptr || !field_->isVisible())
        return;
    field_->hide();
    renderer_->SetEditing(false);
    renderer_->repaint();
    if (m_bFieldCloseNotify && m_bReleaseNotify)
        emit released(this, m_nReleaseParam);
}

void CPixaltoFancySlider::mousePressEvent(QMouseEvent* e)
{
    if (PreTranslate(e))
        return;
    if (e->button() != Qt::LeftButton)
        return;
    // A press has its own release, so leaving the slider must not send a notice for an earlier
    // wheel turn.
    m_bWheelPending = false;
    const QPoint at = e->position().toPoint();
    if (m_style.hasNumericField) {
        const QRect field = renderer_->fieldRect();
        if (field.contains(at)) {
            OpenNumericField();
            return;
        }
        // The strip above and below the field does not start a drag.
        if (at.x() > field.left())
            return;
    }
    renderer_->OnLButtonDown(at);
}

void CPixaltoFancySlider::mouseMoveEvent(QMouseEvent* e)
{
    // During a drag the renderer gets the moves, without hover changes or mouseMoved.
    if (renderer_->isDragging()) {
        renderer_->OnMouseMove(e->position().toPoint());
        return;
    }
    setCursor(Qt::ArrowCursor);
    if (!m_bTracking) {
        m_bTracking = true;
        renderer_->SetHover(true);
        renderer_->repaint();
    }
    if (m_bMoveNotify)
        emit mouseMoved(this, m_nMoveParam);
}

void CPixaltoFancySlider::mouseReleaseEvent(QMouseEvent* e)
{
    // PreTranslate may emit released, so a listener runs before the renderer hears of the button
    // going up.
    if (PreTranslate(e))
        return;
    if (e->button() == Qt::LeftButton)
        renderer_->OnLButtonUp(e->position().toPoint());
}

void CPixaltoFancySlider::leaveEvent(QEvent*)
{
    m_bTracking = false;
    renderer_->SetHover(false);
    renderer_->repaint();
    // The wheel has no release of its own; the notice it owes is sent when the mouse leaves.
    if (m_bWheelPending) {
        if (m_bReleaseNotify)
            emit released(this, m_nReleaseParam);
        m_bWheelPending = false;
    }
}

void CPixaltoFancySlider::wheelEvent(QWheelEvent* e)
{
    if (!m_bWheelEnabled) {
        QWidget::wheelEvent(e);
        return;
    }
    // One wheel notch is 120: a delta of 240 gives 2 steps, or 20 with Shift and a page size of
    // 10.
    int steps = e->angleDelta().y() / 120;
    if (e->modifiers() & Qt::ShiftModifier)
        steps *= renderer_->GetPageSize();
    renderer_->SetPos(renderer_->GetPos() + float(steps));
    OnRendererPos(true);
    m_bWheelPending = true;
    e->accept();
}

void CPixaltoFancySlider::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        renderer_->Enable(isEnabled());
        if (field_ != nullptr)
            field_->setEnabled(isEnabled());
        update();
    }
    QWidget::changeEvent(e);
}

void CPixaltoFancySlider::paintEvent(QPaintEvent*)
{
    // The renderer covers the whole client area.
}

// Returns true when the event is used up and must go no further. The mouse handlers, event and
// eventFilter share it, so a given event should reach it by one of these ways only.
bool CPixaltoFancySlider::PreTranslate(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton && m_bResetOnRightClick) {
            ResetToDefault();
            return true;
        }
        // While the field has the focus, a left release belongs to editing; closeField can send
        // the notice later.
        if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && m_bReleaseNotify &&
            !(field_ != nullptr && field_->hasFocus()))
            emit released(this, m_nReleaseParam);
        return false;
    }
    case QEvent::ContextMenu:
        if (m_bResetOnRightClick) {
            ResetToDefault();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Alt) {
            if (m_bAltNotify && m_bNotify && !ke->isAutoRepeat()) {
                emit altKey(this);
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::KeyRelease)
            return ke->key() == Qt::Key_Space;
        const bool decimal = m_bDecimal;
        // Decimal sliders keep their fraction, 2.25 to 3.25; whole-number ones round first, so 2.6
        // steps up to 4.
        auto stepBy = [&](int d) {
            if (decimal)
                SetValue(GetValue() + float(d), true);
            else
                SetValueInt(GetValueInt() + d, true);
        };
        switch (ke->key()) {
        case Qt::Key_Escape: emit escapePressed(this); return true;
        case Qt::Key_Up: stepBy(1); return true;
        case Qt::Key_Down: stepBy(-1); return true;
        case Qt::Key_Right:
            if (field_ != nullptr)
                return false;
            stepBy(1);
            return true;
        case Qt::Key_Left:
            if (field_ != nullptr)
                return false;
            stepBy(-1);
            return true;
        default: return false;
        }
    }
    default:
        return false;
    }
}

bool CPixaltoFancySlider::event(QEvent* e)
{
    // Mouse events are left out because their handlers call PreTranslate themselves; here they
    // would emit released twice.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ContextMenu) &&
        PreTranslate(e))
        return true;
    return QWidget::event(e);
}

bool CPixaltoFancySlider::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == field_ && e->type() == QEvent::FocusOut) {
        // After the field's own focus-loss checks have run.
        QMetaObject::invokeMethod(this, [this] { closeField(); }, Qt::QueuedConnection);
        return false;
    }
    if (watched == renderer_ || watched == field_) {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ContextMenu)
            return PreTranslate(e);
        // Mouse presses are taken from the field alone; those on the renderer pass this filter
        // untouched.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) && watched == field_)
            return PreTranslate(e);
    }
    return QWidget::eventFilter(watched, e);
}
