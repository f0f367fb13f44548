/*
 * Implements a two-state switch that handles the mouse itself instead of leaving it to QCheckBox.
 * A press records where the gesture began, a move turns a grabbed thumb into a drag, and the
 * release settles the state and emits clicked(). The checked state is the lasting value, while
 * thumbX_ holds the thumb's place during hover and drag. Painting uses the skin pictures once all
 * three are set, and plain shapes otherwise; the geometry helpers follow the same choice.
 */
#include "recorder/CMoSwitchButton.h"

#include "core/CDpiHelper.h"
#include "uicontrols/OwnerDraw.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

namespace recorder {

namespace {
constexpr int kInset = 1;
constexpr int kTrackWidth = 44;
} // namespace

CMoSwitchButton::CMoSwitchButton(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // Without tracking, Qt sends moves only while a button is held, and hover_ would not follow
    // the pointer.
    setMouseTracking(true);
}

QSize CMoSwitchButton::sizeHint() const
{
    const int h = std::max(20, fontMetrics().height() + 4);
    // The 8 pixels are the gap that paintEvent leaves between track and text.
    return {kTrackWidth + (text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 8), h};
}

QRect CMoSwitchButton::trackRect() const
{
    return skinned() ? rect() : QRect(0, 0, std::min(kTrackWidth, width()), height());
}

int CMoSwitchButton::inset() const { return skinned() ? CDpiHelper::ScaleX(1) : kInset; }

int CMoSwitchButton::thumbWidth() const
{
    return skinned() ? thumb_.frameWidth() : std::max(4, height() - 2 * kInset);
}

// QRect::right() is the last pixel inside, hence the + 1. Unskinned, with a 44 pixel track and a
// height of 20, the thumb is 18 wide and rests at 44 - 18 - 1 = 25 when on.
int CMoSwitchButton::onX() const { return trackRect().right() + 1 - thumbWidth() - inset(); }

QRect CMoSwitchButton::ThumbRect() const
{
    const int left = isChecked() ? onX() : inset();
    const int h = skinned() ? thumb_.frameHeight() : height() - 2 * kInset;
    return QRect(left, inset(), thumbWidth(), h);
}

void CMoSwitchButton::SetPictures(const SkinStrip& track, const SkinStrip& activeTrack, const SkinStrip& thumb,
                                  platform::COLORREF backColour)
{
    track_ = track;
    active_ = activeTrack;
    thumb_ = thumb;
    back_ = backColour;
    // The pictures must be stored first: onX() measures the new thumb as soon as skinned() holds.
    thumbX_ = isChecked() ? onX() : 0;
    update();
}

void CMoSwitchButton::SetState(int state)
{
    // Unknown codes and the current state are ignored, so a repeated call leaves a running drag
    // alone.
    if (state == GetState() || (state != On && state != Off))
        return;
    // Blocked signals keep setChecked from emitting toggled() for a change made by the program.
    const QSignalBlocker block(this);
    setChecked(state == On);
    thumbX_ = state == On ? onX() : 0;
    dragging_ = grabbed_ = false;
    update();
}

void CMoSwitchButton::SetTakesInput(bool takes)
{
    takesInput_ = takes;
    update();
}

void CMoSwitchButton::setByMouse(bool on)
{
    setChecked(on);
    thumbX_ = on ? onX() : 0;
}

void CMoSwitchButton::mousePressEvent(QMouseEvent* e)
{
    // Focus is taken even when the switch takes no input.
    setFocus(Qt::MouseFocusReason);
    if (!takesInput_ || e->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    pressX_ = int(e->position().x());
    grabbed_ = ThumbRect().contains(e->position().toPoint());
    update();
}

void CMoSwitchButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!takesInput_)
        return;
    const int x = int(e->position().x());
    if (!grabbed_) {
        hover_ = ThumbRect().contains(e->position().toPoint());
    } else if (x != pressX_) {
        dragging_ = true;
        // The checked state does not change during a drag, so ThumbRect() still gives the resting
        // place. Pressed at 10 and moved to 22, a 20 pixel high unskinned switch that is off puts
        // its thumb at 1 + 12 = 13; the clamp keeps it from 1 to 25.
        thumbX_ = std::clamp(ThumbRect().left() + (x - pressX_), inset(), trackRect().right() + 1 - inset() - thumbWidth());
    }
    update();
}

void CMoSwitchButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (!takesInput_ || e->button() != Qt::LeftButton)
        return;
    // A drag is decided by the pointer's side of the track, not by the thumb: on a 44 pixel track
    // anything beyond 22 is on. A grab without horizontal movement counts as a click.
    if (dragging_)
        setByMouse(e->position().x() > trackRect().width() / 2);
    else
        setByMouse(!isChecked());
    dragging_ = grabbed_ = false;
    if (pressed_) {
        pressed_ = false;
        update();
        // QCheckBox never sees this release, so clicked() is emitted here, after the state and the
        // gesture flags are settled. It also comes when a drag ends in the state it began with.
        emit clicked(isChecked());
    }
}

void CMoSwitchButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A quick second click toggles again.
    mousePressEvent(e);
}

void CMoSwitchButton::leaveEvent(QEvent* e)
{
    QCheckBox::leaveEvent(e);
    hover_ = false;
    update();
}

void CMoSwitchButton::paintSkin(QPainter& p)
{
    p.fillRect(rect(), platform::colorFromColorref(back_));
    auto centred = [this](const SkinStrip& s) { return uicontrols::centredOrigin(size(), s.frameSize()); };
    const bool live = takesInput_ && isEnabled();
    const int e = inset();
    // Frame numbers count from 0 here, so frame 1 is the picture for a switch without input.
    if (!live) {
        if (isChecked()) {
            active_.drawFrame(p, centred(active_), 0);
            thumb_.drawFrame(p, QPoint(width() - thumb_.frameWidth() - e, e), 1);
        } else {
            track_.drawFrame(p, centred(track_), 1);
        }
    } else if (isChecked() && !dragging_) {
        active_.drawFrame(p, centred(active_), 0);
        thumb_.drawFrame(p, QPoint(width() - thumb_.frameWidth() - e, e), 0);
    } else if (hover_ || dragging_) {
        active_.drawFrame(p, centred(active_), 0);
        thumb_.drawFrame(p, QPoint(thumbX_, e), 0);
    } else {
        track_.drawFrame(p, centred(track_), 0);
    }
}

void CMoSwitchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (skinned()) {
        paintSkin(p);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x21, 0x2B, 0x32));
    const QRect track = trackRect().adjusted(0, 2, 0, -2);
    const bool active = isChecked() || hover_ || dragging_;
    const bool live = takesInput_ && isEnabled();
    QColor trackColour = active ? QColor(0x3D, 0x8E, 0xE0) : QColor(0x55, 0x5B, 0x63);
    if (!live)
        trackColour = trackColour.darker(160);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour);
    p.drawRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    // The thumb follows thumbX_ during a drag or while hovered in the off state; otherwise it is
    // drawn at its resting place.
    const int x = dragging_ || (hover_ && !isChecked()) ? thumbX_ : ThumbRect().left();
    p.setBrush(live ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x90, 0x90, 0x90));
    p.drawEllipse(QRect(x, kInset, thumbWidth(), height() - 2 * kInset));
    if (!text().isEmpty()) {
        p.setPen(live ? QColor(0xAA, 0xB0, 0xB5) : QColor(0x70, 0x70, 0x70));
        p.drawText(rect().adjusted(trackRect().width() + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace recorder
