// How every media kind paints itself in the media bin's two views.
#include "media/CMediaItem.h"
#include "media/CVideoMediaItem.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QPainter>
#include <QPen>

namespace {

// Turns a layout rectangle into view coordinates. Layout rectangles do not change with scrolling,
// so each drawing step must subtract the scroll once: a top of 300 at scroll 120 is painted at
// 180.
QRect movedUp(const QRect& r, int scroll)
{
    return r.translated(0, -scroll);
}

// An outline of the rectangle (left, top, width, height): the pen centred on
// its edges with square corners and no smoothing, so outlines of
// neighbouring items meet on whole pixels.
void outlineRect(QPainter& painter, const QRect& r, const QColor& colour, int width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // As the pen is centred on the edge, a width of 2 reaches about one pixel outside the
    // rectangle and one inside.
    painter.drawRect(QRectF(r.x(), r.y(), r.width(), r.height()));
    painter.restore();
}

// The translucent outline of hovered items: the colour at alpha 100.
void DrawFrameRect(QPainter& painter, const QRect& r, platform::COLORREF colour, int width)
{
    outlineRect(painter, r, themeColor(colour, 100), width);
}

// The first state of a kind icon at the rectangle's top-left corner.  The
// layout sizes the rectangle for the bin's icons; a larger picture is
// brought down into it rather than spilling over the name and the picture.
void drawIcon(QPainter& painter, const QRect& at, const SkinPicture* picture)
{
    if (!picture || picture->bitmap.isNull() || at.isEmpty())
        return;
    const SkinStrip strip = picture->strip();
    const QSize frame = strip.frameSize();
    // A frame that fits is drawn at its own size and is not enlarged to fill the rectangle.
    if (frame.width() <= at.width() && frame.height() <= at.height()) {
        strip.drawFrame(painter, at.topLeft(), 0);
        return;
    }
    // The proportions are kept, so a 48 by 48 frame in a 16 by 20 rectangle becomes 16 by 16, set
    // at the top-left corner with the rest left free.
    const QSize fitted = frame.scaled(at.size(), Qt::KeepAspectRatio);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(at.topLeft(), fitted), *strip.bitmap, strip.frameRect(0));
    painter.restore();
}

// A whole skin picture centred in the area.
void drawCentred(QPainter& painter, const QRect& area, const SkinPicture* picture)
{
    // Unlike the icons, these pictures are neither scaled nor clipped to the area.
    if (!picture || picture->bitmap.isNull())
        return;
    const QSize size = picture->GetSize();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(area.topLeft() + uicontrols::centredOrigin(area.size(), size), picture->bitmap,
                      QRect(QPoint(0, 0), size));
    painter.restore();
}

void drawItemText(QPainter& painter, const QRect& r, const QString& text, const QFont& font, unsigned format)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(themeColor(CColorScheme::ItemLabelText()));
    painter.setBackgroundMode(Qt::TransparentMode);
    uicontrols::drawTextWithFormat(painter, r, text, format);
    painter.restore();
}

// NOPREFIX keeps an ampersand in a file name as a plain character instead of a shortcut mark, and
// END_ELLIPSIS shortens names too long for the rectangle.
constexpr unsigned kNameFormat = uicontrols::dt::LEFT | uicontrols::dt::VCENTER | uicontrols::dt::SINGLELINE
    | uicontrols::dt::NOPREFIX | uicontrols::dt::END_ELLIPSIS;

} // namespace

// The order is one of layers: the background fills the whole cell and so must come first, and the
// frame comes last to lie on top of everything. An item not yet processed shows its background,
// icon and name but no picture.
void CMediaItem::DrawThumbnailView(QPainter& painter, int scroll) const
{
    DrawCellBackground(painter, scroll);
    // The worker sets the processed flag last, so what a decode made is
    // complete once it is seen.
    if (IsProcessed()) {
        // The state is read only after the processed flag has been seen. States not listed leave
        // the picture area as plain background.
        switch (GetState()) {
        case MediaState::Missing:
        case MediaState::Unsupported: DrawMissingPicture(painter, scroll); break;
        case MediaState::Invalid: DrawInvalidPicture(painter, scroll, false); break;
        case MediaState::Decoded: PaintThumbnail(painter, scroll, false); break;
        default: break;
        }
    }
    DrawCellIcon(painter, scroll, KindIcon());
    DrawCellName(painter, scroll);
    if (selected || hovered)
        DrawCellFrame(painter, scroll);
}

// The highlight is an opaque-style fill over the row, so it goes after the background and before
// the icon and name. The item's state plays no part here.
void CMediaItem::DrawListView(QPainter& painter, int scroll) const
{
    DrawRowBackground(painter, scroll);
    DrawRowHighlight(painter, scroll);
    DrawRowIcon(painter, scroll, KindIcon());
    DrawRowName(painter, scroll);
}

// The base paints nothing, so a decoded item that ends up here keeps the plain cell background
// where a picture would be.
void CMediaItem::PaintThumbnail(QPainter&, int, bool) const {}

// The offset has two meanings. In the drag layout it is an inset from all sides of a picture
// placed at the origin, so a 160 by 90 picture with offset 1 gives 158 by 88 at (1, 1). Otherwise
// it is the scroll position.
QRect CMediaItem::ThumbnailTarget(int offset, bool dragLayout) const
{
    if (dragLayout)
        return QRect(QPoint(0, 0), pictureRect.size()).adjusted(offset, offset, -offset, -offset);
    return movedUp(pictureRect, offset);
}

void CMediaItem::DrawCellBackground(QPainter& painter, int scroll) const
{
    // The fill reaches one scaled step beyond the cell on each side.
    const QRect cell = movedUp(paintCellRect, scroll)
                           .adjusted(-CDpiHelper::ScaleXStep(1), -CDpiHelper::ScaleYStep(1), CDpiHelper::ScaleXStep(1),
                                     CDpiHelper::ScaleYStep(1));
    painter.fillRect(cell, themeColor(CColorScheme::MediaItemBack()));
    const QRect picture = movedUp(pictureRect, scroll);
    // The strip starts directly below the picture. Its top is computed from top plus height
    // because QRect::bottom() is one pixel less, which would overlap the picture's last row.
    painter.fillRect(QRect(picture.left(), picture.top() + picture.height(), picture.width(), CDpiHelper::ScaleYStep(2)),
                     themeColor(CColorScheme::ItemSelectedFrame()));
}

void CMediaItem::DrawCellIcon(QPainter& painter, int scroll, const SkinPicture* picture) const
{
    drawIcon(painter, movedUp(cellIconRect, scroll), picture);
}

void CMediaItem::DrawCellName(QPainter& painter, int scroll) const
{
    // Only the top edge moves, so the vertically centred text sits about one step lower.
    const QRect name = movedUp(cellNameRect, scroll).adjusted(0, CDpiHelper::ScaleYStep(2), 0, 0);
    drawItemText(painter, name, fileName, CSkinResources::FontTahoma14(), kNameFormat);
}

// Hover alone gives the translucent accent outline, selection alone the solid one, and both
// together a fixed colour that does not follow the colour scheme.
void CMediaItem::DrawCellFrame(QPainter& painter, int scroll) const
{
    const QRect cell = movedUp(paintCellRect, scroll);
    const int width = CDpiHelper::ScaleXStep(2);
    if (!selected) {
        if (hovered)
            DrawFrameRect(painter, cell, CColorScheme::ItemAccentText(), width);
        return;
    }
    outlineRect(painter, cell, hovered ? QColor(125, 133, 38) : themeColor(CColorScheme::ItemAccentText()), width);
}

// With atOrigin the offset shifts the area right and down while its size stays the same, unlike
// ThumbnailTarget, which shrinks it. Without atOrigin the offset is the scroll position.
void CMediaItem::DrawInvalidPicture(QPainter& painter, int offset, bool atOrigin) const
{
    const QRect area = atOrigin ? QRect(QPoint(offset, offset), pictureRect.size()) : movedUp(pictureRect, offset);
    drawCentred(painter, area, CSkinResources::InvalidMedia());
}

void CMediaItem::DrawMissingPicture(QPainter& painter, int scroll) const
{
    const QRect area = movedUp(pictureRect, scroll);
    drawCentred(painter, area, CSkinResources::MissingMedia());
    const QString section = QStringLiteral("MediaInfo");
    // DrawThumbnailView also comes here for Unsupported items, and those get the "Invalid" label.
    // The label is painted after the picture and over the same area.
    const QString label = GetState() == MediaState::Missing
        ? LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_MISSING"), QStringLiteral("Missing"))
        : LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_INVALID"), QStringLiteral("Invalid"));
    drawItemText(painter, area, label, CSkinResources::FontTahoma15(),
                 uicontrols::dt::CENTER | uicontrols::dt::VCENTER | uicontrols::dt::SINGLELINE
                     | uicontrols::dt::END_ELLIPSIS);
}

void CMediaItem::DrawRowBackground(QPainter& painter, int scroll) const
{
    const QRect row = movedUp(paintRowRect, scroll);
    painter.fillRect(row, themeColor(CColorScheme::LibraryGridBack()));
    const int line = CDpiHelper::ScaleYStep(1);
    // The separator lies inside the row, at its bottom edge: in a row 24 high with a line of 1 it
    // takes the last pixel row. It must follow the fill above, which would cover it.
    painter.fillRect(QRect(row.left(), row.top() + row.height() - line, row.width(), line),
                     themeColor(CColorScheme::PaneSeparator()));
}

void CMediaItem::DrawRowIcon(QPainter& painter, int scroll, const SkinPicture* picture) const
{
    drawIcon(painter, movedUp(rowIconRect, scroll), picture);
}

void CMediaItem::DrawRowName(QPainter& painter, int scroll) const
{
    drawItemText(painter, movedUp(rowNameRect, scroll), fileName, CSkinResources::FontTahoma14(), kNameFormat);
}

void CMediaItem::DrawRowHighlight(QPainter& painter, int scroll) const
{
    if (!selected && !hovered)
        return;
    // Selection wins over hover when both are set. The inset leaves a one-pixel rim of the row's
    // background visible.
    const QRect inner = movedUp(paintRowRect, scroll).adjusted(1, 1, -1, -1);
    painter.fillRect(inner, themeColor(selected ? CColorScheme::ThumbnailBack() : CColorScheme::ListRowHoverBack()));
}

// How far the icon and name are moved in from the corner of the tile drag image.
QPoint CVideoMediaItem::DragShift() const
{
    return {CDpiHelper::ScaleXStep(1), CDpiHelper::ScaleYStep(1)};
}

int CVideoMediaItem::DragBorderWidth() const
{
    return CDpiHelper::ScaleXStep(2);
}

QSize CMediaItem::DragImageSize(bool tileLayout) const
{
    return tileLayout ? cellDragRect.size() : rowDragRect.size();
}

// Paints from the origin of an image of its own, so no scroll applies. The tile and row layouts
// share only the icon, name and badge helpers.
void CMediaItem::DrawDragImage(QPainter& painter, bool tileLayout, int count) const
{
    painter.save();
    if (tileLayout) {
        const int W = cellDragRect.width(), H = cellDragRect.height();
        painter.fillRect(QRect(0, 0, W, H), themeColor(CColorScheme::MediaItemBack()));
        if (IsProcessed()) {
            // Here Unsupported shares the invalid picture and no label is drawn. A Missing item
            // matches neither branch and keeps the plain background.
            const int state = GetState();
            if (state == MediaState::Invalid || state == MediaState::Unsupported)
                DrawInvalidPicture(painter, CDpiHelper::ScaleXStep(1), true);
            else if (state == MediaState::Decoded)
                PaintThumbnail(painter, CDpiHelper::ScaleXStep(1), true);
        }
        // Layout positions become positions in the image by taking off the cell's corner and
        // adding the shift. With the cell at (200, 300), an icon at (204, 306) and a shift of (1,
        // 1), the icon lands at (5, 7).
        const QPoint cell = paintCellRect.topLeft(), shift = DragShift();
        drawIcon(painter, cellIconRect.translated(shift - cell), KindIcon());
        drawItemText(painter, cellNameRect.translated(shift - cell), fileName, CSkinResources::FontTahoma14(), kNameFormat);
        // The border lies inside the image: the image is all there is to see.
        const int b = DragBorderWidth();
        const QColor accent = themeColor(CColorScheme::ItemAccentText());
        // Top and bottom strips run the full width, and the side strips fit between them. For a
        // height of 80 and a border of 2 the sides are 76 high.
        painter.fillRect(QRect(0, 0, W, b), accent);
        painter.fillRect(QRect(0, H - b, W, b), accent);
        painter.fillRect(QRect(0, b, b, H - 2 * b), accent);
        painter.fillRect(QRect(W - b, b, b, H - 2 * b), accent);
        // A single item gets no badge. It is drawn after the border, so it covers the bottom-right
        // corner.
        if (count > 1)
            DrawCountBadge(painter, cellDragRect, count);
    } else {
        const int W = paintRowRect.width(), H = paintRowRect.height();
        painter.fillRect(QRect(0, 0, W, H), themeColor(CColorScheme::LibraryGridBack()));
        // The inner fill leaves a one-pixel edge in the colour of the fill before it.
        painter.fillRect(QRect(1, 1, W - 2, H - 2), themeColor(CColorScheme::ThumbnailBack()));
        // The icon is centred by height: in a row 24 high, an icon 16 high starts at 4. The name
        // then follows the icon's right edge, not its place in the list layout.
        const QRect icon(QPoint(CDpiHelper::ScaleX(12), (H - rowIconRect.height()) / 2), rowIconRect.size());
        drawIcon(painter, icon, KindIcon());
        const QRect name(icon.left() + icon.width() + CDpiHelper::ScaleX(8), 0, rowNameRect.width(), rowNameRect.height());
        drawItemText(painter, name, fileName, CSkinResources::FontTahoma14(), kNameFormat);
        if (count > 1)
            DrawCountBadge(painter, rowDragRect, count);
    }
    painter.restore();
}

// Only the size of dragRect matters; its position is ignored, as the badge sits in the
// bottom-right corner of an image that starts at the origin.
void CMediaItem::DrawCountBadge(QPainter& painter, const QRect& dragRect, int count) const
{
    // Four digits need more room: 999 still gets the narrow badge and 1000 the wide one. The
    // height uses the horizontal scale as well, which keeps the narrow badge square.
    const int w = count > 999 ? CDpiHelper::ScaleX(27) : CDpiHelper::ScaleX(20);
    const int h = CDpiHelper::ScaleX(20);
    const QRect badge(dragRect.width() - w, dragRect.height() - h, w, h);
    painter.fillRect(badge, themeColor(CColorScheme::ItemAccentText()));
    painter.save();
    painter.setFont(CSkinResources::FontTahoma14());
    painter.setPen(themeColor(CColorScheme::MediaItemBack()));
    uicontrols::drawTextWithFormat(painter, badge, QString::number(count),
                                   uicontrols::dt::CENTER | uicontrols::dt::VCENTER | uicontrols::dt::SINGLELINE
                                       | uicontrols::dt::NOPREFIX);
    painter.restore();
}
