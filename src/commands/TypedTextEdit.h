#pragma once

#include "commands/CCommand.h"

#include <QString>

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
// A caption edit folds into the last one: typing (kind 0) that continues a
// typing step (kinds 0, or a run begun over a selection, 5), or one more
// single Backspace after a single Backspace.  The texts are plain, without
// paragraph breaks, so Enter keeps a run going; a character typed anywhere
// but at the end of the text starts a new step.
bool CaptionEditsMerge(int lastKind, const QString& lastText, int newKind, const QString& newText);
// A text edit folds into the last one: typing that continues typing, or a
// Backspace after a Backspace.
bool TextEditsMerge(int lastKind, const QString& lastText, int newKind, const QString& newText);

} // namespace TypingMerge
