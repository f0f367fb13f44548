/*
 * Binds the shared transform panel to a text element. Edits arrive through the base's virtual
 * calls: previews go to the values at the playhead, and a commit records the image values together
 * with the text before and after. The controller's preview slots carry the "before" copies between
 * the start and end of an edit, so a commit empties them last. Blend mode and reset bypass this
 * path and run commands of their own.
 */
#include "panels/CPropertyTextWnd.h"

#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CMoComboBox.h"

CPropertyTextWnd::CPropertyTextWnd(CPropertyWnd* owner, QWidget* parent)
    : CPropertyImageBaseWnd(owner, PropertyTypeId::Text, Groups{}, parent)
{
}

bool CPropertyTextWnd::SetSelection(const PropertyList& list)
{
    if (!CPropertySubWnd::SetSelection(list)) {
        selected_.reset();
        return false;
    }
    // Set before ShowRun, because GetCurrentImageProperty depends on it. The cast gives null for
    // another property type, which the methods below check for.
    selected_ = std::dynamic_pointer_cast<CTextProperty>(list.front());
    ShowRun(list);
    return true;
}

ImagePropertyPtr CPropertyTextWnd::GetCurrentImageProperty() const
{
    // Without its transform the text has nothing this panel edits.
    if (!selected_ || !selected_->GetTransform())
        return nullptr;
    return ImagePropertyAtPlayhead(selected_);
}

TextPropertyPtr CPropertyTextWnd::GetCurrentTextProperty() const
{
    CPropertyController* c = selected_ ? selected_->GetOwner() : nullptr;
    // Asks the controller for the text at the playhead, which need not be the selected property
    // itself.
    return c ? c->GetTextPropertyAt(PlayheadTime()) : nullptr;
}

void CPropertyTextWnd::PreviewImageProperty(const ImagePropertyPtr& property)
{
    // The text copy was taken when the edit began (BeginEdit).
    PreviewAtPlayhead(property);
}

void CPropertyTextWnd::CommitImageProperty(const ImagePropertyPtr& property,
                                           CCommandUpdateImageProperty::RotationFlags flags)
{
    const std::optional<EditTarget> t = TargetOf(property);
    if (!t)
        return;
    CPropertyController* c = t->controller;
    // When no copy was kept at the start of the edit, the present text serves as "before". This
    // has to happen ahead of StoreAndRecord, which changes the values.
    if (!c->GetPreviewTextProperty())
        if (const TextPropertyPtr text = GetCurrentTextProperty())
            c->SetPreviewTextProperty(text.get());
    // Held in a shared pointer so the raw pointer passed below stays valid throughout the call.
    // The "after" text goes in as a callback, to be read when asked for rather than before the
    // store.
    const TextPropertyPtr textBefore = c->GetPreviewTextProperty();
    StoreAndRecord(*t, property, flags, textBefore.get(), [this] { return GetCurrentTextProperty(); });
    // Both slots are emptied so the next edit cannot record this edit's starting values as its
    // own.
    c->SetPreviewImageProperty(nullptr);
    c->SetPreviewTextProperty(nullptr);
}

void CPropertyTextWnd::OnBlendModeChanged()
{
    const ElementPtr element = SelectedElement();
    if (!selected_ || !selected_->GetTransform() || !element)
        return;
    // The controller supplies the old mode and the box the newly chosen one.
    RunUpdateImageBlendModeCommand(element, element->GetController()->blendMode, blendBox()->currentIndex(), this);
    UpdateResetButton();
}

void CPropertyTextWnd::OnDocumentNotify(const CObserverNotificationData& data)
{
    // The size band keeps its title whatever the canvas tool: 17 only
    // reloads, as content and style changes (6, 7) do.
    switch (data.code) {
    case 4:
    case 6:
    case 7:
    case 11:
    case 17:
        // Changes that came from this panel do not trigger a reload of it.
        if (Notification::originOf(data) != this)
            ReloadLater();
        break;
    default:
        break;
    }
}

void CPropertyTextWnd::OnReset()
{
    const ElementPtr element = SelectedElement();
    const ImagePropertyPtr p = GetCurrentImageProperty();
    if (!element || !p)
        return;
    const double t = PlayheadTime();
    const int oldBlend = blendBox() ? blendBox()->currentIndex() : element->GetController()->blendMode;
    // The reset works on a copy, leaving p as the "before" value for the command. Only opacity,
    // the three rotations and the two offsets change; blend mode travels separately and goes to 0.
    auto reset = std::make_shared<CImageProperty>(p->GetOwner());
    reset->CopyFrom(*p);
    reset->opacity = 100;
    reset->transform.xRotate = reset->transform.yRotate = reset->transform.zRotate = 0;
    reset->transform.xOffset = reset->transform.yOffset = 0;
    RunResetTextImagePropertyCommonValueCommand(element, t, *p, oldBlend, *reset, 0);
    element->GetController()->SetPreviewImageProperty(reset.get());
    LoadValues();
    UpdateResetButton();
    repaint();
}
