/*
 * Turns mouse, wheel, key, timer and menu input into notifications, but changes the position only
 * through SetPos, SetRange and SetScrollInfo, so the owner must answer a notification with one of
 * these for the scroll to take hold. Each of them stores its values, then has RecalcLayout place
 * the arrows and CalcThumb the thumb and channel in parts_, which hit tests and drags read.
 * NotifyOwner is the single way out to the owner. endScrollPending_ links a press, drag or key to
 * the end-scroll that closes it.
 */
#include "uicontrols/CXeScrollBarBase.h"

#include "uicontrols/DarkDialogPalette.h"
#include "uicontrols/OwnerDraw.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace {

// Rounds to nearest with exact halves going towards zero: 2.5 gives 2, 2.6 gives 3 and -2.5 gives
// -2.
int roundHalfTowardZero(double x)
{
    return int(x >= 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5));
}

} // namespace

CXeScrollBarBase::CXeScrollBarBase(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), horizontal_(orientation == Qt::Horizontal)
{
    // Qt does not clear the background before painting, so the derived drawing has to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held and hovered_ would not follow a
    // free pointer.
    setMouseTracking(true);
    firstRepeat_.setSingleShot(true);
    firstRepeat_.setInterval(200);
    repeat_.setInterval(50);
    gripBlink_.setInterval(500);
    connect(&firstRepeat_, &QTimer::timeout, this, [this] { OnTimer(1001); });
    connect(&repeat_, &QTimer::timeout, this, [this] { OnTimer(1002); });
    connect(&gripBlink_, &QTimer::timeout, this, [this] { OnTimer(1003); });
    RecalcLayout();
}

// The position is cut to a signed 16-bit value, so 40000 arrives as -25536. An owner with a larger
// range reads trackPos(), which callers set before they notify.
void CXeScrollBarBase::NotifyOwner(int code, int position)
{
    const int pos16 = int(std::int16_t(position & 0xFFFF));
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK || code == SB_ENDSCROLL)
        uicontrols::postNotification(this, [this, code, pos16] { emit scrolled(code, pos16); });
    else
        emit scrolled(code, pos16);
}

// Restores the invariants after any change of range or page: max_ is not below min_, the page is
// no longer than the range, and pos_ lies between min_ and largest_. The last page stays in view:
// for 0 to 99 with a page of 10, largest_ is 90.
void CXeScrollBarBase::normalise()
{
    if (max_ < min_)
        max_ = min_;
    const unsigned span = unsigned(std::abs(max_ - min_)) + 1;
    if (page_ > span)
        page_ = span;
    largest_ = page_ == 0 ? max_ : max_ - int(page_) + 1;
    if (pos_ < min_)
        pos_ = min_;
    if (pos_ > largest_)
        pos_ = std::max(min_, largest_);
}

// Lifts only a disabling recorded by SetScrollInfo in rangeDisabled_; a bar disabled by other
// means stays so.
void CXeScrollBarBase::reEnable()
{
    if (rangeDisabled_ && !isEnabled()) {
        rangeDisabled_ = false;
        setEnabled(true);
    }
}

// Returns the previous position, not the new one. A position beyond the last page is pulled back:
// 95 becomes 90 when largest_ is 90.
int CXeScrollBarBase::SetPos(int position, bool redraw)
{
    const int old = pos_;
    pos_ = std::clamp(position, min_, std::max(min_, largest_));
    reEnable();
    RecalcLayout();
    if (redraw)
        update();
    return old;
}

// Returns the old position if the new range forced it to move, otherwise 0. With a page of 1,
// position 50 under a new range of 0 to 20 becomes 20 and the call returns 50.
int CXeScrollBarBase::SetRange(int minimum, int maximum, bool redraw)
{
    const int old = pos_;
    min_ = minimum;
    max_ = maximum;
    normalise();
    reEnable();
    RecalcLayout();
    if (redraw)
        update();
    return pos_ != old ? old : 0;
}

// Fields left unset keep their present values. Returns the position after clamping.
int CXeScrollBarBase::SetScrollInfo(const ScrollInfo& info, bool redraw)
{
    if (info.page)
        page_ = *info.page;
    if (info.range) {
        min_ = info.range->first;
        max_ = info.range->second;
    }
    if (info.pos)
        pos_ = *info.pos;
    if (info.disableNoScroll) {
        const bool scrolls = int(page_) < max_ - min_;
        // This can reach RecalcLayout through changeEvent while the values are still raw, so the
        // normalise and layout below must come after it.
        setEnabled(scrolls);
        rangeDisabled_ = !scrolls;
    }
    normalise();
    RecalcLayout();
    // Paints at once, where the other setters only schedule an update.
    if (redraw)
        repaint();
    return pos_;
}

// Either of the low two bits disables the whole widget, thumb included. A value with neither bit
// set, other than 0, changes nothing.
void CXeScrollBarBase::EnableArrows(int disableBits)
{
    if (disableBits & 3)
        setEnabled(false);
    else if (disableBits == 0)
        setEnabled(true);
}

void CXeScrollBarBase::RecalcLayout()
{
    const int len = horizontal_ ? width() : height();
    const int thick = horizontal_ ? height() : width();
    // A length of 0 stands for square arrows, as long as the bar is thick. In a bar too short for
    // both, they share it: 30 pixels long and 17 thick gives 15 each.
    int a = arrowLength_ != 0 ? arrowLength_ : thick;
    if (len < 2 * a)
        a = len / 2;
    auto span = [&](int start, int length) {
        return horizontal_ ? QRect(start, 0, length, thick) : QRect(0, start, thick, length);
    };
    parts_[FirstArrow] = span(0, a);
    parts_[SecondArrow] = span(len - a, a);
    // Must follow the arrows, since CalcThumb takes the channel's ends from their size.
    CalcThumb();
}

// Scales the range onto the channel between the arrows. A bar 234 long with arrows of 17 has a
// channel of 200; for 0 to 99 that is 2 pixels a unit, so a page of 10 makes a thumb of 20, and
// position 90 puts it at 180, flush with the end.
void CXeScrollBarBase::CalcThumb()
{
    const int len = horizontal_ ? width() : height();
    const int a = horizontal_ ? parts_[FirstArrow].width() : parts_[FirstArrow].height();
    const int L = len - 2 * a;
    const int thick = horizontal_ ? height() : width();
    auto span = [&](int start, int length) {
        return horizontal_ ? QRect(start, 0, length, thick) : QRect(0, start, thick, length);
    };
    const int channelStart = a, channelEnd = len - a;
    // With no room for a thumb, or when disabled, the whole channel becomes ChannelBefore; the
    // empty rectangles of the other two contain no point in a hit test.
    if (minThumb_ >= L || !isEnabled()) {
        parts_[Thumb] = QRect();
        parts_[ChannelBefore] = span(channelStart, std::max(0, channelEnd - channelStart));
        parts_[ChannelAfter] = QRect();
        return;
    }
    const double spanUnits = std::abs(max_ - min_);
    pixelsPerUnit_ = double(L) / (spanUnits + 1);
    int start = roundHalfTowardZero((pos_ - min_) * pixelsPerUnit_);
    int length = roundHalfTowardZero(double(page_) * pixelsPerUnit_);
    if (length < minThumb_) {
        // A thumb stretched to the minimum moves back in proportion to its position, so it still
        // ends within the channel. With a channel of 200 and a page of 1, position 99 starts at
        // 198 with length 2; stretched to 8 it moves back 6, to 192.
        start -= roundHalfTowardZero(double(minThumb_ - length) / L * start);
        length = minThumb_;
    }
    if (start > L - length)
        start = L - length;
    if (start < 0)
        start = 0;
    if (start + length > L)
        length = L - start;
    parts_[Thumb] = span(channelStart + start, length);
    parts_[ChannelBefore] = span(channelStart, start);
    parts_[ChannelAfter] = span(channelStart + start + length, channelEnd - (channelStart + start + length));
}

QRect CXeScrollBarBase::partRect(int part) const
{
    return part >= 1 && part <= 5 ? parts_[part] : QRect();
}

std::optional<QRect> CXeScrollBarBase::GetPartRect(int part, int* state) const
{
    if (part < 1 || part > 5)
        return std::nullopt;
    // Disabled outranks pressed, and pressed outranks hovered, so a held part stays pressed when
    // the pointer slides off it.
    if (state != nullptr)
        *state = !isEnabled() ? StateDisabled : part == pressed_ ? StatePressed : part == hovered_ ? StateHovered : StateNormal;
    return parts_[part];
}

int CXeScrollBarBase::HitTest(QPoint p) const
{
    if (!rect().contains(p))
        return None;
    for (int part : {int(Thumb), int(FirstArrow), int(SecondArrow), int(ChannelBefore), int(ChannelAfter)})
        if (parts_[part].contains(p))
            return part;
    return None;
}

void CXeScrollBarBase::DrawScrollBar(QPainter&) {}

void CXeScrollBarBase::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawScrollBar(p);
}

void CXeScrollBarBase::resizeEvent(QResizeEvent*)
{
    RecalcLayout();
}

void CXeScrollBarBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Whether there is a thumb at all depends on the enabled state, so a repaint alone would
        // show the old layout.
        RecalcLayout();
        update();
    }
    QWidget::changeEvent(e);
}

void CXeScrollBarBase::focusInEvent(QFocusEvent*)
{
    hasFocus_ = true;
    grip_ = false;
    gripBlink_.start();
    update();
}

void CXeScrollBarBase::focusOutEvent(QFocusEvent*)
{
    hasFocus_ = false;
    // Leaves the grip on while unfocused, whichever phase the blink had reached.
    grip_ = true;
    gripBlink_.stop();
    update();
}

void CXeScrollBarBase::OnTimer(int id)
{
    // Carries on into the repeat step, so a held part notifies at 0, 200, 250 and 300 ms.
    if (id == 1001) {
        repeat_.start();
        id = 1002;
    }
    if (id == 1002) {
        // A pointer at rest sends no moves while the thumb may travel under it, so the hit test is
        // redone here. Repeats pause while the pointer is off the pressed part and resume when it
        // returns.
        hovered_ = HitTest(mapFromGlobal(QCursor::pos()));
        static const int codes[5] = {-1, SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
        if (pressed_ >= FirstArrow && pressed_ <= ChannelAfter && hovered_ == pressed_)
            NotifyOwner(codes[pressed_], 0);
        return;
    }
    if (id == 1003) {
        // Keeps the grip lit while a scroll is open, instead of blinking.
        if (endScrollPending_) {
            if (!grip_) {
                grip_ = true;
                update();
            }
        } else {
            grip_ = !grip_;
            update();
        }
    }
}

void CXeScrollBarBase::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (focusPolicy() & Qt::TabFocus)
        setFocus(Qt::MouseFocusReason);
    const QPoint at = e->position().toPoint();
    pressed_ = HitTest(at);
    // Indexed by part number, 1 to 4; the first entry is a filler for None.
    static const int codes[5] = {-1, SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    if (pressed_ >= FirstArrow && pressed_ <= ChannelAfter) {
        NotifyOwner(codes[pressed_], 0);
        endScrollPending_ = true;
        firstRepeat_.start();
    } else if (pressed_ == Thumb) {
        // Remembers where on the thumb it was grabbed, so the thumb does not jump to the pointer.
        // Nothing is sent until the first move.
        dragOffset_ = along(at) - (horizontal_ ? parts_[Thumb].left() : parts_[Thumb].top());
    }
    update();
}

void CXeScrollBarBase::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    hovered_ = HitTest(at);
    if (pressed_ == Thumb && pixelsPerUnit_ > 0) {
        const bool first = !dragActive_;
        dragActive_ = true;
        const int arrowEnd = horizontal_ ? parts_[FirstArrow].right() + 1 : parts_[FirstArrow].bottom() + 1;
        // Reverses the scaling in CalcThumb: at 2 pixels a unit, with the arrow ending at 17 and a
        // grab offset of 5, a pointer at 122 gives (122 - 17 - 5) / 2, position 50.
        int np = min_ + roundHalfTowardZero((along(at) - arrowEnd - dragOffset_) / pixelsPerUnit_);
        np = std::clamp(np, min_, std::max(min_, largest_));
        // The first move notifies even if trackPos_, left from an earlier drag, happens to match.
        if (first || np != trackPos_) {
            trackPos_ = np;
            NotifyOwner(SB_THUMBTRACK, np);
            endScrollPending_ = true;
        }
        const int thumbLen = horizontal_ ? parts_[Thumb].width() : parts_[Thumb].height();
        const int secondStart = horizontal_ ? parts_[SecondArrow].left() : parts_[SecondArrow].top();
        // The thumb follows the pointer by pixels rather than whole units. The inner max keeps the
        // upper bound from falling below the lower, which std::clamp requires.
        const int lead = std::clamp(along(at) - dragOffset_, arrowEnd, std::max(arrowEnd, secondStart - thumbLen));
        const int thick = horizontal_ ? height() : width();
        auto span = [&](int start, int length) {
            return horizontal_ ? QRect(start, 0, length, thick) : QRect(0, start, thick, length);
        };
        const QRect moved = span(lead, thumbLen);
        if (moved != parts_[Thumb]) {
            parts_[Thumb] = moved;
            parts_[ChannelBefore] = span(arrowEnd, lead - arrowEnd);
            parts_[ChannelAfter] = span(lead + thumbLen, secondStart - (lead + thumbLen));
            update();
        }
    }
}

void CXeScrollBarBase::endPress()
{
    firstRepeat_.stop();
    repeat_.stop();
    pressed_ = None;
    if (dragActive_) {
        // Sent before the end-scroll, so the owner learns the final position first.
        NotifyOwner(SB_THUMBPOSITION, trackPos_);
        dragActive_ = false;
        // Drops the rectangles the drag wrote and lays the thumb out from pos_ again.
        RecalcLayout();
    }
    if (endScrollPending_) {
        NotifyOwner(SB_ENDSCROLL, 0);
        endScrollPending_ = false;
    }
    update();
}

void CXeScrollBarBase::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        return;
    if (e->button() == Qt::LeftButton)
        endPress();
}

void CXeScrollBarBase::leaveEvent(QEvent*)
{
    hovered_ = None;
    update();
}

void CXeScrollBarBase::keyPressEvent(QKeyEvent* e)
{
    int code = -1;
    switch (e->key()) {
    case Qt::Key_PageUp: code = SB_PAGEUP; break;
    case Qt::Key_PageDown: code = SB_PAGEDOWN; break;
    case Qt::Key_End: code = SB_BOTTOM; break;
    case Qt::Key_Home: code = SB_TOP; break;
    case Qt::Key_Left:
    case Qt::Key_Up: code = SB_LINEUP; break;
    case Qt::Key_Right:
    case Qt::Key_Down: code = SB_LINEDOWN; break;
    // Unused keys return here, so they open no scroll that a key release would have to close.
    default: QWidget::keyPressEvent(e); return;
    }
    NotifyOwner(code, 0);
    endScrollPending_ = true;
}

void CXeScrollBarBase::keyReleaseEvent(QKeyEvent* e)
{
    if (endScrollPending_) {
        NotifyOwner(SB_ENDSCROLL, 0);
        endScrollPending_ = false;
    }
    QWidget::keyReleaseEvent(e);
}

void CXeScrollBarBase::wheelEvent(QWheelEvent* e)
{
    // Accepted even when a horizontal bar ignores it, so the wheel does not pass on to the parent.
    e->accept();
    if (horizontal_)
        return;
    const int d = e->angleDelta().y();
    if (std::abs(d) < 120)
        return;
    const int code = d > 0 ? SB_LINEUP : SB_LINEDOWN;
    // One line for each full 120 of delta: -250 sends two line-downs, followed by a single
    // end-scroll.
    for (int i = 0; i < std::abs(d) / 120; ++i)
        NotifyOwner(code, 0);
    NotifyOwner(SB_ENDSCROLL, 0);
}

QMenu* CXeScrollBarBase::BuildContextMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setStyleSheet(DarkDialogPalette::MenuStyle());
    auto add = [&](int id, const char* h, const char* v) {
        QAction* a = menu->addAction(QString::fromLatin1(horizontal_ ? h : v));
        // The command id travels in the action's data, where contextMenuEvent reads it back for
        // OnCommand.
        a->setData(id);
    };
    add(ScrollHere, "Scroll Here", "Scroll Here");
    menu->addSeparator();
    add(ScrollTop, "Left Edge", "Top");
    add(ScrollBottom, "Right Edge", "Bottom");
    menu->addSeparator();
    add(ScrollPageUp, "Page Left", "Page Up");
    add(ScrollPageDown, "Page Right", "Page Down");
    menu->addSeparator();
    add(ScrollLineUp, "Scroll Left", "Scroll Up");
    add(ScrollLineDown, "Scroll Right", "Scroll Down");
    return menu;
}

void CXeScrollBarBase::contextMenuEvent(QContextMenuEvent* e)
{
    // Kept for Scroll Here, because the pointer has moved by the time an entry is chosen.
    menuPoint_ = e->pos();
    QMenu* menu = BuildContextMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });
    menu->popup(e->globalPos());
}

void CXeScrollBarBase::OnCommand(int command)
{
    int code = -1;
    switch (command) {
    case ScrollLineUp: code = SB_LINEUP; break;
    case ScrollLineDown: code = SB_LINEDOWN; break;
    case ScrollPageUp: code = SB_PAGEUP; break;
    case ScrollPageDown: code = SB_PAGEDOWN; break;
    case ScrollTop: code = SB_TOP; break;
    case ScrollBottom: code = SB_BOTTOM; break;
    case ScrollHere: {
        // pixelsPerUnit_ is 0 until a thumb has first been laid out, and it is the divisor below.
        if (rect().isEmpty() || pixelsPerUnit_ == 0)
            return;
        const int arrowEnd = horizontal_ ? parts_[FirstArrow].right() + 1 : parts_[FirstArrow].bottom() + 1;
        // A point over the first arrow counts as the channel's start, giving min_.
        int np = min_ + roundHalfTowardZero(std::max(0, along(menuPoint_) - arrowEnd) / pixelsPerUnit_);
        np = std::min(np, largest_);
        trackPos_ = np;
        NotifyOwner(SB_THUMBPOSITION, np);
        NotifyOwner(SB_ENDSCROLL, 0);
        return;
    }
    // An unknown command sends nothing, not even an end-scroll.
    default: return;
    }
    NotifyOwner(code, 0);
    NotifyOwner(SB_ENDSCROLL, 0);
}
