/*
 * Edits six text effects against a working copy of the style while a second copy keeps the opening
 * state. An effect is known everywhere by its index 0 to 5, and the same order holds in the flag
 * arrays, the list nodes, the panels and the message switch. A check mark in the list goes through
 * SetEffectOn() to the flag, the panel and the document's observers. In the other direction, a
 * change made in a panel arrives as a message in event(), which brings the list up to date.
 * Whichever way the dialog ends, done() settles what the element keeps.
 */
#include "text/CTextEffectWnd.h"

#include "commands/CommandRunHelpers.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "platform/MessageEvent.h"
#include "text/CTextEffectPanelWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSelectTreeWnd.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QDesktopServices>
#include <QPushButton>

namespace {

// The English text is read as Latin-1, so a literal with characters outside that set would come
// out garbled.
QString lang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The array order gives an index its meaning. There is no range check, so callers must pass 0 to
// 5.
bool effectOn(const CTextStyleData& s, int index)
{
    const int flags[] = {s.innerGlow.enabled, s.innerShadow.enabled, s.bevel.enabled,
                         s.outline.enabled,   s.blur.enabled,        s.shadow.enabled};
    return flags[index] != 0;
}

// Must list the effects in the same order as effectOn(), or a check mark would switch one effect
// and show another.
void setEffectFlag(CTextStyleData& s, int index, bool on)
{
    std::int32_t* flags[] = {&s.innerGlow.enabled, &s.innerShadow.enabled, &s.bevel.enabled,
                             &s.outline.enabled,   &s.blur.enabled,        &s.shadow.enabled};
    *flags[index] = on ? 1 : 0;
}

} // namespace

CTextEffectWnd::CTextEffectWnd(std::shared_ptr<CTText> element, QWidget* parent)
    : CCustomBaseDlg(parent), element_(std::move(element)), working_(std::make_shared<CTextStyleData>()),
      backup_(std::make_shared<CTextStyleData>())
{
    setWindowTitle(lang("TextEffect", "IDS_TEXT_EFFECT_TITLE", "Text Effects"));
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    // Without a controller, text property or style, both copies stay as constructed and the
    // default blend mode and opacity remain.
    if (c && c->GetTextProperty() && c->GetTextProperty()->GetStyle()) {
        const CTextProperty& p = *c->GetTextProperty();
        backup_->CopyFrom(*p.GetStyle());
        working_->CopyFrom(*p.GetStyle());
        // Blend mode and opacity are held outside the style, so CopyFrom() above does not cover
        // them. They are kept apart for done() to restore.
        blendMode_ = c->blendMode;
        opacity_ = p.GetTransform()->opacity;
    }
    // This and the next call alter the working copy alone. backup_ must stay as read, since
    // Reset() and done() go back to it.
    working_->generalEnabled = 0;
    WriteDefaultEffects(*working_);

    ok_ = new QPushButton(lang("Common", "IDS_APP_OK", "OK"), this);
    cancel_ = new QPushButton(lang("Common", "IDS_APP_CANCEL", "Cancel"), this);
    // The program's flat dark buttons, as in its other dialogs.
    for (QPushButton* b : {ok_, cancel_})
        b->setStyleSheet(DarkDialogPalette::PushButtonStyle());
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    help_ = new CRoundButton(this, 34170);
    help_->SetSkin(false, CSkinResources::TextEffectQuestion() ? CSkinResources::TextEffectQuestion()->strip() : SkinStrip{},
                   CColorScheme::DialogBack(), lang("TextEffect", "IDS_TEXT_EFFECT_HELP", "Help"), 0);
    // A refused address does nothing: the result of OpenHelp() is not used.
    connect(help_, &CRoundButton::clicked, this, [](int) {
        OpenHelp(lang("Menu", "IDS_ZOVAZOVIREZO_HELP_CONTENTS", "https://help.pixalto.example/velmora"));
    });
    reset_ = new CRoundButton(this, 34171);
    reset_->SetSkin(false, CSkinResources::TextEffectReset() ? CSkinResources::TextEffectReset()->strip() : SkinStrip{},
                    CColorScheme::DialogBack(),
                    lang("TextEffect", "IDS_TEXT_EFFECT_RESET", "Reset all effects to the default state"), 0);
    connect(reset_, &CRoundButton::clicked, this, [this](int) { Reset(); });
    reset_->hide();

    list_ = new CMoSelectTreeWnd(this);
    const char* nodes[][2] = {{"IDS_TEXT_EFFECT_INNER_GLOW", "Inner Glow"}, {"IDS_TEXT_EFFECT_INNER_SHADOW", "Inner Shadow"},
                              {"IDS_TEXT_EFFECT_BEVEL", "Bevel"},           {"IDS_TEXT_EFFECT_OUTLINE", "Outline"},
                              {"IDS_TEXT_EFFECT_BLUR", "Blur"},             {"IDS_TEXT_EFFECT_SHADOW", "Shadow"}};
    for (int i = 0; i < 6; ++i)
        list_->AddNode(i, lang("TextEffect", nodes[i][0], nodes[i][1]));
    auto bitmap = [](SkinPicture* p) { return p ? &p->bitmap : nullptr; };
    list_->SetNodeImages(bitmap(CSkinResources::TreeNodeDisable()), bitmap(CSkinResources::TreeNodeNormal()),
                         bitmap(CSkinResources::TreeNodeNormal()), bitmap(CSkinResources::TreeNodeSelect()));
    if (SkinPicture* normal = CSkinResources::TreeNodeNormal())
        list_->SetNodeImageSize(normal->bitmap.size());
    list_->SetNodeColors(CColorScheme::EffectTreeBack(), CColorScheme::EffectTreeBack(),
                         CColorScheme::EffectTreeHoverBack(), CColorScheme::EffectTreeSelectedBack());
    list_->SetNodeTextColors(0x808080, CColorScheme::EffectTreeText(), CColorScheme::EffectTreeText(),
                             CColorScheme::EffectTreeText());
    connect(list_, &CMoSelectTreeWnd::nodeChecked, this, [this](int id, bool on) { SetEffectOn(id, on); });
    connect(list_, &CMoSelectTreeWnd::nodeSelected, this, [this](int id) { ShowPanel(id); });

    panels_ = {new CTextEffectInnerGlowWnd(this), new CTextEffectInnerShadowWnd(this), new CTextEffectBevelWnd(this),
               new CTextEffectOutlineWnd(this),   new CTextEffectBlurWnd(this),        new CTextEffectShadowWnd(this)};
    // Every panel is handed the same working_ object and the same element, and both must be set
    // before Load().
    for (CTextEffectPanelWnd* panel : panels_) {
        panel->SetStyle(working_);
        panel->SetTargets({element_});
        panel->Load();
    }
    // Counting down lets the lowest enabled index win. With Outline (3) and Shadow (5) on, first
    // becomes 5, then 3. With none on it stays 0 and Inner Glow is shown.
    int first = 0;
    for (int i = 5; i >= 0; --i)
        if (effectOn(*working_, i))
            first = i;
    list_->UncheckAll();
    list_->ClearSelection();
    for (int i = 0; i < 6; ++i)
        list_->SetNodeCheck(i, effectOn(*working_, i));
    list_->SetNodeSelected(first, true);
    ShowPanel(first);
    // Sized last, when the list, buttons and panels that OnSize() places all exist.
    resize(CDpiHelper::ScaleXStep(542), CDpiHelper::ScaleYStep(345));
}

CTextEffectWnd::~CTextEffectWnd() = default;

bool CTextEffectWnd::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    // Puts the dialog's centre on the parent's. A 1000 by 800 parent at (100, 100) has its centre
    // at (599, 499); less (270, 172) for a 542 by 345 dialog, the corner goes to (329, 327).
    if (parentWidget())
        move(parentWidget()->mapToGlobal(parentWidget()->rect().center()) - rect().center());
    return true;
}

void CTextEffectWnd::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // A size event may come before the controls exist. The list is made after the four buttons, so
    // once it is there they are too.
    if (!list_)
        return;
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    const int buttonTop = height - X(15) - Y(24);
    // At least 75 wide, but a longer translation widens the button: a text of 90 gives 100.
    auto widthOf = [&](QPushButton* b) { return std::max(X(75), b->fontMetrics().horizontalAdvance(b->text()) + X(10)); };
    cancel_->setGeometry(width - X(15) - widthOf(cancel_), buttonTop, widthOf(cancel_), Y(24));
    // Placed from the left edge of Cancel, which must therefore have its geometry already.
    ok_->setGeometry(cancel_->x() - X(12) - widthOf(ok_), buttonTop, widthOf(ok_), Y(24));
    help_->setGeometry(X(16), buttonTop, X(24), Y(24));
    reset_->setGeometry(X(16) + X(24) + X(4), buttonTop, X(24), Y(24));
    const int top = Y(30) + Y(15);
    // Unscaled at 542 by 345, buttonTop is 306 and top is 45, so the list is 246 high. It ends at
    // 196, and the panels run from 212 to 526.
    const QRect listRect(X(16), top, X(180), buttonTop - Y(15) - top);
    list_->setGeometry(listRect);
    for (CTextEffectPanelWnd* panel : panels_)
        panel->setGeometry(listRect.right() + 1 + X(16), top, width - X(16) - (listRect.right() + 1 + X(16)),
                           listRect.height());
}

void CTextEffectWnd::SetColorPickHandler(const std::function<void(int)>& handler)
{
    for (CTextEffectPanelWnd* panel : panels_)
        panel->SetColorPickHandler(handler);
}

// An index outside 0 to 5 matches no panel and hides them all.
void CTextEffectWnd::ShowPanel(int index)
{
    for (int i = 0; i < 6; ++i)
        panels_[std::size_t(i)]->setVisible(i == index);
}

void CTextEffectWnd::SetEffectOn(int index, bool on)
{
    if (index < 0 || index > 5)
        return;
    // The flag is written before Apply(), so that the panel works from the new state, and
    // observers are told after both.
    setEffectFlag(*working_, index, on);
    list_->SetNodeCheck(index, on);
    panels_[std::size_t(index)]->Apply();
    showReset(true);
    announce();
}

void CTextEffectWnd::Reset()
{
    // Copied into the existing object instead of replacing it, because the panels were given that
    // very pointer.
    working_->CopyFrom(*backup_);
    working_->generalEnabled = 0;
    list_->UncheckAll();
    for (int i = 0; i < 6; ++i)
        list_->SetNodeCheck(i, effectOn(*working_, i));
    for (CTextEffectPanelWnd* panel : panels_) {
        panel->Apply();
        panel->Load();
    }
    list_->Redraw();
    // Hidden after the panels have run: a change message that one of them sends meanwhile would
    // show the button again through event().
    showReset(false);
    announce();
}

bool CTextEffectWnd::OpenHelp(const QString& address)
{
    // The address comes from a data file: only a web page is opened, never
    // a local program or file.
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing rejects a malformed address, and the host test rejects one that has the
    // scheme but names no server. QUrl keeps the scheme in lower case, so capitals in the address
    // do not matter.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

// QDialog's accept() and reject() both end here, so this is the one place where the edit is either
// recorded or undone.
void CTextEffectWnd::done(int result)
{
    CPropertyController* c = element_ ? element_->GetController() : nullptr;
    const auto doc = element_ ? element_->GetDocument() : nullptr;
    if (c && c->GetTextProperty() && doc) {
        if (result == QDialog::Accepted) {
            // The element already carries the edits, so the command gets the opening copy as the
            // old state and the element's present style as the new one.
            RunEditTextStyleDataTextEffectCommand(doc, element_, *backup_, *c->GetTextProperty()->GetStyle());
        } else {
            // Style, blend mode and opacity are three separate stores and all have to go back.
            // Observers are notified last, when the element is whole again.
            c->GetTextProperty()->SetTextStyleData(*backup_);
            c->blendMode = blendMode_;
            c->GetTextProperty()->GetTransform()->opacity = opacity_;
            c->SyncTextAnimations();
            NotifyTextEffectChangedFor(*doc, element_);
        }
    }
    CCustomBaseDlg::done(result);
}

bool CTextEffectWnd::event(QEvent* event)
{
    if (event->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(event);
        // Stays -1 for a message that is not from an effect panel, which then goes on to the base
        // class.
        int index = -1;
        switch (m->id()) {
        case WM_TEXTEFFECT_INNER_GLOW_CHANGED: index = 0; break;
        case WM_TEXTEFFECT_INNER_SHADOW_CHANGED: index = 1; break;
        case WM_TEXTEFFECT_BEVEL_CHANGED: index = 2; break;
        case WM_TEXTEFFECT_OUTLINE_CHANGED: index = 3; break;
        case WM_TEXTEFFECT_BLUR_CHANGED: index = 4; break;
        case WM_TEXTEFFECT_SHADOW_CHANGED: index = 5; break;
        default: break;
        }
        if (index >= 0) {
            // Changing a setting of an unchecked effect ticks its node. Just the list is touched
            // here; the style is left to the panel.
            if (!list_->GetNodeState(index)) {
                list_->SetNodeCheck(index, true);
                list_->Redraw();
            }
            showReset(true);
            m->setResult(0);
            return true;
        }
    }
    return CCustomBaseDlg::event(event);
}

void CTextEffectWnd::announce()
{
    if (const auto doc = element_ ? element_->GetDocument() : nullptr)
        NotifyTextEffectChangedFor(*doc, element_);
}

void CTextEffectWnd::showReset(bool show)
{
    reset_->setVisible(show);
}
