#include "commands/TypedTextEdit.h"

namespace TypingMerge {

bool ContinuesTyping(const QString& lastText, const QString& newText)
{
    if (lastText.compare(newText, Qt::CaseInsensitive) == 0)
        return true;
    return !newText.isEmpty() && lastText.compare(newText.left(newText.size() - 1), Qt::CaseInsensitive) == 0;
}

bool TypesOneCharacterAtCaret(const TypingState& last, const TypingState& next)
{
    const qsizetype at = last.caret < 0 ? last.text.size() : last.caret;
    const qsizetype added = next.text.size() - last.text.size();
    if (at > last.text.size() || (added != 1 && added != 2))
        return false;
    if (added == 2 && !(next.text[at].isHighSurrogate() && next.text[at + 1].isLowSurrogate()))
        return false;
    const qsizetype nextCaret = next.caret < 0 ? next.text.size() : next.caret;
    if (nextCaret != at + added)
        return false;
    return QString(next.text).remove(at, added).compare(last.text, Qt::CaseInsensitive) == 0;
}

bool CaptionEditsMerge(int lastKind, const TypingState& lastBefore, const TypingState& lastAfter, int newKind,
                       const TypingState& newAfter)
{
    if (lastKind == 1 && newKind == 1)
        return true;
    if ((lastKind != 0 && lastKind != 5) || newKind != 0)
        return false;
    // The first character typed into a caption without paragraphs makes
    // its first paragraph; any other new paragraph is a break.
    const bool lastBroke = lastBefore.paragraphs > 0 && lastAfter.paragraphs > lastBefore.paragraphs;
    if (lastBroke || newAfter.paragraphs != lastAfter.paragraphs)
        return false;
    // Letters that changed only their case keep the run.
    if (lastAfter.text.compare(newAfter.text, Qt::CaseInsensitive) == 0)
        return true;
    return TypesOneCharacterAtCaret(lastAfter, newAfter);
}

bool TextEditsMerge(int lastKind, const QString& lastText, int newKind, const QString& newText)
{
    if (lastKind != 0)
        return lastKind == 1 && newKind == 1;
    if (newKind != 0)
        return false;
    return ContinuesTyping(lastText, newText);
}

} // namespace TypingMerge
