/*
 * Shows a colour as a button, opens the picker popup below or above it and turns the picker's
 * callbacks into signals. Every change comes through OnColorChanged, which stores it, sends it
 * back to the picker's other parts and posts colorChanging. atOpening_ keeps the colour from when
 * the popup opened; ClosePicker or, after an eyedropper pick, OnEyedropperDone compares it with
 * current_ to decide whether to post colorChanged. While the popup is open the button is the
 * target of a shared mouse hook, whose previous target is remembered and put back on closing.
 */
#include "uicontrols/CMoColorPickerButton.h"

#include "core/CDpiHelper.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CMoColorPicker.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/PopupMouseHook.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using platform::colorFromColorref;

namespace {
int MoColorPickerButtonH(int n) { return CDpiHelper::ScaleXStep(n); }
int MoColorPickerButtonV(int n) { return CDpiHelper::ScaleYStep(n); }

// A button whose centre is on no screen uses the primary one; the fixed rectangle serves only when
// there is no screen at all.
QRect workAreaNear(const QRect& r)
{
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}
} // namespace

CMoColorPickerButton::CMoColorPickerButton(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    picker_ = new CMoColorPicker(this);
    ColorPickerCallbacks callbacks;
    callbacks.colorChanged = [this](QWidget* source, const HsvColor& c) { OnColorChanged(source, c); };
    callbacks.eyedropperDone = [this] { OnEyedropperDone(); };
    callbacks.close = [this](bool commit) { ClosePicker(commit); };
    picker_->SetCallbacks(callbacks);
    connect(picker_, &CMoColorPicker::pickModeChanged, this, &CMoColorPickerButton::pickMode);
    picker_->hide();
}

CMoColorPickerButton::~CMoColorPickerButton()
{
    // If the button dies with its popup open, the hook goes back to the widget that had it before,
    // or to null.
    if (popupHookState().target == this)
        popupHookState().target = previousHookOwner_;
}

void CMoColorPickerButton::SetColor(COLORREF colour)
{
    current_ = RgbToHsv(colour);
    repaint();
}

bool CMoColorPickerButton::isPickerOpen() const
{
    return picker_ != nullptr && picker_->isVisible();
}

QRect CMoColorPickerButton::PickerPlacement(const QRect& button, const QRect& work)
{
    const QSize size = CMoColorPicker::PopupSize();
    // Centred under the button. Unscaled, a button at (100, 100) of size 60 by 24 gives x = 100 +
    // 30 - 122 = 8 and y = 124.
    QRect r(QPoint(button.left() + button.width() / 2 - MoColorPickerButtonH(245) / 2, button.top() + button.height()), size);
    const int workRight = work.left() + work.width(), workBottom = work.top() + work.height();
    if (r.left() + r.width() > workRight)
        r.moveLeft(workRight - r.width());
    // Checked after the right edge, so a popup wider than the work area keeps its left side
    // visible.
    if (r.left() < work.left())
        r.moveLeft(work.left());
    // No room below, so it flips above the button. With the button's top at 1000 and a work area
    // 1080 high, 1024 + 238 is too low, and the popup covers rows 762 to 999.
    if (r.top() + r.height() > workBottom)
        r.moveBottom(button.top() - 1);
    if (r.top() < work.top())
        r.moveTop(work.top());
    return r;
}

void CMoColorPickerButton::OpenPicker()
{
    const QRect me(mapToGlobal(QPoint(0, 0)), size());
    atOpening_ = current_;
    picker_->setGeometry(PickerPlacement(me, workAreaNear(me)));
    picker_->show();
    PopupHookState& hook = popupHookState();
    // Another popup may already own the hook, so its target is saved before being replaced, and
    // the hook is installed only if it is not running yet.
    previousHookOwner_ = hook.target;
    hook.target = this;
    if (!(hook.enabled && hook.installed))
        InstallPopupMouseHook();
    picker_->SetColor(this, current_);
}

void CMoColorPickerButton::ClosePicker(bool commit)
{
    // A second close does nothing, so the hook is not released twice and the change is not posted
    // twice.
    if (!isPickerOpen())
        return;
    PopupHookState& hook = popupHookState();
    // The hook stays installed when an earlier owner takes it back, and is removed only when there
    // is none.
    if (previousHookOwner_ != nullptr)
        hook.target = previousHookOwner_;
    else if (hook.enabled && hook.installed)
        RemovePopupMouseHook();
    previousHookOwner_ = nullptr;
    picker_->hide();
    setFocus(Qt::OtherFocusReason);
    if (commit && current_ != atOpening_) {
        // Copied now, because the notification is posted and atOpening_ may have been overwritten
        // by another opening before it arrives.
        const COLORREF before = HsvToRgb(atOpening_);
        uicontrols::postNotification(this, [this, before] { emit colorChanged(before, this); });
    }
}

void CMoColorPickerButton::OnColorChanged(QWidget* source, const HsvColor& colour)
{
    current_ = colour;
    repaint();
    picker_->SetColor(source, colour);
    const COLORREF c = HsvToRgb(colour);
    // Decided now rather than on delivery, since the pick may already be over when the posted
    // signal goes out.
    CMoColorPickerButton* sender = m_bPickPreview && picker_->isPicking() ? nullptr : this;
    uicontrols::postNotification(this, [this, c, sender] { emit colorChanging(c, sender); });
}

void CMoColorPickerButton::OnEyedropperDone()
{
    // Starting the pick closed the popup without a commit, so atOpening_ still dates from its
    // opening. One signal thus covers changes made in the popup and by the eyedropper; a cancelled
    // pick posts nothing if the colour is back at that value.
    if (current_ != atOpening_) {
        const COLORREF before = HsvToRgb(atOpening_);
        uicontrols::postNotification(this, [this, before] { emit colorChanged(before, this); });
    }
}

void CMoColorPickerButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QColor back = colorFromColorref(0x201A14);
    const QColor border = colorFromColorref(hover_ ? 0xD38A36 : 0x695A49);
    p.fillRect(r, back);
    const SkinPicture* arrow = CSkinResources::IsInitialized() ? CSkinResources::ComboBoxArrow() : nullptr;
    const SkinStrip strip = arrow != nullptr ? arrow->strip() : SkinStrip{};
    const int fw = strip.isNull() ? 0 : strip.frameWidth(), fh = strip.isNull() ? 0 : strip.frameHeight();
    // Built from two corner points that both belong to the rectangle, hence the - 1. With width
    // 60, an arrow 10 wide and steps of 2 and 3, the swatch spans x = 3 to 44 and the arrow starts
    // at 48.
    const QRect swatch(QPoint(MoColorPickerButtonH(3), MoColorPickerButtonV(3)), QPoint(r.width() - fw - MoColorPickerButtonH(2) - MoColorPickerButtonH(3) - 1, r.height() - MoColorPickerButtonV(3) - 1));
    p.fillRect(swatch, colorFromColorref(HsvToRgb(current_)));
    if (!strip.isNull()) {
        int frame = !isEnabled() ? 0 : hover_ ? 1 : 2;
        // A strip with fewer frames falls back to its first: with two frames, the normal state's
        // frame 2 becomes 0.
        if (frame >= strip.frameCount)
            frame = 0;
        strip.drawFrame(p, QPoint(r.width() - fw - MoColorPickerButtonH(2), (r.height() - fh) / 2), frame);
    }
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline drawn by drawRect extends one pixel past the rectangle's width and
    // height, so both are reduced to keep it inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void CMoColorPickerButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    repaint();
}

void CMoColorPickerButton::leaveEvent(QEvent*)
{
    hover_ = false;
    repaint();
}

void CMoColorPickerButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
}

void CMoColorPickerButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends the second press of a quick pair as a double click. Without this, pressed_ would
    // stay false and the second release would be ignored.
    mousePressEvent(e);
}

void CMoColorPickerButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // A release anywhere closes the picker and commits, inside the button or not.
    if (isPickerOpen())
        ClosePicker(true);
    else
        OpenPicker();
}

bool CMoColorPickerButton::event(QEvent* e)
{
    if (e->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(e);
        if (m->id() == platform::msg::WM_POPUP_MOUSE_CLICK) {
            if (m->wParam() == 0x201 && m->lParam() != 0) {
                const QPoint at = *reinterpret_cast<const QPoint*>(m->lParam());
                const QRect me(mapToGlobal(QPoint(0, 0)), size());
                // Clicks on the button itself are left out: closing here would make the release
                // that follows find the popup closed and open it again.
                if (!me.contains(at) && !(isPickerOpen() && picker_->frameGeometry().contains(at)))
                    ClosePicker(true);
            }
            m->setResult(1);
            return true;
        }
    }
    return QWidget::event(e);
}
