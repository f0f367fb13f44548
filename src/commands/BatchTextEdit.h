#pragma once

#include "commands/TextCommands.h"

#include <functional>
#include <vector>

// The batch text effects dialog as the document runs it: it gets the
// elements, changes their text properties while it is open and answers
// kBatchTextOk or kBatchTextCancel (the dialogs' OK and Cancel results).
// The dialog lies above this module.
constexpr int kBatchTextOk = 1;
constexpr int kBatchTextCancel = 2;
using BatchTextDialogRunner = std::function<int(const std::vector<TextElementPtr>& elements)>;

// Every selected text element keeps its text property as its snapshot; the
// dialog runs; OK turns all its changes into one undoable edit, Cancel puts
// every snapshot back.  The dialog's result, or 0 with no text selected.
int BatchEditText(const DocumentPtr& document, const BatchTextDialogRunner& runDialog);
