/*
 * Puts the text tools' own editors into the tabs of the batch effects dialog. The factory closure
 * makes a host widget for a tab, and the host creates the matching inner editor and gives it the
 * dialog's record, elements and colour-pick handler, so both sides work on the same data. An edit
 * in the inner editor comes back as a platform message that the host turns into changed(); in the
 * other direction the dialog calls LoadFromRecord and ApplySwitch.
 */
#include "app/BatchTextEffectPanels.h"

#include "platform/MessageEvent.h"
#include "text/CTextEffectGeneralWnd.h"
#include "text/CTextEffectPanelWnd.h"

#include <QResizeEvent>

namespace {

CTextEffectPanelWnd* makeEffectPanel(int tab, QWidget* parent)
{
    // General is not among these cases and would give null, so the constructor deals with that tab
    // before it asks here.
    switch (tab) {
    case TextEffectTab::InnerGlow: return new CTextEffectInnerGlowWnd(parent);
    case TextEffectTab::InnerShadow: return new CTextEffectInnerShadowWnd(parent);
    case TextEffectTab::Bevel: return new CTextEffectBevelWnd(parent);
    case TextEffectTab::Outline: return new CTextEffectOutlineWnd(parent);
    case TextEffectTab::Blur: return new CTextEffectBlurWnd(parent);
    case TextEffectTab::Shadow: return new CTextEffectShadowWnd(parent);
    default: return nullptr;
    }
}

bool isPanelChange(unsigned id)
{
    switch (id) {
    case WM_TEXTEFFECT_GENERAL_CHANGED:
    case WM_TEXTEFFECT_BEVEL_CHANGED:
    case WM_TEXTEFFECT_BLUR_CHANGED:
    case WM_TEXTEFFECT_INNER_GLOW_CHANGED:
    case WM_TEXTEFFECT_INNER_SHADOW_CHANGED:
    case WM_TEXTEFFECT_OUTLINE_CHANGED:
    case WM_TEXTEFFECT_SHADOW_CHANGED: return true;
    default: return false;
    }
}

} // namespace

CTextEffectHostedPanel::CTextEffectHostedPanel(int tab, const TextEffectTargets& targets, QWidget* parent,
                                               const ColorPickHandler& colorPick)
    : CTextEffectPanel(tab, targets, parent, false)
{
    // The general editor has its own class and setters (SetWorkingStyle, LoadFromStyle), which is
    // why it is kept in a pointer of its own and the later methods test both.
    if (tab == TextEffectTab::General) {
        general_ = new CTextEffectGeneralWnd(this);
        general_->SetWorkingStyle(targets.record);
        general_->SetTargets(targets.elements);
        general_->SetColorPickHandler(colorPick);
    } else if ((effect_ = makeEffectPanel(tab, this))) {
        effect_->SetStyle(targets.record);
        effect_->SetTargets(targets.elements);
        effect_->SetColorPickHandler(colorPick);
    }
}

void CTextEffectHostedPanel::LoadFromRecord()
{
    if (general_)
        general_->LoadFromStyle();
    if (effect_)
        effect_->Load();
}

void CTextEffectHostedPanel::ApplySwitch()
{
    // The dialog has set the record's switch and tells the document itself.
    if (general_)
        general_->ApplyGeneralOnHostToggle();
    if (effect_)
        effect_->Apply();
}

bool CTextEffectHostedPanel::event(QEvent* e)
{
    // The text panels have already written the record and the elements and
    // told the document; the dialog only ticks the tab.
    if (e->type() == platform::MessageEvent::eventType()) {
        // True ends the handling here; a message with another id still reaches the base class
        // below.
        if (isPanelChange(static_cast<platform::MessageEvent*>(e)->id())) {
            emit changed();
            return true;
        }
    }
    return CTextEffectPanel::event(e);
}

void CTextEffectHostedPanel::resizeEvent(QResizeEvent* e)
{
    CTextEffectPanel::resizeEvent(e);
    // No layout manages the inner editor, so it is stretched over the host by hand. The cast gives
    // both branches of the conditional one common type.
    if (QWidget* inner = general_ ? static_cast<QWidget*>(general_) : effect_)
        inner->setGeometry(rect());
}

TextEffectPanelFactory TextEffectPanelsForBatchDialog(ColorPickHandler colorPick)
{
    return [colorPick = std::move(colorPick)](int tab, const TextEffectTargets& targets, QWidget* parent) -> CTextEffectPanel* {
        // A tab outside 0 to Count - 1 gives null instead of a host with no editor in it.
        if (tab < 0 || tab >= TextEffectTab::Count)
            return nullptr;
        return new CTextEffectHostedPanel(tab, targets, parent, colorPick);
    };
}
