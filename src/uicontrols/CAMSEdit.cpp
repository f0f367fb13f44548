/*
 * Keeps a line edit's text valid however it is changed, with a numeric behaviour that limits
 * digits, decimals, sign and range. A key goes to OnKeyDown, then OnChar, and what both refuse
 * reaches QLineEdit, whose textEdited signal starts a revalidation. GetValidText reads the text
 * already in the edit, so callers set the raw text first and then replace it with the valid form.
 * Those rewrites use setText, which does not emit textEdited, so they cannot start another round.
 * Typing is not held to the range; the arrow keys clamp to it, and OnKillFocus tests it when the
 * flags ask for that.
 */
#include "uicontrols/CAMSEdit.h"

#include "core/LeadingNumber.h"
#include "core/StringResources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <algorithm>
#include <cfloat>

using platform::colorFromColorref;

CKerboEdit::CKerboEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
}

void CKerboEdit::paintEvent(QPaintEvent* event)
{
    // The base paints first, because the two frames go over its outermost pixels: the border, then
    // a ring of the background colour inside it.
    QLineEdit::paintEvent(event);
    if (!border_)
        return;
    const QColor text = palette().color(QPalette::Text);
    const QColor back = palette().color(QPalette::Base);
    // The mix is three quarters text and one quarter background, so black on white gives 63 in
    // each channel.
    const QColor colour = borderColor_
        ? colorFromColorref(*borderColor_)
        : QColor(int(0.75 * text.red() + 0.25 * back.red()), int(0.75 * text.green() + 0.25 * back.green()),
                 int(0.75 * text.blue() + 0.25 * back.blue()));
    QPainter painter(this);
    painter.setPen(colour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(back);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void CKerboEdit::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Shift+A is left to the base class.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)
        && !(event->modifiers() & Qt::ShiftModifier)) {
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

CAMSEdit::CAMSEdit(QWidget* parent) : CKerboEdit(parent)
{
    // Pastes, cuts and drops by any path end in a valid text.
    connect(this, &QLineEdit::textEdited, this, [this] { revalidateAfterEdit(); });
}

void CAMSEdit::SetBackColor(platform::COLORREF colour)
{
    backColor_ = colour;
    applyColors();
}

// Until a background colour is set the palette stays untouched; a text colour given earlier is
// kept and takes effect with it.
void CAMSEdit::applyColors()
{
    if (!backColor_)
        return;
    QPalette p = palette();
    QColor text = colorFromColorref(textColor_);
    // Disabled text is lightened by 100 per channel and capped at 255, so black becomes 100, 100,
    // 100.
    if (!isEnabled())
        text = QColor(std::min(255, text.red() + 100), std::min(255, text.green() + 100),
                      std::min(255, text.blue() + 100));
    // The disabled look is already in the text colour, so all three groups take the same pair.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, colorFromColorref(*backColor_));
        p.setColor(g, QPalette::Text, text);
    }
    setPalette(p);
    update();
}

void CAMSEdit::changeEvent(QEvent* event)
{
    // The text colour depends on the enabled state and has to be worked out again when that
    // changes.
    if (event->type() == QEvent::EnabledChange)
        applyColors();
    CKerboEdit::changeEvent(event);
}

void CAMSEdit::SetText(const QString& text)
{
    setText(text);
    const QString valid = GetValidText();
    if (valid != text)
        setText(valid);
}

void CAMSEdit::Redisplay()
{
    // GetValidText does not look at the range, so this reshapes the text but never clamps the
    // value.
    const QString valid = GetValidText();
    if (valid != text())
        setText(valid);
}

void CAMSEdit::revalidateAfterEdit()
{
    const QString valid = GetValidText();
    if (valid == text())
        return;
    // setText moves the caret to the end, so its place is saved first and limited to the new
    // length.
    const int caret = std::min<int>(cursorPosition(), int(valid.size()));
    setText(valid);
    setCursorPosition(caret);
}

// The sign of maxWholeDigits is a switch: -5 means five whole digits and no negative sign. Only
// the edit's pointer is stored here, since the edit may still be under construction.
CAMSEdit::NumericBehavior::NumericBehavior(CAMSEdit* edit, int maxWholeDigits, int maxDecimalPlaces)
    : edit_(edit), maxWhole_(std::abs(maxWholeDigits)), maxDecimals_(std::max(0, maxDecimalPlaces)),
      minimum_(-DBL_MAX), maximum_(DBL_MAX)
{
    if (maxWholeDigits < 0)
        flags_ |= NoNegative;
    const QLocale locale;
    if (!locale.negativeSign().isEmpty())
        negative_ = locale.negativeSign().at(0);
    if (!locale.decimalPoint().isEmpty())
        point_ = locale.decimalPoint().at(0);
    if (!locale.groupSeparator().isEmpty())
        group_ = locale.groupSeparator().at(0);
    // The two separators must differ, so on a clash the group separator gives way.
    if (point_ == group_)
        group_ = point_ == u',' ? u'.' : u',';
}

// Drops everything but ASCII digits, the first point and the sign, which moves to the front from
// wherever it stood: "1-2.3.4" gives "-12.34". With useDot the point and sign come out as '.' and
// '-' for parsing, whatever the locale uses.
QString CAMSEdit::NumericBehavior::GetNumericText(const QString& text, bool useDot) const
{
    QString result;
    bool hasPoint = false;
    bool hasNegative = false;
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 0x80) {
            result += c;
        } else if (c == point_ && !hasPoint) {
            hasPoint = true;
            result += useDot ? QChar(u'.') : point_;
        } else if (c == negative_) {
            hasNegative = true;
        }
    }
    if (hasNegative)
        result.prepend(useDot ? QChar(u'-') : negative_);
    return result;
}

double CAMSEdit::NumericBehavior::GetValue() const
{
    return LeadingDouble(GetNumericText(edit_->text(), true));
}

bool CAMSEdit::NumericBehavior::IsValid() const
{
    const double value = GetValue();
    // Both ends of the range are valid values.
    return minimum_ <= value && value <= maximum_;
}

// Builds the valid form in one pass and cuts surplus digits without rounding. With three whole
// digits and two decimals, "12345.678" gives "123.67".
QString CAMSEdit::NumericBehavior::GetValidText() const
{
    const QString text = edit_->text();
    QString result;
    bool negative = false;
    bool hasPoint = false;
    int whole = 0;
    int decimals = 0;
    for (QChar c : text) {
        if (c == negative_) {
            if (!(flags_ & NoNegative))
                negative = true;
        } else if (c.isDigit() && c.unicode() < 0x80) {
            if (!hasPoint) {
                // Surplus whole digits are skipped without ending the scan, so a point and
                // decimals after them still count.
                if (whole < maxWhole_) {
                    result += c;
                    ++whole;
                }
            } else {
                if (decimals >= maxDecimals_)
                    break;
                result += c;
                ++decimals;
            }
        } else if (c == point_ && !hasPoint) {
            // Stopping at the point makes "12.5" into "12" when no decimals are allowed; skipping
            // it would give "125".
            if (maxDecimals_ == 0)
                break;
            hasPoint = true;
            result += c;
        }
    }
    // An empty result is not padded, so the edit can be cleared. PadDecimalsOnSet rests while
    // adjust runs, otherwise typing "5" would at once become "5.00".
    if (maxDecimals_ > 0 && !result.isEmpty()
        && ((flags_ & PadDecimalsAlways) || ((flags_ & PadDecimalsOnSet) && !adjusting_))) {
        if (!hasPoint)
            result += point_;
        for (; decimals < maxDecimals_; ++decimals)
            result += u'0';
    }
    // A sign without digits is kept, so a number can be typed starting with its minus.
    if (negative)
        result.prepend(negative_);
    return result;
}

void CAMSEdit::NumericBehavior::SetRange(double minimum, double maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    edit_->Redisplay();
}

void CAMSEdit::NumericBehavior::SetMaxDecimalPlaces(int count)
{
    if (count == maxDecimals_)
        return;
    maxDecimals_ = std::max(0, count);
    // Decimals beyond the new limit are cut from the shown text at once, so 1.234 with one place
    // becomes 1.2.
    edit_->Redisplay();
}

void CAMSEdit::NumericBehavior::AllowNegative(bool allow)
{
    ModifyFlags(allow ? 0u : unsigned(NoNegative), allow ? unsigned(NoNegative) : 0u);
}

bool CAMSEdit::NumericBehavior::ModifyFlags(unsigned add, unsigned remove)
{
    // A flag in both masks ends up set, because remove applies only to the old flags.
    const unsigned flags = add | (flags_ & ~remove);
    if (flags == flags_)
        return false;
    flags_ = flags;
    edit_->Redisplay();
    return true;
}

void CAMSEdit::NumericBehavior::GetSeparators(QChar* decimalPoint, QChar* groupSeparator) const
{
    if (decimalPoint)
        *decimalPoint = point_;
    if (groupSeparator)
        *groupSeparator = group_;
}

// Rewrites the text after a keystroke and puts the selection back.
void CAMSEdit::NumericBehavior::adjust(int selStart, int selEnd)
{
    adjusting_ = true;
    const QString valid = GetValidText();
    if (valid != edit_->text()) {
        edit_->setText(valid);
        const int n = int(valid.size());
        // The text may have become shorter, so both ends are limited to it; setSelection takes a
        // start and a length.
        edit_->setSelection(std::min(selStart, n), std::min(selEnd, n) - std::min(selStart, n));
    }
    adjusting_ = false;
}

// Decides what one typed character does to the text. True means the key is used up, which also
// goes for characters that are dropped.
bool CAMSEdit::NumericBehavior::OnChar(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() != 1 || edit_->isReadOnly())
        return edit_->isReadOnly();
    const QChar c = typed[0];
    const QString text = edit_->text();
    // selectionStart is -1 without a selection; both ends then fall on the caret, so the code
    // below handles one range in either case.
    int start = edit_->selectionStart();
    int end = start >= 0 ? start + int(edit_->selectedText().size()) : -1;
    if (start < 0)
        start = end = edit_->cursorPosition();
    const int n = int(text.size());
    // Replaces the range from..to with s, leaves the caret behind it and lets adjust validate the
    // result. ShouldEnter is asked about the first character only.
    auto insert = [&](const QString& s, int from, int to) {
        if (!edit_->ShouldEnter(s[0]))
            return;
        edit_->setText(text.left(from) + s + text.mid(to));
        edit_->setCursorPosition(from + int(s.size()));
        adjust(from + int(s.size()), from + int(s.size()));
    };
    // Replaces as many characters as s has, or everything up to the end if the range reaches it.
    // "123" with the caret at 1 and "9" typed gives "193".
    auto overtype = [&](const QString& s) { insert(s, start, end == n ? end : std::min(n, start + int(s.size()))); };

    if (c == negative_) {
        if (flags_ & NoNegative)
            return true;
        const bool hasSign = text.startsWith(negative_);
        // At the start a minus is entered like any character. Further on it toggles the sign and
        // shifts the caret with the digits: "12" with the caret at 2 becomes "-12" with it at 3,
        // and back.
        if (start == 0) {
            if (hasSign)
                overtype(QString(c));
            else
                insert(QString(c), start, end);
        } else if (hasSign) {
            edit_->setText(text.mid(1));
            edit_->setCursorPosition(std::max(0, start - 1));
        } else {
            edit_->setText(negative_ + text);
            edit_->setCursorPosition(start + 1);
        }
        return true;
    }
    if (c == point_) {
        if (maxDecimals_ == 0)
            return true;
        const int point = int(text.indexOf(point_));
        // A second point is not entered; the caret jumps behind the existing one, from 1 to 3 in
        // "12.34". A selected point is replaced.
        if (point < 0 || (point >= start && point < end))
            insert(QString(c), start, end);
        else
            edit_->setCursorPosition(point + 1);
        return true;
    }
    if (c.isDigit() && c.unicode() < 0x80) {
        const int point = int(text.indexOf(point_));
        const int sign = text.startsWith(negative_) ? 1 : 0;
        const int wholeEnd = point < 0 ? n : point;
        if (point < 0 || start <= point) {
            const int wholeDigits = wholeEnd - sign;
            // When the whole part is full, a digit overtypes the next one. At its end
            // AutoDecimalPoint moves on to the decimals: with three whole digits, "4" after "123"
            // gives "123.4", and "9" at 3 in "123.45" gives "123.95".
            if (wholeDigits < maxWhole_ || end > start)
                insert(QString(c), start, end);
            else if (start < wholeEnd)
                overtype(QString(c));
            else if ((flags_ & AutoDecimalPoint) && maxDecimals_ > 0)
                overtype(QString(point_) + c);
        } else {
            const int decimals = n - point - 1;
            // Full decimals are overtyped too: with two places, "9" typed at 3 in "1.23" gives
            // "1.29". Behind the last place the digit is dropped.
            if (decimals < maxDecimals_)
                insert(QString(c), start, end);
            else if (start - point - 1 < maxDecimals_)
                overtype(QString(c));
        }
        return true;
    }
    if (!c.isPrint())
        return false; // Backspace and the like: the edit's own handling, then textEdited revalidates
    return true;      // any other printable character is dropped
}

bool CAMSEdit::NumericBehavior::OnKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return false;
    QString t = edit_->text();
    t.replace(point_, u'.');
    double value = LeadingDouble(t) + (event->key() == Qt::Key_Up ? step_ : -step_);
    if (value < minimum_)
        value = minimum_;
    else if (value > maximum_)
        value = maximum_;
    // Six decimals are written here and SetText cuts them to the allowed count, so an integer edit
    // going up from 5 gets "6.000000" and shows "6".
    QString text = QString::number(value, 'f', 6);
    text.replace(u'.', point_);
    edit_->SetText(text);
    return true;
}

QString CAMSEdit::NumericBehavior::NumberText(double value, QChar decimalPoint)
{
    // Trailing zeros go only as far as the point, so 2.5 gives "2.5" and 10 keeps its zero. The
    // locale's point is put in last, since the trimming looks for a dot.
    QString text = QString::number(value, 'f', 6);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    text.replace(u'.', decimalPoint);
    return text;
}

QString CAMSEdit::NumericBehavior::ErrorMessage() const
{
    // A bound still at plus or minus DBL_MAX counts as no limit and is left out of the message.
    const bool hasMin = minimum_ > -DBL_MAX;
    const bool hasMax = maximum_ < DBL_MAX;
    // The texts hold C-style "%s" markers.
    auto fill = [](QString text, const QStringList& values) {
        // Each value takes the first marker left, so the minimum must come before the maximum in
        // the list.
        for (const QString& v : values)
            text.replace(text.indexOf(QStringLiteral("%s")), 2, v);
        return text;
    };
    if (hasMin && hasMax)
        return fill(LoadResourceString(res::IDS_NUMERIC_BETWEEN),
                    {NumberText(minimum_, point_), NumberText(maximum_, point_)});
    if (hasMin)
        return fill(LoadResourceString(res::IDS_NUMERIC_AT_LEAST), {NumberText(minimum_, point_)});
    if (hasMax)
        return fill(LoadResourceString(res::IDS_NUMERIC_AT_MOST), {NumberText(maximum_, point_)});
    return LoadResourceString(res::IDS_NUMERIC_INVALID);
}

void CAMSEdit::NumericBehavior::ShowErrorMessage()
{
    const QString message = ErrorMessage();
    if (errorHandler_)
        errorHandler_(edit_, message);
    else
        QMessageBox::warning(edit_, caption_, message);
}

void CAMSEdit::NumericBehavior::AdjustWithinRange()
{
    // An empty edit becomes "0" before the range test, so with a range of 5 to 10 it ends as "5".
    if (edit_->text().isEmpty())
        edit_->setText(QStringLiteral("0"));
    else
        edit_->Redisplay();
    const double value = GetValue();
    if (value < minimum_)
        edit_->SetText(NumberText(minimum_, point_));
    else if (value > maximum_)
        edit_->SetText(NumberText(maximum_, point_));
}

// Trims, then pads, then writes the text back, and only then reacts to an empty or invalid value.
// The order matters because IsValid reads the edit and not the local string.
void CAMSEdit::NumericBehavior::OnKillFocus()
{
    QString t = GetNumericText(edit_->text(), false);
    const QString before = t;
    if ((flags_ & KillFocusTrimLeadingZeros) && !t.isEmpty()) {
        const bool negative = t.startsWith(negative_);
        QString rest = negative ? t.mid(1) : t;
        // One zero stays in front of the point or as the whole number: "-007.5" gives "-7.5",
        // "00.5" gives "0.5" and "000" gives "0".
        while (rest.startsWith(u'0'))
            rest.remove(0, 1);
        if (rest.isEmpty())
            rest = QStringLiteral("0");
        else if (rest.startsWith(point_))
            rest.prepend(u'0');
        t = (negative ? QString(negative_) : QString()) + rest;
    } else if (!(flags_ & 0x0FFF) || (t.isEmpty() && (flags_ & KillFocusNoPadIfEmpty))) {
        // Mask 0x0FFF holds the flags that act on focus loss. Without them, or with an empty text
        // that must stay empty, the reactions below are skipped as well.
        return;
    }
    if ((flags_ & KillFocusPadDecimalZeros) && maxDecimals_ > 0) {
        // Nothing or a lone sign counts as zero here, so there is a digit before the point. "1.5"
        // with three places becomes "1.500".
        if (t.isEmpty() || t == QString(negative_))
            t = QStringLiteral("0");
        if (!t.contains(point_))
            t += point_;
        const int decimals = int(t.size() - t.indexOf(point_) - 1);
        t += QString(std::max(0, maxDecimals_ - decimals), u'0');
    }
    if ((flags_ & KillFocusPadWholeZeros) && maxWhole_ > 0) {
        // Zeros go behind the sign: "-7.5" with three whole digits becomes "-007.5".
        const int sign = t.startsWith(negative_) ? 1 : 0;
        const int point = t.contains(point_) ? int(t.indexOf(point_)) : int(t.size());
        t.insert(sign, QString(std::max(0, maxWhole_ - (point - sign)), u'0'));
    }
    if (t != before) {
        const int caret = edit_->cursorPosition();
        edit_->setText(t);
        edit_->setCursorPosition(std::min<int>(caret, int(t.size())));
    }
    auto react = [&](unsigned beep, unsigned fix, unsigned message, unsigned refocus) {
        if (flags_ & beep)
            QApplication::beep();
        if (flags_ & fix)
            AdjustWithinRange();
        // The message needs the refocus flag as well as its own. SetRefocus(false) holds back only
        // the setFocus below, not the message.
        if ((flags_ & message) && (flags_ & refocus))
            ShowErrorMessage();
        if ((flags_ & refocus) && refocus_)
            edit_->setFocus();
    };
    if (t.isEmpty())
        react(KillFocusBeepIfEmpty, KillFocusFixIfEmpty, KillFocusMessageIfEmpty, KillFocusRefocusIfEmpty);
    else if (!IsValid())
        react(KillFocusBeepIfInvalid, KillFocusFixIfInvalid, KillFocusMessageIfInvalid, KillFocusRefocusIfInvalid);
}

CAMSNumericEdit::CAMSNumericEdit(int maxWholeDigits, int maxDecimalPlaces, QWidget* parent)
    : CAMSEdit(parent), behavior_(this, maxWholeDigits, maxDecimalPlaces)
{
}

void CAMSNumericEdit::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys are tried first, since OnChar does not step values. Backspace and other keys
    // refused by both are edited by the base.
    if (behavior_.OnKeyDown(event) || behavior_.OnChar(event)) {
        event->accept();
        return;
    }
    CAMSEdit::keyPressEvent(event);
}

void CAMSNumericEdit::focusOutEvent(QFocusEvent* event)
{
    // The base finishes losing the focus first, because OnKillFocus may take it back.
    CAMSEdit::focusOutEvent(event);
    behavior_.OnKillFocus();
}
