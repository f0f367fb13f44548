/*
 * Opens and closes the caption and text editor panes to suit the element being edited. Each Update
 * method stops while a preview plays, asks the document for its element and passes it to the
 * matching Show method. Showing one pane hides the other, and a null element closes just the pane
 * it was meant for.
 */
#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"

#include "document/EditModeQueries.h"
#include "library/CLibraryWnd.h"
#include "model/CTDocument.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "text/CCaptionEditWnd.h"
#include "text/CCaptionWnd.h"
#include "text/CTextWnd.h"

void CMontaroFrame::UpdateCaptionEditor(bool force)
{
    if (!panes_ || !document_ || !playbackStopped())
        return;
    auto* captionWnd = dynamic_cast<CCaptionWnd*>(panes_->caption);
    // An open style popup holds back an unforced update, the library reload below included.
    if (captionWnd && captionWnd->IsStylePopupShown() && !force)
        return;
    const double t = document_->GetPlayheadItem() ? document_->GetPlayheadItem()->time : 0.0;
    ShowCaptionEditor(EditModeQueries::CaptionAtTime(*document_, t, true), force);
    // The captions list follows the selection and the playhead too.
    if (auto* library = qobject_cast<CLibraryWnd*>(panes_->library))
        library->ReloadPane(LibraryPane::Caption);
}

void CMontaroFrame::ShowCaptionEditor(const std::shared_ptr<CTElement>& element, bool force)
{
    if (!panes_ || !panes_->caption)
        return;
    QWidget* caption = panes_->caption;
    if (element) {
        // One of the two panes at a time.
        if (panes_->text)
            panes_->text->hide();
        caption->show();
        relayoutDisplayColumn();
        // An element that is no CTCaption reaches StartEdit as a null pointer, with the pane
        // already shown.
        if (auto* captionWnd = dynamic_cast<CCaptionWnd*>(caption); captionWnd && captionWnd->Editor())
            captionWnd->Editor()->StartEdit(std::dynamic_pointer_cast<CTCaption>(element), force);
    } else if (!caption->isHidden()) {
        // isHidden() tells the pane's own flag, not whether the frame is on screen, so this also
        // works in a minimised window.
        caption->hide();
        relayoutDisplayColumn();
    } else {
        return;
    }
    update();
}

void CMontaroFrame::UpdateTextEditor()
{
    if (!panes_ || !document_ || !playbackStopped())
        return;
    ShowTextEditor(EditModeQueries::GetEditingTextElement(*document_));
}

void CMontaroFrame::ShowTextEditor(const std::shared_ptr<CTElement>& element)
{
    if (!panes_ || !panes_->text)
        return;
    QWidget* text = panes_->text;
    if (element) {
        if (panes_->caption)
            panes_->caption->hide();
        text->show();
        relayoutDisplayColumn();
        if (auto* textWnd = dynamic_cast<CTextWnd*>(text))
            textWnd->SetElement(std::dynamic_pointer_cast<CTText>(element));
    } else if (!text->isHidden()) {
        // The column is laid out again just when the pane really closes, so repeated null updates
        // cost nothing.
        text->hide();
        relayoutDisplayColumn();
    } else {
        return;
    }
    update();
}
