/*
 * Keeps a duration twice, as seconds in value_ and as the field's text, and brings the two
 * together at set moments. Stepping changes the number and rewrites the text; Enter and focus loss
 * go the other way, with CommitText reading the text back into the number. SetValue touches the
 * number alone, so UpdateText has to follow it, or the next commit reads the old text and
 * overwrites the new value. keyPressEvent drops unwanted keys before QLineEdit sees them.
 */
#include "uicontrols/CMoDurationEdit.h"

#include "core/Timecode.h"

#include <QKeyEvent>
#include <cmath>

CMoDurationEdit::CMoDurationEdit(QWidget* parent) : CMoFlatEdit(parent) {}

bool CMoDurationEdit::hasRate() const
{
    return std::isfinite(frameRate_) && frameRate_ > 0.0;
}

QString CMoDurationEdit::FormatTimeCode(double seconds) const
{
    return FormatTimecode(seconds, frameRate_);
}

void CMoDurationEdit::UpdateText()
{
    setText(FormatTimeCode(value_));
    repaint();
}

void CMoDurationEdit::StepUp(int count)
{
    // One frame is 1 / frameRate_ seconds, so at 25 fps a step takes 1.0 to 1.04. hasRate() in the
    // loop condition keeps a zero rate out of the division; without a rate the value stays and
    // only the text is rewritten.
    for (int i = 0; hasRate() && i < count; ++i) {
        value_ += 1.0 / frameRate_;
        if (value_ > maximum_ && value_ - maximum_ >= kTimeEpsilon)
            value_ = maximum_;
    }
    UpdateText();
}

void CMoDurationEdit::StepDown(int count)
{
    for (int i = 0; hasRate() && i < count; ++i) {
        value_ -= 1.0 / frameRate_;
        if (value_ < minimum_ && minimum_ - value_ >= kTimeEpsilon)
            value_ = minimum_;
    }
    UpdateText();
}

// Unreadable text goes back to what the field held when editing began; a
// time between frames at a fractional rate moves to the next frame
// boundary; the result is kept inside the range.
void CMoDurationEdit::CommitText()
{
    double value = 0;
    // On failure value_ keeps its last good number; only the text is put back.
    if (!ParseTimecode(text(), frameRate_, &value)) {
        setText(IsStored() ? storedText() : QString());
        return;
    }
    // Adds one frame, then rounds down to a boundary. At 2.5 fps a frame lasts 0.4 s: 1.0 gives v
    // = 1.4 and c = 1.2, the next boundary. 0.8 gives v = c = 1.2, so the added frame is taken off
    // again and 0.8 stays. The 0.01 absorbs rounding error just below a whole frame.
    if (frameRate_ != std::floor(frameRate_)) {
        const double v = value + 1.0 / frameRate_;
        const double c = std::floor(v * frameRate_ + 0.01) / frameRate_;
        value = std::fabs(v - c) < kTimeEpsilon ? v - 1.0 / frameRate_ : c;
    }
    if (value > maximum_ && value - maximum_ >= kTimeEpsilon)
        value = maximum_;
    else if (value < minimum_ && minimum_ - value >= kTimeEpsilon)
        value = minimum_;
    value_ = value;
    setText(FormatTimeCode(value_));
}

void CMoDurationEdit::keyPressEvent(QKeyEvent* event)
{
    if (HandleClipboardShortcut(event)) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (key == Qt::Key_Up)
            StepUp(1);
        else
            StepDown(1);
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool separator = key == Qt::Key_Semicolon || key == Qt::Key_Colon;
    // Shift is let through for the separators because many keyboard layouts need it to type a
    // colon.
    if ((m & Qt::AltModifier) || ((m & Qt::ShiftModifier) && !separator)) {
        event->accept();
        return;
    }
    bool passes = (key >= Qt::Key_0 && key <= Qt::Key_9) || separator;
    switch (key) {
    case Qt::Key_Comma:
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Delete:
        passes = true;
        break;
    default:
        break;
    }
    if (!passes) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The owner reads the value when Enter arrives, so commit first.
        CommitText();
        PostEnter();
        QLineEdit::keyPressEvent(event);
        CaretToEnd();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CMoDurationEdit::focusInEvent(QFocusEvent* event)
{
    StoreText();
    CMoFlatEdit::focusInEvent(event);
}

void CMoDurationEdit::focusOutEvent(QFocusEvent* event)
{
    CommitText();
    CMoFlatEdit::focusOutEvent(event);
}
