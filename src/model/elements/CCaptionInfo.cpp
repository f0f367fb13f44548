/*
 * Holds an editable styled text as a tree: a caption owns paragraphs and a paragraph owns
 * characters, which carry their own style, selection flag and boxes. Calls on the caption travel
 * down through the container's forwarding methods. Edits work at the caret, kept in
 * currentParagraph and caretPosition, both counted from 1: position 1 lies before the first
 * character and Count() + 1 after the last, so the character left of the caret has index
 * caretPosition - 2. Caret movement and hit tests read box and layoutBox, which must be filled
 * beforehand; the list view needs MeasureForList before DrawList.
 */
#include "model/elements/CCaptionInfo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <cmath>
#include <algorithm>

// Takes over style and text only. Selection, parent, boxes and the list font settings stay as they
// are in the target, and a source of another type is ignored.
void CCharacterInfo::CopyFrom(const CCaptionBase& source)
{
    const auto* o = dynamic_cast<const CCharacterInfo*>(&source);
    if (!o)
        return;
    bold = o->bold;
    italic = o->italic;
    underline = o->underline;
    styleFlag = o->styleFlag;
    styleFace = o->styleFace;
    styleSize = o->styleSize;
    styleColor = o->styleColor;
    text = o->text;
}

// The caption list's layout ---------------------------------------------------

QFont CCharacterInfo::ListFont() const
{
    QFont font(listFont);
    // Qt needs a pixel size above zero, so the sign is dropped and 0 becomes 1: -12 gives 12
    // pixels.
    font.setPixelSize(std::max(1, std::abs(listFontSize)));
    font.setWeight(QFont::Normal);
    return font;
}

// x and y are the pen, relative to r's corner. On return x is the right edge of this character and
// y the top of its line, ready for the next one, so characters must be measured in reading order.
void CCharacterInfo::MeasureForList(int& x, int& y, const TRect& r)
{
    const QFontMetricsF metrics(ListFont());
    // Trailing white space counts: a space has its width.
    const int w = int(std::ceil(metrics.horizontalAdvance(text)));
    const int h = int(std::ceil(metrics.height()));
    listBox = TRect(r.left + x, r.top + y, r.left + x + w, r.top + y + h);
    // A character past the right edge goes to the start of the next line. With r from 0 to 45, the
    // pen at 40 and a width of 10, the right edge would be 50, so the box becomes 0 to 10 one
    // height lower. It is not tested again, so a character wider than r still sticks out.
    if (listBox.right > r.right)
        listBox = TRect(r.left, r.top + y + h, r.left + w, r.top + y + 2 * h);
    x = listBox.right - r.left;
    y = listBox.top - r.top;
}

void CCharacterInfo::DrawList(QPainter& painter, int offset, std::uint32_t dim, std::uint32_t overflow) const
{
    // Being dimmed wins over not fitting; the overflow colour shows only on characters that are
    // not dimmed.
    const std::uint32_t colour = dimmed ? dim : (fits ? listColor : overflow);
    painter.setFont(ListFont());
    // The lowest byte is red, then green, then blue: 0x0000FF is pure red.
    painter.setPen(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    // The offset is subtracted from the top, so a larger one moves the list up. Without clipping,
    // glyphs may reach beyond their measured box.
    painter.drawText(QRectF(listBox.left, listBox.top - offset, listBox.Width(), listBox.Height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
}

void CCaptionContainer::SetSelected(int flag)
{
    for (const CaptionNodePtr& c : children_)
        c->SetSelected(flag);
}

// Passes a call to containers regardless of selection but to characters only when selected. Called
// on a caption, it therefore goes through the paragraphs and ends at the selected characters.
template <typename Apply>
void CCaptionContainer::forStyle(Apply apply)
{
    for (const CaptionNodePtr& c : children_)
        if (c->IsContainer() || c->IsSelected())
            apply(*c);
}

// Passes a call to the children whether selected or not.
template <typename Apply>
void CCaptionContainer::forAll(Apply apply)
{
    for (const CaptionNodePtr& c : children_)
        apply(*c);
}

// Bold, italic, underline and the style flag reach selected characters only. To style characters
// without a selection, set them directly, as ApplyAttributeRun does.
void CCaptionContainer::SetBold(int flag)
{
    forStyle([flag](CCaptionBase& c) { c.SetBold(flag); });
}
void CCaptionContainer::SetItalic(int flag)
{
    forStyle([flag](CCaptionBase& c) { c.SetItalic(flag); });
}
void CCaptionContainer::SetUnderline(int flag)
{
    forStyle([flag](CCaptionBase& c) { c.SetUnderline(flag); });
}
void CCaptionContainer::SetStyleFlag(int flag)
{
    forStyle([flag](CCaptionBase& c) { c.SetStyleFlag(flag); });
}
// Face, colour and size go to the whole content, unlike the flags above.
void CCaptionContainer::SetStyleFace(const QString& face)
{
    forAll([&face](CCaptionBase& c) { c.SetStyleFace(face); });
}
void CCaptionContainer::SetStyleColor(std::uint32_t colour)
{
    forAll([colour](CCaptionBase& c) { c.SetStyleColor(colour); });
}
void CCaptionContainer::SetStyleSize(int size)
{
    forAll([size](CCaptionBase& c) { c.SetStyleSize(size); });
}
void CCaptionContainer::SetListFont(const QString& face)
{
    forAll([&face](CCaptionBase& c) { c.SetListFont(face); });
}
void CCaptionContainer::SetListColor(std::uint32_t colour)
{
    forAll([colour](CCaptionBase& c) { c.SetListColor(colour); });
}
void CCaptionContainer::SetListFontSize(int size)
{
    forAll([size](CCaptionBase& c) { c.SetListFontSize(size); });
}
void CCaptionContainer::DrawList(QPainter& painter, int offset, std::uint32_t dim, std::uint32_t overflow) const
{
    for (const CaptionNodePtr& c : children_)
        c->DrawList(painter, offset, dim, overflow);
}
void CCaptionContainer::SetScale(float scale)
{
    forAll([scale](CCaptionBase& c) { c.SetScale(scale); });
}
void CCaptionContainer::SetDimmed(int flag)
{
    forAll([flag](CCaptionBase& c) { c.SetDimmed(flag); });
}

// Joins the children's text without separators; GetText is the one that adds line ends.
QString CCaptionContainer::GetContentText() const
{
    QString s;
    for (const CaptionNodePtr& c : children_)
        s += c->GetContentText();
    return s;
}

// Empty paragraphs do not count: a container child has to hold a character itself, at whatever
// depth.
int CCaptionContainer::HasCharacters() const
{
    return std::any_of(children_.begin(), children_.end(),
                       [](const CaptionNodePtr& c) { return !c->IsContainer() || c->HasCharacters(); })
        ? 1
        : 0;
}

int CCaptionContainer::HasSelection() const
{
    return std::any_of(children_.begin(), children_.end(),
                       [](const CaptionNodePtr& c) { return c->IsSelected() || c->HasSelection(); })
        ? 1
        : 0;
}

// pos counts from 1, while RemoveAt, EraseRange and CopyRange count from 0. Values below 1 insert
// at the front and values past the end append; with two children, 2 goes between them and 3 behind
// them.
void CCaptionContainer::Insert(int pos, CaptionNodePtr child)
{
    pos = std::max(pos, 1);
    if (pos > int(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + (pos - 1), std::move(child));
}

void CCaptionContainer::RemoveAt(int index)
{
    if (index >= 0 && index < int(children_.size()))
        children_.erase(children_.begin() + index);
}

// Both ends are included. A range that is reversed or reaches outside is dropped as a whole, not
// cut, so callers may pass an empty range such as first = Count(), last = Count() - 1.
void CCaptionContainer::EraseRange(int first, int last)
{
    if (last < first || first < 0 || last >= int(children_.size()))
        return;
    children_.erase(children_.begin() + first, children_.begin() + last + 1);
}

// Unlike EraseRange this cuts the range to what exists. The nodes are shared, not cloned, and are
// added behind what out already holds, which keeps them alive when the source range is erased
// afterwards.
void CCaptionContainer::CopyRange(int first, int last, std::vector<CaptionNodePtr>& out) const
{
    first = std::max(first, 0);
    last = std::min(last, int(children_.size()) - 1);
    for (int i = first; i <= last; ++i)
        out.push_back(children_[size_t(i)]);
}

// Paragraph ------------------------------------------------------------------

namespace {

// Box edges are compared as truncated integers, half a pixel widened.
int cut(float v)
{
    // Truncation goes towards zero, so an edge at 0 widened to -0.5 still compares as 0.
    return int(v);
}

// The middle decides on which side of a character the caret goes.
float mid(const CaptionBox& b)
{
    return (b.right - b.left) * 0.5f + b.left;
}

// Caret points have y = int(top - 0.5), the same value the line searches get from cut(top - 0.5).
// A caret point's y thus matches its own line exactly.
QPoint rightTop(const CaptionBox& b)
{
    return QPoint(int(b.right + 0.5f), int(b.top - 0.5f));
}

QPoint leftTop(const CaptionBox& b)
{
    return QPoint(int(b.left + 0.5f), int(b.top - 0.5f));
}

} // namespace

std::vector<CharacterPtr> CParagraphInfo::Characters() const
{
    std::vector<CharacterPtr> out;
    for (const CaptionNodePtr& c : children_)
        if (auto ch = std::dynamic_pointer_cast<CCharacterInfo>(c))
            out.push_back(ch);
    return out;
}

// index counts from 0. Outside the paragraph the result is null, which callers use for "no
// character here", for example with index -1 at the paragraph's start.
CCharacterInfo* CParagraphInfo::CharacterAt(int index) const
{
    if (index < 0 || index >= int(children_.size()))
        return nullptr;
    return dynamic_cast<CCharacterInfo*>(children_[size_t(index)].get());
}

QString CParagraphInfo::GetSelectedText() const
{
    QString s;
    for (const CharacterPtr& c : Characters())
        if (c->selected)
            s += c->text;
    return s;
}

// Builds new characters with this paragraph as parent, so the two paragraphs share nothing
// afterwards. Copying onto itself is skipped.
void CParagraphInfo::CopyFrom(const CCaptionBase& source)
{
    const auto* o = dynamic_cast<const CParagraphInfo*>(&source);
    if (!o || o == this)
        return;
    std::vector<CaptionNodePtr> copied;
    for (const CharacterPtr& c : o->Characters()) {
        auto n = std::make_shared<CCharacterInfo>();
        n->parent = this;
        n->CopyFrom(*c);
        copied.push_back(n);
    }
    children_ = std::move(copied);
}

// Indices count from 0 with both ends included. A range reaching outside changes nothing, so an
// empty paragraph, for which the caller computes 0 to -1, needs no special case.
void CParagraphInfo::SetSelectedRange(int first, int last, int value)
{
    if (last < first || first < 0 || last >= Count())
        return;
    for (int i = first; i <= last; ++i)
        children_[size_t(i)]->SetSelected(value);
}

void CParagraphInfo::ToggleSelectedRange(int first, int last)
{
    if (last < first || first < 0 || last >= Count())
        return;
    for (int i = first; i <= last; ++i) {
        CCaptionBase& c = *children_[size_t(i)];
        c.SetSelected(c.IsSelected() ? 0 : 1);
    }
}

// Gives the first and last selected character counted from 1, so 0 can mean "none". Unselected
// characters in between do not matter: with the 2nd and 5th selected the span is 2 to 5.
bool CParagraphInfo::GetSelectedSpan(int& first, int& last) const
{
    first = last = 0;
    for (int i = 0; i < Count(); ++i)
        if (children_[size_t(i)]->IsSelected()) {
            if (first == 0)
                first = i + 1;
            last = i + 1;
        }
    return first != 0;
}

namespace {
// Shared by the three tests below, with the flag passed as a member pointer. An empty selection
// lacks nothing and gives false.
bool selectionLacks(const CParagraphInfo& p, int CCharacterInfo::*flag)
{
    for (int i = 0; i < p.Count(); ++i)
        if (const CCharacterInfo* c = p.CharacterAt(i); c && c->selected && !(c->*flag))
            return true;
    return false;
}
} // namespace

bool CParagraphInfo::SelectionHasNonBold() const
{
    return selectionLacks(*this, &CCharacterInfo::bold);
}
bool CParagraphInfo::SelectionHasNonItalic() const
{
    return selectionLacks(*this, &CCharacterInfo::italic);
}
bool CParagraphInfo::SelectionHasNonUnderlined() const
{
    return selectionLacks(*this, &CCharacterInfo::underline);
}

// The index is cut to the characters there are, so a caret at the paragraph's end, with index
// Count(), gets the last character's box. An empty paragraph gives a default box.
CaptionBox CParagraphInfo::GetCharacterBox(int index) const
{
    if (Count() == 0)
        return {};
    const CCharacterInfo* c = CharacterAt(std::clamp(index, 0, Count() - 1));
    return c ? c->layoutBox : CaptionBox{};
}

// Adds up character widths per line and keeps the largest sum, rounded. Tops of 0, 0 and 20 with
// widths 10, 12.4 and 30 make lines of 22 and 30, so the result is 30.
int CParagraphInfo::GetWidestLine() const
{
    int widest = 0;
    float sum = 0;
    bool open = false;
    float top = 0;
    for (int i = 0; i < Count(); ++i) {
        const CaptionBox& b = CharacterAt(i)->layoutBox;
        // A changed top starts a new line. The floats are compared for equality, so characters of
        // one line must carry exactly the same top.
        if (open && b.top != top) {
            widest = std::max(widest, int(sum + 0.5f));
            sum = 0;
        }
        open = true;
        top = b.top;
        sum += b.Width();
    }
    // The last line has no following character to close it, so it is counted here.
    if (open)
        widest = std::max(widest, int(sum + 0.5f));
    return widest;
}

// Searches backwards from the caret for the nearest character that lies above the point and spans
// its x. Say a, b and c fill 0 to 30 in a first line of height 20, with d below a. From position 5
// and point (12, 20), d is not above, c starts at 20, and b spans 10 to 20; 12 is left of its
// middle, so the result is 2, just before b. With no match the result is 1.
int CParagraphInfo::MoveUp(int position, QPoint point) const
{
    position = std::max(position, 2);
    const int x = point.x(), y = point.y();
    const CaptionBox b = GetCharacterBox(position - 2);
    // A point below and to the right of the character before the caret leaves the caret there.
    // This keeps the end of a line shorter than the x that is aimed for.
    const bool belowRight = !(y < cut(b.bottom - 0.5f) || x < cut(b.right + 0.5f));
    if (belowRight)
        return position;
    while (position >= 2) {
        const CaptionBox g = GetCharacterBox(position - 2);
        if (y >= cut(g.bottom - 0.5f) && x >= cut(g.left - 0.5f) && x <= cut(g.right + 0.5f)) {
            if (x < cut(mid(g)))
                position -= 1;
            break;
        }
        position -= 1;
    }
    return position < 2 ? 1 : position;
}

// Mirror of MoveUp: from the caret onwards, the first character below the point that spans its x
// wins. The right half gives the place after it, i + 2, the left half the place before it, i + 1.
// With no match the caret goes to the paragraph's end.
int CParagraphInfo::MoveDown(int position, QPoint point) const
{
    position = std::max(position, 1);
    const int x = point.x(), y = point.y();
    for (int i = position - 1; i < Count(); ++i) {
        const CaptionBox c = GetCharacterBox(i);
        if (y < cut(c.top - 0.5f) && cut(c.left - 0.5f) <= x && x <= cut(c.right + 0.5f))
            return x >= cut(mid(c)) ? i + 2 : i + 1;
    }
    return Count() + 1;
}

// Joins the boxes of selected characters into one rectangle per line and adds them to out, so
// several paragraphs can collect into the same list.
void CParagraphInfo::CollectSelectionRects(std::vector<CaptionBox>& out) const
{
    CaptionBox r;
    auto hasArea = [](const CaptionBox& b) { return b.Width() > 0 && b.Height() > 0; };
    for (int i = 0; i < Count(); ++i) {
        const CCharacterInfo* c = CharacterAt(i);
        if (!c || !c->selected)
            continue;
        const CaptionBox& b = c->layoutBox;
        // A rectangle without area counts as not started, so a leading box of zero width is
        // replaced and not joined.
        if (!hasArea(r)) {
            r = b;
        } else if (b.top >= r.bottom) {
            out.push_back(r);
            r = b;
        } else {
            r.left = std::min(r.left, b.left);
            r.top = std::min(r.top, b.top);
            r.right = std::max(r.right, b.right);
            r.bottom = std::max(r.bottom, b.bottom);
        }
    }
    if (hasArea(r))
        out.push_back(r);
}

// Lays the characters out from runningY downwards and adds the paragraph's height to height. An
// empty paragraph still takes one line of font.
void CParagraphInfo::MeasureForList(int runningY, int& height, const TRect& r, const QFont& font)
{
    const int n = Count();
    if (n == 0) {
        height += int(std::ceil(QFontMetricsF(font).height()));
        return;
    }
    int x = 0, y = runningY;
    int lastSpace = -1;
    bool spaceSeen = false;
    for (int k = 0; k < n;) {
        CCharacterInfo& c = *CharacterAt(k);
        // Remembered before measuring, because a wrap at a later character goes back to the one
        // after this space.
        if (c.IsSpace()) {
            lastSpace = k;
            spaceSeen = true;
        }
        const int penY = y;
        c.MeasureForList(x, y, r);
        // A changed y means that the character was wrapped. If its word began after a space in the
        // same line, the whole word is measured again from the left edge of the new line. In a row
        // 45 wide with characters of 10, "ab cd" breaks at d; k returns to c, and c and d get 0 to
        // 20 in the second line.
        if (y != penY && WrapWordFromLastSpace(*this, k, lastSpace, spaceSeen)) {
            x = 0;
            continue;
        }
        ++k;
    }
    // Measured from the first character's top to the last one's bottom, so wrapped lines are
    // included.
    height += CharacterAt(n - 1)->listBox.bottom - CharacterAt(0)->listBox.top;
}

// Caption: text form -----------------------------------------------------------

std::vector<ParagraphPtr> CCaptionInfo::Paragraphs() const
{
    std::vector<ParagraphPtr> out;
    for (const CaptionNodePtr& c : children_)
        if (auto p = std::dynamic_pointer_cast<CParagraphInfo>(c))
            out.push_back(p);
    return out;
}

// number counts from 1, unlike CharacterAt, which counts from 0.
CParagraphInfo* CCaptionInfo::ParagraphAt(int number) const
{
    if (number < 1 || number > int(children_.size()))
        return nullptr;
    return dynamic_cast<CParagraphInfo*>(children_[size_t(number - 1)].get());
}

// Paragraph ends are not counted. The attribute runs use the same numbering.
int CCaptionInfo::GetCharacterCount() const
{
    int n = 0;
    for (const CaptionNodePtr& p : children_)
        n += static_cast<const CCaptionContainer&>(*p).GetChildCount();
    return n;
}

// The last paragraph gets a line end too. SetText does not turn it into an extra paragraph, so the
// paragraphs survive the way out and back.
QString CCaptionInfo::GetText() const
{
    QString s;
    for (const ParagraphPtr& p : Paragraphs())
        s += p->GetContentText() + QStringLiteral("\r\n");
    return s;
}

// Replaces the content with one paragraph per line. "a\n\nb" gives three paragraphs, the middle
// one empty, while "a\n" gives one. An empty string is ignored and the old text stays.
void CCaptionInfo::SetText(const QString& text)
{
    if (text.isEmpty())
        return;
    children_.clear();
    auto paragraph = std::make_shared<CParagraphInfo>();
    auto endLine = [&] {
        paragraph->parent = this;
        children_.push_back(paragraph);
        paragraph = std::make_shared<CParagraphInfo>();
    };
    // Files and other programs end lines with "\r\n", "\n" or "\r"; a last
    // line without an ending is a line all the same.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // Skips the second half of "\r\n", which would otherwise make an empty paragraph.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endLine();
        } else if (c == u'\n') {
            endLine();
        } else {
            // One character is one UTF-16 unit, so a symbol outside the basic plane takes two.
            // Caret movement and deletion have to keep such pairs together.
            auto ch = std::make_shared<CCharacterInfo>();
            ch->parent = paragraph.get();
            ch->text = QString(c);
            paragraph->Append(ch);
        }
    }
    // Adds the last line if it has no ending. After a final line end the paragraph is empty and is
    // left out.
    if (paragraph->Count() > 0)
        endLine();
    // The caret goes to the start of the last paragraph.
    currentParagraph = GetParagraphCount();
    caretPosition = 1;
}

// Sets bold (0), italic (1) or underline (2) on characters first to last, counted from 1 through
// the whole caption. It only switches flags on, without looking at the selection.
void CCaptionInfo::ApplyAttributeRun(int kind, int first, int last)
{
    if (kind < 0 || kind > 2)
        return;
    // Runs of a file are cut to the characters there are; reversed ones say
    // nothing.
    first = std::max(first, 1);
    last = std::min(last, GetCharacterCount());
    if (first > last)
        return;
    int offset = 0;
    for (const ParagraphPtr& p : Paragraphs()) {
        const int n = p->Count();
        // offset is the number of characters before this paragraph. With "abc" and "de", a run of
        // 3 to 4 gives k = 3 in the first paragraph and, with offset 3, k = 1 in the second: c and
        // d.
        for (int k = std::max(first - offset, 1); k <= std::min(last - offset, n); ++k) {
            CCharacterInfo& c = *p->CharacterAt(k - 1);
            if (kind == 0)
                c.SetBold(1);
            else if (kind == 1)
                c.SetItalic(1);
            else
                c.SetUnderline(1);
        }
        offset += n;
        if (offset >= last)
            break;
    }
}

// Lists positions in ascending order, in the numbering ApplyAttributeRun takes. BuildStyleRuns can
// then shorten the list to runs.
void CCaptionInfo::collect(int CCharacterInfo::*flag, std::vector<int>& out) const
{
    int position = 0;
    for (const ParagraphPtr& p : Paragraphs())
        for (const CharacterPtr& c : p->Characters()) {
            ++position;
            if ((*c).*flag)
                out.push_back(position);
        }
}

void CCaptionInfo::GetBoldPositions(std::vector<int>& out) const
{
    collect(&CCharacterInfo::bold, out);
}
void CCaptionInfo::GetItalicPositions(std::vector<int>& out) const
{
    collect(&CCharacterInfo::italic, out);
}
void CCaptionInfo::GetUnderlinePositions(std::vector<int>& out) const
{
    collect(&CCharacterInfo::underline, out);
}

// Paragraphs without selected characters are left out entirely, and there is no line end after the
// last part.
QString CCaptionInfo::GetSelectedText() const
{
    QStringList parts;
    for (const ParagraphPtr& p : Paragraphs()) {
        const QString s = p->GetSelectedText();
        if (!s.isEmpty())
            parts << s;
    }
    return parts.join(QStringLiteral("\r\n"));
}

// Copies caret and text into new paragraphs owned by this caption. The selection anchor, typing
// flags, scale and layout preset are not taken over.
void CCaptionInfo::CopyFrom(const CCaptionBase& source)
{
    const auto* o = dynamic_cast<const CCaptionInfo*>(&source);
    if (!o || o == this)
        return;
    currentParagraph = o->currentParagraph;
    caretPosition = o->caretPosition;
    std::vector<CaptionNodePtr> copied;
    for (const ParagraphPtr& p : o->Paragraphs()) {
        auto n = std::make_shared<CParagraphInfo>();
        n->parent = this;
        n->CopyFrom(*p);
        copied.push_back(n);
    }
    children_ = std::move(copied);
}

void CCaptionInfo::SetScale(float s)
{
    scale = s;
    // The class name is needed here; a plain SetScale(s) would call this method again without end.
    CCaptionContainer::SetScale(s);
}

// Caption: typing and structure ------------------------------------------------

int CCaptionInfo::keepPairs(int paragraph, int position, int direction) const
{
    const CParagraphInfo* p = ParagraphAt(paragraph);
    // A pair can only be split between two characters, so positions 1 and Count() + 1 are returned
    // as they are.
    if (!p || position < 2 || position > p->Count())
        return position;
    const CCharacterInfo* before = p->CharacterAt(position - 2);
    const CCharacterInfo* after = p->CharacterAt(position - 1);
    // Moves a position out of the middle of a surrogate pair, on by 1 or back by -1. With a letter
    // followed by a pair, position 3 lies inside it and becomes 4 or 2.
    if (before && after && before->IsHighSurrogate() && after->IsLowSurrogate())
        return position + direction;
    return position;
}

// Puts a new character at the caret and moves the caret behind it.
void CCaptionInfo::InsertCharacter(const CCharacterInfo& model)
{
    // An empty caption first needs a paragraph; InsertParagraphBreak makes one and puts the caret
    // at its start.
    if (GetParagraphCount() == 0)
        InsertParagraphBreak();
    CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    caretPosition = std::clamp(caretPosition, 1, p->Count() + 1);
    auto ch = std::make_shared<CCharacterInfo>();
    ch->parent = p;
    ch->CopyFrom(model);
    // Bold, italic and underline come from the typing state, not from the model, so they must be
    // set after CopyFrom.
    ch->bold = typingBold ? 1 : 0;
    ch->italic = typingItalic ? 1 : 0;
    ch->underline = typingUnderline ? 1 : 0;
    p->Insert(caretPosition, ch);
    caretPosition += 1;
}

// Splits the current paragraph at the caret: "abcd" with the caret at 3 becomes "ab" and "cd",
// with the caret at the start of the second. In an empty caption it just creates the first
// paragraph.
void CCaptionInfo::InsertParagraphBreak()
{
    auto created = std::make_shared<CParagraphInfo>();
    created->parent = this;
    if (GetParagraphCount() == 0) {
        children_.push_back(created);
        currentParagraph = caretPosition = 1;
        return;
    }
    currentParagraph = std::clamp(currentParagraph, 1, GetParagraphCount());
    CParagraphInfo* p = CurrentParagraph();
    caretPosition = std::clamp(caretPosition, 1, p->Count() + 1);
    std::vector<CaptionNodePtr> moved;
    // The tail is copied before it is erased, since the copied pointers keep the characters alive.
    // At the paragraph's end the range is empty and both calls do nothing.
    p->CopyRange(caretPosition - 1, p->Count() - 1, moved);
    p->EraseRange(caretPosition - 1, p->Count() - 1);
    for (CaptionNodePtr& c : moved)
        created->Append(std::move(c));
    Insert(currentParagraph + 1, created);
    currentParagraph += 1;
    caretPosition = 1;
}

// Removes the character before the caret or, at a paragraph's start, joins the paragraph to the
// previous one. At the start of the caption nothing happens.
void CCaptionInfo::Backspace()
{
    CParagraphInfo* p = CurrentParagraph();
    if (currentParagraph < 1 || !p)
        return;
    const int n = p->Count();
    caretPosition = std::clamp(caretPosition, 1, n + 1);
    if (n > 0 && caretPosition > 1) {
        // Read before the removal, because the character may be gone afterwards. If it was the
        // second half of a pair, the first half goes as well.
        const bool low = p->CharacterAt(caretPosition - 2)->IsLowSurrogate();
        p->RemoveAt(caretPosition - 2);
        caretPosition -= 1;
        if (low && caretPosition >= 2 && p->CharacterAt(caretPosition - 2)->IsHighSurrogate()) {
            p->RemoveAt(caretPosition - 2);
            caretPosition -= 1;
        }
        return;
    }
    if (currentParagraph == 1)
        return;
    CParagraphInfo* previous = ParagraphAt(currentParagraph - 1);
    // Set before the characters are appended, so the caret ends up at the joint: "ab" and "cd"
    // become "abcd" with the caret at 3.
    caretPosition = previous->Count() + 1;
    if (n > 0) {
        std::vector<CaptionNodePtr> moved;
        p->CopyRange(0, n - 1, moved);
        for (CaptionNodePtr& c : moved)
            previous->Append(std::move(c));
    }
    // RemoveAt counts from 0, so this index is the current paragraph. It goes only after its
    // characters have moved over.
    RemoveAt(currentParagraph - 1);
    currentParagraph -= 1;
}

// False at the end of a paragraph, so DeleteForward does not join the next paragraph.
bool CCaptionInfo::CanDeleteForward() const
{
    const CParagraphInfo* p = CurrentParagraph();
    return p && caretPosition >= 1 && caretPosition <= p->Count();
}

void CCaptionInfo::DeleteForward()
{
    if (!CanDeleteForward())
        return;
    CParagraphInfo* p = CurrentParagraph();
    const bool high = p->CharacterAt(caretPosition - 1)->IsHighSurrogate();
    p->RemoveAt(caretPosition - 1);
    // The next character has moved up to the same index, so the caret stays and the other half of
    // a pair is found there.
    if (high && caretPosition <= p->Count() && p->CharacterAt(caretPosition - 1)->IsLowSurrogate())
        p->RemoveAt(caretPosition - 1);
}

// Deletes from character i1 of paragraph p1 to character i2 of p2, both included and counted from
// 1. These are character numbers, not caret positions: in "abcd", 2 to 3 leaves "ad" with the
// caret at 2.
void CCaptionInfo::DeleteRange(int p1, int i1, int p2, int i2)
{
    if (p1 < 1 || i1 < 1 || p2 < 1)
        return;
    p2 = std::min(p2, GetParagraphCount());
    CParagraphInfo* first = ParagraphAt(p1);
    if (!first || p2 < p1)
        return;
    if (p1 == p2) {
        i2 = std::min(i2, first->Count());
        if (i2 < i1)
            return;
        first->EraseRange(i1 - 1, i2 - 1);
        // A paragraph emptied this way is removed and the caret goes to the end of the one before
        // it. The first paragraph stays, even when empty.
        if (first->Count() == 0 && p1 > 1) {
            RemoveAt(p1 - 1);
            currentParagraph = p1 - 1;
            caretPosition = ParagraphAt(p1 - 1)->Count() + 1;
        } else if (first->Count() == 0) {
            currentParagraph = caretPosition = 1;
        } else {
            currentParagraph = p1;
            caretPosition = std::min(i1, first->Count() + 1);
        }
        return;
    }
    CParagraphInfo* last = ParagraphAt(p2);
    std::vector<CaptionNodePtr> kept;
    // What follows i2 in the last paragraph is kept and appended to the first. Deleting from (1,
    // 3) to (2, 1) in "abc" and "def" leaves "abef" with the caret at 3.
    last->CopyRange(std::max(i2, 0), last->Count() - 1, kept);
    first->EraseRange(i1 - 1, first->Count() - 1);
    for (CaptionNodePtr& c : kept)
        first->Append(std::move(c));
    // As indices from 0 these are paragraphs p1 + 1 to p2, whose remaining characters were taken
    // over above.
    children_.erase(children_.begin() + p1, children_.begin() + p2);
    currentParagraph = p1;
    caretPosition = std::min(i1, first->Count() + 1);
}

void CCaptionInfo::DeleteSelection()
{
    if (!HasSelection())
        return;
    // The selection bounds are character numbers from 1, which is what DeleteRange expects. What
    // lies between the first and last selected character goes too, selected or not.
    DeleteRange(FirstSelectedParagraph(), FirstSelectedCharacter(), LastSelectedParagraph(), LastSelectedCharacter());
}

// Caption: selection -------------------------------------------------------------

template <typename Apply>
void CCaptionInfo::forSelectionRange(int p1, int c1, int p2, int c2, Apply apply)
{
    if (p1 < 1 || p2 < 1)
        return;
    // The ends may come in either order, as when a selection is drawn upwards.
    if (p2 < p1) {
        std::swap(p1, p2);
        std::swap(c1, c2);
    }
    if (p1 == p2) {
        // Turns caret positions into inclusive indices from 0: carets 2 and 5 enclose indices 1 to
        // 3. Equal carets give a reversed range, which the paragraph ignores.
        if (CParagraphInfo* p = ParagraphAt(p1))
            apply(*p, std::min(c1, c2) - 1, std::max(c1, c2) - 2);
        return;
    }
    for (int k = p1; k <= p2; ++k) {
        CParagraphInfo* p = ParagraphAt(k);
        if (!p)
            break;
        // The first paragraph runs from its caret to the end, the last from its start to its
        // caret, and those between are covered whole.
        const int from = k == p1 ? c1 - 1 : 0;
        const int to = k == p2 ? c2 - 2 : p->Count() - 1;
        apply(*p, from, to);
    }
}

void CCaptionInfo::SelectRange(int p1, int c1, int p2, int c2, int value)
{
    forSelectionRange(p1, c1, p2, c2,
                      [value](CParagraphInfo& p, int first, int last) { p.SetSelectedRange(first, last, value); });
}

// Turns the flag of each character in the range around, so a second call with the same range
// restores it.
void CCaptionInfo::ToggleSelection(int p1, int c1, int p2, int c2)
{
    forSelectionRange(p1, c1, p2, c2,
                      [](CParagraphInfo& p, int first, int last) { p.ToggleSelectedRange(first, last); });
}

// Without a selection this gives the last paragraph's number, whereas LastSelectedParagraph gives
// 0. Check HasSelection first, as DeleteSelection does.
int CCaptionInfo::FirstSelectedParagraph() const
{
    for (int k = 1; k <= GetParagraphCount(); ++k)
        if (ParagraphAt(k)->HasSelection())
            return k;
    return GetParagraphCount();
}

int CCaptionInfo::FirstSelectedCharacter() const
{
    const CParagraphInfo* p = ParagraphAt(FirstSelectedParagraph());
    if (!p)
        return 0;
    int first = 0, last = 0;
    return p->GetSelectedSpan(first, last) ? first : p->Count();
}

int CCaptionInfo::LastSelectedParagraph() const
{
    for (int k = GetParagraphCount(); k >= 1; --k)
        if (ParagraphAt(k)->HasSelection())
            return k;
    return 0;
}

int CCaptionInfo::LastSelectedCharacter() const
{
    const CParagraphInfo* p = ParagraphAt(LastSelectedParagraph());
    int first = 0, last = 0;
    return p && p->GetSelectedSpan(first, last) ? last : 0;
}

// Both numbers count from 1; a place outside the text gives 0.
int CCaptionInfo::IsCharacterSelected(int paragraph, int index) const
{
    const CParagraphInfo* p = ParagraphAt(paragraph);
    const CCharacterInfo* c = p ? p->CharacterAt(index - 1) : nullptr;
    return c ? c->selected : 0;
}

bool CCaptionInfo::SelectionHasNonBold() const
{
    const auto ps = Paragraphs();
    return std::any_of(ps.begin(), ps.end(), [](const ParagraphPtr& p) { return p->SelectionHasNonBold(); });
}
bool CCaptionInfo::SelectionHasNonItalic() const
{
    const auto ps = Paragraphs();
    return std::any_of(ps.begin(), ps.end(), [](const ParagraphPtr& p) { return p->SelectionHasNonItalic(); });
}
bool CCaptionInfo::SelectionHasNonUnderlined() const
{
    const auto ps = Paragraphs();
    return std::any_of(ps.begin(), ps.end(), [](const ParagraphPtr& p) { return p->SelectionHasNonUnderlined(); });
}

// Caption: caret -------------------------------------------------------------------

void CCaptionInfo::SetCaret(int paragraph, int position)
{
    // Sets the anchor along with the caret. The Move methods change the caret alone and leave the
    // anchor where it was.
    currentParagraph = anchorParagraph = paragraph;
    caretPosition = anchorPosition = position;
}

void CCaptionInfo::PlaceCaretAt(QPoint point)
{
    const CaptionHit hit = HitTest(point);
    // A hit in the middle of a surrogate pair is moved behind the pair.
    SetCaret(hit.place.paragraph, keepPairs(hit.place.paragraph, hit.place.position, 1));
    // New text continues the style of the character before the caret; at a paragraph's start the
    // caption's own style applies.
    if (HasCharacterBeforeCaret()) {
        typingBold = GetBoldBeforeCaret();
        typingItalic = GetItalicBeforeCaret();
        typingUnderline = GetUnderlineBeforeCaret();
    } else {
        typingBold = styleBold;
        typingItalic = styleItalic;
        typingUnderline = styleUnderline;
    }
}

void CCaptionInfo::MoveLeft()
{
    if (currentParagraph < 1 || (currentParagraph == 1 && caretPosition <= 1))
        return;
    // From a paragraph's start the caret goes to the end of the previous paragraph, which takes
    // one step of its own.
    if (caretPosition <= 1) {
        currentParagraph -= 1;
        caretPosition = ParagraphAt(currentParagraph)->Count() + 1;
        return;
    }
    // The step may land inside a surrogate pair; direction -1 then takes it before the pair.
    caretPosition = keepPairs(currentParagraph, caretPosition - 1, -1);
}

void CCaptionInfo::MoveRight()
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    if (caretPosition >= p->Count() + 1) {
        if (currentParagraph < GetParagraphCount()) {
            currentParagraph += 1;
            caretPosition = 1;
        }
        return;
    }
    caretPosition = keepPairs(currentParagraph, caretPosition + 1, 1);
}

void CCaptionInfo::MoveUp(QPoint point)
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    // The caret is in the paragraph's first line, so the search continues in the paragraph above,
    // from its end backwards. In the first paragraph the caret stays.
    if (GetCaretRect().top <= p->box.top) {
        if (currentParagraph == 1)
            return;
        currentParagraph -= 1;
        p = CurrentParagraph();
        caretPosition = p->Count() + 1;
    }
    caretPosition = p->Count() == 0 ? 1 : keepPairs(currentParagraph, p->MoveUp(caretPosition, point), 1);
}

void CCaptionInfo::MoveDown(QPoint point)
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    // Another line follows within the paragraph. Otherwise the next paragraph is searched from its
    // start, and in the last one the caret stays.
    if (GetCaretRect().bottom < p->box.bottom) {
        caretPosition = p->MoveDown(caretPosition, point);
    } else {
        if (currentParagraph >= GetParagraphCount())
            return;
        currentParagraph += 1;
        p = CurrentParagraph();
        caretPosition = p->MoveDown(1, point);
    }
    caretPosition = keepPairs(currentParagraph, caretPosition, 1);
}

void CCaptionInfo::MoveLineHome(QPoint point)
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    // The first character whose top is not above the point starts the line. With line tops at 0
    // and 20, a caret point in the second line has y 19; cut(19.5) is 19 as well, so the second
    // line's first character matches.
    for (int i = 0; i < p->Count(); ++i)
        if (cut(p->CharacterAt(i)->layoutBox.top - 0.5f) >= point.y()) {
            caretPosition = i + 1;
            return;
        }
    caretPosition = 1;
}

void CCaptionInfo::MoveLineEnd(QPoint point)
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    if (p->Count() == 0) {
        caretPosition = 1;
        return;
    }
    if (caretPosition >= p->Count() + 1)
        return;
    // Looks for the first character of the next line. The place before it is also the end of this
    // line, and GetCaretPoint draws it at the right edge of the character before. Without a next
    // line the paragraph's end is used.
    for (int k = std::max(caretPosition - 1, 1); k <= p->Count(); ++k)
        if (point.y() < cut(p->CharacterAt(k - 1)->layoutBox.top - 0.5f)) {
            caretPosition = keepPairs(currentParagraph, k, 1);
            return;
        }
    caretPosition = p->Count() + 1;
}

void CCaptionInfo::MoveWordLeft()
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p || (currentParagraph == 1 && caretPosition <= 1))
        return;
    if (caretPosition <= 1) {
        currentParagraph -= 1;
        caretPosition = ParagraphAt(currentParagraph)->Count() + 1;
        return;
    }
    // The last space among the characters before the one left of the caret
    // that ends a run of spaces.
    const int n = p->Count();
    // Starts one character further left, so that the caret always moves. In "ab cd" with the caret
    // at 5, k = 3 is the space before c and the caret goes to 4; from there no space is left and
    // it goes to 1.
    for (int k = std::min(caretPosition - 2, n); k >= 1; --k) {
        if (!p->CharacterAt(k - 1)->IsSpace())
            continue;
        if (k == n || !p->CharacterAt(k)->IsSpace()) {
            caretPosition = k + 1;
            return;
        }
    }
    caretPosition = 1;
}

void CCaptionInfo::MoveWordRight()
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return;
    const int n = p->Count();
    if (caretPosition >= n + 1) {
        if (currentParagraph < GetParagraphCount()) {
            currentParagraph += 1;
            caretPosition = 1;
        }
        return;
    }
    for (int k = std::max(caretPosition, 1); k <= n; ++k) {
        if (!p->CharacterAt(k - 1)->IsSpace())
            continue;
        // Only the last space of a run counts, so the caret stops at the next word's start: in "ab
        // cd" it goes from 1 to 4.
        if (k == n || !p->CharacterAt(k)->IsSpace()) {
            caretPosition = k + 1;
            return;
        }
    }
    caretPosition = n + 1;
}

void CCaptionInfo::MoveParagraph(bool up)
{
    if (!CurrentParagraph())
        return;
    if (up) {
        // Up first goes to the start of the current paragraph, and only from there to the previous
        // one. Down goes to the next paragraph's start or, in the last one, to its end.
        if (caretPosition == 1 && currentParagraph > 1)
            currentParagraph -= 1;
        caretPosition = 1;
    } else if (currentParagraph < GetParagraphCount()) {
        currentParagraph += 1;
        caretPosition = 1;
    } else {
        caretPosition = CurrentParagraph()->Count() + 1;
    }
}

void CCaptionInfo::MoveToStart()
{
    currentParagraph = 1;
    caretPosition = 1;
}

// Paragraph 0 marks an empty caption, since paragraphs count from 1.
CaptionPlace CCaptionInfo::GetEndPlace() const
{
    const int count = GetParagraphCount();
    if (count == 0)
        return {0, 1};
    return {count, ParagraphAt(count)->Count() + 1};
}

void CCaptionInfo::MoveToEnd()
{
    const CaptionPlace end = GetEndPlace();
    currentParagraph = end.paragraph;
    caretPosition = end.position;
}

bool CCaptionInfo::IsEndPlace(int paragraph, int position) const
{
    const int count = GetParagraphCount();
    return count > 0 && paragraph == count && position >= ParagraphAt(count)->Count() + 1;
}

bool CCaptionInfo::IsSpaceBeforeCaret() const
{
    const CParagraphInfo* p = CurrentParagraph();
    const CCharacterInfo* c = p && caretPosition >= 2 ? p->CharacterAt(caretPosition - 2) : nullptr;
    return c && c->IsSpace();
}

bool CCaptionInfo::HasCharacterBeforeCaret() const
{
    return CurrentParagraph() && caretPosition > 1;
}

namespace {
int flagBeforeCaret(const CCaptionInfo& caption, int CCharacterInfo::*flag)
{
    const CParagraphInfo* p = caption.CurrentParagraph();
    // With the caret at a paragraph's start the index is -1, CharacterAt gives null and the flag
    // counts as off.
    const CCharacterInfo* c = p ? p->CharacterAt(caption.caretPosition - 2) : nullptr;
    return c ? (*c).*flag : 0;
}
} // namespace

int CCaptionInfo::GetBoldBeforeCaret() const
{
    return flagBeforeCaret(*this, &CCharacterInfo::bold);
}
int CCaptionInfo::GetItalicBeforeCaret() const
{
    return flagBeforeCaret(*this, &CCharacterInfo::italic);
}
int CCaptionInfo::GetUnderlineBeforeCaret() const
{
    return flagBeforeCaret(*this, &CCharacterInfo::underline);
}

// Caption: geometry ------------------------------------------------------------------

CaptionHit CCaptionInfo::HitTest(QPoint point) const
{
    CaptionHit hit;
    const int x = point.x(), y = point.y();
    for (int k = 1; k <= GetParagraphCount(); ++k) {
        const CParagraphInfo& p = *ParagraphAt(k);
        const TRect& b = p.box;
        // Set before the height test, so a point outside the paragraphs' heights leaves the last
        // paragraph's end as the result.
        hit.place = {k, p.Count() + 1};
        if (y < b.top || y > b.bottom)
            continue;
        const int n = p.Count();
        if (n == 0) {
            hit.place.position = 1;
            hit.caretPoint = QPoint(b.left, b.top);
            return hit;
        }
        auto holds = [y](const CaptionBox& c) { return c.top <= y && y <= c.bottom; };
        const CaptionBox first = p.GetCharacterBox(0), last = p.GetCharacterBox(n - 1);
        // The left half of the first character, or anything left of it in that line, is the
        // paragraph's start.
        if (holds(first) && x <= mid(first)) {
            hit.place.position = 1;
            hit.caretPoint = leftTop(first);
            return hit;
        }
        // A single character whose left half was missed needs no further search; the place is
        // behind it.
        if ((holds(last) && x >= mid(last)) || n == 1) {
            hit.place.position = n + 1;
            hit.caretPoint = rightTop(last);
            return hit;
        }
        // The answer if the loop finds nothing: the place before the last character. With two
        // characters the loop does not run, and a point between their middles ends here.
        hit.caretPoint = leftTop(last);
        for (int i = 1; i <= n - 2; ++i) {
            const CaptionBox c = p.GetCharacterBox(i);
            if (!holds(c))
                continue;
            // A point left of a character's middle belongs to the place before it; this also
            // covers the space left of a wrapped line.
            if (x <= mid(c)) {
                hit.place.position = i + 1;
                hit.caretPoint = leftTop(c);
                return hit;
            }
            const CaptionBox a = p.GetCharacterBox(i + 1);
            if (a.top >= c.bottom) {
                hit.place.position = i + 1;
                hit.caretPoint = rightTop(c);
                return hit;
            }
            // Between the middles of two neighbours the place lies between them, so x need not hit
            // either box exactly.
            if (x <= mid(a)) {
                hit.place.position = i + 2;
                hit.caretPoint = rightTop(c);
                return hit;
            }
        }
        hit.place.position = n;
        return hit;
    }
    // Below (or above) every paragraph: the end of the caption.
    const int count = GetParagraphCount();
    if (count == 0)
        return hit;
    const CParagraphInfo& p = *ParagraphAt(count);
    const TRect& b = p.box;
    if (p.Count() > 0) {
        hit.caretPoint = rightTop(p.GetCharacterBox(p.Count() - 1));
    } else {
        int cx = b.left;
        if (layoutPreset == 0)
            cx = (b.right - b.left - GetWidestLine()) / 2;
        else if (layoutPreset == 2)
            cx = b.left + (b.right - b.left) / 2;
        else if (layoutPreset == 3)
            cx = b.right;
        hit.caretPoint = QPoint(cx, b.top);
    }
    return hit;
}

// Gives the left edge for preset 1, the right edge for 3 and the middle otherwise, as an empty
// paragraph has no character to place the caret by.
int CCaptionInfo::EmptyLineCaretX(const TRect& r) const
{
    if (layoutPreset == 1)
        return r.left;
    if (layoutPreset == 3)
        return r.right;
    return r.left + (r.right - r.left) / 2;
}

QPoint CCaptionInfo::GetCaretPoint(const TRect& r) const
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return QPoint(EmptyLineCaretX(r), 0);
    if (p->Count() == 0)
        return QPoint(EmptyLineCaretX(r), p->box.top);
    // At a paragraph's start there is no character before the caret: its
    // first character's left edge marks the place.
    if (caretPosition <= 1)
        return leftTop(p->GetCharacterBox(0));
    // Uses the character before the caret, so at a line wrap the caret shows at the end of the
    // upper line.
    return rightTop(p->GetCharacterBox(caretPosition - 2));
}

TRect CCaptionInfo::GetCaretRect() const
{
    const CParagraphInfo* p = CurrentParagraph();
    if (!p)
        return {};
    if (p->Count() == 0)
        return p->box;
    // This is the box of the character after the caret, or of the last one at the paragraph's end.
    // MoveUp and MoveDown use it to tell the caret's line.
    const CaptionBox b = p->GetCharacterBox(caretPosition - 1);
    return TRect(int(b.left - 0.5f), int(b.top - 0.5f), int(b.right + 0.5f), int(b.bottom + 0.5f));
}

int CCaptionInfo::GetContentBottom() const
{
    const int count = GetParagraphCount();
    return count > 0 ? ParagraphAt(count)->box.bottom : 0;
}

int CCaptionInfo::GetWidestLine() const
{
    int widest = 0;
    for (int k = 1; k <= GetParagraphCount(); ++k)
        widest = std::max(widest, ParagraphAt(k)->GetWidestLine());
    return widest;
}

void CCaptionInfo::GetSelectionRects(std::vector<CaptionBox>& out) const
{
    for (int k = 1; k <= GetParagraphCount(); ++k)
        ParagraphAt(k)->CollectSelectionRects(out);
}

void CCaptionInfo::MeasureForList(int& height, const TRect& r, const QFont& font)
{
    // height is passed twice: by value as the y at which the paragraph starts, and by reference to
    // be increased. The paragraphs thus stack up, and the caller gets the total.
    for (int k = 1; k <= GetParagraphCount(); ++k)
        ParagraphAt(k)->MeasureForList(height, height, r, font);
}

// Decides whether a wrapped character takes its whole word along, and if so sets k back to the
// word's start.
bool WrapWordFromLastSpace(const CParagraphInfo& p, int& k, int lastSpace, bool& spaceSeen)
{
    if (k > 0 && p.CharacterAt(k - 1)->IsSpace()) {
        // The space ended the line; it no longer pulls a later word down.
        spaceSeen = false;
        return false;
    }
    // Without a space in the line the word fills it alone and is broken at this character.
    if (!spaceSeen || k == 0)
        return false;
    // Clearing spaceSeen lets the word move down only once. Without that, a word wider than the
    // row would be sent back again and again and the caller's loop would not end.
    k = lastSpace + 1;
    spaceSeen = false;
    return true;
}

// Joins neighbouring positions into first and last pairs: 1, 2, 3, 7 gives (1, 3) and (7, 7). The
// positions must be in ascending order for the runs to be complete.
std::vector<std::pair<int, int>> BuildStyleRuns(const std::vector<int>& positions)
{
    std::vector<std::pair<int, int>> runs;
    for (int p : positions) {
        if (!runs.empty() && runs.back().second + 1 == p)
            runs.back().second = p;
        else
            runs.emplace_back(p, p);
    }
    return runs;
}
