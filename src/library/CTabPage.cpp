/*
 * Builds the library's row of tabs and the pane behind each one, and switches between them. A
 * static table gives the tabs in order; each becomes a CTabPageItem that owns its pane, while the
 * title bar gets raw pointers to the items and the container shows one pane at a time. Signals of
 * the title bar drive the rest: a click leads to ShowPane, the toggle to SetContainerShown, and a
 * drag of the edge to onTitleResized. The container's visibility is kept in the options and read
 * back at construction.
 */
#include "library/CTabPage.h"

#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/CTabPageTitle.h"
#include "library/LibraryColors.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

namespace {

// One tab as constant data; the texts are turned into localized strings only when the constructor
// runs.
struct PaneRow {
    int id;
    const char* nameKey;
    const char* name;
    const char* tipKey;
    const char* tip;
    // Appended to the localized name for shortcutName, hence the leading space in the rows.
    const char* shortcut;
    const char* objectName;
    // A function rather than a picture, so the table needs no loaded skin; the constructor calls
    // it for each tab.
    SkinPicture* (*icon)();
};

// The order here is the order of the tabs, and the first row is the one opened at start. The ids
// are the keys by which the caller's factories are found.
const PaneRow kPanes[] = {
    {1, "IDS_TABPAGE_MEDIA_TITLE", "Media", "IDS_TABPAGE_MEDIA_TOOLTIP",
     "Use Media to open media\\nand add it to your project.", " (M)", "CMediaBinWnd", &CSkinResources::LibraryMedia},
    {2, "IDS_TABPAGE_TEXT_TITLE", "Text", "IDS_TABPAGE_TEXT_TOOLTIP",
     "Use Text to add creative text styles to your project.", " (T)", "CTextLibraryWnd", &CSkinResources::LibraryText},
    {3, "IDS_TABPAGE_AUDIO_RECORDER_TITLE", "Audio Recorder", "IDS_TABPAGE_AUDIO_RECORDER_TOOLTIP",
     "Use Audio Recorder to record audio and add it to your project.", " (R)", "CAudioRecorderWnd",
     &CSkinResources::LibraryAudioRecorder},
    {4, "IDS_TABPAGE_TRANSITION_TITLE", "Transitions", "IDS_TABPAGE_TRANSITION_TOOLTIP",
     "Use Transitions to indicate beginning, ending, or changing scenes.", " (S)", "CTransitionLibraryWnd",
     &CSkinResources::LibraryTransition},
    {5, "IDS_TABPAGE_AUDIO_EFFECT_TITLE", "Audio Effects", "IDS_TABPAGE_AUDIO_EFFECT_TOOLTIP",
     "Use Audio Effects to fade in or out of scenes in your project.", " (D)", "CAudioEffectLibraryWnd",
     &CSkinResources::LibraryAudioEffect},
    {6, "IDS_TABPAGE_ANIMATION_TITLE", "Animations", "IDS_TABPAGE_ANIMATION_TOOLTIP",
     "Use Animations to zoom in, zoom out, or pan. Add motion effects to rotate, tilt, scale, and more.", " (A)",
     "CAnimationLibraryWnd", &CSkinResources::LibraryAnimation},
    {7, "IDS_TABPAGE_BEHAVIOR_TITLE", "Behaviors", "IDS_TABPAGE_BEHAVIOR_TOOLTIP",
     "Use Behaviors to enrich your video with specialized preset animations.", " (B)", "CBehaviorLibraryWnd",
     &CSkinResources::LibraryBehavior},
    {8, "IDS_TABPAGE_FILTER_TITLE", "Filters", "IDS_TABPAGE_FILTER_TOOLTIP",
     "Use Filters to add visual effects to your project.", " (L)", "CImageFilterLibraryWnd",
     &CSkinResources::LibraryFilter},
    {9, "IDS_TABPAGE_OVERLAY_TITLE", "Overlays", "IDS_TABPAGE_OVERLAY_TOOLTIP",
     "Use Overlays to add background effects to your projects.", " (O)", "COverlayLibraryWnd",
     &CSkinResources::LibraryOverlay},
    {10, "IDS_TABPAGE_CAPTION_TITLE", "Captions", "IDS_TABPAGE_CAPTION_TOOLTIP",
     "Use Captions to add subtitles or provide a written alternative to audio.", " (C)", "CCaptionLibraryWnd",
     &CSkinResources::LibraryCaption},
    {11, "IDS_TABPAGE_ADVANCE_TITLE", "Advanced Effects", "IDS_TABPAGE_ADVANCE_TOOLTIP",
     "Use Advanced Effects to access tools to further customize your media.", " (E)", "CAdvanceLibraryWnd",
     &CSkinResources::LibraryAdvance},
};
static_assert(std::size(kPanes) == LibraryPane::kCount);

QString tabText(const char* key, const char* text)
{
    return LoadLangString(QStringLiteral("TabPage"), QString::fromLatin1(key), QString::fromUtf8(text));
}

} // namespace

// The container is the pane's Qt parent as well, but a deleted widget leaves its parent, so it is
// not deleted twice as long as the item goes before the container.
CTabPageItem::~CTabPageItem()
{
    delete pane;
}

void CTabPageItem::SetRect(const QRect& r)
{
    // An empty rectangle clears all three, so no stale icon or text area is left behind.
    if (r.isEmpty()) {
        rect = iconRect = textRect = QRect();
        return;
    }
    rect = r;
    QSize frame(0, 0);
    // The icon is a strip of equal frames, and only one frame counts: 96 by 24 with 4 horizontal
    // frames gives 24 by 24. Without an icon the frame stays 0 by 0.
    if (icon && icon->frameCount > 0)
        frame = icon->framesHorizontal ? QSize(icon->width / icon->frameCount, icon->height)
                                       : QSize(icon->width, icon->height / icon->frameCount);
    const int rowHeight = CDpiHelper::ScaleYStep(CTabPageTitle::kRowHeight);
    // The vertical margin also serves as the horizontal one. In a row of 40, a 24-pixel frame
    // gives 8, so the text starts at 8 + 24 + 8 = 40; without an icon it is 20 + 0 + 20, the same
    // column.
    const int m = std::max(0, (rowHeight - frame.height()) / 2);
    iconRect = QRect(r.left() + m, r.top() + m, frame.width(), frame.height());
    const int dx = CDpiHelper::ScaleXStep(2), dy = CDpiHelper::ScaleYStep(2);
    textRect = r.adjusted(dx, dy, -dx, -dy);
    textRect.setLeft(iconRect.left() + frame.width() + m);
}

// Without options or their generic group the container counts as shown; otherwise any value but 0
// means shown.
bool ReadShowTabpageContainer()
{
    COptions* options = COptions::Instance();
    if (!options)
        return true;
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    const CGenericOptions* g = generic.Get();
    return !g || g->GetShowTabpageContainer() != 0;
}

void WriteShowTabpageContainer(bool shown)
{
    COptions* options = COptions::Instance();
    // With no options to write to, the setting is dropped silently.
    if (!options)
        return;
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    if (CGenericOptions* g = generic.Get())
        g->showTabpageContainer = shown ? 1 : 0;
}

// A titleWidth of 0 or less selects the scaled maximum. The container has to exist before the
// loop, since the panes are created as its children.
CTabPage::CTabPage(const LibraryServices& services, const std::map<int, LibraryPaneFactory>& factories,
                   int titleWidth, QWidget* parent)
    : QWidget(parent), titleWidth_(titleWidth > 0 ? titleWidth : CDpiHelper::ScaleXStep(kTitleMaxWidth))
{
    setObjectName(QStringLiteral("PixaltoMoTabPage"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    title_ = new CTabPageTitle(services.tip, this);
    container_ = new CTabPageItemContainerWnd(this);

    for (const PaneRow& row : kPanes) {
        auto item = std::make_unique<CTabPageItem>();
        item->id = row.id;
        item->name = tabText(row.nameKey, row.name);
        item->tooltip = tabText(row.tipKey, row.tip);
        item->shortcutName = item->name + QString::fromLatin1(row.shortcut);
        item->icon = row.icon();
        const auto f = factories.find(row.id);
        // A missing factory, an empty one and one that returns null all end in the empty pane
        // below, so each tab has a pane.
        CTabPageItemBaseWnd* pane = f != factories.end() && f->second ? f->second(services, item->name, container_)
                                                                        : nullptr;
        if (!pane)
            pane = new CEmptyLibraryPane(item->name, container_);
        pane->setObjectName(QString::fromLatin1(row.objectName));
        pane->setWindowTitle(item->name);
        // The panes start hidden and without a size; one is brought up only through ShowPane.
        pane->setGeometry(QRect());
        pane->hide();
        item->pane = pane;
        AddItem(std::move(item));
    }
    title_->SetItems(itemPtrs_);
    connect(title_, &CTabPageTitle::showPane, this, [this](CTabPageItem* item) { ShowPane(item); });
    connect(title_, &CTabPageTitle::showTabContainer, this, &CTabPage::SetContainerShown);
    connect(title_, &CTabPageTitle::titleResized, this, &CTabPage::onTitleResized);

    containerShown_ = ReadShowTabpageContainer();
    // When the container was left closed, no tab is selected and no pane is opened.
    if (containerShown_ && !itemPtrs_.empty()) {
        itemPtrs_.front()->selected = true;
        ShowPane(itemPtrs_.front());
    }
}

CTabPage::~CTabPage()
{
    // The panes go with their tabs, before the container they live in.
    title_->SetItems({});
    items_.clear();
}

void CTabPage::AddItem(std::unique_ptr<CTabPageItem> item)
{
    item->index = int(items_.size());
    // The raw pointer is taken before the move, which leaves item null. Both vectors keep the same
    // order, and index is the position in them.
    itemPtrs_.push_back(item.get());
    items_.push_back(std::move(item));
}

// An id is not a position: id 1 sits at index 0. An unknown id gives null.
CTabPageItem* CTabPage::ItemById(int id) const
{
    for (CTabPageItem* item : itemPtrs_)
        if (item->id == id)
            return item;
    return nullptr;
}

// Hides the previous pane, unless the same tab is shown again, and moves the shown flag to the new
// one. With null the old pane is hidden and no tab is marked, but the container is not told of a
// new current tab. The result is true in either case.
bool CTabPage::ShowPane(CTabPageItem* item)
{
    if (CTabPageItem* current = container_->CurrentTab(); current && current->pane && current != item)
        current->pane->hide();
    for (CTabPageItem* tab : itemPtrs_)
        tab->shown = false;
    if (!item)
        return true;
    item->shown = true;
    container_->SetCurrentTab(item);
    title_->Layout();
    return true;
}

void CTabPage::SetContainerShown(bool shown)
{
    // The member is set first because Layout applies it again at each resize; otherwise the next
    // resize would undo the change.
    containerShown_ = shown;
    WriteShowTabpageContainer(shown);
    container_->setVisible(shown);
    emit showTabContainer(shown);
}

void CTabPage::Layout(const QRect& r)
{
    title_->setGeometry(r.left(), r.top(), std::max(0, titleWidth_ - r.left()), r.height());
    title_->show();
    // With a title width of 180, a library 1000 wide leaves 820 for the container; one narrower
    // than the title leaves 0.
    container_->setGeometry(titleWidth_, r.top(), std::max(0, r.width() - titleWidth_), r.height());
    container_->setVisible(containerShown_);
}

void CTabPage::onTitleResized(int dx)
{
    const int lo = CDpiHelper::ScaleXStep(kTitleMinWidth), hi = CDpiHelper::ScaleXStep(kTitleMaxWidth);
    const int width = std::clamp(titleWidth_ + dx, lo, hi);
    // Only the part of the movement that fits the limits counts: at a width of 190 and a maximum
    // of 200, dx = 30 gives a delta of 10. At the limit it is 0, and nothing is resized or
    // emitted.
    const int delta = width - titleWidth_;
    if (delta == 0)
        return;
    titleWidth_ = width;
    emit titleWidthChanged(width);
    // The whole library grows by as much, so the container keeps its width.
    resize(this->width() + delta, height());
    // Qt delays the resize event of a hidden widget, so the layout is also done directly.
    Layout(rect());
    // Sent last and with the applied delta rather than dx, so a listener sees the library at its
    // new size.
    emit libraryWidthChanged(delta);
}

void CTabPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(CColorScheme::LibraryPaneBack()));
}

void CTabPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout(rect());
}
