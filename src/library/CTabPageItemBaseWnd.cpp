/*
 * Paints the look the library panes share, a header strip with the pane's name above a plain body,
 * and keeps the current tab's pane filling the container. Each resize of a pane passes the new
 * client rectangle to the virtual Layout, where a derived pane places its children. The container
 * only borrows the tab it is given and fits that tab's pane again whenever the tab or the
 * container's size changes. Free functions supply the skinned buttons, the geometry and the ground
 * of a bottom bar.
 */
#include "library/CTabPageItemBaseWnd.h"

#include "core/CDpiHelper.h"
#include "library/CTabPage.h"
#include "library/LibraryColors.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>
#include <QResizeEvent>

CMoButton* MakePaneBarButton(QWidget* parent, int id, SkinPicture* picture, const QString& tip)
{
    auto* b = new CMoButton(parent, id);
    // Without a picture the button comes back unskinned and also without its tip, because the tip
    // is handed over through SetSkin.
    if (picture)
        b->SetSkin(picture->strip(), CColorScheme::MediaBinBack(), CColorScheme::ButtonHoverBack(),
                   CColorScheme::ButtonPressedBack(), CColorScheme::ButtonCheckedBack(), CColorScheme::ButtonBorder(),
                   tip);
    return b;
}

QRect PaneBottomBar(const QRect& r)
{
    const int barH = CDpiHelper::ScaleY(30);
    // QRect::bottom() is the last row inside, hence the + 1: a client 200 high from 0 with a
    // 30-pixel bar gives a bar from row 170 to row 199.
    return QRect(r.left(), r.bottom() + 1 - barH, r.width(), barH);
}

void DrawPaneBottomBar(QPainter& p, const QRect& bar)
{
    p.fillRect(bar, themeColor(CColorScheme::MediaBinBack()));
    p.fillRect(QRect(bar.left(), bar.top(), bar.width(), std::max(1, CDpiHelper::ScaleY(1))),
               themeColor(CColorScheme::PaneSeparator()));
}

CTabPageItemBaseWnd::CTabPageItemBaseWnd(const QString& name, QWidget* parent)
    : QWidget(parent), headerHeight_(CDpiHelper::ScaleYStep(kHeaderHeight))
{
    setWindowTitle(name);
    // Qt no longer clears the background before painting, so an override of paintEvent must cover
    // the whole client itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTabPageItemBaseWnd::EraseBackground(QPainter& painter)
{
    painter.fillRect(rect(), LibraryColors::PageBack());
}

void CTabPageItemBaseWnd::DrawHeader(QPainter& painter)
{
    const QRect header(0, 0, width(), headerHeight_);
    painter.fillRect(header, LibraryColors::HeaderBack());
    // Header and body together cover the client, so the fill from EraseBackground stays visible
    // only where an override of DrawHeader paints less.
    painter.fillRect(QRect(0, headerHeight_, width(), height() - headerHeight_), LibraryColors::GridBack());
    const int line = std::max(1, CDpiHelper::ScaleYStep(1));
    painter.fillRect(QRect(0, headerHeight_ - line, width(), line), LibraryColors::Separator());
    painter.setFont(CSkinResources::FontTahoma14());
    painter.setPen(LibraryColors::LabelText());
    const QString text = painter.fontMetrics().elidedText(Name(), Qt::ElideRight, header.width());
    painter.drawText(header, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CTabPageItemBaseWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    EraseBackground(painter);
    DrawHeader(painter);
}

void CTabPageItemBaseWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout(rect());
    update();
}

CTabPageItemContainerWnd::CTabPageItemContainerWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PixaltoMoTabPageContainer"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The pointer is kept and used again on later resizes, so a tab must be replaced here, by null if
// need be, before it is deleted.
void CTabPageItemContainerWnd::SetCurrentTab(CTabPageItem* tab)
{
    current_ = tab;
    placeCurrent();
}

void CTabPageItemContainerWnd::placeCurrent()
{
    // A null tab or one without a pane places nothing. The pane shown before is not hidden here;
    // that is left to the caller.
    if (current_ && current_->pane) {
        current_->pane->setGeometry(rect());
        current_->pane->show();
    }
}

void CTabPageItemContainerWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), LibraryColors::ContainerBack());
}

void CTabPageItemContainerWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCurrent();
}
