#pragma once

#include <QString>

// Word and paragraph boundaries of the text box.  Only " " and "\n"
// separate; positions are UTF-16 positions 0..length.
namespace TextWordBounds {

// The start of the word before a (the line start when that is later).
int FindWordStart(const QString& text, int a);
// The end of the word at a with its trailing spaces, or the next line
// break when that comes first.
int FindWordEnd(const QString& text, int a);
// The start of the paragraph before a; at a paragraph's start, the start
// of the previous one.
int ParagraphStart(const QString& text, int a);
// After the next "\n" at or after a, or the length.
int NextParagraph(const QString& text, int a);

} // namespace TextWordBounds
