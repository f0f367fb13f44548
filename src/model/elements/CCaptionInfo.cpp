#include "model/elements/CCaptionInfo.h"

#include <QStringList>
#include <algorithm>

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

void CCaptionContainer::SetSelected(int flag)
{
    for (const CaptionNodePtr& c : children_)
        c->SetSelected(flag);
}

template <typename Apply>
void CCaptionContainer::forStyle(Apply apply)
{
    for (const CaptionNodePtr& c : children_)
        if (c->IsContainer() || c->IsSelected())
            apply(*c);
}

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

QString CCaptionContainer::GetContentText() const
{
    QString s;
    for (const CaptionNodePtr& c : children_)
        s += c->GetContentText();
    return s;
}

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

std::vector<CharacterPtr> CParagraphInfo::Characters() const
{
    std::vector<CharacterPtr> out;
    for (const CaptionNodePtr& c : children_)
        if (auto ch = std::dynamic_pointer_cast<CCharacterInfo>(c))
            out.push_back(ch);
    return out;
}

QString CParagraphInfo::GetSelectedText() const
{
    QString s;
    for (const CharacterPtr& c : Characters())
        if (c->selected)
            s += c->text;
    return s;
}

void CParagraphInfo::CopyFrom(const CCaptionBase& source)
{
    const auto* o = dynamic_cast<const CParagraphInfo*>(&source);
    if (!o || o == this)
        return;
    std::vector<CaptionNodePtr> copied;
    for (const CharacterPtr& c : o->Characters()) {
        auto n = std::make_shared<CCharacterInfo>();
        n->CopyFrom(*c);
        copied.push_back(n);
    }
    children_ = std::move(copied);
}

void CParagraphInfo::DeleteSelected()
{
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](const CaptionNodePtr& c) { return c->IsSelected() != 0; }),
                    children_.end());
}

std::vector<ParagraphPtr> CCaptionInfo::Paragraphs() const
{
    std::vector<ParagraphPtr> out;
    for (const CaptionNodePtr& c : children_)
        if (auto p = std::dynamic_pointer_cast<CParagraphInfo>(c))
            out.push_back(p);
    return out;
}

int CCaptionInfo::GetCharacterCount() const
{
    int n = 0;
    for (const ParagraphPtr& p : Paragraphs())
        n += p->GetChildCount();
    return n;
}

QString CCaptionInfo::GetText() const
{
    QString s;
    for (const ParagraphPtr& p : Paragraphs())
        s += p->GetContentText() + QStringLiteral("\r\n");
    return s;
}

void CCaptionInfo::SetText(const QString& text)
{
    if (text.isEmpty())
        return;
    QString chars = text;
    const int breaks = int(chars.count(u'\n'));
    chars.remove(u'\n');
    children_.clear();
    for (int i = 0; i < breaks; ++i)
        children_.push_back(std::make_shared<CParagraphInfo>());
    currentParagraph = breaks;
    caretPosition = 1;
    qsizetype i = 0;
    for (const ParagraphPtr& p : Paragraphs()) {
        int insertAt = 1;
        while (i < chars.size()) {
            const QChar c = chars[i++];
            if (c == u'\r')
                break;
            auto ch = std::make_shared<CCharacterInfo>();
            ch->text = QString(c);
            p->Insert(insertAt++, ch);
        }
    }
    // Text after the last line feed has no paragraph and is not taken.
}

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
        const std::vector<CharacterPtr> chars = p->Characters();
        const int n = int(chars.size());
        for (int k = std::max(first - offset, 1); k <= std::min(last - offset, n); ++k) {
            CCharacterInfo& c = *chars[size_t(k - 1)];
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

void CCaptionInfo::DeleteSelection()
{
    for (const ParagraphPtr& p : Paragraphs())
        p->DeleteSelected();
    // The caret stays on a paragraph that exists, within its characters.
    const int count = GetParagraphCount();
    currentParagraph = std::min(currentParagraph, count);
    if (currentParagraph < 1 && count > 0)
        currentParagraph = 1;
    const int chars = currentParagraph > 0 ? Paragraphs()[size_t(currentParagraph - 1)]->GetChildCount() : 0;
    caretPosition = std::clamp(caretPosition, 1, chars + 1);
    anchorParagraph = anchorPosition = -1;
}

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
        n->CopyFrom(*p);
        copied.push_back(n);
    }
    children_ = std::move(copied);
}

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
