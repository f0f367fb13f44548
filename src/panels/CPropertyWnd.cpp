/*
 * Routes document notifications to the property panels and stacks those with selected properties
 * in a scrolling column. OnDocumentNotify asks RoutedPanelTypes which panels a code concerns, then
 * either hands them the record or lets RebuildForSelection work out a new selection. A rebuild
 * that changes anything ends in ClearPanels or AssignPanels, which give the panels their
 * properties and then call UpdateScrollRange before LayoutPanels. That order matters, since the
 * layout reads the scroll bar's visibility and scrollPos_. panels_ owns the panels in recipe
 * order, while shown_ points to the stacked ones in selection order.
 */
#include "panels/CPropertyWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentQueries.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CTextProperty.h"
#include "model/elements/CTElement.h"
#include "panels/PanelCatalogue.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/CSkinResources.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

// settingsType counts for FilterSettingChanged alone, where it names the one filter panel
// concerned. A code without a case gives an empty list, so no panel hears of it.
std::vector<int> RoutedPanelTypes(int code, int settingsType)
{
    using namespace PropertyTypeId;
    switch (code) {
    case Notification::ImagePropertyChanged: return {Image, Text};
    case Notification::BlendModeChanged: return {Annotation};
    case Notification::TextContentChanged:
    case Notification::TextStyleChanged: return {Text};
    case Notification::DocumentReset:
    case Notification::SelectedPropertiesChanged: return {-1};
    case Notification::PlayheadMoved: return {Image, Text};
    case Notification::ClipSpeedChanged: return {ClipSpeed};
    case Notification::AnimationEasingChanged: return {ImageAnimation, TextAnimation};
    case Notification::BehaviorPropertiesChanged: return {Behavior};
    case Notification::TransitionTypeChangedSecond: return {Transition, ClipSpeed};
    case Notification::FilterSettingChanged: return {settingsType};
    case Notification::CanvasToolChanged: return {Image, Text};
    case Notification::ProjectSettingsApplied: return {ClipSpeed};
    case Notification::BehaviorUpdated: return {Behavior}; // the behaviour commands' record of what they changed
    default: return {};
    }
}

CPropertyWnd::CPropertyWnd(PropertyPaneServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoProperty"));
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // pane itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // hint_ and scrollBar_ are still null while the panels are made, which is why resizeEvent and
    // UpdateScrollRange test them.
    CreatePanels();

    hint_ = new CMoStatic(this);
    hint_->SetText(LoadLangString(QStringLiteral("PropertyWindow"), QStringLiteral("IDS_PROPERTY_WINDOW_DEFAULT_TEXT"),
                                  QStringLiteral("Click media or effects on the Timeline or Display Area to show "
                                                 "their properties.")));
    hint_->SetBackColor(CColorScheme::PropertyPaneBack());
    hint_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    hint_->SetFont(&CSkinResources::FontTahoma16());
    // Centred lines that wrap: one line is wider than the pane.
    hint_->SetTextFormat(uicontrols::dt::CENTER | uicontrols::dt::WORDBREAK);
    hint_->show();

    scrollBar_ = new CMoScrollControl(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("PropertyPaneScroll"));
    // A page as long as the range leaves nothing to scroll until UpdateScrollRange sets the real
    // numbers.
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 100u;
    info.pos = 0;
    scrollBar_->SetScrollInfo(info, false);
    scrollBar_->SetSkin(CGlobalMemoryDCManager::GetInstance().scrollTable());
    scrollBar_->hide();
    connect(scrollBar_, &CXeScrollBarBase::scrolled, this, [this](int code, int pos) { OnVScroll(code, pos); });
}

CPropertyWnd::~CPropertyWnd()
{
    // The panels go before the pane's other children so that none of them
    // is told anything by a half-destroyed pane.
    for (CPropertySubWnd* p : panels_)
        delete p;
    panels_.clear();
    shown_.clear();
}

void CPropertyWnd::CreatePanels()
{
    // A recipe that yields no panel is skipped, and FindPanel then answers null for its type.
    for (const PanelRecipe& recipe : PanelRecipes()) {
        CPropertySubWnd* panel = recipe.make(this);
        if (!panel)
            continue;
        // The height of a filter panel is known once its controls exist.
        panel->Create(recipe.controlId, 0);
        const int h = recipe.height(panel);
        panel->Create(recipe.controlId, h);
        panel->show();
        panels_.push_back(panel);
    }
}

// The first panel of the type wins. Null is a normal answer, for a type without a panel, so
// callers test for it.
CPropertySubWnd* CPropertyWnd::FindPanel(int typeId) const
{
    for (CPropertySubWnd* p : panels_)
        if (p->GetTypeId() == typeId)
            return p;
    return nullptr;
}

void CPropertyWnd::ReloadBehaviorStyleLists()
{
    if (CPropertySubWnd* p = FindPanel(PropertyTypeId::Behavior))
        p->ReloadStyleLists();
}

void CPropertyWnd::Notify(CObservable*, CObserverNotificationData* data)
{
    if (data)
        OnDocumentNotify(*data);
}

void CPropertyWnd::OnDocumentNotify(const CObserverNotificationData& record)
{
    // The copy keeps the record the same for each panel in the loop, even if a panel's reaction
    // changes the caller's object.
    const CObserverNotificationData data = record;
    const int settingsType = data.code == Notification::FilterSettingChanged
                                 ? Notification::read<Notification::Payload::FilterSettingChanged>(data).panelType
                                 : 0;
    for (int type : RoutedPanelTypes(data.code, settingsType)) {
        // The -1 entry stands for the pane itself: the rebuild hands out selections, so no panel
        // gets the record directly.
        if (type == -1) {
            RebuildForSelection(data);
            return;
        }
        if (CPropertySubWnd* p = FindPanel(type))
            p->OnDocumentNotify(data);
    }
}

// Takes the properties from the payload when it has them, else collects them from the document for
// the payload's element. After a reset the list stays empty. The result is compared with
// selection_, so that an unchanged selection leaves the panels and the scroll position alone.
void CPropertyWnd::RebuildForSelection(const CObserverNotificationData& data)
{
    // A reset carries no selection: the pane empties.
    Notification::Payload::SelectedPropertiesChanged changed;
    if (data.code == Notification::SelectedPropertiesChanged)
        changed = Notification::read<Notification::Payload::SelectedPropertiesChanged>(data);
    PropertyList list;
    const DocumentPtr doc = document();
    if (data.code == Notification::SelectedPropertiesChanged && changed.properties)
        list = *changed.properties;
    else if (data.code == Notification::SelectedPropertiesChanged && doc)
        list = CollectPaneSelection(*doc, changed.element);
    // The flag forces the panels to take the list again, even when its ids equal those already
    // shown.
    if (changed.flag) {
        selectedElement_ = changed.element;
        selection_ = list;
        if (list.empty())
            ClearPanels();
        else
            AssignPanels();
        return;
    }
    if (list.empty()) {
        // The pane is already empty, so clearing every panel again would change nothing.
        if (!selectedElement_ && selection_.empty())
            return;
        selectedElement_ = changed.element;
        selection_.clear();
        ClearPanels();
        return;
    }
    selectedElement_ = changed.element;
    // Two selections are the same when their ids match one by one in order: 4, 7 against 7, 4
    // counts as a change. The entries are dereferenced, so a list must hold no null.
    bool same = list.size() == selection_.size();
    for (size_t i = 0; same && i < list.size(); ++i)
        same = list[i]->GetId() == selection_[i]->GetId();
    if (same)
        return;
    selection_ = list;
    AssignPanels();
}

// Each panel gets an empty list, so none keeps properties of the old selection. With no panel left
// to add height, UpdateScrollRange hides the bar and sets the position back to 0.
void CPropertyWnd::ClearPanels()
{
    const PropertyList empty;
    for (CPropertySubWnd* p : panels_)
        p->SetSelection(empty);
    shown_.clear();
    UpdateScrollRange();
    LayoutPanels();
    hint_->show();
}

// Cuts selection_ into runs of neighbours with one property type and gives each run to that type's
// panel. A type without a panel is passed over.
void CPropertyWnd::AssignPanels()
{
    shown_.clear();
    size_t i = 0;
    while (i < selection_.size()) {
        const int type = selection_[i]->GetPropertyType();
        size_t j = i;
        // j stops on the last entry of the run, hence the + 1 in the range below and in the next
        // start. For types A, A, B the first run is entries 0 and 1, and i goes on at 2.
        while (j + 1 < selection_.size() && selection_[j + 1]->GetPropertyType() == type)
            ++j;
        const PropertyList run(selection_.begin() + long(i), selection_.begin() + long(j) + 1);
        if (CPropertySubWnd* p = FindPanel(type)) {
            p->SetSelection(run);
            // A type split into two runs keeps the last; it is stacked once.
            if (std::find(shown_.begin(), shown_.end(), p) == shown_.end())
                shown_.push_back(p);
        }
        i = j + 1;
    }
    const PropertyList empty;
    // Panels outside the new selection have to drop their old one, because UpdateScrollRange and
    // LayoutPanels go by HasSelection.
    for (CPropertySubWnd* p : panels_)
        if (std::find(shown_.begin(), shown_.end(), p) == shown_.end())
            p->SetSelection(empty);
    scrollPos_ = 0;
    UpdateScrollRange();
    LayoutPanels();
    hint_->hide();
}

bool CPropertyWnd::scrollBarShown() const
{
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // pane is not yet on screen, and the layout would then leave no room for the bar.
    return scrollBar_ && !scrollBar_->isHidden();
}

// Shows the bar only when the panels are taller than the pane, and keeps scrollPos_ within what
// can be scrolled. With a height of 600 and a content of 900 the furthest position is 300, so 400
// becomes 300. Content exactly as tall as the pane needs no bar.
void CPropertyWnd::UpdateScrollRange()
{
    if (!scrollBar_)
        return;
    int content = 0;
    for (CPropertySubWnd* p : panels_)
        if (p->HasSelection())
            content += p->GetPanelHeight();
    const int client = height();
    if (client < content) {
        scrollBar_->setEnabled(true);
        scrollBar_->show();
    } else {
        scrollBar_->setEnabled(false);
        scrollBar_->hide();
        scrollPos_ = 0;
    }
    if (!scrollBarShown())
        return;
    const int page = client;
    if (scrollPos_ > content - page)
        scrollPos_ = content - page;
    if (scrollPos_ < 0)
        scrollPos_ = 0;
    int mn = 0, mx = 0;
    scrollBar_->GetRange(&mn, &mx);
    // Nothing is sent to the bar when its range, page and position already match.
    if (mn == 0 && mx == content && int(scrollBar_->page()) == page && scrollBar_->GetPos() == scrollPos_)
        return;
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, content);
    info.page = unsigned(page);
    info.pos = scrollPos_;
    scrollBar_->SetScrollInfo(info, true);
}

// Stacks shown_ from top to bottom, moved up by the scroll position. At position 50, panels 200
// and 100 high get their tops at -50 and 150. The width comes from the fixed design width of 320,
// not from the pane's current width.
void CPropertyWnd::LayoutPanels()
{
    const bool bar = scrollBarShown();
    // Without the bar the column starts at 0, whatever scrollPos_ holds.
    int y = bar ? -scrollPos_ : 0;
    // The first column stays free for the separator that paintEvent draws.
    const int x = CDpiHelper::ScaleX(1);
    int w = CDpiHelper::ScaleX(320) - CDpiHelper::ScaleX(1);
    if (bar)
        w -= CDpiHelper::ScaleXStep(17);
    for (CPropertySubWnd* p : panels_)
        if (!p->HasSelection())
            p->hide();
    for (CPropertySubWnd* p : shown_) {
        p->setGeometry(x, y, w, p->GetPanelHeight());
        p->show();
        y += p->GetPanelHeight();
    }
    update();
}

void CPropertyWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (hint_) {
        const int side = CDpiHelper::ScaleX(30);
        const int w = std::max(width() - 2 * side, 1);
        // As tall as its wrapped lines need in a narrow pane.
        int h = CDpiHelper::ScaleY(50);
        // The very tall rectangle lets the text wrap to as many lines as the width demands, so the
        // measured height is not cut off.
        h = std::max(h, QFontMetrics(CSkinResources::FontTahoma16())
                                .boundingRect(QRect(0, 0, w, 100000), Qt::AlignHCenter | Qt::TextWordWrap,
                                              hint_->GetText())
                                .height() + 2);
        hint_->setGeometry(side, (height() - h) / 2, w, h);
    }
    if (scrollBar_) {
        const int w = CDpiHelper::ScaleXStep(17);
        scrollBar_->setGeometry(width() - w, 0, w, height());
    }
    // A new height can bring the bar in or take it away, so the range is settled before the panels
    // are placed.
    UpdateScrollRange();
    LayoutPanels();
}

// Starts from the bar's own position, applies the request and clamps the result to 0 up to range
// minus page. With a range of 900, a page of 600 and position 250, a page down gives 850 and is
// cut to 300. A code without a case keeps the position and only lays the panels out again.
void CPropertyWnd::OnVScroll(int code, int position)
{
    setFocus(Qt::OtherFocusReason);
    int mn = 0, mx = 0;
    scrollBar_->GetRange(&mn, &mx);
    const int page = int(scrollBar_->page());
    int pos = scrollBar_->GetPos();
    const int line = CDpiHelper::ScaleY(20);
    switch (code) {
    case CXeScrollBarBase::SB_LINEUP: pos -= line; break;
    case CXeScrollBarBase::SB_LINEDOWN: pos += line; break;
    case CXeScrollBarBase::SB_PAGEUP: pos -= page; break;
    case CXeScrollBarBase::SB_PAGEDOWN: pos += page; break;
    case CXeScrollBarBase::SB_THUMBPOSITION:
    case CXeScrollBarBase::SB_THUMBTRACK: pos = position; break;
    case CXeScrollBarBase::SB_TOP: pos = 0; break;
    case CXeScrollBarBase::SB_BOTTOM: pos = mx - page; break;
    default: break;
    }
    pos = std::max(pos, 0);
    pos = std::min(pos, mx - page);
    pos = std::max(pos, 0); // a range shorter than the page
    scrollBar_->SetPos(pos, true);
    scrollPos_ = pos;
    LayoutPanels();
}

// One wheel notch is 120, and each whole notch scrolls one line. A delta of -250 gives two lines
// down and the remaining 10 is dropped, not saved for the next event.
void CPropertyWnd::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Accepted before the size test, so that even a small turn is not passed on to the parent
    // widget.
    event->accept();
    if (delta > -120 && delta < 120)
        return;
    const int code = delta > 0 ? CXeScrollBarBase::SB_LINEUP : CXeScrollBarBase::SB_LINEDOWN;
    for (int steps = std::abs(delta) / 120; steps > 0; --steps)
        OnVScroll(code, 0);
    OnVScroll(CXeScrollBarBase::SB_ENDSCROLL, 0);
}

void CPropertyWnd::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void CPropertyWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::PropertyPaneBack()));
    p.fillRect(QRect(0, 0, CDpiHelper::ScaleX(1), height()), themeColor(CColorScheme::PaneSeparator()));
}
