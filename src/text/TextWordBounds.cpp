/*
 * Scans a string for spaces and line breaks and returns the nearest boundary before or after a
 * position. The functions keep no state; the backward ones scan from the start of the text up to
 * the position.
 */
#include "text/TextWordBounds.h"

#include <algorithm>

namespace TextWordBounds {

int FindWordStart(const QString& text, int a)
{
    const int length = int(text.size());
    int w = 0;
    // Only a space followed by a non-space opens a word, so a run of spaces counts once: in "ab
    // cd" from 6, w ends at 4.
    for (int s = int(text.indexOf(u' ')); s >= 0 && s + 1 < a; s = int(text.indexOf(u' ', s + 1))) {
        if (s + 1 < length && text[s + 1] != u' ')
            w = s + 1;
        else if (s + 1 >= length)
            w = length;
    }
    int l = 0;
    for (int n = int(text.indexOf(u'\n')); n >= 0 && n + 1 < a; n = int(text.indexOf(u'\n', n + 1)))
        l = n + 1;
    return std::max(w, l);
}

int FindWordEnd(const QString& text, int a)
{
    const int length = int(text.size());
    int c = a;
    if (const int space = int(text.indexOf(u' ', a)); space >= 0) {
        c = space + 1;
        while (c < length && text[c] == u' ')
            ++c;
    }
    const int found = int(text.indexOf(u'\n', a));
    const int b = found >= 0 ? found : a;
    // c is still a when no space follows; then the next line break or the text's end decides.
    if (a < c)
        return a < b && b <= c ? b : c;
    return b > a ? b : length;
}

int ParagraphStart(const QString& text, int a)
{
    int start = 0;
    for (int n = int(text.indexOf(u'\n')); n >= 0 && n + 1 < a; n = int(text.indexOf(u'\n', n + 1)))
        start = n + 1;
    return start;
}

int NextParagraph(const QString& text, int a)
{
    const int n = int(text.indexOf(u'\n', a));
    return n >= 0 ? n + 1 : int(text.size());
}

} // namespace TextWordBounds
