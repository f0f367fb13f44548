/*
 * Decides from the kinds of two edits and the texts they left whether the newer one folds into the
 * last undo step.
 */
#include "commands/TypedTextEdit.h"

namespace TypingMerge {

bool ContinuesTyping(const QString& lastText, const QString& newText)
{
    if (lastText.compare(newText, Qt::CaseInsensitive) == 0)
        return true;
    // "Hel" followed by "Hell" continues, as dropping the last character gives "Hel" again; "Hxel"
    // does not.
    return !newText.isEmpty() && lastText.compare(newText.left(newText.size() - 1), Qt::CaseInsensitive) == 0;
}

bool CaptionEditsMerge(int lastKind, const QString& lastText, int newKind, const QString& newText)
{
    if ((lastKind == 0 || lastKind == 5) && newKind == 0)
        return ContinuesTyping(lastText, newText);
    return lastKind == 1 && newKind == 1;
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
