/*
 * Filters typing into a number field and corrects the value afterwards. keyPressEvent checks the
 * key first and then the characters it produces, while pasted text bypasses both checks;
 * commitValue therefore brings the content into range on Enter and on focus loss. The text is the
 * only store of the value: stepping and committing parse it, compute and write it back. With
 * grouping_ on, commas belong to the display, and GetPlainText removes them before parsing.
 */
#include "uicontrols/CMoNumberEdit.h"

#include "core/LeadingNumber.h"
#include "platform/NumberText.h"

#include <QKeyEvent>
#include <algorithm>
#include <climits>
#include <cmath>

CMoNumberEdit::CMoNumberEdit(QWidget* parent) : CMoFlatEdit(parent) {}

void CMoNumberEdit::SetIntRange(int minimum, int maximum, bool clampMinimum, bool clampMaximum)
{
    intMinimum_ = minimum;
    intMaximum_ = maximum;
    // The clamp flags are shared with SetRange, so the later of the two calls decides them for
    // both ranges.
    clampMinimum_ = clampMinimum;
    clampMaximum_ = clampMaximum;
    intRangeSet_ = true;
}

void CMoNumberEdit::SetRange(double minimum, double maximum, bool clampMinimum, bool clampMaximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    clampMinimum_ = clampMinimum;
    clampMaximum_ = clampMaximum;
    rangeSet_ = true;
}

void CMoNumberEdit::SetDecimalDigits(int digits)
{
    // Ignored outside Decimals, so the mode has to be set first.
    if (mode_ == Decimals)
        decimalDigits_ = std::clamp(digits, 0, 15);
}

QString CMoNumberEdit::InsertThousandsSeparator(const QString& text)
{
    // Text that already has a comma is returned as it is, so a second pass adds nothing.
    if (text.isEmpty() || text.contains(u','))
        return text;
    QString rest = text;
    const bool negative = rest.startsWith(u'-');
    if (negative)
        rest.remove(0, 1);
    const qsizetype point = rest.indexOf(u'.');
    const QString whole = point < 0 ? rest : rest.left(point);
    const QString tail = point < 0 ? QString() : rest.mid(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever the number of digits left is a multiple of three:
        // "-1234567.891" has seven whole digits, so commas fall before the second and the fifth,
        // giving "-1,234,567.891".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u',';
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + tail;
}

void CMoNumberEdit::SetText(const QString& text)
{
    setText(grouping_ ? InsertThousandsSeparator(text) : text);
    repaint();
}

QString CMoNumberEdit::GetPlainText() const
{
    QString t = text();
    if (grouping_)
        t.remove(u',');
    return t;
}

QString CMoNumberEdit::GetStoredText()
{
    if (!IsStored())
        return QString();
    if (grouping_) {
        QString t = storedText();
        t.remove(u',');
        // The stripped text replaces the stored copy, so this getter changes state.
        setStoredText(t);
    }
    return storedText();
}

void CMoNumberEdit::step(int direction)
{
    const QString plain = GetPlainText();
    if (mode_ == Decimals) {
        double value = LeadingDouble(plain) + 0.1 * direction;
        // Only the bound in the direction of travel applies. With a maximum of 10 and a text of
        // 15, stepping up gives 10, but stepping down gives 14.9.
        if (direction > 0 && clampMaximum_)
            value = std::min(value, maximum_);
        if (direction < 0 && clampMinimum_)
            value = std::max(value, minimum_);
        SetText(QString::number(value, 'f', decimalDigits_));
    } else {
        // The sum is made in long long so that a step up from INT_MAX doesn't overflow; the clamp
        // below brings it back into int.
        long long value = (long long)LeadingInt(plain) + direction;
        if (direction > 0 && clampMaximum_)
            value = std::min<long long>(value, intMaximum_);
        if (direction < 0 && clampMinimum_)
            value = std::max<long long>(value, intMinimum_);
        value = std::clamp<long long>(value, INT_MIN, INT_MAX);
        setText(QString::number(value));
    }
}

// Typed and pasted text is not range-checked while it is typed; here it is
// brought into the range (text that is no number reads as its leading
// number, or 0).
void CMoNumberEdit::commitValue()
{
    const QString plain = GetPlainText().trimmed();
    // An empty field stays empty instead of turning into 0 or the minimum.
    if (plain.isEmpty())
        return;
    if (mode_ == WholeNumbers && intRangeSet_) {
        std::int64_t parsed = 0;
        const bool valid = platform::parseNumber(plain, &parsed);
        long long value = valid ? parsed : LeadingInt(plain);
        if (clampMinimum_)
            value = std::max<long long>(value, intMinimum_);
        if (clampMaximum_)
            value = std::min<long long>(value, intMaximum_);
        value = std::clamp<long long>(value, INT_MIN, INT_MAX);
        // Valid text already in range keeps the form it was typed in. With a range of 1 to 100 and
        // both clamps on, "250" becomes "100", while "50" isn't rewritten.
        if (!valid || value != parsed)
            SetText(QString::number(value));
    } else if (mode_ == Decimals && rangeSet_) {
        double parsed = 0;
        const bool valid = platform::parseNumber(plain, &parsed);
        double value = valid ? parsed : LeadingDouble(plain);
        // NaN compares false with everything and would pass through both clamps below unchanged.
        if (!std::isfinite(value))
            value = 0;
        if (clampMinimum_)
            value = std::max(value, minimum_);
        if (clampMaximum_)
            value = std::min(value, maximum_);
        if (!valid || value != parsed)
            SetText(QString::number(value, 'f', decimalDigits_));
    }
}

bool CMoNumberEdit::passesKey(const QKeyEvent* event) const
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return true;
    switch (key) {
    // Minus passes here in both numeric modes; passesCharacter then decides whether a negative
    // sign is allowed.
    case Qt::Key_Minus:
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    case Qt::Key_Period:
        return mode_ == Decimals;
    default:
        return false;
    }
}

bool CMoNumberEdit::passesCharacter(QChar c) const
{
    const bool digit = c >= u'0' && c <= u'9';
    switch (mode_) {
    case WholeNumbers:
        return digit || (c == u'-' && allowNegative_);
    case Decimals:
        return digit || c == u'.' || (c == u'-' && (allowNegative_ || grouping_));
    case FreeText:
        return true;
    default:
        return false;
    }
}

void CMoNumberEdit::keyPressEvent(QKeyEvent* event)
{
    // Runs before the modifier check, which would otherwise swallow Ctrl+C and Ctrl+V in the
    // numeric modes.
    if (HandleClipboardShortcut(event)) {
        event->accept();
        return;
    }
    const bool numeric = mode_ == WholeNumbers || mode_ == Decimals;
    if (numeric) {
        const Qt::KeyboardModifiers m = event->modifiers();
        if (m & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) {
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            step(event->key() == Qt::Key_Up ? 1 : -1);
            event->accept();
            return;
        }
        if (!passesKey(event)) {
            event->accept();
            return;
        }
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        if (numeric) {
            // The value is corrected before the signal is queued, so receivers read a committed
            // text. Other modes send no signal.
            commitValue();
            PostEnter();
        }
        QLineEdit::keyPressEvent(event);
        CaretToEnd();
        return;
    }
    const QString typed = event->text();
    // Backspace and similar keys carry a control character or no text, so they skip the character
    // check.
    if (!typed.isEmpty() && typed[0].isPrint()) {
        for (QChar c : typed) {
            if (!passesCharacter(c)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CMoNumberEdit::focusOutEvent(QFocusEvent* event)
{
    commitValue();
    // Comes after commitValue, which leaves valid text as typed and so possibly without commas.
    if (mode_ == Decimals && grouping_)
        setText(InsertThousandsSeparator(text()));
    CMoFlatEdit::focusOutEvent(event);
}
