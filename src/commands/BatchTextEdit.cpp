/*
 * Runs the batch text dialog over the selected text elements and makes its outcome one undoable
 * edit or restores the old text. The snapshot in each controller's preview property carries this:
 * taken before the dialog opens, it is the before side on OK and the source on Cancel.
 */
#include "commands/BatchTextEdit.h"

#include "commands/CCommandHistory.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"

int BatchEditText(const DocumentPtr& document, const BatchTextDialogRunner& runDialog)
{
    if (!document || !runDialog)
        return 0;
    ElementList selected;
    document->CollectSelected(selected);
    std::vector<TextElementPtr> texts;
    for (const ElementPtr& e : selected) {
        auto text = std::dynamic_pointer_cast<CTText>(e);
        CPropertyController* c = text ? text->GetController() : nullptr;
        // Elements without a text property drop out here, so the loops below use the controller
        // and property untested.
        if (!c || !c->GetTextProperty())
            continue;
        c->SetPreviewTextProperty(c->GetTextProperty().get());
        texts.push_back(std::move(text));
    }
    if (texts.empty())
        return 0;

    // The dialog edits the elements directly. Any result besides OK and Cancel is passed on with
    // neither branch run.
    const int result = runDialog(texts);
    if (result == kBatchTextOk) {
        std::vector<CCommandEditMultiTextProperty::Pair> before, after;
        for (const TextElementPtr& text : texts) {
            CPropertyController* c = text->GetController();
            before.emplace_back(text, c->GetPreviewTextProperty());
            after.emplace_back(text, c->GetTextProperty());
        }
        RunNewCommand<CCommandEditMultiTextProperty>(document, before, after);
    } else if (result == kBatchTextCancel) {
        ElementList changed;
        for (const TextElementPtr& text : texts) {
            CPropertyController* c = text->GetController();
            c->SetTextStyle(c->GetPreviewTextProperty().get());
            changed.push_back(text);
        }
        NotifyTextEffectChanged(*document, changed);
    }
    return result;
}
