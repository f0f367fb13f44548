/*
 * Places, hit-tests and paints the playhead and the two selection handles, and builds their time
 * texts. HeadRect is the common geometry: HitTest, Draw and DrawTimeText derive their areas from
 * it, so a change there moves the picture, the grab area and the text together. SetPosition stores
 * the client x that these later read from the item. Pictures come from the skin, and without one
 * PictureSize and Draw fall back to a plain block.
 */
#include "timeline/RulerItems.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/Timecode.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "timeline/ITimelineUnit.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>
#include <algorithm>

namespace RulerItems {

QSize PictureSize(const SkinPicture* picture)
{
    if (picture && picture->width > 0 && picture->height > 0)
        return picture->GetSize();
    return QSize(CDpiHelper::ScaleXStep(13), CDpiHelper::ScaleYStep(16));
}

const SkinPicture* PictureOf(Kind kind)
{
    if (!CSkinResources::IsInitialized())
        return nullptr;
    switch (kind) {
    case Kind::SelectionStart: return CSkinResources::TimelineLeft();
    case Kind::SelectionEnd: return CSkinResources::TimelineRight();
    default: return CSkinResources::TimelinePlayhead();
    }
}

QColor LineColor(Kind kind)
{
    switch (kind) {
    case Kind::SelectionStart: return themeColor(CColorScheme::SelectionStartMarker());
    case Kind::SelectionEnd: return themeColor(CColorScheme::SelectionEndMarker());
    default: return themeColor(CColorScheme::PlayheadLine());
    }
}

TRect HeadRect(Kind kind, int x, QSize picture)
{
    // With x 100 and a 13 by 16 picture, the start head spans 88 to 101, the end head 100 to 113
    // and the playhead 94 to 107, right edges excluded, so column 100 lies in all three. An even
    // width makes the playhead's head one pixel wider than its picture, which keeps the line in
    // the middle.
    const int w = picture.width(), h = picture.height();
    switch (kind) {
    case Kind::SelectionStart: return TRect(x - w + 1, 0, x + 1, h);
    case Kind::SelectionEnd: return TRect(x, 0, x + w, h);
    default: return TRect(x - w / 2, 0, x + w / 2 + 1, h);
    }
}

TRect PlayheadTextRect(const TRect& head)
{
    // Before scaling, the text starts 10 right of the head and is 120 wide and 46 - 30 = 16 high.
    const int left = head.right + CDpiHelper::ScaleXStep(10);
    return TRect(left, head.top, left + CDpiHelper::ScaleXStep(120),
                 head.top + CDpiHelper::ScaleYStep(46) - CDpiHelper::ScaleYStep(30));
}

void SetPosition(CTDocument& document, CTimelineMarkerItem& item, int x)
{
    // Only the absolute x is clamped: client x -50 with a scroll of 20 gives absolute 0, while
    // viewX stays -50. The time follows the clamped value, and is 0 without a viewer.
    const int absolute = std::max(x + document.GetScrollX(), 0);
    item.viewX = x;
    item.x = absolute;
    item.PlaceAtViewX(x);
    IViewer* viewer = document.GetViewer();
    item.time = viewer ? viewer->PixelsToTime(absolute, true) : 0.0;
}

bool HitTest(Kind kind, const CTimelineMarkerItem& item, QSize picture, QPoint point, int* grabOffset)
{
    int offset = 0;
    const TRect head = HeadRect(kind, item.viewX, picture);
    // Only the head can be grabbed, not the line below it.
    const bool hit = head.Contains(point);
    if (hit) {
        switch (kind) {
        case Kind::Playhead: offset = point.x() - item.viewX; break;
        // The start handle counts leftwards from its line and the end handle rightwards. With the
        // line at 100, a press at 95 on the start head gives 5, and a press at 97 on the playhead
        // gives -3.
        case Kind::SelectionStart: offset = std::max(item.viewX - point.x(), 0); break;
        case Kind::SelectionEnd: offset = std::max(point.x() - item.viewX, 0); break;
        }
    }
    // Written on a miss too, as 0.
    if (grabOffset)
        *grabOffset = offset;
    return hit;
}

void Draw(QPainter& p, Kind kind, const CTimelineMarkerItem& item, const TRect& paint, const TRect& viewRect)
{
    const SkinPicture* picture = PictureOf(kind);
    const TRect head = HeadRect(kind, item.viewX, PictureSize(picture));
    // The column is as wide as the head and reaches the view's bottom, so this one test covers
    // head and line.
    const TRect column(head.left, head.top, head.right, viewRect.bottom);
    if (!column.Intersects(paint))
        return;
    const QColor line = LineColor(kind);
    if (head.Intersects(paint)) {
        const int bottom = kind == Kind::SelectionStart ? viewRect.bottom : paint.bottom;
        // A paint area that ends inside the head needs no line, except for the start handle, whose
        // line is measured to the view's bottom and left to the clip.
        if (bottom > head.bottom)
            p.fillRect(QRect(item.viewX, head.bottom, 1, bottom - head.bottom), line);
        if (picture && !picture->bitmap.isNull())
            p.drawImage(QRect(head.left, head.top, head.Width(), head.Height()), picture->bitmap,
                        QRect(0, 0, picture->width, picture->height));
        else
            p.fillRect(QRect(head.left, head.top, head.Width(), head.Height()), line);
    } else {
        // The paint area starts below the head here, so the line simply crosses its full height.
        p.fillRect(QRect(item.viewX, paint.top, 1, paint.Height()), line);
    }
}

void DrawTimeText(QPainter& p, const CTimelineMarkerItem& playhead, const TRect& paint)
{
    const TRect head = HeadRect(Kind::Playhead, playhead.viewX, PictureSize(PictureOf(Kind::Playhead)));
    const TRect r = PlayheadTextRect(head);
    if (!r.Intersects(paint))
        return;
    const QString text = FormatTimecode(playhead.time, KerboTimeline::CurrentTimelineFps());
    p.save();
    QFont font = CSkinResources::FontTahoma13();
    // The pixel size replaces the skin font's own size, so the text scales like the rectangle
    // around it.
    font.setPixelSize(CDpiHelper::ScaleYStep(13));
    p.setFont(font);
    p.setPen(themeColor(CColorScheme::RulerText()));
    p.drawText(QRect(r.left, r.top, r.Width(), r.Height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
}

QString TooltipText(Kind kind, double time, double duration)
{
    if (kind == Kind::Playhead)
        return QString();
    // Both time codes use the same rate, so the position and the duration count frames alike.
    const double fps = KerboTimeline::CurrentTimelineFps();
    const QString first = kind == Kind::SelectionStart
                              ? LoadLangString(QStringLiteral("TimelineItem"),
                                               QStringLiteral("IDS_TIMELINE_ITEM_SELECTION_START"),
                                               QStringLiteral("Selection start:"))
                              : LoadLangString(QStringLiteral("TimelineItem"), QStringLiteral("IDS_TIMELINE_ITEM_SELECTION_END"),
                                               QStringLiteral("Selection end:"));
    const QString second = LoadLangString(QStringLiteral("TimelineItem"), QStringLiteral("IDS_TIMELINE_ITEM_DURATION"),
                                          QStringLiteral("Duration:"));
    return first + QStringLiteral("  ") + FormatTimecode(time, fps) + QLatin1Char('\n') + second +
           QStringLiteral("  ") + FormatTimecode(duration, fps);
}

} // namespace RulerItems
