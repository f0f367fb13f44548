/*
 * Edits the text of one bound element in a widget that draws the text in a plain font of its own
 * and keeps a caret and a selection over it. Keys, mouse and composed text end either in a caret
 * move, which refreshes the current format and messages the parent, or in contentEdit, which
 * changes a copy of the style and hands it to a command. Positions are UTF-16 indices shared by
 * the content, the layout and the three indices caretIndex_, anchorIndex_ and activeIndex_. While
 * an edit runs, the element still holds the old text, so code inside it must take text and length
 * from the style it is given. Scrolling is asked of the parent by message.
 */
#include "text/CTextEditWnd.h"

#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "core/CDpiHelper.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "platform/MessageEvent.h"
#include "text/TextEditMessages.h"
#include "text/TextWordBounds.h"
#include "uicontrols/TextBoxKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace TextWordBounds;

namespace {

constexpr int kMinSize = 1;
constexpr int kMaxSize = 500;

// The content's only line separator is "\n"; the layout breaks lines at
// the Unicode line separator, which keeps every position where it was.
QString forLayout(QString text)
{
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// Rounds up so that a part of a pixel still counts, then keeps the low 16 bits: 40.2 gives 41, and
// 70000 gives 4464. The range is tested before the cast because converting a double that does not
// fit is undefined in C++; such values, NaN included, become INT_MIN, whose low 16 bits are 0.
std::int32_t packed16(double v)
{
    const double r = std::ceil(v);
    const std::int32_t i = r >= double(INT_MIN) && r <= double(INT_MAX) ? std::int32_t(r) : INT_MIN;
    return i & 0xFFFF;
}

// The cast drops the fraction, so this rounds to nearest just for values that are not negative:
// 12.5 gives 13 and 12.4 gives 12.
int roundHalfUp(float v)
{
    return int(v + 0.5f);
}

} // namespace

CTextEditWnd::CTextEditWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Text Edit"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Without this attribute Qt does not deliver composed text to inputMethodEvent.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Moves now arrive with no button held too, which is why mouseMoveEvent tests mouseSelecting_
    // first.
    setMouseTracking(true);
    // The timer flips blinkOn_ alone. caretVisible_ is a separate switch, so a selection can hide
    // the caret while the timer goes on running.
    connect(&blink_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        update();
    });
}

CTextEditWnd::~CTextEditWnd() = default;

// Reading the element -------------------------------------------------------------

std::shared_ptr<CTextStyleData> CTextEditWnd::GetBaseStyle() const
{
    // Null when there is no element, controller or text property; callers test for it.
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    return c && c->GetTextProperty() ? c->GetTextProperty()->GetStyle() : nullptr;
}

std::shared_ptr<CTextProperty> CTextEditWnd::propertyAtPlayhead() const
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    return c ? c->GetTextPropertyAt(playheadTime()) : nullptr;
}

// Falls back to the base style when no property is found at the playhead. A property that has no
// style gives null, not the base style.
std::shared_ptr<CTextStyleData> CTextEditWnd::GetStyleAtPlayhead() const
{
    const auto p = propertyAtPlayhead();
    return p ? p->GetStyle() : GetBaseStyle();
}

// Gives insertStyledText a property object of its own to fill with the new text and measure. The
// controller is null when no element is bound.
std::shared_ptr<CTextProperty> CTextEditWnd::copyForController(const CTextProperty& from) const
{
    auto p = std::make_shared<CTextProperty>(element_ ? element_->GetController() : nullptr);
    p->CopyFrom(from);
    return p;
}

// Time 0 stands in when there is no document or no playhead item.
double CTextEditWnd::playheadTime() const
{
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    return doc && doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
}

// Counts UTF-16 units, so a character outside the basic plane counts as two. The value comes from
// the element and stays at the old length while contentEdit runs its edit.
int CTextEditWnd::length() const
{
    return int(baseContent().size());
}

QString CTextEditWnd::baseContent() const
{
    const auto s = GetBaseStyle();
    return s ? s->content : QString();
}

// Binding and notifications ---------------------------------------------------------

void CTextEditWnd::BindElement(const std::shared_ptr<CTText>& element)
{
    // Null unbinds: the layout goes, the blinking stops, and painting and the edits then return
    // early on the missing element.
    element_ = element;
    colorSnapshot_.reset();
    sizeOriginal_.reset();
    if (!element) {
        layout_.reset();
        blink_.stop();
        caretVisible_ = 0;
        update();
        return;
    }
    // The layout comes first because requestScroll and sendFormatChanged do nothing without one.
    // In a widget of empty size nothing is built here; resizeEvent does it later.
    rebuildLayout(baseContent());
    // The caret starts behind the last character with nothing selected.
    caretIndex_ = anchorIndex_ = activeIndex_ = length();
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    requestScroll(caretIndex_, 0);
    sendFormatChanged();
    setFocus(Qt::OtherFocusReason);
    startCaret();
    update();
}

void CTextEditWnd::OnTextContentChanged(int anchor, int active, const void* originator)
{
    // The box's own edit has already rebuilt the layout and set the indices in insertStyledText or
    // deleteStyledText; doing it again from the given range could move the caret. Just the parent
    // is told.
    if (originator == this) {
        sendFormatChanged();
        return;
    }
    if (!element_)
        return;
    rebuildLayout(baseContent());
    const int n = length();
    // The range given need not fit the present text, so both ends are limited to 0..n.
    anchorIndex_ = std::clamp(anchor, 0, n);
    activeIndex_ = std::clamp(active, 0, n);
    if (anchor == active)
        caretIndex_ = anchorIndex_;
    // With a range the caret keeps its place and is merely cut to the text: range 2..5, caret 9
    // and length 7 give caret 7.
    caretIndex_ = std::min(caretIndex_, n);
    if (!HasSelection()) {
        requestScroll(caretIndex_, 0);
        caretVisible_ = 1;
    } else {
        // Brings the far end of the selection into view, whichever way it was made, and hides the
        // caret.
        requestScroll(std::max(anchorIndex_, activeIndex_), 0);
        caretVisible_ = 0;
    }
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    sendFormatChanged();
    update();
}

// Works out the format shown as current, which is also the one insertStyledText gives to new text.
// Font, size and color come from the first character concerned, while the four flags need the
// whole range. It takes the style as an argument so that an edit can pass the changed copy before
// the element has it.
void CTextEditWnd::RefreshCurrentFormat(const CTextStyleData& style)
{
    const int n = int(style.content.size());
    // With no characters to read, the current values stay, so text typed into an emptied box keeps
    // the last format.
    if (n == 0)
        return;
    int first, last;
    if (!HasSelection()) {
        // Without a selection the character before the caret decides: caret 3 reads index 2. At
        // the start of the text index 0 is read.
        first = last = std::max(caretIndex_ - 1, 0);
    } else {
        first = SelectionStart();
        // The selection's end is exclusive and last is inclusive, so 2..5 reads indices 2, 3 and
        // 4.
        last = SelectionEnd() - 1;
    }
    const int i = std::min(n - 1, std::max(first, 0));
    const int j = std::min(n - 1, std::max(last, 0));
    currentFontName_ = style.defaultFontName;
    // The loop does not stop at the first hit, so of several runs covering the character the last
    // one in the list wins. The colors below follow the same rule.
    for (const FontNameRun& run : style.textFontName)
        if (RangesContain(run.index, i))
            currentFontName_ = run.fontName;
    currentFontSize_ = style.GetFontSizeAt(first);
    currentColor_ = style.defaultColor;
    for (const FontColorRun& run : style.textFontColor)
        if (RangesContain(run.index, i))
            currentColor_ = run.color;
    // Gives 1 when each character from i to j lies in the list and 0 as soon as one does not. A
    // half bold selection thus counts as not bold, and Ctrl+B then asks for bold rather than
    // taking it away.
    auto covers = [&](const TextRangeList& list) {
        if (list.empty())
            return 0;
        for (int k = i; k <= j; ++k)
            if (!RangesContain(list, k))
                return 0;
        return 1;
    };
    currentBold_ = covers(style.textBold);
    currentItalic_ = covers(style.textItalic);
    currentUnderline_ = covers(style.textUnderline);
    currentStrikethrough_ = covers(style.textStrikethrough);
}

// Sets the indices and repaints, but neither refreshes the current format nor messages the parent.
void CTextEditWnd::Select(int caret, int anchor, int active)
{
    const int n = length();
    caretIndex_ = std::clamp(caret, 0, n);
    anchorIndex_ = std::clamp(anchor, 0, n);
    activeIndex_ = std::clamp(active, 0, n);
    caretVisible_ = !HasSelection();
    update();
}

// The offset is in layout pixels: painting subtracts it and HitTestPoint adds it back, so the two
// must change together.
void CTextEditWnd::SetScrollOffset(int offset)
{
    scrollOffset_ = offset;
    update();
}

// Layout and painting --------------------------------------------------------------

void CTextEditWnd::rebuildLayout(const QString& text)
{
    if (!element_)
        return;
    // An empty widget has no width to wrap at, so the previous layout, if there is one, stays in
    // place.
    if (rect().isEmpty())
        return;
    // One font serves the whole text; the style's own fonts, sizes and colors are not applied in
    // this layout.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(CDpiHelper::ScaleYStep(30));
    font.setWeight(QFont::Normal);
    font.setKerning(true);
    // An empty text is laid out as "T" to get one line with a normal height for the caret. The
    // letter is not painted, and because the layout is then one character longer than the content,
    // positions read from it are cut to length().
    auto layout = std::make_unique<QTextLayout>(forLayout(text.isEmpty() ? QStringLiteral("T") : text), font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    // Keeps the wrapping width at 1 or more when the widget is narrower than the amount taken off.
    const qreal width = qreal(std::max(1, this->width() - CDpiHelper::ScaleXStep(17)));
    qreal y = 0;
    layout->beginLayout();
    // QTextLayout does not stack lines by itself, so each one is placed below the heights summed
    // so far. createLine gives an invalid line once all the text is used, which ends the loop.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    layout_ = std::move(layout);
}

// The wrapping depends on the width, so each new size needs a new layout.
void CTextEditWnd::resizeEvent(QResizeEvent*)
{
    rebuildLayout(baseContent());
}

void CTextEditWnd::paintEvent(QPaintEvent*)
{
    if (!element_ || !layout_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight, the text and the caret share this shift, so they scroll as one. They are
    // painted in that order, which keeps the letters on top of the highlight.
    const QPointF origin(0, -scrollOffset_);
    if (HasSelection()) {
        // The alpha works out as 0.59 * 255 + 0.5 = 150.95, cut to 150.
        const QColor highlight(249, 194, 3, int(0.59 * 255 + 0.5));
        const int s = SelectionStart(), e = SelectionEnd();
        for (int i = 0; i < layout_->lineCount(); ++i) {
            const QTextLine line = layout_->lineAt(i);
            const int ls = line.textStart(), le = ls + line.textLength();
            const int a = std::max(s, ls), b = std::min(e, le);
            if (a >= b)
                continue;
            // In right-to-left text the later index can lie further left, so the rectangle starts
            // at the smaller x and takes the absolute width.
            const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
            painter.fillRect(QRectF(std::min(x1, x2), line.y(), std::fabs(x2 - x1), line.height()).translated(origin),
                             highlight);
        }
    }
    // Keeps the "T" that stands for an empty text off the screen; the caret below is still drawn
    // from its line.
    if (!baseContent().isEmpty()) {
        painter.setPen(Qt::white);
        layout_->draw(&painter, origin);
    }
    if (!HasSelection() && caretVisible_ && blinkOn_ && hasFocus()) {
        const int p = std::clamp(caretIndex_, 0, length());
        const QTextLine line = layout_->lineForTextPosition(p);
        if (line.isValid()) {
            const qreal x = line.cursorToX(p);
            painter.setPen(QPen(Qt::white, 1.0));
            painter.drawLine(QPointF(x, line.y()) + origin, QPointF(x, line.y() + line.height()) + origin);
        }
    }
}

// Turns a widget point into the nearest gap between characters. A point above the text takes the
// first line, and one below it takes the last, since the loop then ends with hit on that line. The
// early returns leave *inside untouched, so the caller must set it beforehand.
int CTextEditWnd::HitTestPoint(QPointF point, bool* inside) const
{
    if (!layout_)
        return 0;
    const QPointF at(point.x(), point.y() + scrollOffset_);
    QTextLine hit;
    for (int i = 0; i < layout_->lineCount(); ++i) {
        hit = layout_->lineAt(i);
        if (at.y() < hit.y() + hit.height())
            break;
    }
    if (!hit.isValid())
        return 0;
    if (inside) {
        // The lines' own extent with trailing spaces, at least 2 x 2.
        QRectF box;
        for (int i = 0; i < layout_->lineCount(); ++i) {
            const QTextLine line = layout_->lineAt(i);
            box |= QRectF(line.x(), line.y(), line.horizontalAdvance(), line.height());
        }
        const int w = std::max(2, int(box.width()));
        const int h = std::max(2, int(box.height()));
        const int x = int(at.x()), y = int(at.y());
        *inside = x >= int(box.left()) && x < int(box.left()) + w && y >= int(box.top()) && y < int(box.top()) + h;
    }
    return std::min(hit.xToCursor(at.x(), QTextLine::CursorBetweenCharacters), length());
}

// Caret, scrolling and messages -------------------------------------------------------

void CTextEditWnd::startCaret()
{
    // Starts with the caret shown, so it is seen at once after a click and not half a cycle later.
    caretVisible_ = 1;
    blinkOn_ = 1;
    // Qt gives the time of a full on and off cycle, while the timer fires once per change, so 1000
    // becomes 500 ms. A time of 0 or less also gives 500 ms.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    blink_.start(flash > 0 ? flash / 2 : 500);
}

// The message carries no data, so the current format must be refreshed before it is sent.
void CTextEditWnd::sendFormatChanged()
{
    if (layout_ && parentWidget())
        platform::sendMessage(parentWidget(), WM_TEXTEDIT_FORMAT_CHANGED, 0, 0);
}

// Asks the parent to bring a position into view; scrollOffset_ is not changed here but in
// SetScrollOffset. The first parameter packs height over width, the second the top flag over the
// position: height 120.3 and width 80 give (121 << 16) | 80, and position 5 with top set gives
// 0x10005. Just the low 16 bits of each value travel.
void CTextEditWnd::requestScroll(int position, int top)
{
    if (!layout_ || !parentWidget())
        return;
    const QRectF box = layout_->boundingRect();
    qreal width = 0;
    for (int i = 0; i < layout_->lineCount(); ++i)
        width = std::max(width, layout_->lineAt(i).naturalTextWidth());
    const std::intptr_t wParam = (std::intptr_t(packed16(box.height())) << 16) | packed16(width);
    const std::intptr_t lParam = (std::intptr_t(top ? 1 : 0) << 16) | (position & 0xFFFF);
    platform::sendMessage(parentWidget(), WM_TEXTEDIT_SCROLL_TO, wParam, lParam);
}

// In overwrite mode the character after the caret is marked as a selection of one, so that typing
// replaces it by the normal path for selections. Caret 4 of 10 marks 4..5; at the end the block is
// empty and typing appends. Edits must pass the size of the changed style as n, because length()
// still gives the old one.
void CTextEditWnd::formOverwriteBlock(int n)
{
    if (n < 0)
        n = length();
    if (overwrite_ && !HasSelection()) {
        anchorIndex_ = std::min(caretIndex_, n);
        activeIndex_ = std::min(caretIndex_ + 1, n);
    }
}

// The common ending of most moves. The overwrite block is formed first because the format and the
// caret's visibility both depend on whether something is selected.
void CTextEditWnd::afterCaretMove()
{
    formOverwriteBlock();
    requestScroll(caretIndex_, 0);
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    sendFormatChanged();
    caretVisible_ = !HasSelection();
    update();
}

// The ending for moves up a line. It differs from afterCaretMove in setting the top flag of the
// scroll request and in forming no overwrite block.
void CTextEditWnd::lineMoveEnding()
{
    requestScroll(caretIndex_, 1);
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    sendFormatChanged();
    caretVisible_ = !HasSelection();
    update();
}

// Collapses the selection onto one position, limited to the element's present text.
void CTextEditWnd::setAll(int q)
{
    caretIndex_ = anchorIndex_ = activeIndex_ = std::clamp(q, 0, length());
}

// Moves --------------------------------------------------------------------------------

int CTextEditWnd::moveCharacter(int p, bool right) const
{
    const int n = length();
    // Empty text must not go to the layout, which holds the "T" then; here both limits are 0 and
    // so is the result. Without a layout the step is one UTF-16 unit.
    if (!layout_ || n == 0)
        return std::clamp(p + (right ? 1 : -1), 0, n);
    // Whole surrogate pairs and clusters; nothing stops inside a character.
    const int q = right ? layout_->nextCursorPosition(std::min(p, n)) : layout_->previousCursorPosition(std::min(p, n));
    return std::clamp(q, 0, n);
}

void CTextEditWnd::lineBounds(int p, int* start, int* end, int* index) const
{
    const QString text = baseContent();
    const int count = layout_ ? layout_->lineCount() : 0;
    int lastEnd = 0;
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout_->lineAt(i);
        const int s = line.textStart();
        int e = s + line.textLength();
        // The break belongs to the line in the layout, but End has to stop in front of it.
        if (e > s && e - 1 < text.size() && text[e - 1] == u'\n')
            --e;
        // For an empty text the laid out "T" would give an end of 1; this cuts it to 0.
        e = std::min(e, int(text.size()));
        lastEnd = e;
        if (e >= p) {
            *start = s;
            *end = e;
            *index = i;
            return;
        }
    }
    *start = int(text.size());
    *end = lastEnd;
    *index = count;
}

// Goes to the nearest gap at the same x on the next line up or down. The x is taken anew from p
// each time, so passing a short line loses the former column. On the first or last line p comes
// back unchanged, which the key handlers read as no move.
int CTextEditWnd::moveLine(int p, bool up) const
{
    if (!layout_ || layout_->lineCount() <= 1)
        return p;
    int s, e, i;
    lineBounds(p, &s, &e, &i);
    i = std::min(i, layout_->lineCount() - 1);
    const int target = up ? i - 1 : i + 1;
    if (target < 0 || target >= layout_->lineCount())
        return p;
    const qreal x = layout_->lineAt(i).cursorToX(std::min(p, length()));
    return std::min(layout_->lineAt(target).xToCursor(x, QTextLine::CursorBetweenCharacters), length());
}

// Content edits ---------------------------------------------------------------------------

void CTextEditWnd::contentEdit(int kind, const Edit& edit)
{
    // Each content change comes through here: the edit works on a copy, and the command gets the
    // old style, the new one and the selection before and after. The callers pass kind 0 for
    // typing and pasting, 1 for backspace, 2 for forward delete, 3 for pasting over a selection
    // and 4 for cut.
    const auto old = GetStyleAtPlayhead();
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    if (!old || !doc)
        return;
    CTextStyleData after;
    after.CopyFrom(*old);
    // Must be read before the edit, which moves the indices; the selection after it is read once
    // the edit is done.
    const TextSelection before{SelectionStart(), SelectionEnd()};
    edit(after);
    RunEditTextContentCommand(doc, element_, *old, before, after, TextSelection{SelectionStart(), SelectionEnd()},
                              kind, this);
    update();
}

void CTextEditWnd::insertStyledText(CTextStyleData& style, const QString& text)
{
    const auto at = propertyAtPlayhead();
    if (!at)
        return;
    const auto p = copyForController(*at);
    int point = caretIndex_;
    // New text replaces the selection. The count returned by DeleteText serves as the new length
    // that limits the caret, since length() does not know the shorter text yet.
    if (HasSelection()) {
        const int start = SelectionStart();
        const int n = style.DeleteText(start, SelectionEnd() - start);
        setAll(std::min(start, n));
        point = caretIndex_;
    }
    point = std::clamp(point, 0, int(style.content.size()));
    // A scale of 0 or less counts as 1, which keeps the divisions below defined.
    const float s = p->GetStyle()->fontSizeScale > 0 ? p->GetStyle()->fontSizeScale : 1.0f;
    const float m = p->GetStyle()->fontMaxSizeScale;
    // Besides the current size the text gets that size divided by the scale, and the same times
    // the maximum scale. Size 30 with scale 1.5 and maximum 2 gives 30, 20 and 40.
    style.InsertText(point, text, currentFontName_, currentColor_, currentFontSize_,
                     roundHalfUp(float(currentFontSize_) / s), roundHalfUp(float(currentFontSize_) * m / s),
                     currentBold_, currentItalic_, currentUnderline_, currentStrikethrough_);
    // The measured property must hold the new text first, or the frame would be that of the text
    // before the edit.
    p->GetStyle()->CopyFrom(style);
    const QSize frame = p->MeasureTextFrame();
    // The frame is stored with the scale divided out, rounded down: a measured width of 301 at
    // scale 2 is kept as 150.
    const ImageTransform& t = p->GetTransform()->transform;
    // A scale of 0 (a damaged project) has no frame to give: keep the old one.
    if (t.xScale != 0)
        style.editFrameWidth = int(std::floor(float(frame.width()) / t.xScale));
    if (t.yScale != 0)
        style.editFrameHeight = int(std::floor(float(frame.height()) / t.yScale));
    // The caret lands behind the inserted text: two units put in at 3 give 5.
    caretIndex_ = anchorIndex_ = activeIndex_ = std::min(point + int(text.size()), int(style.content.size()));
    rebuildLayout(style.content);
    RefreshCurrentFormat(style);
}

// Runs inside an edit, so the layout and the format come from the changed style. It collapses the
// selection, which is why callers work out start and count beforehand.
void CTextEditWnd::deleteStyledText(CTextStyleData& style, int start, int count)
{
    const int n = style.DeleteText(start, count);
    caretIndex_ = anchorIndex_ = activeIndex_ = std::clamp(start, 0, n);
    rebuildLayout(style.content);
    RefreshCurrentFormat(style);
    caretVisible_ = 1;
}

void CTextEditWnd::typeText(const QString& text)
{
    if (!element_ || text.isEmpty())
        return;
    contentEdit(0, [&](CTextStyleData& s) {
        insertStyledText(s, text);
        // After Enter no block is formed in overwrite mode, so the next character typed is
        // inserted and the one following the break is kept.
        if (text != QStringLiteral("\n"))
            formOverwriteBlock(int(s.content.size()));
        requestScroll(caretIndex_, 0);
    });
}

void CTextEditWnd::backspace()
{
    if (!element_ || (!HasSelection() && caretIndex_ <= 0))
        return;
    int start, count;
    // The overwrite block begins at the caret, so Backspace takes the character in front of it and
    // leaves the block's own: block 4..5 removes index 3. At the start of the text there is none
    // and nothing is run.
    if (overwrite_) {
        start = (HasSelection() ? SelectionStart() : caretIndex_) - 1;
        count = 1;
        if (start < 0)
            return;
    } else if (HasSelection()) {
        start = SelectionStart();
        count = SelectionEnd() - start;
    } else {
        start = caretIndex_ - 1;
        count = 1;
    }
    contentEdit(1, [&](CTextStyleData& s) {
        deleteStyledText(s, start, count);
        formOverwriteBlock(int(s.content.size()));
        requestScroll(caretIndex_, 0);
    });
}

void CTextEditWnd::deleteForward()
{
    if (!element_)
        return;
    int start = HasSelection() ? SelectionStart() : caretIndex_;
    int count = HasSelection() ? SelectionEnd() - start : 1;
    // In overwrite mode one character goes, the one at the selection's start.
    if (overwrite_)
        count = 1;
    if (start >= length())
        return; // nothing after the caret: no step
    contentEdit(2, [&](CTextStyleData& s) {
        deleteStyledText(s, start, count);
        requestScroll(caretIndex_, 0);
        formOverwriteBlock(int(s.content.size()));
    });
}

void CTextEditWnd::wordBackspace()
{
    if (!element_ || !(HasSelection() || caretIndex_ > 0) || !(!HasSelection() || SelectionStart() > 0))
        return;
    // A selection goes as with plain Backspace: one end from the caret and
    // one from the selection could give a count below 1.
    if (HasSelection()) {
        const int start = SelectionStart(), count = SelectionEnd() - start;
        contentEdit(1, [&](CTextStyleData& s) {
            deleteStyledText(s, start, count);
            requestScroll(caretIndex_, 0);
        });
        return;
    }
    const QString text = baseContent();
    int start = caretIndex_ - 1, count = 1;
    // A line break right before the caret is removed alone, without the word ahead of it: in
    // "ab\ncd" with the caret at 3, start is 2 and count 1. Otherwise the deletion reaches back to
    // the word's start.
    if (!(caretIndex_ - 1 < text.size() && text[caretIndex_ - 1] == u'\n')) {
        start = FindWordStart(text, caretIndex_);
        count = caretIndex_ - start;
    }
    // A word start equal to the caret gives 0, and no command is run for an edit without effect.
    if (count < 1)
        return;
    contentEdit(1, [&](CTextStyleData& s) {
        deleteStyledText(s, start, count);
        requestScroll(caretIndex_, 0);
    });
}

void CTextEditWnd::wordDelete()
{
    if (!element_)
        return;
    if (HasSelection()) {
        const int start = SelectionStart(), count = SelectionEnd() - start;
        contentEdit(2, [&](CTextStyleData& s) {
            deleteStyledText(s, start, count);
            requestScroll(caretIndex_, 0);
        });
        return;
    }
    const int start = caretIndex_;
    // Deletes from the caret to the end of the word, so the part of the word before the caret
    // stays.
    const int count = FindWordEnd(baseContent(), caretIndex_) - start;
    if (count < 1)
        return;
    contentEdit(2, [&](CTextStyleData& s) {
        deleteStyledText(s, start, count);
        requestScroll(caretIndex_, 0);
    });
}

void CTextEditWnd::copySelection() const
{
    // Returning here keeps what the clipboard holds when nothing is selected.
    if (!HasSelection())
        return;
    const QString text = baseContent();
    const int start = std::min(SelectionStart(), int(text.size()));
    QApplication::clipboard()->setText(text.mid(start, SelectionEnd() - start));
}

void CTextEditWnd::cut()
{
    if (!element_ || !HasSelection())
        return;
    // The copy has to come before the edit, which collapses the selection.
    copySelection();
    const int start = SelectionStart(), count = SelectionEnd() - start;
    contentEdit(4, [&](CTextStyleData& s) {
        deleteStyledText(s, start, count);
        requestScroll(caretIndex_, 0);
    });
}

void CTextEditWnd::paste()
{
    if (!element_)
        return;
    QString text = QApplication::clipboard()->text();
    // Text from elsewhere may break lines with "\r\n" or "\r"; the content
    // breaks them with "\n" only.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Has to follow the replacement of the pairs: done first, it would turn "a\r\nb" into
    // "a\n\nb", with one line too many.
    text.replace(u'\r', u'\n');
    // Read now because the insertion collapses the selection.
    const int kind = HasSelection() ? 3 : 0;
    // With no text on the clipboard a selection is collapsed to its start, but its characters are
    // kept and no command is run.
    if (text.isEmpty()) {
        if (HasSelection())
            setAll(SelectionStart());
        update();
        return;
    }
    contentEdit(kind, [&](CTextStyleData& s) {
        insertStyledText(s, text);
        requestScroll(caretIndex_, 0);
        RefreshCurrentFormat(s);
        sendFormatChanged();
    });
}

// Mouse and focus -------------------------------------------------------------------------

void CTextEditWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    mouseSelecting_ = 1;
    const int p = std::clamp(HitTestPoint(event->position()), 0, length());
    // With Shift the anchor stays and just the active end moves, so the click extends the
    // selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        caretIndex_ = anchorIndex_ = p;
    activeIndex_ = p;
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    requestScroll(caretIndex_, 0);
    sendFormatChanged();
    startCaret();
    update();
}

void CTextEditWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!mouseSelecting_ || baseContent().isEmpty())
        return;
    // A drag moves the active end alone; caretIndex_ follows on release.
    activeIndex_ = std::clamp(HitTestPoint(event->position()), 0, length());
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    // Dragging backwards asks for the position with the top flag set, forwards without it.
    requestScroll(activeIndex_, activeIndex_ < anchorIndex_ ? 1 : 0);
    sendFormatChanged();
    if (HasSelection())
        caretVisible_ = 0;
    update();
}

void CTextEditWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends a release after a double click too. Handled as usual, it would set the active end
    // to the mouse position and cut the word just selected.
    if (ignoreNextButtonUp_) {
        ignoreNextButtonUp_ = 0;
        mouseSelecting_ = 0;
        return;
    }
    bool inside = false;
    const int hit = HitTestPoint(event->position(), &inside);
    // A release outside the text's extent keeps the end that the press or the last move set.
    if (inside)
        activeIndex_ = std::clamp(hit, 0, length());
    // The caret goes to the lower end whichever way the drag went: 3 to 8 and 8 to 3 both give 3.
    // It must be set before the overwrite block, which is formed from the caret.
    if (HasSelection())
        caretIndex_ = SelectionStart();
    formOverwriteBlock();
    if (const auto s = GetStyleAtPlayhead())
        RefreshCurrentFormat(*s);
    requestScroll(hit, 0);
    sendFormatChanged();
    if (HasSelection())
        caretVisible_ = 0;
    mouseSelecting_ = 0;
    update();
}

void CTextEditWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // Makes the release that follows leave the selection alone.
    ignoreNextButtonUp_ = 1;
    const QString text = baseContent();
    const int n = int(text.size());
    const int a = HitTestPoint(event->position());
    setAll(std::min(a, n));
    int b = FindWordStart(text, caretIndex_);
    const int c = FindWordEnd(text, caretIndex_);
    int end = c;
    // Corrects the word bounds at a border; the test on a keeps both text[a - 1] and text[a]
    // within the text. A hit on the first letter after a space or break starts there: in "one two"
    // a hit at 4 gives start 4. A hit on a line break ends the selection in front of it.
    if (a > 0 && a < n) {
        if (text[a] != u'\n') {
            if (text[a - 1] == u'\n' || text[a - 1] == u' ')
                b = a;
        } else {
            end = a;
        }
    }
    anchorIndex_ = std::min(b, n);
    activeIndex_ = caretIndex_ = std::min(end, n);
    afterCaretMove();
}

void CTextEditWnd::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    caretVisible_ = 0;
    blinkOn_ = 0;
    blink_.stop();
    // A selection outlives the loss of focus; a bare caret goes to the end of the text.
    if (!HasSelection())
        caretIndex_ = anchorIndex_ = activeIndex_ = length();
    update();
}

void CTextEditWnd::enterEvent(QEnterEvent* event)
{
    mouseTracking_ = 1;
    QWidget::enterEvent(event);
}

void CTextEditWnd::leaveEvent(QEvent* event)
{
    mouseTracking_ = 0;
    QWidget::leaveEvent(event);
}

// Composed text --------------------------------------------------------------------------

void CTextEditWnd::inputMethodEvent(QInputMethodEvent* event)
{
    // A composed string is one edit, however many characters it has.
    if (!event->commitString().isEmpty())
        typeText(event->commitString());
    // Text still being composed is not shown or stored; just the committed string reaches the
    // content.
    event->accept();
}

QVariant CTextEditWnd::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorPosition:
        // Counted in the same UTF-16 units as the text returned below, so the input method can use
        // it as an index into that text.
        return caretIndex_;
    case Qt::ImSurroundingText:
        return baseContent();
    case Qt::ImEnabled:
        return true;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// Keys -----------------------------------------------------------------------------------

bool CTextEditWnd::event(QEvent* event)
{
    // The box's keys come before the main window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt offers the key this way before it matches shortcuts; accepting it makes the key
        // arrive as a normal key press here.
        if (TextBoxUsesKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CTextEditWnd::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();
    bool handled = false;
    // The handlers are tried from the most specific to the plain one, and each returns false for
    // keys it does not take. Ctrl+Shift+B, for instance, is unknown to ctrlShiftKey and so toggles
    // bold in ctrlKey.
    if (ctrl && shift)
        handled = ctrlShiftKey(key);
    bool fallThrough = false;
    if (!handled && ctrl)
        handled = ctrlKey(key, &fallThrough);
    // Ctrl+Up and Ctrl+Down with a selection go straight on to the plain
    // keys, so that they collapse and then move a line.
    if (!handled && shift && !fallThrough)
        handled = shiftKey(key);
    if (!handled)
        handled = plainKey(key);
    if (handled) {
        event->accept();
        return;
    }
    // The characters: Enter, Backspace and text of at least a space.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Ctrl+Enter is taken without an edit, so it does not travel on to the parent.
        if (!ctrl)
            typeText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace) {
        backspace();
        event->accept();
        return;
    }
    const QString text = event->text();
    // Keeps out control characters, the delete character 0x7F and anything typed with Ctrl held;
    // what is left over is ignored, so the parent may use it.
    if (!ctrl && !text.isEmpty() && text.front() >= QChar(u' ') && text.front() != QChar(0x7F)) {
        typeText(text);
        event->accept();
        return;
    }
    event->ignore();
}

// The moves here shift caret and active end together and leave the anchor, which extends the
// selection. At the edge of the text they still return true, so that the key does not fall through
// to a handler that would treat it differently.
bool CTextEditWnd::ctrlShiftKey(int key)
{
    const QString text = baseContent();
    const int n = int(text.size());
    switch (key) {
    case Qt::Key_Left:
        if (caretIndex_ < 1)
            return true;
        // A line break counts as a step of its own; otherwise the move goes to the start of the
        // word.
        caretIndex_ = activeIndex_ =
            std::min(caretIndex_ - 1 < n && text[caretIndex_ - 1] == u'\n' ? caretIndex_ - 1 : FindWordStart(text, caretIndex_), n);
        afterCaretMove();
        return true;
    case Qt::Key_Right:
        // Also keeps the read of text[caretIndex_] below inside the text.
        if (caretIndex_ >= n)
            return true;
        caretIndex_ = activeIndex_ =
            std::min(text[caretIndex_] == u'\n' ? caretIndex_ + 1 : FindWordEnd(text, caretIndex_), n);
        afterCaretMove();
        return true;
    case Qt::Key_Up:
        if (caretIndex_ < 1)
            return true;
        caretIndex_ = activeIndex_ = std::min(ParagraphStart(text, caretIndex_), n);
        afterCaretMove();
        return true;
    case Qt::Key_Down:
        if (caretIndex_ >= n)
            return true;
        caretIndex_ = activeIndex_ = std::min(NextParagraph(text, caretIndex_), n);
        afterCaretMove();
        return true;
    case Qt::Key_Home: {
        const int c = std::min(caretIndex_, n);
        anchorIndex_ = 0;
        activeIndex_ = c;
        // The caret sits at 0 just while afterCaretMove runs, so that the scroll request goes to
        // the start of the text; then it returns to c. End does the same with n.
        caretIndex_ = 0;
        afterCaretMove();
        caretIndex_ = c;
        return true;
    }
    case Qt::Key_End: {
        const int c = std::min(caretIndex_, n);
        anchorIndex_ = c;
        activeIndex_ = n;
        caretIndex_ = n;
        afterCaretMove();
        caretIndex_ = c;
        return true;
    }
    case Qt::Key_Comma:
    case Qt::Key_Less:
    case Qt::Key_Period:
    case Qt::Key_Greater: {
        // Both characters of each key are listed because Shift is held and may change the key code
        // that arrives.
        const int delta = key == Qt::Key_Comma || key == Qt::Key_Less ? -2 : 2;
        int first, last;
        if (HasSelection()) {
            first = SelectionStart();
            last = SelectionEnd() - 1;
        } else {
            // Without a selection the word at the caret is resized. Directly after a space or
            // break it starts at the caret, so in "one two" with the caret at 4 the word before is
            // left out.
            first = caretIndex_ > 1 && (text[caretIndex_ - 1] == u' ' || text[caretIndex_ - 1] == u'\n')
                ? caretIndex_
                : FindWordStart(text, caretIndex_);
            // Both bounds are inclusive, hence the 1 taken off the exclusive end.
            last = FindWordEnd(text, caretIndex_) - 1;
        }
        StepSelectionFontSize(first, last, delta);
        return true;
    }
    default:
        return false;
    }
}

bool CTextEditWnd::ctrlKey(int key, bool* fallThrough)
{
    const QString text = baseContent();
    const int n = int(text.size());
    // Toggles against the current flag, then reads the format back from the style so that the
    // parent is told what the text now has.
    auto flagKey = [&](int* current, void (CTextEditWnd::*set)(int)) {
        (this->*set)(!*current);
        if (const auto s = GetStyleAtPlayhead())
            RefreshCurrentFormat(*s);
        sendFormatChanged();
        return true;
    };
    auto alignKey = [&](int alignment) {
        const auto base = GetBaseStyle();
        // An alignment already set counts as not handled, and the key goes on to the next
        // handlers.
        if (!base || base->alignment == alignment)
            return false;
        SetAlignment(alignment);
        if (const auto s = GetStyleAtPlayhead())
            RefreshCurrentFormat(*s);
        sendFormatChanged();
        return true;
    };
    switch (key) {
    case Qt::Key_A:
        if (n == 0)
            return true;
        // Just the two ends of the selection are set; the caret index stays and no scroll is asked
        // for.
        anchorIndex_ = 0;
        activeIndex_ = n;
        if (const auto s = GetStyleAtPlayhead())
            RefreshCurrentFormat(*s);
        sendFormatChanged();
        caretVisible_ = 0;
        update();
        return true;
    case Qt::Key_B:
        return flagKey(&currentBold_, &CTextEditWnd::SetSelectionBold);
    case Qt::Key_I:
        return flagKey(&currentItalic_, &CTextEditWnd::SetSelectionItalic);
    case Qt::Key_U:
        return flagKey(&currentUnderline_, &CTextEditWnd::SetSelectionUnderline);
    case Qt::Key_C:
        copySelection();
        return true;
    case Qt::Key_X:
        cut();
        return true;
    case Qt::Key_V:
        paste();
        return true;
    case Qt::Key_E:
        return alignKey(2);
    case Qt::Key_L:
        return alignKey(0);
    case Qt::Key_R:
        return alignKey(1);
    case Qt::Key_Left:
        // With a selection the key collapses it to this side and moves no further.
        if (HasSelection())
            setAll(SelectionStart());
        else if (caretIndex_ >= 1)
            setAll(caretIndex_ - 1 < n && text[caretIndex_ - 1] == u'\n' ? caretIndex_ - 1
                                                                         : FindWordStart(text, caretIndex_));
        afterCaretMove();
        return true;
    case Qt::Key_Right:
        if (HasSelection())
            setAll(SelectionEnd());
        else if (caretIndex_ < n)
            setAll(text[caretIndex_] == u'\n' ? caretIndex_ + 1 : FindWordEnd(text, caretIndex_));
        afterCaretMove();
        return true;
    case Qt::Key_Up:
        // Collapses first and reports the key as not handled, so plainKey, finding no selection,
        // moves one line up from the start. Down does the same from the end.
        if (HasSelection()) {
            setAll(SelectionStart());
            *fallThrough = true;
            return false;
        }
        if (caretIndex_ >= 1)
            setAll(ParagraphStart(text, caretIndex_));
        afterCaretMove();
        return true;
    case Qt::Key_Down:
        if (HasSelection()) {
            setAll(SelectionEnd());
            *fallThrough = true;
            return false;
        }
        if (caretIndex_ < n)
            setAll(NextParagraph(text, caretIndex_));
        afterCaretMove();
        return true;
    case Qt::Key_Home:
        setAll(0);
        afterCaretMove();
        return true;
    case Qt::Key_End:
        setAll(n);
        afterCaretMove();
        return true;
    case Qt::Key_Backspace:
        wordBackspace();
        return true;
    case Qt::Key_Delete:
        wordDelete();
        return true;
    default:
        return false;
    }
}

bool CTextEditWnd::shiftKey(int key)
{
    const int n = length();
    int s, e, i;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        const int q = key == Qt::Key_Down ? moveLine(caretIndex_, false) : moveCharacter(caretIndex_, key == Qt::Key_Right);
        // A caret that cannot move and has no selection leaves everything as it is, with no
        // messages sent.
        if (q == caretIndex_ && !HasSelection())
            return true;
        activeIndex_ = caretIndex_ = std::min(q, n);
        afterCaretMove();
        return true;
    }
    case Qt::Key_Up: {
        const int q = moveLine(caretIndex_, true);
        if (q == caretIndex_ && !HasSelection())
            return true;
        activeIndex_ = caretIndex_ = std::min(q, n);
        lineMoveEnding();
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        lineBounds(caretIndex_, &s, &e, &i);
        activeIndex_ = caretIndex_ = std::min(key == Qt::Key_Home ? s : e, n);
        afterCaretMove();
        return true;
    // Selects from the start of the text to the caret, which stays; PageDown selects from the
    // caret to the end.
    case Qt::Key_PageUp:
        anchorIndex_ = 0;
        activeIndex_ = caretIndex_;
        afterCaretMove();
        return true;
    case Qt::Key_PageDown:
        anchorIndex_ = caretIndex_;
        activeIndex_ = n;
        afterCaretMove();
        return true;
    case Qt::Key_Insert:
        paste();
        return true;
    default:
        return false;
    }
}

bool CTextEditWnd::plainKey(int key)
{
    const int n = length();
    int s, e, i;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = key == Qt::Key_Right;
        const int q = moveCharacter(caretIndex_, right);
        if (q == caretIndex_ && !HasSelection())
            return true;
        // A normal selection is collapsed to the side of the key. In overwrite mode the selection
        // is the block, so the caret moves on instead: block 4..5 and Right give caret 5, and
        // afterCaretMove then marks 5..6.
        if (HasSelection() && !overwrite_)
            setAll(right ? SelectionEnd() : SelectionStart());
        else
            setAll(q);
        afterCaretMove();
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        const int q = moveLine(caretIndex_, up);
        if (q == caretIndex_ && !HasSelection())
            return true;
        // Up and Down both collapse a normal selection to its end, without changing the line.
        if (HasSelection() && !overwrite_)
            setAll(SelectionEnd());
        else
            setAll(q);
        if (up)
            lineMoveEnding();
        else
            afterCaretMove();
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        lineBounds(caretIndex_, &s, &e, &i);
        caretIndex_ = std::min(key == Qt::Key_Home ? s : e, n);
        afterCaretMove();
        return true;
    case Qt::Key_PageUp:
        setAll(0);
        afterCaretMove();
        return true;
    case Qt::Key_PageDown:
        setAll(n);
        afterCaretMove();
        return true;
    case Qt::Key_Insert:
        // A selection made by the user must not be turned into the overwrite block, so the mode
        // does not change while there is one.
        if (HasSelection() && !overwrite_)
            return true;
        overwrite_ = !overwrite_;
        if (overwrite_) {
            // The block is formed at once, so the next typed character already replaces; switching
            // off collapses it to its start.
            anchorIndex_ = std::min(caretIndex_, n);
            activeIndex_ = std::min(caretIndex_ + 1, n);
        } else {
            setAll(SelectionStart());
        }
        requestScroll(caretIndex_, 0);
        if (const auto st = GetStyleAtPlayhead())
            RefreshCurrentFormat(*st);
        sendFormatChanged();
        caretVisible_ = !HasSelection();
        update();
        return true;
    case Qt::Key_Delete:
        deleteForward();
        return true;
    default:
        return false;
    }
}
