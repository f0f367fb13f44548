/*
 * Draws the parts of a grid item that surround its thumbnail, and separately the picture that
 * follows a drag. Both read the item's public geometry and name at the moment of painting, so a
 * changed field shows at the next repaint. The preview frame is kept apart in a shared slot, which
 * lives on for whoever still holds its pointer.
 */
#include "library/CMoMiniVideoPreviewCtrl.h"

#include "core/CDpiHelper.h"
#include "library/LibraryColors.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

namespace {

QFont itemFont()
{
    return CSkinResources::FontTahoma13();
}

void drawName(QPainter& p, const QString& name, const QRect& r)
{
    p.setFont(itemFont());
    p.setPen(themeColor(CColorScheme::LibraryItemText()));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(name, Qt::ElideRight, r.width()));
}

} // namespace

CMoMiniVideoPreviewCtrl::CMoMiniVideoPreviewCtrl(int i, int kind)
    : index(i), accentKind(kind), frame_(std::make_shared<PreviewFrameSlot>())
{
}

CMoMiniVideoPreviewCtrl::~CMoMiniVideoPreviewCtrl() = default;

// The copy is made while the lock is held. QImage shares its pixels, so this is cheap, and a later
// frame put into the slot leaves the caller's image unchanged.
QImage CMoMiniVideoPreviewCtrl::PreviewFrame() const
{
    std::lock_guard<std::mutex> lock(frame_->mutex);
    return frame_->frame;
}

void CMoMiniVideoPreviewCtrl::Draw(QPainter& p) const
{
    const QColor accent = LibraryColors::ItemAccent(accentKind);
    if (accent.isValid())
        p.fillRect(QRect(thumbRect.left(), thumbRect.top() + thumbRect.height(), thumbRect.width(),
                         CDpiHelper::ScaleYStep(2)),
                   accent);
    drawName(p, displayName, captionRect);
    if (hot) {
        QPen pen(themeColor(CColorScheme::ItemAccentText()), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on its line, so the inset of 1 keeps the frame inside the
        // item: at a width of 100 it covers 0 to 2 and 98 to 100.
        p.drawRect(QRectF(itemRect).adjusted(1, 1, -1, -1));
    }
}

QSize CMoMiniVideoPreviewCtrl::DragImageSize(bool) const
{
    return itemRect.size();
}

void CMoMiniVideoPreviewCtrl::DrawDragImage(QPainter& p, bool, int) const
{
    const QRect cell(QPoint(0, 0), itemRect.size());
    p.fillRect(cell, themeColor(CColorScheme::LibraryItemHoverBack()));
    if (!thumbnail.isNull())
        p.drawImage(QRect(QPoint(0, 0), thumbRect.size()), thumbnail);
    drawName(p, displayName, QRect(0, thumbRect.height(), cell.width(), cell.height() - thumbRect.height()));
    p.setPen(QPen(themeColor(CColorScheme::ItemAccentText()), 1));
    p.setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect reaches one pixel past the given size, hence the reduction by 1.
    p.drawRect(cell.adjusted(0, 0, -1, -1));
}
