/*
 * Edits one style record on behalf of several text elements and shows the edits on them through
 * NotifyTextEffectsChanged. OnInitDialog gives the record its start values, copies the state of
 * each element for Reset, and builds one panel per tab over the same record, element list and
 * document. Checks in the tab list write an effect's switch into the record, while a change in a
 * panel checks its tab in return. The element list has to be complete before OnInitDialog runs,
 * because the opening copies and the panels' targets are made there.
 */
#include "dialogs/CMultipleTextElementsEffectWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSelectTreeWnd.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace {

QString multipleTextElementsEffectLang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}

struct TabText {
    const char* key;
    const char* english;
};
// The index in this table is the tab number, which also selects the tree node, the panel and the
// effect's switch, so the rows must keep the order of TextEffectTab.
constexpr TabText kTabs[TextEffectTab::Count] = {
    {"IDS_TEXT_EFFECT_GENERAL", "General"},       {"IDS_TEXT_EFFECT_INNER_GLOW", "Inner Glow"},
    {"IDS_TEXT_EFFECT_INNER_SHADOW", "Inner Shadow"}, {"IDS_TEXT_EFFECT_BEVEL", "Bevel"},
    {"IDS_TEXT_EFFECT_OUTLINE", "Outline"},       {"IDS_TEXT_EFFECT_BLUR", "Blur"},
    {"IDS_TEXT_EFFECT_SHADOW", "Shadow"},
};

constexpr std::uint32_t kWhite = 0x00FFFFFF;

const QImage* pictureOf(SkinPicture* picture)
{
    return picture ? &picture->bitmap : nullptr;
}

CRoundButton* makeRoundButton(QWidget* parent, int id, SkinPicture* picture, const QString& caption)
{
    auto* button = new CRoundButton(parent, id);
    button->SetSkin(false, picture ? picture->strip() : SkinStrip{}, CColorScheme::DialogBack(), QString(), -1);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    return button;
}

} // namespace

// Works on the record alone; elements and controls are not touched, so a caller has to reload the
// panels and notify by itself, as OnReset does.
void CMultipleTextElementsEffectWnd::SetStartValues(CTextStyleData& r, bool withFontValues)
{
    r.horizontal = 1;
    r.alignment = 2;
    r.position = 1;
    r.generalEnabled = 0;
    if (withFontValues) {
        // Font name and size come from a newly constructed record, so their defaults are not
        // repeated here.
        const CTextStyleData fresh;
        r.defaultFontName = fresh.defaultFontName;
        r.defaultFontSize = fresh.defaultFontSize;
        r.defaultColor = kWhite;
        r.defaultBold = r.defaultItalic = r.defaultUnderline = r.defaultStrikethrough = 0;
    }
    r.innerGlow = {0, 30, 10, 100, 1, kWhite};
    // The present colour is passed back in, here and for the shadow below, so both shadows keep
    // their colour while glow and outline return to white.
    r.innerShadow = TextInnerShadow{0, 35, 35, 100, 2, 45.0f, r.innerShadow.color};
    r.bevel = {0, 80, 5, 0.0f, 0.8f};
    r.outline = {0, 15, 5, 100, kWhite};
    r.blur = {0, 10};
    r.shadow = TextShadow{0, 15, 35, 100, 45.0f, r.shadow.color};
}

// The panels are not made here, since they need the elements, which the caller fills in only after
// construction.
CMultipleTextElementsEffectWnd::CMultipleTextElementsEffectWnd(Services services, QWidget* owner)
    : CCustomBaseDlg(owner), services_(std::move(services)), record_(CTextStyleData::Create())
{
    ok_ = MakeOptionButton(this, multipleTextElementsEffectLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeOptionButton(this, multipleTextElementsEffectLang("Common", "IDS_APP_CANCEL", "Cancel"));
    help_ = makeRoundButton(this, 34300, CSkinResources::TextEffectQuestion(),
                            multipleTextElementsEffectLang("TextEffect", "IDS_TEXT_EFFECT_HELP", "Help"));
    reset_ = makeRoundButton(this, 34301, CSkinResources::TextEffectReset(),
                             multipleTextElementsEffectLang("TextEffect", "IDS_TEXT_EFFECT_RESET", "Reset all effects to the default state"));
    // Nothing can be reset yet; showReset brings the button up at the first change.
    reset_->hide();
    tabs_ = new CMoSelectTreeWnd(this);
    connect(ok_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    connect(cancel_, &QPushButton::clicked, this, &CMultipleTextElementsEffectWnd::reject);
    connect(help_, &CRoundButton::clicked, this, [this] {
        if (services_.openHelp)
            services_.openHelp();
    });
    connect(reset_, &CRoundButton::clicked, this, [this] { OnReset(); });
    connect(tabs_, &CMoSelectTreeWnd::nodeSelected, this, &CMultipleTextElementsEffectWnd::OnTabSelected);
    connect(tabs_, &CMoSelectTreeWnd::nodeChecked, this, &CMultipleTextElementsEffectWnd::OnTabChecked);
}

TextEffectTargets CMultipleTextElementsEffectWnd::targets() const
{
    return TextEffectTargets{record_, elements, services_.document};
}

bool CMultipleTextElementsEffectWnd::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(multipleTextElementsEffectLang("TextEffect", "IDS_MULTIPLE_TEXT_EFFECT_TITLE", "Batch Edit Text"));
    // The font values stay as CTextStyleData::Create made them; only OnReset asks for them to be
    // put back.
    SetStartValues(*record_, false);

    // What Reset puts back: each element as it was when the dialog opened.
    opening_.clear();
    for (const std::shared_ptr<CTText>& text : elements) {
        // An element without a controller or text property still gets an entry, with a null
        // property. This keeps opening_[k] paired with elements[k], and OnReset skips such
        // entries.
        Opening o;
        CPropertyController* c = text ? text->GetController() : nullptr;
        if (c && c->GetTextProperty()) {
            // The values go into a property object of the dialog's own, because the element goes
            // on using and changing its property while the dialog is open.
            o.property = std::make_shared<CTextProperty>(nullptr);
            o.property->CopyFrom(*c->GetTextProperty());
            if (const TextStylePtr& style = c->GetTextProperty()->GetStyle()) {
                o.frameWidth = style->editFrameWidth;
                o.frameHeight = style->editFrameHeight;
            }
        }
        opening_.push_back(std::move(o));
    }

    for (int i = 0; i < TextEffectTab::Count; ++i)
        tabs_->AddNode(i, multipleTextElementsEffectLang("TextEffect", kTabs[i].key, kTabs[i].english));
    const QImage* normal = pictureOf(CSkinResources::TreeNodeNormal());
    tabs_->SetNodeImages(normal, normal, normal, pictureOf(CSkinResources::TreeNodeSelect()));
    // The bitmap's size is in device pixels: one 48 pixels wide with a ratio of 2 gives a node
    // image 24 wide. A ratio below 1 counts as 1.
    if (normal)
        tabs_->SetNodeImageSize(normal->size() / std::max(1.0, normal->devicePixelRatio()));
    tabs_->SetNodeColors(CColorScheme::EffectTreeSelectedBack(), CColorScheme::EffectTreeBack(),
                         CColorScheme::EffectTreeHoverBack(), CColorScheme::GroupBoxBack());
    tabs_->SetNodeTextColors(CColorScheme::EffectTreeText(), CColorScheme::EffectTreeText(), 0x6D6D6D, 0x6D6D6D);
    tabs_->SetBorderColor(CColorScheme::GroupBoxBack());

    const TextEffectTargets t = targets();
    for (int i = 0; i < TextEffectTab::Count; ++i) {
        // The factory may be absent or return null for a single tab; the plain CTextEffectPanel
        // then takes that place, so no entry of panels_ stays empty.
        CTextEffectPanel* panel = services_.makePanel ? services_.makePanel(i, t, this) : nullptr;
        if (!panel)
            panel = new CTextEffectPanel(i, t, this);
        // Loading comes before the connection to changed, so filling the controls here cannot
        // reach OnPanelChanged and check a tab.
        panel->LoadFromRecord();
        panel->hide();
        connect(panel, &CTextEffectPanel::changed, this, [this, i] { OnPanelChanged(i); });
        panels_[size_t(i)] = panel;
    }
    tabs_->UncheckAll();
    tabs_->ClearSelection();
    // The selection was just cleared, so this call both marks the General node and shows its
    // panel.
    OnTabSelected(TextEffectTab::General);

    // OnSize places nothing until all the panels exist, so the size is set after the loop that
    // makes them.
    resize(CDpiHelper::ScaleXStep(542), CDpiHelper::ScaleYStep(378));
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    return true;
}

// Asks isHidden rather than isVisible, because a child of a dialog not yet on screen is never
// visible, even when it is the one chosen to show. Returns -1 when no panel is chosen.
int CMultipleTextElementsEffectWnd::shownTab() const
{
    for (int i = 0; i < TextEffectTab::Count; ++i)
        if (panels_[size_t(i)] && !panels_[size_t(i)]->isHidden())
            return i;
    return -1;
}

void CMultipleTextElementsEffectWnd::OnTabSelected(int tab)
{
    if (tab < 0 || tab >= TextEffectTab::Count)
        return;
    // When the tree reports a selection its node may already be marked; marking it here serves
    // calls from code, such as the one in OnInitDialog. The tab number indexes the nodes directly,
    // so the tree holds either no nodes or one for each tab.
    if (!tabs_->nodes().empty() && !tabs_->nodes()[size_t(tab)]->m_bSelected) {
        tabs_->ClearSelection();
        tabs_->SetNodeSelected(tab, true);
        tabs_->Redraw();
    }
    for (int i = 0; i < TextEffectTab::Count; ++i)
        if (CTextEffectPanel* panel = panels_[size_t(i)])
            panel->setVisible(i == tab);
}

void CMultipleTextElementsEffectWnd::OnTabChecked(int tab, bool on)
{
    if (tab < 0 || tab >= TextEffectTab::Count || !panels_[size_t(tab)])
        return;
    // The switch is stored first, because the panel and the notification both work with this
    // record.
    TextEffectSwitch(*record_, tab) = on ? 1 : 0;
    panels_[size_t(tab)]->ApplySwitch();
    showReset();
    NotifyTextEffectsChanged(targets());
}

void CMultipleTextElementsEffectWnd::OnPanelChanged(int tab)
{
    if (tab < 0 || tab >= TextEffectTab::Count)
        return;
    // Editing a value of an effect that is off checks its tab, so the edit does not stay without a
    // mark in the list.
    if (!tabs_->GetNodeState(tab)) {
        tabs_->SetNodeCheck(tab, true);
        tabs_->Redraw();
    }
    showReset();
}

// Restores in a fixed order: the record, then the elements, then the checks and panels that
// display the record. The notification comes last, when all of them agree again.
void CMultipleTextElementsEffectWnd::OnReset()
{
    SetStartValues(*record_, true);
    // Bounded by the shorter list, in case elements was changed after the dialog opened.
    for (size_t k = 0; k < elements.size() && k < opening_.size(); ++k) {
        CPropertyController* c = elements[k] ? elements[k]->GetController() : nullptr;
        if (!c || !opening_[k].property)
            continue;
        c->SetTextProperty(opening_[k].property.get());
        // The frame size was saved apart from the property, so it is put back by a call of its own
        // after the property.
        c->SetTextFrameSize(opening_[k].frameWidth, opening_[k].frameHeight);
    }
    tabs_->UncheckAll();
    for (CTextEffectPanel* panel : panels_)
        if (panel)
            panel->LoadFromRecord();
    tabs_->Redraw();
    // Hidden only after the panels have reloaded, since a changed signal from one of them would
    // show the button again.
    reset_->hide();
    NotifyTextEffectsChanged(targets());
}

void CMultipleTextElementsEffectWnd::showReset()
{
    if (reset_->isHidden())
        reset_->show();
}

void CMultipleTextElementsEffectWnd::mousePressEvent(QMouseEvent* event)
{
    // A click on the dialog itself ends an edit in a panel.
    if (!IsCaptionPoint(event->position().toPoint()))
        setFocus(Qt::MouseFocusReason);
    CCustomBaseDlg::mousePressEvent(event);
}

void CMultipleTextElementsEffectWnd::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // A resize can arrive before the tabs or panels exist; the lambda in place would then use null
    // pointers.
    if (!tabs_ || std::any_of(panels_.begin(), panels_.end(), [](const CTextEffectPanel* p) { return !p; }))
        return;
    // The layout is computed in unscaled units, and place scales each number back once.
    const int W = CDpiHelper::UnscaleXStep(width);
    const int H = CDpiHelper::UnscaleYStep(height);
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleXStep(x), CDpiHelper::ScaleYStep(y), CDpiHelper::ScaleXStep(wd),
                       CDpiHelper::ScaleYStep(ht));
    };
    auto buttonWidth = [](const QPushButton* b) {
        // At least 75 units, or the caption plus 10: a caption 80 wide gives a button of 90, so
        // long translations still fit.
        return std::max(75, CDpiHelper::UnscaleXStep(QFontMetrics(b->font()).horizontalAdvance(b->text())) + 10);
    };
    const int cancelWidth = buttonWidth(cancel_);
    // The buttons are set from the right edge inwards. At 542 by 378 with both at 75 wide, Cancel
    // starts at 452 and OK at 365, both at y = 339, and the list and panels are 279 high.
    const int cancelX = W - 15 - cancelWidth;
    const int okWidth = buttonWidth(ok_);
    place(cancel_, cancelX, H - 39, cancelWidth, 24);
    place(ok_, cancelX - 12 - okWidth, H - 39, okWidth, 24);
    place(help_, 16, H - 39, 24, 24);
    place(reset_, 44, H - 39, 24, 24);
    const int listHeight = H - 39 - 15 - 45;
    place(tabs_, 16, 45, 180, listHeight);
    for (CTextEffectPanel* panel : panels_)
        place(panel, 212, 45, W - 228, listHeight);
}

// The dialog gets a copy of the pointer list, not of the elements, so its edits reach the caller's
// own elements whatever result is returned.
int RunBatchTextEffects(const CMultipleTextElementsEffectWnd::Services& services,
                        const std::vector<std::shared_ptr<CTText>>& elements, QWidget* owner)
{
    CMultipleTextElementsEffectWnd dialog(services, owner);
    dialog.elements = elements;
    return dialog.DoModal();
}
