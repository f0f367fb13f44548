#pragma once

#include "commands/CCommand.h"

#include <QString>

// Where an edit leaves the text: its plain text, the caret as an offset into
// it (-1: at the end) and the number of paragraphs holding it.
struct TypingState {
    QString text;
    int caret = -1;
    int paragraphs = 1;
};

// What the history reads of the caption and text editors' typing commands
// to fold a run of typing into one undo step.  The caption command
// ("EditCaptionInfo") and the text command ("EditTextContent") derive from
// it.
class CTypedTextEdit : public CCommand {
public:
    // Caption editor: 0 a character or Enter typed with nothing selected,
    // 5 a character typed over a selection, 1 Backspace over one character,
    // 6 Backspace over a selection.  Text editor: 0 a typed character or
    // Enter, 1 Backspace; its keyboard commands use 2 and 4.
    virtual int EditKind() const = 0;
    // The plain text after the edit.
    virtual QString AfterText() const = 0;
    // The text and caret before and after the edit, for the caption rule,
    // which follows the caret and the paragraph breaks.
    virtual TypingState TypingAfter() const { return {AfterText()}; }
    virtual TypingState TypingBefore() const { return TypingAfter(); }
    // This, the last undo entry, takes the newer edit's after state (the
    // text command also its selection after the edit); its before state
    // and kind stay.
    virtual void TakeAfterState(const CTypedTextEdit& newer) = 0;
    // Edits fold only while they are of the same element and came from the
    // same editor window.
    virtual const void* EditTarget() const { return nullptr; }
    virtual const void* EditSource() const { return nullptr; }
    bool SameTargetAs(const CTypedTextEdit& newer) const
    {
        return EditTarget() == newer.EditTarget() && EditSource() == newer.EditSource();
    }
};

namespace TypingMerge {

// The newer text is the last one, or the last one with one more character
// typed, compared without regard to case.
bool ContinuesTyping(const QString& lastText, const QString& newText);
// The newer text is the last one with one more character (a surrogate pair
// counts as one) typed at the last caret, which it leaves just after it;
// compared without regard to case.
bool TypesOneCharacterAtCaret(const TypingState& last, const TypingState& next);
// A caption edit folds into the last one: a character typed (kind 0) at the
// caret the last typing step (kinds 0, or a run begun over a selection, 5)
// left, anywhere in the text, or the same text in other letter cases; or
// one more single Backspace after a single Backspace.  A paragraph break is a step of its own: it folds into nothing
// and nothing folds into it.
bool CaptionEditsMerge(int lastKind, const TypingState& lastBefore, const TypingState& lastAfter, int newKind,
                       const TypingState& newAfter);
// A text edit folds into the last one: typing that continues typing, or a
// Backspace after a Backspace.
bool TextEditsMerge(int lastKind, const QString& lastText, int newKind, const QString& newText);

} // namespace TypingMerge
