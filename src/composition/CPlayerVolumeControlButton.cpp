/*
 * Shows a button that toggles mute on a click and, once the pointer rests on it, opens a popup
 * with a volume slider. Neither keeps a volume of its own: both write to the CVolumeManager
 * singleton, whose signals move the slider and repaint the button. A slider position is 100 minus
 * the volume throughout. While the popup is open, the shared mouse hook has the button as its
 * target; a repeating timer closes the popup once the pointer is away from both, and the hook is
 * removed with it.
 */
#include "composition/CPlayerVolumeControlButton.h"

#include "core/CDpiHelper.h"
#include "core/CVolumeManager.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/PopupMouseHook.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr platform::COLORREF kPopupBack = 0x1F1A15;   // theme entry 112
constexpr platform::COLORREF kPopupBorder = 0x26201A; // theme entry 113
constexpr int kPopupHeight = 108;

platform::COLORREF themeEntry(int entry, platform::COLORREF fallback)
{
    // An entry of 0 counts as not set, so pure black from the theme also gives the fallback.
    const platform::COLORREF c = CColorScheme::Entry(entry);
    return c != 0 ? c : fallback;
}

} // namespace

CVolumeControlDlg::CVolumeControlDlg(CPlayerVolumeControlButton* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), owner_(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Opaque where the window system cannot blend, which is allowed.
    setWindowOpacity(double(kAlpha) / 255.0);
    slider_ = new CMoSlider(this);
    slider_->setObjectName(QStringLiteral("volumeSlider"));
    const SkinPicture* top = CSkinResources::PlayerVolumeSliderTop();
    const SkinPicture* bottom = CSkinResources::PlayerVolumeSliderBottom();
    const SkinPicture* head = CSkinResources::PlayerVolumeSliderHead();
    const QSize thumb = head ? head->GetSize() : QSize();
    // Two steps less than kPopupHeight: 108 - 106 leaves one step above and one below once
    // resizeEvent centres the slider, which is the width of the border drawn in paintEvent.
    const QSize control(CDpiHelper::ScaleXStep(20), CDpiHelper::ScaleYStep(106));
    // The channel pictures are short strips stretched along the channel.
    const QSize channel(top ? top->width : 0, control.height() - thumb.height());
    auto stretch = [&](const SkinPicture* p) {
        return p && !p->bitmap.isNull() && !channel.isEmpty() ? p->bitmap.scaled(channel) : QImage();
    };
    slider_->SetSkin(themeEntry(112, kPopupBack), stretch(top), stretch(bottom), head ? head->bitmap : QImage(), thumb,
                     channel, false);
    slider_->setGeometry(0, 0, control.width(), control.height());
    slider_->setRange(0, 100);
    // Placed before the signal is connected, so showing the stored volume cannot write one back. A
    // stored 30 puts the slider at 70.
    slider_->SetPos(100 - CVolumeManager::GetInstance().GetStoredVolume());
    connect(slider_, &CMoSlider::sliderPosChanged, this,
            [](int position) { CVolumeManager::GetInstance().SetVolume(100 - position); });
}

void CVolumeControlDlg::OnVolumeChanged(int volume)
{
    // Skipped when the slider already stands there. A volume beyond the range ends at a limit: 130
    // asks for -30 and gets 0.
    if (slider_ && slider_->value() != 100 - volume)
        slider_->SetPos(std::clamp(100 - volume, slider_->minimum(), slider_->maximum()));
}

void CVolumeControlDlg::resizeEvent(QResizeEvent*)
{
    if (slider_)
        slider_->move((width() - slider_->width()) / 2, (height() - slider_->height()) / 2);
}

void CVolumeControlDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), platform::colorFromColorref(themeEntry(112, kPopupBack)));
    const QColor border = platform::colorFromColorref(themeEntry(113, kPopupBorder));
    const int x1 = CDpiHelper::ScaleXStep(1), y1 = CDpiHelper::ScaleYStep(1), y2 = CDpiHelper::ScaleYStep(2);
    p.fillRect(0, 0, w - x1, y1, border);
    p.fillRect(w - x1, 0, x1, h - y1, border);
    p.fillRect(0, h - y1, w, y1, border);
    p.fillRect(0, y1, x1, h - y2, border);
}

void CVolumeControlDlg::leaveEvent(QEvent*)
{
    if (owner_)
        owner_->RestartHideTimer();
}

void CVolumeControlDlg::keyPressEvent(QKeyEvent* event)
{
    // Alt+M toggles mute and the popup stays open.
    if (event->key() == Qt::Key_M && (event->modifiers() & Qt::AltModifier)) {
        CVolumeManager::GetInstance().ToggleMute();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

CPlayerVolumeControlButton::CPlayerVolumeControlButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Volume"));
    setMouseTracking(true);
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverMs);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] {
        if (hover_)
            OpenPopup();
    });
    // Left repeating, unlike the hover timer: a check that finds the pointer still inside changes
    // nothing, and later ticks try again until hidePopup stops them.
    hideTimer_.setInterval(kHideCheckMs);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { CheckHidePopup(); });

    // Held by the member although the button is also its Qt parent: members are destroyed before
    // the QWidget base deletes its children, so the popup is deleted once.
    popup_ = std::make_unique<CVolumeControlDlg>(this);
    // The volume may change on any thread; the widgets follow on theirs.
    QPointer<CVolumeControlDlg> popup(popup_.get());
    volumeConnection_ = CVolumeManager::GetInstance().volumeChanged.connect([popup](int volume) {
        if (popup)
            QMetaObject::invokeMethod(popup.data(), [popup, volume] {
                if (popup)
                    popup->OnVolumeChanged(volume);
            });
    });
    QPointer<CPlayerVolumeControlButton> self(this);
    // The flag itself is ignored, since the repaint asks ShowsMute again for the picture.
    muteConnection_ = CVolumeManager::GetInstance().muteChanged.connect([self](bool) {
        if (self)
            QMetaObject::invokeMethod(self.data(), [self] {
                if (self)
                    self->update();
            });
    });
}

CPlayerVolumeControlButton::~CPlayerVolumeControlButton()
{
    volumeConnection_.disconnect();
    muteConnection_.disconnect();
    // The hook state is shared, so it is cleared only if it points here: another button's popup
    // may be using it, while a pointer to this one would dangle.
    if (popupHookState().target == this)
        RemovePopupMouseHook();
}

void CPlayerVolumeControlButton::SetPictures(const SkinStrip& sound, const SkinStrip& mute)
{
    sound_ = sound;
    mute_ = mute;
    update();
}

void CPlayerVolumeControlButton::SetTooltips(const QString& mute, const QString& unmute)
{
    muteTip_ = mute;
    unmuteTip_ = unmute;
}

QString CPlayerVolumeControlButton::CurrentTooltip() const
{
    return ShowsMute() ? unmuteTip_ : muteTip_;
}

void CPlayerVolumeControlButton::SetEnabledState(bool enabled)
{
    if (enabled_ != enabled) {
        enabled_ = enabled;
        update();
    }
}

bool CPlayerVolumeControlButton::ShowsMute() const
{
    // Judged by the stored volume alone, so a stored 0 shows the mute picture however it came
    // about.
    return CVolumeManager::GetInstance().GetStoredVolume() <= 0;
}

int CPlayerVolumeControlButton::FrameIndex() const
{
    // Frames run normal, hover, disabled, pressed; disabled wins over pressed, and pressed over
    // hover. A strip with too few frames uses its first: pressed with a strip of 3 asks for frame
    // 3 and gets 0.
    const int frame = !enabled_ ? 2 : pressed_ ? 3 : hover_ ? 1 : 0;
    const SkinStrip& strip = ShowsMute() ? mute_ : sound_;
    return frame < strip.frameCount ? frame : 0;
}

bool CPlayerVolumeControlButton::IsPopupOpen() const
{
    return popup_ && popup_->isVisible();
}

void CPlayerVolumeControlButton::OpenPopup()
{
    hover_ = true;
    repaint();
    if (popup_ && !popup_->isVisible()) {
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        const int popupHeight = CDpiHelper::ScaleYStep(kPopupHeight);
        // Five steps wider than the button on each side, its bottom edge four steps above it: at
        // scale 1, a button at y 500 gets a popup from 500 - 4 - 108 = 388 down to 496.
        popup_->setGeometry(topLeft.x() - CDpiHelper::ScaleXStep(5),
                            topLeft.y() - CDpiHelper::ScaleYStep(4) - popupHeight,
                            width() + CDpiHelper::ScaleXStep(10), popupHeight);
        popup_->OnVolumeChanged(CVolumeManager::GetInstance().GetStoredVolume());
        popup_->show();
        popup_->setFocus();
        popupHookState().target = this;
        InstallPopupMouseHook();
    }
    emit volumeHover(this);
}

void CPlayerVolumeControlButton::RestartHideTimer()
{
    hideTimer_.start();
}

void CPlayerVolumeControlButton::hidePopup()
{
    popup_->hide();
    if (popupHookState().target == this)
        RemovePopupMouseHook();
    hideTimer_.stop();
}

void CPlayerVolumeControlButton::CheckHidePopup()
{
    // A drag keeps the popup open even when the pointer strays outside.
    if (!popup_ || popup_->Slider()->IsDragging())
        return;
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    // The bounding rectangle also takes in the four-step gap between the two, so the popup
    // survives the pointer's way up from the button.
    const QRect both = button.united(popup_->frameGeometry());
    if (both.contains(QCursor::pos()) || !popup_->isVisible())
        return;
    hidePopup();
}

bool CPlayerVolumeControlButton::OnPopupWheel(int delta)
{
    if (!IsPopupOpen())
        return false;
    CMoSlider* slider = popup_->Slider();
    // At most one step per message: 240 is cut to 120 and moves the slider from 40 to 39, raising
    // the volume from 60 to 61. The integer division turns a delta smaller than 120 into no move.
    delta = std::clamp(delta, -120, 120);
    const int position = std::clamp(slider->value() - delta / 120, slider->minimum(), slider->maximum());
    slider->SetPos(position);
    CVolumeManager::GetInstance().SetVolume(100 - position);
    return true;
}

bool CPlayerVolumeControlButton::event(QEvent* event)
{
    if (event->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(event);
        if (m->id() == platform::msg::WM_POPUP_MOUSE_WHEEL) {
            // The high word holds the signed delta; the 16-bit cast restores its sign, so 0xFF88
            // reads as -120.
            const int delta = int(std::int16_t(std::uint16_t(std::uint32_t(m->lParam()) >> 16)));
            OnPopupWheel(delta);
            m->setResult(1);
            return true;
        }
    }
    return QWidget::event(event);
}

void CPlayerVolumeControlButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(back_));
    const SkinStrip& strip = ShowsMute() ? mute_ : sound_;
    if (strip.isNull())
        return;
    const QSize frame = strip.frameSize();
    strip.drawFrame(p, QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), FrameIndex());
}

void CPlayerVolumeControlButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    update();
    hoverTimer_.start();
}

void CPlayerVolumeControlButton::leaveEvent(QEvent*)
{
    hover_ = false;
    hoverTimer_.stop();
    repaint();
    // The popup is not closed at once, because the pointer may be on its way to it.
    hideTimer_.start();
    emit volumeLeave();
}

void CPlayerVolumeControlButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    if (!captured_) {
        captured_ = true;
        pressed_ = true;
    }
    repaint();
}

void CPlayerVolumeControlButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press: it toggles twice.
    mousePressEvent(event);
}

void CPlayerVolumeControlButton::mouseReleaseEvent(QMouseEvent* event)
{
    // captured_ ties the release to a press that began here; a lone release toggles nothing.
    if (event->button() != Qt::LeftButton || !captured_)
        return;
    captured_ = false;
    pressed_ = false;
    CVolumeManager::GetInstance().ToggleMute();
    repaint();
}
