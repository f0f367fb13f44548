#include "library/CLibraryWnd.h"

#include "core/CDpiHelper.h"
#include "library/CTabPageItemBaseWnd.h"
#include "library/CTabPageTitle.h"
#include "library/LibraryColors.h"
#include "model/NotificationCodes.h"
#include "uicontrols/CTipWindow.h"

#include <QPainter>

CLibraryWnd::CLibraryWnd(LibraryServices services, std::map<int, LibraryPaneFactory> factories, int titleWidth,
                         QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("PixaltoMoLibrary"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!services_.tip) {
        ownTip_ = std::make_unique<CTipWindow>();
        services_.tip = ownTip_.get();
    }
    std::map<int, LibraryPaneFactory> all = DefaultLibraryPanes();
    for (auto& [id, factory] : factories)
        all[id] = std::move(factory);
    tabPage_ = new CTabPage(services_, all, titleWidth, this);
    connect(tabPage_, &CTabPage::libraryWidthChanged, this, &CLibraryWnd::libraryWidthChanged);
    connect(tabPage_, &CTabPage::showTabContainer, this, &CLibraryWnd::showTabContainer);
    connect(tabPage_, &CTabPage::titleWidthChanged, this, &CLibraryWnd::titleWidthChanged);
}

CLibraryWnd::~CLibraryWnd()
{
    // The panes go before the tip window they show tips in.
    delete tabPage_;
    tabPage_ = nullptr;
}

void CLibraryWnd::Notify(CObservable*, CObserverNotificationData* data)
{
    if (!data)
        return;
    switch (data->code) {
    // The caption list follows every change of the timeline's captions.
    case Notification::CaptionTextChanged:
    case Notification::TimelineChanged:
    case Notification::TrackEnableChanged:
    case Notification::ElementsChanged:
    case Notification::ElementResized:
    case Notification::ElementsMoved:
    case Notification::ElementsSplit:
    case Notification::ElementsCut:
        ReloadPane(LibraryPane::Caption);
        break;
    case Notification::SelectionChanged:
    case Notification::CaptionEditStarted:
        if (CTabPageItem* item = tabPage_->ItemById(LibraryPane::Caption); item && item->pane)
            item->pane->Refresh();
        break;
    case Notification::DocumentReset:
        if (CTabPageItem* item = tabPage_->ItemById(LibraryPane::Caption); item && item->pane)
            item->pane->Clear();
        break;
    case Notification::TextLibraryChanged:
        ReloadPane(LibraryPane::Text);
        break;
    default: break;
    }
}

void CLibraryWnd::ReloadPane(int id)
{
    if (CTabPageItem* item = tabPage_->ItemById(id); item && item->pane)
        item->pane->Reload();
}

void CLibraryWnd::SelectTab(int id)
{
    if (CTabPageItem* item = tabPage_->ItemById(id))
        tabPage_->Title()->SelectTab(item);
}

void CLibraryWnd::ToggleContainer()
{
    CTabPageTitle* title = tabPage_->Title();
    if (tabPage_->ContainerShown()) {
        for (CTabPageItem* item : tabPage_->Items())
            item->selected = false;
        tabPage_->SetContainerShown(false);
    } else {
        CTabPageItem* current = tabPage_->Container()->CurrentTab();
        if (!current && !tabPage_->Items().empty())
            current = tabPage_->Items().front();
        if (current)
            title->SelectTab(current);
        else
            tabPage_->SetContainerShown(true);
    }
    title->update();
}

void CLibraryWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::LibraryPaneBack()));
    const int line = std::max(1, CDpiHelper::ScaleXStep(1));
    p.fillRect(QRect(width() - line, 0, line, height()), LibraryColors::Separator());
}

void CLibraryWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int line = std::max(1, CDpiHelper::ScaleXStep(1));
    tabPage_->setGeometry(0, 0, std::max(0, width() - line), height());
}
