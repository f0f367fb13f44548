/*
 * Lets the user edit a caption's text in place: keys, mouse, input method and clipboard act on the
 * caption's own CCaptionInfo, and the window then lays it out, scrolls to the caret and paints.
 * Most text changes run inside edit(), which compares the content before and after and hands a
 * command both copies if it differs. Caret and selection moves bypass that and end in refresh or
 * lineMoveDone. Relayout has to come before ScrollToCaret, since the caret's place is taken from
 * the laid-out boxes. Options are changed under a short lock that is released before a command
 * runs.
 */
#include "text/CCaptionEditWnd.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "model/CTDocument.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/TextBoxKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>

namespace {

constexpr int kMinFontSize = CCaptionOptions::kMinFontSize;
constexpr int kMaxFontSize = CCaptionOptions::kMaxFontSize;

// What an edit changes that matters for the history: the text with its
// paragraph breaks and every character's style.
QString contentSignature(const CCaptionInfo& c)
{
    // Caret and selection are not part of the signature, so an edit that only moves them makes no
    // history entry.
    QString s = c.GetText();
    for (const ParagraphPtr& p : c.Paragraphs())
        for (int i = 0; i < p->Count(); ++i) {
            // The three flags become one digit: bold and underline give 1 + 4 = 5. This relies on
            // each flag being 0 or 1.
            const CCharacterInfo& ch = *p->CharacterAt(i);
            s += QChar(u'0' + (ch.bold | ch.italic << 1 | ch.underline << 2));
        }
    return s;
}

bool earlier(CaptionPlace a, CaptionPlace b)
{
    // Equal places count as earlier too, so callers that order a pair leave it alone when both are
    // the same. Paragraphs are compared first: place 5 of paragraph 1 is before place 1 of
    // paragraph 2.
    return a.paragraph < b.paragraph || (a.paragraph == b.paragraph && a.position <= b.position);
}

} // namespace

// Holds the document weakly, so an open editor does not keep it alive. Once it is gone the source
// gives null, which is why each command below is run only after a test.
CCaptionEditWnd::CCaptionEditWnd(const std::shared_ptr<CTDocument>& document, QWidget* parent)
    : CCaptionEditWnd(DocumentSource([weak = std::weak_ptr<CTDocument>(document)] { return weak.lock(); }), parent)
{
}

// Starts with no caption. Until StartEdit supplies one, the handlers that need it return early or
// leave the event to QWidget.
CCaptionEditWnd::CCaptionEditWnd(DocumentSource document, QWidget* parent)
    : QWidget(parent), documentSource_(std::move(document))
{
    setObjectName(QStringLiteral("CaptionEditWnd"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt then does not clear the window before painting, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("CaptionEditScrollBar"));
    scrollBar_->setCursor(Qt::ArrowCursor);
    // A page as large as the range means there is nothing to scroll. SetScrollOffset puts in the
    // real numbers once text is laid out.
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 100u;
    info.pos = 0;
    scrollBar_->SetScrollInfo(info, false);
    // Initialised before its scroll table is asked for; the skin is set only if the table has a
    // vertical picture.
    CGlobalMemoryDCManager& pictures = CGlobalMemoryDCManager::GetInstance();
    pictures.Initialize();
    if (pictures.scrollTable().vertical)
        scrollBar_->SetSkin(pictures.scrollTable());
    scrollBar_->setEnabled(false);
    scrollBar_->hide();
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, &CCaptionEditWnd::onScroll);
    // The flash time is a full cycle of on and off, so the timer takes half: 1000 ms gives a
    // switch every 500 ms.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    blink_.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&blink_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        update();
    });
}

CCaptionEditWnd::~CCaptionEditWnd() = default;

// Neither side is ever below 1, so scales worked out from it are above zero.
QSize CCaptionEditWnd::Canvas() const
{
    const ProjectCanvasValues v = CTDocument::GetProjectCanvasValues();
    return QSize(std::max(v.width, 1), std::max(v.height, 1));
}

// Asks for the bar's own hidden flag, not isVisible(), which would also be false while the window
// around it is not shown.
bool CCaptionEditWnd::ScrollBarVisible() const
{
    return !scrollBar_->isHidden();
}

// The bar's width is left free even while the bar is hidden, so lines do not wrap anew when it
// appears or goes.
TRect CCaptionEditWnd::layoutRect() const
{
    return TRect(0, 0, width() - kScrollBarWidth, height());
}

// Switches the editor to another caption, with the caret at its end. A null caption, or one
// without content, leaves the window with nothing to edit.
void CCaptionEditWnd::StartEdit(const std::shared_ptr<CTCaption>& caption, bool focus)
{
    element_ = caption;
    caption_ = caption ? caption->GetContent() : nullptr;
    if (!caption_)
        return;
    // The caret needs a paragraph to stand in, so an empty caption gets one here. This is done
    // outside edit() and therefore makes no history entry.
    if (caption_->GetParagraphCount() == 0)
        caption_->InsertParagraphBreak();
    caption_->MoveToEnd();
    if (focus) {
        // The focus comes before showCaret, which starts the blinking only in a focused window.
        setFocus(Qt::OtherFocusReason);
        Relayout();
        ScrollToCaret();
        showCaret(true);
    } else {
        Relayout();
    }
    ScrollToCaret();
    repaint();
}

// Lays the text out with the current options, works out the caret's pixel place and reports
// whether the caption is too high. Any change to text, caret, font size or alignment needs it
// before the next scroll or paint.
void CCaptionEditWnd::Relayout()
{
    if (!caption_)
        return;
    const TRect r = layoutRect();
    // A window no wider than the scroll bar leaves no room for text, and the width is divided by
    // just below.
    if (r.right <= 0)
        return;
    const QSize canvas = Canvas();
    // Canvas pixels for each window pixel: a canvas 1920 wide shown in 480 gives 4.
    const float scale = float(canvas.width()) / float(r.right);
    layout_.SetStyle(CaptionLayoutStyle::FromOptions(canvas));
    caption_->SetScale(scale);
    layout_.Layout(*caption_, r);

    const CParagraphInfo* p = caption_->CurrentParagraph();
    if (p && p->Count() > 0) {
        // The caret sits at the left edge of the character after it, or
        // the right edge of the last one at a paragraph's end.
        const bool atEnd = caption_->caretPosition > p->Count();
        // Caret places count from 1, boxes from 0. With five characters, place 3 takes the left
        // edge of box 2, and place 6, the end, the right edge of box 4.
        const CaptionBox b = p->GetCharacterBox(atEnd ? p->Count() - 1 : caption_->caretPosition - 1);
        caretX_ = int((atEnd ? b.right : b.left) + 0.5f);
        caretY_ = int(b.top - 0.5f);
    } else if (p) {
        // An empty paragraph has no character boxes, so the height comes from its own box and the
        // side from the alignment of an empty line.
        caretY_ = p->box.top;
        caretX_ = caption_->EmptyLineCaretX(r);
    } else {
        caretY_ = 0;
        caretX_ = caption_->EmptyLineCaretX(r);
    }
    // The limit is 80 percent of the canvas height less 40, brought to window pixels. A canvas
    // 1080 high at scale 4 gives (864 - 40) / 4 = 206. The signal is sent with 0 as well, so a
    // warning can be taken back.
    const int limit = int((canvas.height() * 0.8 - 40) / scale);
    emit captionOverHeight(limit < caption_->GetContentBottom() ? 1 : 0);
}

// Moves the view by the least that brings the caret's line in. It uses the boxes of the last
// Relayout.
void CCaptionEditWnd::ScrollToCaret()
{
    if (!caption_)
        return;
    const int h = height();
    const int t = caption_->GetContentBottom();
    // Text that fits is always shown from its top, which also hides the bar.
    if (t < h) {
        SetScrollOffset(0);
        return;
    }
    const TRect line = caption_->GetCaretRect();
    const int d = scrollOffset_;
    // A line above the view goes to its top edge, one below to its bottom edge. With a height of
    // 100, offset 0 and a line from 90 to 120, the new offset is 20.
    if (line.top < d)
        SetScrollOffset(line.top);
    else if (line.bottom > d + h && line.top > d)
        SetScrollOffset(line.bottom - h);
}

// Sets the offset and keeps the bar's range, page and place in step with it. The position is in
// content pixels and may lie outside the text, as it is brought back here.
void CCaptionEditWnd::SetScrollOffset(int position)
{
    const int h = height();
    const int t = caption_ ? caption_->GetContentBottom() : 0;
    // No blank space is shown past the end: content of 300 in a window of 100 turns 250 into 200.
    if (t > h && position + h > t)
        position = t - h;
    position = std::max(position, 0);
    int lo = 0, hi = 0;
    scrollBar_->GetRange(&lo, &hi);
    // The bar is written only when one of its numbers differs, which spares it a redraw at each
    // caret move.
    if (lo != 0 || hi != t || int(scrollBar_->page()) != h || scrollBar_->GetPos() != position) {
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, t);
        info.page = unsigned(std::max(h, 0));
        info.pos = position;
        scrollBar_->SetScrollInfo(info, true);
    }
    scrollOffset_ = position;
    // The bar is there only while the content is higher than the window.
    scrollBar_->setVisible(t > h);
    scrollBar_->setEnabled(t > h);
}

// Measures a letter in the option's font instead of a character in the text, so an empty caption
// has a caret of the right height too.
int CCaptionEditWnd::GetCaretHeight()
{
    if (width() <= 0)
        return 0;
    const float scale = float(Canvas().width()) / float(width());
    layout_.SetStyle(CaptionLayoutStyle::FromOptions(Canvas()));
    return layout_.LetterHeight(scale);
}

// Showing the caret starts it in its visible phase and restarts the timer, so it stays solid for a
// full interval after each key. Hiding it only clears the flag; the timer may run on, as
// paintEvent tests the flag.
void CCaptionEditWnd::showCaret(bool shown)
{
    caretShown_ = shown;
    if (shown) {
        caretHeight_ = GetCaretHeight();
        blinkOn_ = true;
        if (hasFocus())
            blink_.start();
    }
}

// For changes that come from the options, such as font size or alignment. Unlike refresh it shows
// the caret even beside a selection and does not mark a character for overwriting.
void CCaptionEditWnd::ResetCaret()
{
    Relayout();
    ScrollToCaret();
    if (hasFocus())
        showCaret(true);
    repaint();
}

// Drawing ------------------------------------------------------------------------

void CCaptionEditWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black lies under everything, as the caption's background colour may be translucent.
    painter.fillRect(rect(), Qt::black);
    QRect back = rect();
    if (ScrollBarVisible())
        back.setRight(back.right() - kScrollBarWidth);
    // Used when there are no options: white text on opaque black.
    std::uint32_t backColour = 0, textColour = 0x00FFFFFF;
    int opacity = 100;
    {
        auto lock = LockOptions<CCaptionOptions>();
        if (const CCaptionOptions* o = lock.Get()) {
            backColour = o->backgroundColor;
            textColour = o->textColor;
            // Clamped so that the alpha below stays between 0 and 255; an opacity of 50 gives 127.
            opacity = std::clamp(o->opacity, 0, 100);
        }
    }
    painter.fillRect(back, platform::colorFromColorref(backColour, opacity * 255 / 100));
    if (!caption_)
        return;
    // The hint stands in only for a truly empty caption: a second paragraph, even without text, or
    // the focus removes it.
    if (caption_->GetContentText().isEmpty() && caption_->GetParagraphCount() < 2 && !hasFocus()) {
        const float scale = width() > 0 ? float(Canvas().width()) / float(width()) : 1.0f;
        painter.setFont(layout_.FontFor(false, true, scale));
        painter.setPen(platform::colorFromColorref(textColour));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         LoadLangString(QStringLiteral("CaptionEditWnd"), QStringLiteral("IDS_CAPTION_EDIT_ENTER"),
                                        QStringLiteral("Enter Caption Text")));
        return;
    }
    // Keeps text and highlight out of the strip that belongs to the scroll bar.
    painter.setClipRect(back);
    const QColor overflow = platform::colorFromColorref(CColorScheme::CaptionCharInactive());
    layout_.Draw(painter, *caption_, scrollOffset_, back, overflow);
    std::vector<CaptionBox> rects;
    caption_->GetSelectionRects(rects);
    // Painted over the text, so it has to be translucent: 59 percent gives an alpha of 150.
    const QColor highlight = platform::colorFromColorref(0x03C2F9, 59 * 255 / 100);
    for (const CaptionBox& b : rects)
        painter.fillRect(QRectF(b.left, b.top - float(scrollOffset_), b.Width(), b.Height()), highlight);
    // The caret needs the focus as well as its flag and blink phase, so a stale flag draws nothing
    // in an inactive window.
    if (caretShown_ && hasFocus() && blinkOn_ && caretHeight_ > 0) {
        painter.setPen(platform::colorFromColorref(textColour));
        // The caret's place is kept in content pixels and only turned into window pixels here, so
        // scrolling need not recalculate it.
        const int y = caretY_ - scrollOffset_;
        // Both ends of the line are drawn: 20 high from 10 ends at 29.
        painter.drawLine(caretX_, y, caretX_, y + caretHeight_ - 1);
    }
}

void CCaptionEditWnd::resizeEvent(QResizeEvent*)
{
    scrollBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
}

// Focus, mouse and scrolling -------------------------------------------------------

void CCaptionEditWnd::focusInEvent(QFocusEvent*)
{
    update();
}

void CCaptionEditWnd::focusOutEvent(QFocusEvent*)
{
    // Overwriting does not outlive the focus; the user comes back to normal typing.
    overwriteMode_ = false;
    caretShown_ = false;
    blink_.stop();
    // Removes the caret and, in an empty caption, brings the hint back.
    update();
}

void CCaptionEditWnd::mousePressEvent(QMouseEvent* event)
{
    if (!caption_ || event->button() != Qt::LeftButton)
        return;
    // Taken first, because showCaret starts the blinking only with the focus.
    setFocus(Qt::MouseFocusReason);
    mouseSelecting_ = true;
    caption_->SetSelected(0);
    // The caption knows nothing of scrolling, so the offset is added to get from the window to the
    // text.
    caption_->PlaceCaretAt(event->position().toPoint() + QPoint(0, scrollOffset_));
    Relayout();
    ScrollToCaret();
    showCaret(true);
    update();
}

void CCaptionEditWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!caption_ || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    caption_->SetSelected(0);
    caption_->PlaceCaretAt(event->position().toPoint() + QPoint(0, scrollOffset_));
    showCaret(true);
    const int p = caption_->currentParagraph;
    int c = caption_->caretPosition;
    // Goes back to the word's start, unless the caret is there already: at the paragraph's start
    // or right after a space. As it is past place 1, the paragraph noted above still holds, and
    // only the place is read again.
    if (c > 1 && !caption_->IsSpaceBeforeCaret()) {
        caption_->MoveWordLeft();
        c = caption_->caretPosition;
    }
    caption_->MoveWordRight();
    const CaptionPlace end = place();
    caption_->SelectRange(p, c, end.paragraph, end.position, 1);
    caption_->SetCaret(end.paragraph, end.position);
    refresh();
}

void CCaptionEditWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!caption_ || !mouseSelecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    // A drag beyond the left or right edge counts as one at the edge. Downwards there is no limit,
    // so dragging below the window can reach later lines.
    const QPoint at(std::clamp(event->position().toPoint().x(), 0, std::max(width() - kScrollBarWidth, 0)),
                    std::max(event->position().toPoint().y() + scrollOffset_, 0));
    const CaptionPlace hit = caption_->HitTest(at).place;
    bool changed = false;
    // A move that stays on the same caret place changes nothing.
    if (!(hit == place())) {
        caption_->currentParagraph = hit.paragraph;
        caption_->caretPosition = hit.position;
        // The selection is built anew from the anchor each time, so dragging back shrinks it
        // again.
        caption_->SetSelected(0);
        const CaptionPlace anchor{caption_->anchorParagraph, caption_->anchorPosition};
        const bool anchorFirst = earlier(anchor, hit);
        // The range is given with its earlier end first, whichever way the mouse went.
        const CaptionPlace a = anchorFirst ? anchor : hit, b = anchorFirst ? hit : anchor;
        caption_->SelectRange(a.paragraph, a.position, b.paragraph, b.position, 1);
        changed = true;
    }
    // Follows the drag, so the text scrolls when the mouse leaves the visible lines.
    ScrollToCaret();
    if (changed && caretShown_)
        caretShown_ = false;
    update();
}

void CCaptionEditWnd::mouseReleaseEvent(QMouseEvent*)
{
    mouseSelecting_ = false;
}

void CCaptionEditWnd::wheelEvent(QWheelEvent* event)
{
    if (!ScrollBarVisible())
        return;
    const int delta = event->angleDelta().y();
    // One notch of a common wheel is 120 units, so a delta of 240 scrolls two lines.
    const int steps = std::abs(delta) / 120;
    for (int i = 0; i < steps; ++i)
        onScroll(delta > 0 ? CXeScrollBarBase::SB_LINEUP : CXeScrollBarBase::SB_LINEDOWN, 0);
    if (steps > 0)
        onScroll(CXeScrollBarBase::SB_ENDSCROLL, 0);
}

void CCaptionEditWnd::onScroll(int code, int position)
{
    // The bar must not keep the keyboard; after a scroll, keys go on to the text.
    setFocus(Qt::OtherFocusReason);
    if (!ScrollBarVisible())
        return;
    int lo = 0, hi = 0;
    scrollBar_->GetRange(&lo, &hi);
    const int page = int(scrollBar_->page());
    int p = scrollOffset_;
    switch (code) {
    case CXeScrollBarBase::SB_LINEUP: p -= kScrollLine; break;
    case CXeScrollBarBase::SB_LINEDOWN: p += kScrollLine; break;
    case CXeScrollBarBase::SB_PAGEUP: p -= page; break;
    case CXeScrollBarBase::SB_PAGEDOWN: p += page; break;
    case CXeScrollBarBase::SB_TOP: p = 0; break;
    case CXeScrollBarBase::SB_BOTTOM: p = hi; break;
    // Only the two thumb codes use the position passed in. The others start from the present
    // offset.
    case CXeScrollBarBase::SB_THUMBPOSITION:
    case CXeScrollBarBase::SB_THUMBTRACK: p = position; break;
    default: break;
    }
    // With a range of 300 and a page of 100 the offset stays within 0 to 200; a page larger than
    // the range gives 0.
    p = std::clamp(p, 0, std::max(hi - page, 0));
    scrollBar_->SetPos(p, true);
    // The bar and the offset are set together. No new layout is needed, as painting subtracts the
    // offset.
    scrollOffset_ = p;
    update();
}

// Keys --------------------------------------------------------------------------------

bool CCaptionEditWnd::event(QEvent* event)
{
    // The box's keys come before the main window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && caption_ && TextBoxUsesKey(*static_cast<QKeyEvent*>(event))) {
        // Accepting this event makes Qt send the key as an ordinary key press and not fire the
        // shortcut bound to it.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// Offers the key to the tables from the most modifiers to the fewest; one that does not know it
// returns false and the next is asked. So Ctrl+Shift+Delete is handled by ctrlKey and Shift+Delete
// by plainKey.
void CCaptionEditWnd::keyPressEvent(QKeyEvent* event)
{
    if (!caption_) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (ctrl && shift && ctrlShiftKey(key))
        return;
    if (ctrl && ctrlKey(key))
        return;
    if (shift && shiftKey(key))
        return;
    if (plainKey(key))
        return;
    if (key == Qt::Key_Backspace) {
        typeCharacter(8);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        typeCharacter(13);
        return;
    }
    // Keys that give a control code, such as Tab (9) or Escape (27), are not text and go to
    // QWidget.
    if (!ctrl && !event->text().isEmpty() && event->text().front().unicode() > 31) {
        typeText(event->text());
        return;
    }
    QWidget::keyPressEvent(event);
}

void CCaptionEditWnd::inputMethodEvent(QInputMethodEvent* event)
{
    // Only text the input method has committed enters the caption; a composition in progress is
    // not shown here.
    if (caption_ && !event->commitString().isEmpty())
        typeText(event->commitString());
    event->accept();
}

QVariant CCaptionEditWnd::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // In window pixels, so that the input method can open its list beside the caret.
    if (query == Qt::ImCursorRectangle)
        return QRect(caretX_, caretY_ - scrollOffset_, 1, std::max(caretHeight_, 1));
    return QWidget::inputMethodQuery(query);
}

void CCaptionEditWnd::collapse()
{
    caption_->SetSelected(0);
}

// Flips the stretch the caret has just crossed. One step right from place 3 selects a character
// and the step back flips it again, so no separate anchor is needed. The places may come in either
// order.
void CCaptionEditWnd::toggleBetween(CaptionPlace a, CaptionPlace b)
{
    if (!earlier(a, b))
        std::swap(a, b);
    caption_->ToggleSelection(a.paragraph, a.position, b.paragraph, b.position);
}

bool CCaptionEditWnd::ctrlShiftKey(int key)
{
    CCaptionInfo& c = *caption_;
    // Noted before any move, as one end of the range to flip.
    const CaptionPlace old = place();
    switch (key) {
    case Qt::Key_End:
    case Qt::Key_Home:
        selectToEdge(key == Qt::Key_Home);
        // selectToEdge has moved the caret and the view to the edge. The caret goes back, so the
        // next key starts from where it stood.
        c.SetCaret(old.paragraph, old.position);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        key == Qt::Key_Left ? c.MoveWordLeft() : c.MoveWordRight();
        toggleBetween(old, place());
        refresh();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        c.MoveParagraph(key == Qt::Key_Up);
        toggleBetween(old, place());
        refresh();
        return true;
    case Qt::Key_Comma:
    // With Shift held, many keyboards report the comma key as "less" and the period key as
    // "greater", so both codes are taken.
    case Qt::Key_Less:
        changeFontSize(-2);
        return true;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        changeFontSize(2);
        return true;
    default:
        return false;
    }
}

void CCaptionEditWnd::selectToEdge(bool toStart)
{
    CCaptionInfo& c = *caption_;
    const CaptionPlace from = place();
    if (toStart) {
        // A selection that already starts at the beginning grows from there.
        if (!(c.HasSelection() && c.FirstSelectedParagraph() == 1 && c.FirstSelectedCharacter() == 1))
            collapse();
        // Reaches from the caption's first place to where the caret stood, noted above before
        // anything moves.
        c.SelectRange(1, 1, from.paragraph, from.position, 1);
        c.MoveToStart();
    } else {
        collapse();
        const CaptionPlace end = c.GetEndPlace();
        c.SelectRange(from.paragraph, from.position, end.paragraph, end.position, 1);
        c.MoveToEnd();
    }
    refresh();
}

void CCaptionEditWnd::deleteWord(bool backward)
{
    CCaptionInfo& c = *caption_;
    edit(backward ? 1 : 2, [&] {
        CaptionPlace at = place();
        if (c.HasSelection()) {
            at = backward ? CaptionPlace{c.FirstSelectedParagraph(), c.FirstSelectedCharacter()}
                          : CaptionPlace{c.LastSelectedParagraph(), c.LastSelectedCharacter()};
            collapse();
            c.SetCaret(at.paragraph, at.position);
        }
        backward ? c.MoveWordLeft() : c.MoveWordRight();
        const CaptionPlace to = place();
        // The last position of DeleteRange is included, hence the 1: a move from place 7 back to
        // place 3 deletes 3 to 6.
        if (backward)
            c.DeleteRange(to.paragraph, to.position, at.paragraph, at.position - 1);
        else
            c.DeleteRange(at.paragraph, at.position, to.paragraph, to.position - 1);
        // May be returned even if nothing went, as at the very start of the text: edit() compares
        // the contents and makes no entry then.
        return true;
    });
}

void CCaptionEditWnd::changeFontSize(int step)
{
    int old = 0, size = 0;
    {
        auto lock = LockOptions<CCaptionOptions>();
        CCaptionOptions* o = lock.Get();
        if (!o)
            return;
        old = o->fontSize;
        // At the limit nothing is changed and no command is run, so holding the key does not fill
        // the history.
        if ((step < 0 && old <= kMinFontSize) || (step > 0 && old >= kMaxFontSize))
            return;
        size = std::clamp(old + step, kMinFontSize, kMaxFontSize);
        o->fontSize = size;
    }
    // Run after the lock is released, with the old and the new size. Without a document the option
    // is still changed, but there is no entry to undo.
    if (DocumentPtr doc = document())
        RunEditCaptionFontSizeCommand(doc, old, size);
    ResetCaret();
}

void CCaptionEditWnd::setAlignment(int preset)
{
    int old = 0;
    {
        auto lock = LockOptions<CCaptionOptions>();
        CCaptionOptions* o = lock.Get();
        // Choosing the alignment already set makes no history entry.
        if (!o || o->alignmentPreset == preset)
            return;
        old = o->alignmentPreset;
        o->alignmentPreset = preset;
    }
    if (DocumentPtr doc = document())
        EditOperations::SetCaptionAlignment(*doc, old, preset);
    ResetCaret();
}

// Returns true when the key is used up, even if it had no effect, and false to let keyPressEvent
// go on looking.
bool CCaptionEditWnd::ctrlKey(int key)
{
    CCaptionInfo& c = *caption_;
    const bool selection = c.HasSelection();
    switch (key) {
    case Qt::Key_Backspace:
        deleteWord(true);
        return true;
    case Qt::Key_Delete:
        deleteWord(false);
        return true;
    case Qt::Key_End:
    case Qt::Key_Home:
        collapse();
        key == Qt::Key_End ? c.MoveToEnd() : c.MoveToStart();
        refresh();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (selection) {
            // With a selection the caret goes to its start and does not move on by a word. It must
            // be read before collapse, which clears it.
            c.currentParagraph = c.FirstSelectedParagraph();
            c.caretPosition = c.FirstSelectedCharacter();
            collapse();
        } else if (key == Qt::Key_Left) {
            c.MoveWordLeft();
        } else {
            c.MoveParagraph(true);
        }
        refresh();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (selection) {
            c.currentParagraph = c.LastSelectedParagraph();
            // Places lie before characters, so after a last selected character 5 the caret is at
            // 6.
            c.caretPosition = c.LastSelectedCharacter() + 1;
            collapse();
        } else if (key == Qt::Key_Right) {
            c.MoveWordRight();
        } else {
            c.MoveParagraph(false);
        }
        refresh();
        return true;
    case Qt::Key_A:
        // The view stays where it is: neither layout nor scroll is run, only the caret is hidden.
        c.SetSelected(1);
        caretShown_ = false;
        update();
        return true;
    case Qt::Key_B:
    case Qt::Key_I:
    case Qt::Key_U: {
        if (!selection)
            return true;
        const int kind = key == Qt::Key_B ? 0 : key == Qt::Key_I ? 1 : 2;
        // If any selected character lacks the style, all get it; only when all have it is it taken
        // off.
        const bool lacks = kind == 0 ? c.SelectionHasNonBold() : kind == 1 ? c.SelectionHasNonItalic()
                                                                          : c.SelectionHasNonUnderlined();
        const int value = lacks ? 1 : 0;
        ApplyCharacterStyle(kind, value);
        (kind == 0 ? c.typingBold : kind == 1 ? c.typingItalic : c.typingUnderline) = value;
        return true;
    }
    case Qt::Key_C:
        copy();
        return true;
    case Qt::Key_X:
        if (!selection)
            return true;
        // The copy comes first, as the deletion removes what it reads. Both are inside one edit
        // and so undone together.
        edit(3, [&] {
            copy();
            c.DeleteSelection();
            caretShown_ = true;
            return true;
        });
        return true;
    case Qt::Key_V:
        // Removing the selection and inserting the clipboard are one edit, so one undo brings the
        // old text back.
        edit(4, [&] {
            if (c.GetParagraphCount() > 0 && c.HasSelection()) {
                c.DeleteSelection();
                caretShown_ = true;
            }
            paste();
            return true;
        });
        return true;
    case Qt::Key_E:
        setAlignment(2);
        return true;
    case Qt::Key_L:
        setAlignment(1);
        return true;
    case Qt::Key_R:
        setAlignment(3);
        return true;
    default:
        return false;
    }
}

void CCaptionEditWnd::lineMoveDone()
{
    // Relayout puts the caret at the left edge of the character after it, which for the end of a
    // wrapped line is on the next one. The point from GetCaretPoint then replaces that.
    Relayout();
    if (caption_->CurrentParagraph()) {
        const QPoint pt = caption_->GetCaretPoint(layoutRect());
        caretX_ = pt.x();
        caretY_ = pt.y();
    }
    showCaret(!caption_->HasSelection());
    update();
}

bool CCaptionEditWnd::shiftKey(int key)
{
    CCaptionInfo& c = *caption_;
    const CaptionPlace old = place();
    // Line moves go by pixels: lines come from wrapping and are not stored as places.
    const QPoint caret(caretX_, caretY_);
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        selectToEdge(key == Qt::Key_PageUp);
        c.currentParagraph = old.paragraph;
        c.caretPosition = old.position;
        return true;
    case Qt::Key_End:
    case Qt::Key_Home:
        key == Qt::Key_End ? c.MoveLineEnd(caret) : c.MoveLineHome(caret);
        toggleBetween(old, place());
        lineMoveDone();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        key == Qt::Key_Left ? c.MoveLeft() : c.MoveRight();
        toggleBetween(old, place());
        refresh();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        up ? c.MoveUp(caret) : c.MoveDown(caret);
        const CaptionPlace now = place();
        if (!(now == old)) {
            // Looks at the character just reached: the one after the caret going up, the one
            // before it going down. If it is selected, the caret is moving back over the
            // selection, and the stretch is cleared instead of selected.
            const int value = c.IsCharacterSelected(now.paragraph, up ? now.position : now.position - 1) ? 0 : 1;
            const bool oldFirst = earlier(old, now);
            const CaptionPlace a = oldFirst ? old : now, b = oldFirst ? now : old;
            c.SelectRange(a.paragraph, a.position, b.paragraph, b.position, value);
        }
        refresh();
        return true;
    }
    case Qt::Key_Insert: {
        // Decides the kind before the edit starts, as the deletion inside would change the answer.
        const bool replaces = c.HasSelection();
        edit(replaces ? 4 : 0, [&] {
            if (replaces) {
                c.DeleteSelection();
                caretShown_ = true;
            }
            paste();
            return true;
        });
        return true;
    }
    default:
        return false;
    }
}

bool CCaptionEditWnd::plainKey(int key)
{
    CCaptionInfo& c = *caption_;
    const QPoint caret(caretX_, caretY_);
    const bool selection = c.HasSelection();
    // This and the next one must be called before collapse, since they read the selection.
    auto toFirstSelected = [&] {
        c.currentParagraph = c.FirstSelectedParagraph();
        c.caretPosition = c.FirstSelectedCharacter();
    };
    auto toAfterLastSelected = [&] {
        c.currentParagraph = c.LastSelectedParagraph();
        c.caretPosition = c.LastSelectedCharacter() + 1;
    };
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        collapse();
        key == Qt::Key_PageUp ? c.MoveToStart() : c.MoveToEnd();
        refresh();
        return true;
    case Qt::Key_End:
        c.MoveLineEnd(caret);
        // A selection overrides the line move: the caret goes to just after it.
        if (selection)
            toAfterLastSelected();
        collapse();
        lineMoveDone();
        return true;
    case Qt::Key_Home:
        c.MoveLineHome(caret);
        if (selection)
            toFirstSelected();
        collapse();
        lineMoveDone();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        key == Qt::Key_Left ? c.MoveLeft() : c.MoveUp(caret);
        // In overwrite mode the selection is only the mark on the character under the caret, so
        // the move itself stands.
        if (selection && !overwriteMode_)
            toFirstSelected();
        collapse();
        refresh();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        key == Qt::Key_Right ? c.MoveRight() : c.MoveDown(caret);
        if (selection && !overwriteMode_)
            toAfterLastSelected();
        collapse();
        refresh();
        return true;
    case Qt::Key_Insert:
        // With a real selection the key does nothing, as the mark of overwrite mode would be mixed
        // up with it.
        if (selection && !overwriteMode_)
            return true;
        overwriteMode_ = !overwriteMode_;
        // Leaving the mode clears the mark; entering it marks the character after the caret, which
        // then stands in for the caret.
        if (!overwriteMode_)
            collapse();
        else
            selectUnderCaret();
        Relayout();
        ScrollToCaret();
        showCaret(!c.HasSelection());
        update();
        return true;
    case Qt::Key_Delete: {
        const int kind = selection ? 2 : 6;
        edit(kind, [&] {
            if (c.HasSelection()) {
                c.DeleteSelection();
                caretShown_ = true;
            } else if (c.CanDeleteForward()) {
                c.DeleteForward();
            } else {
                // At the end of the text there is nothing to delete, and false keeps the edit out
                // of the history.
                return false;
            }
            selectUnderCaret();
            return true;
        });
        return true;
    }
    default:
        return false;
    }
}

// Text edits --------------------------------------------------------------------------

void CCaptionEditWnd::edit(int kind, const std::function<bool()>& change)
{
    // The caption is changed in place, so its earlier state can only be kept as a copy made before
    // `change` runs.
    CCaptionInfo before;
    before.CopyFrom(*caption_);
    const QString was = contentSignature(*caption_);
    const bool made = change();
    // Both tests are needed: the change may decline, or report success and leave the same content.
    if (made && contentSignature(*caption_) != was) {
        CCaptionInfo after;
        after.CopyFrom(*caption_);
        if (DocumentPtr doc = document())
            RunEditCaptionInfoCommand(doc, element_, before, after, kind);
    }
    // Runs even when nothing was recorded, as the caret or the selection may have moved.
    refresh();
}

// Takes one character code: 8 deletes backwards, 13 breaks the paragraph, other codes below 32 are
// ignored.
void CCaptionEditWnd::typeCharacter(char16_t code)
{
    CCaptionInfo& c = *caption_;
    caretShown_ = false;
    if (code == 8) {
        if (c.GetParagraphCount() == 0) {
            showCaret(true);
            refresh();
            return;
        }
        if (!c.HasSelection()) {
            // At the very start nothing goes, and the comparison in edit() leaves no entry.
            edit(1, [&] {
                c.Backspace();
                return true;
            });
            return;
        }
        edit(6, [&] {
            caretShown_ = true;
            // In normal mode Backspace removes the selection. In overwrite mode that is the marked
            // character, so the one before it is deleted instead.
            if (!overwriteMode_) {
                c.DeleteSelection();
                return true;
            }
            const int e = c.FirstSelectedParagraph(), f = c.FirstSelectedCharacter();
            if (f > 1) {
                const CParagraphInfo* p = c.ParagraphAt(e);
                // Places count from 1 and CharacterAt from 0. With the mark at place 4, the
                // characters at indexes 2 and 1 are tested; if they form a pair, places 2 to 3 go
                // together, so no half is left behind.
                const bool pair = f > 2 && p->CharacterAt(f - 2)->IsLowSurrogate()
                    && p->CharacterAt(f - 3)->IsHighSurrogate();
                const int from = pair ? f - 2 : f - 1;
                c.DeleteRange(e, from, e, f - 1);
                c.SetCaret(e, from);
            } else if (e > 1) {
                const int n = c.ParagraphAt(e - 1)->Count();
                // The range runs from after the previous paragraph's last character to before this
                // one's first: it holds no characters, only the break, so the two are joined. The
                // caret goes to the seam.
                c.DeleteRange(e - 1, n + 1, e, 0);
                c.SetCaret(e - 1, n + 1);
            } else {
                return false;
            }
            selectUnderCaret();
            return true;
        });
        return;
    }
    if (code == 13) {
        edit(0, [&] {
            c.InsertParagraphBreak();
            return true;
        });
        return;
    }
    if (code > 31)
        typeText(QString(QChar(code)));
}

void CCaptionEditWnd::typeText(const QString& text)
{
    CCaptionInfo& c = *caption_;
    // In overwrite mode the marked character is a selection, so typing replaces it; this is all
    // that overwriting amounts to.
    const int kind = c.HasSelection() ? 5 : 0;
    // The text of one key or composition is one edit, so both halves of a
    // surrogate pair arrive together.
    edit(kind, [&] {
        if (c.HasSelection()) {
            c.DeleteSelection();
            caretShown_ = true;
        }
        for (const QChar ch : text) {
            if (ch.unicode() < 32)
                continue;
            // Each UTF-16 unit becomes a character of its own, so a surrogate pair takes two
            // places. Code that deletes or marks has to keep them together.
            CCharacterInfo model;
            model.text = QString(ch);
            c.InsertCharacter(model);
        }
        return true;
    });
}

void CCaptionEditWnd::selectUnderCaret()
{
    if (!overwriteMode_ || caption_->IsEndPlace(caption_->currentParagraph, caption_->caretPosition))
        return;
    CParagraphInfo* p = caption_->CurrentParagraph();
    // After a paragraph's last character there is nothing to mark, so typing there inserts and
    // does not swallow the break.
    if (!p || caption_->caretPosition > p->Count())
        return;
    // The character after the caret, both halves of a pair.
    int last = caption_->caretPosition - 1;
    if (p->CharacterAt(last)->IsHighSurrogate() && last + 1 < p->Count()
        && p->CharacterAt(last + 1)->IsLowSurrogate())
        ++last;
    // Indexes count from 0: a caret at place 3 marks index 2, or 2 and 3 for a pair.
    p->SetSelectedRange(caption_->caretPosition - 1, last, 1);
}

// The common end of edits and moves. The mark for overwriting comes first, because the last step
// shows the caret only when nothing is selected.
void CCaptionEditWnd::refresh()
{
    selectUnderCaret();
    Relayout();
    ScrollToCaret();
    showCaret(!caption_->HasSelection());
    repaint();
}

void CCaptionEditWnd::ApplyCharacterStyle(int kind, int value)
{
    if (!caption_)
        return;
    CCaptionInfo& c = *caption_;
    // A kind other than 0, 1 or 2 changes nothing here.
    auto apply = [&c, kind, value] {
        if (kind == 0) {
            c.styleBold = value;
            c.SetBold(value);
        } else if (kind == 1) {
            c.styleItalic = value;
            c.SetItalic(value);
        } else if (kind == 2) {
            c.styleUnderline = value;
            c.SetUnderline(value);
        }
    };
    // What is typed next takes the style, as with the keys; a click back
    // into the text takes it from the character before the caret.
    auto typing = [&c, kind, value] { (kind == 0 ? c.typingBold : kind == 1 ? c.typingItalic : c.typingUnderline) = value; };
    if (c.HasCharacters() && !c.HasSelection()) {
        // With nothing selected the style is the whole caption's: one
        // undoable change of its characters.
        edit(5, [&] {
            // Selecting everything lets the same code style the whole caption. The selection is
            // cleared again before edit() draws, so the user does not see it.
            c.SetSelected(1);
            apply();
            c.SetSelected(0);
            return true;
        });
        typing();
        return;
    }
    // Reached with a selection, or with a caption that has no characters yet. The command here is
    // given the value and the kind, not two copies of the content.
    apply();
    typing();
    if (DocumentPtr doc = document())
        RunCommand(std::make_shared<CCommandEditCharacterInfo>(doc, element_, value, kind));
    refresh();
}

void CCaptionEditWnd::copy()
{
    if (!caption_->HasSelection())
        return;
    const QString text = caption_->GetSelectedText();
    // An empty text is not put on the clipboard, so what was there is kept.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Inserts at the caret but makes no history entry of its own; callers wrap it in edit(), so a long
// text is undone in one step.
void CCaptionEditWnd::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    caretShown_ = false;
    // "\r\n", a lone "\n" and a lone "\r" each break the paragraph, as
    // other programs end their lines either way.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            // The second half of "\r\n" is skipped, so "a\r\nb" gives two paragraphs and not
            // three.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            caption_->InsertParagraphBreak();
            continue;
        }
        CCharacterInfo model;
        model.text = QString(ch);
        caption_->InsertCharacter(model);
    }
}
