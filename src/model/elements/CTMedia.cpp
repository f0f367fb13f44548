/*
 * Implements what elements backed by a media file have in common: trimming within the source,
 * filling the engine's cell, saving the file reference, and drawing the label, thumbnail box and
 * missing-file pattern. Timeline times and source times are kept in step through
 * ConvertTimeBySpeed, where 1 converts from timeline to source and 0 converts back. The media item
 * may be null, in which case the id, file record and thumbnail fall back to empty values.
 * Thumbnail layout depends on the element's position and on the strip and rows rectangles, so
 * these must be set first.
 */
#include "model/elements/CTMedia.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/StringHelpers.h"
#include "core/Timecode.h"
#include "engine/KerboVECell.h"
#include "model/CTDocument.h"
#include "model/IVideoFrameSource.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/ElementPaintCache.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <json/value.h>

namespace K = ProjectFileKeys;

CTMedia::CTMedia(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                 MediaInfoPtr media)
    : CTElement(parent, document), media_(std::move(media))
{
    // Reads the member, because the parameter has already been moved from.
    if (media_) {
        name_ = media_->fullPath;
        // An item without a file name of its own takes the last part of its path.
        fileName_ = media_->fileName.isEmpty() ? FileNamePart(media_->fullPath) : media_->fileName;
    }
}

std::int32_t CTMedia::GetMediaId() const
{
    return media_ ? media_->id : -1;
}

// A nonzero edge moves the begin and zero moves the end, each along with its side of the source
// range, so the same source moment stays at the same place on the timeline. The source field is
// written before the time setter runs, so an override of the setter finds it up to date.
void CTMedia::TrimTo(int edge, double t)
{
    if (HasFreeDuration()) {
        CTElement::TrimTo(edge, t);
        return;
    }
    const double frame = 1.0 / GetFrameRate();
    if (edge) {
        double newBegin = 0;
        if (IsStrictlyAfter(begin_, t)) {
            const double a = ConvertTimeBySpeed(sourceBegin_, 0);
            const double d = begin_ - t;
            // Here a is the timeline length of the unused source before the begin. If speed
            // changes nothing, begin 10 with source begin 2 dragged to 5 stops at 8 with source
            // begin 0; dragged to 9, it gives source begin 1. A near tie counts as fitting, and
            // the max below removes the tiny negative that rounding can leave.
            if (d > a && !TimesEqual(d, a)) {
                sourceBegin_ = 0;
                newBegin = begin_ - a;
            } else {
                sourceBegin_ = sourceBegin_ - ConvertTimeBySpeed(d, 1);
                newBegin = t;
            }
        } else {
            // A target at or past the end leaves one frame: end 10 at 25 fps gives 9.96. The
            // source begin is then measured back from the source end, which does not move.
            newBegin = IsStrictlyBefore(t, end_) ? t : end_ - frame;
            sourceBegin_ = sourceEnd_ - ConvertTimeBySpeed(end_ - newBegin, 1);
        }
        sourceBegin_ = std::max(sourceBegin_, 0.0);
        SetBeginTime(newBegin);
    } else {
        double newEnd = 0;
        // Without a media item the source end counts as the limit, so there is no spare source to
        // extend into.
        const double duration = media_ ? media_->Facts()->duration : sourceEnd_;
        if (IsStrictlyAfter(t, end_)) {
            const double a = ConvertTimeBySpeed(duration - sourceEnd_, 0);
            const double d = t - end_;
            // With speed changing nothing, end 10, source end 8 and a duration of 9, a drag to 15
            // stops at 11 and uses the source up to 9.
            if (d > a && !TimesEqual(d, a)) {
                newEnd = end_ + a;
                sourceEnd_ = duration;
            } else {
                sourceEnd_ = sourceEnd_ + ConvertTimeBySpeed(d, 1);
                newEnd = t;
            }
        } else {
            newEnd = IsStrictlyAfter(t, begin_) ? t : begin_ + frame;
            sourceEnd_ = sourceBegin_ + ConvertTimeBySpeed(newEnd - begin_, 1);
        }
        SetEndTime(newEnd);
    }
}

void CTMedia::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (!cell)
        return;
    // The media part is filled only if the cell already carries a media object, so a subclass that
    // needs one has to attach it before calling this. The base part is filled either way.
    if (KerboVE::KerboVECellMedia* media = cell->GetCellMedia()) {
        media->SetPath(name_.toStdU16String());
        media->SetSourceBegin(sourceBegin_);
        media->SetSourceLength(sourceEnd_ - sourceBegin_);
    }
    CTElement::FillEngineCell(cell);
}

void CTMedia::WriteJson(Json::Value& object, bool flag) const
{
    CTElement::WriteJson(object, flag);
    Json::Value file(Json::objectValue);
    // The bare file name is stored only when the flag is set and the item's contentPackId is below
    // 2; an id of 2 or more, or a missing item, keeps the name_ value.
    const bool nameOnly = flag && media_ && media_->contentPackId < 2;
    file[K::kFileName] = (nameOnly ? fileName_ : name_).toStdString();
    // Without an item the keys are still written, with size 0 and an empty date.
    file[K::kSize] = Json::UInt64(media_ ? media_->fileSize : 0);
    // Local time, whatever zone the bin keeps its times in, as projects store it.
    file[K::kLastModification] = media_ ? media_->modificationTime.toLocalTime()
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                              .toStdString()
                                        : std::string();
    object[K::kMediaFile] = file;
}

QString CTMedia::GetTooltipText() const
{
    const QString section = QStringLiteral("MediaElement");
    const QString labels[4] = {
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_NAME"), QStringLiteral("Name:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_START_TIME"), QStringLiteral("Start time:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_DURATION"), QStringLiteral("Duration:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_MEDIA_TYPE"), QStringLiteral("Media type:")),
    };
    const int column = MaxLabelColumnWidth({int(labels[0].size()), int(labels[1].size()), int(labels[2].size()),
                                            int(labels[3].size())});
    const double fps = GetFrameRate();
    return PadLabelToColumn(labels[0], column) + fileName_ + QLatin1Char('\n') + PadLabelToColumn(labels[1], column)
        + FormatTimecode(begin_, fps) + QLatin1Char('\n') + PadLabelToColumn(labels[2], column)
        + FormatTimecode(end_ - begin_, fps) + QLatin1Char('\n') + PadLabelToColumn(labels[3], column)
        + GetTypeDisplayName();
}

void CTMedia::DrawLabel(QPainter& dc, QPoint origin)
{
    const TRect r = ToViewRect(labelRect_).Offset(-origin.x(), -origin.y());
    if (r.IsEmpty())
        return;
    dc.save();
    dc.setFont(TimelineSkin::Of(this).labelFont);
    dc.setPen(ColorFromColorRef(0xC8C8C8));
    ElementPaint::DrawLabel(dc, r.ToQRect(), fileName_);
    dc.restore();
}

// Paints no content of its own; a subclass that overrides this has to draw its picture and label
// itself.
void CTMedia::Draw(QPainter& dc, QPoint origin)
{
    DrawSelectionFrame(dc, origin);
}

// Works from the size recorded in the media facts, not from an image, and clears the box until
// decoding has finished with a positive size. The scale may enlarge: in a box of 71x40, a 32x16
// thumbnail becomes 71x35.
void CTMedia::LayoutThumbnail()
{
    const MediaFactsPtr facts = media_ ? media_->Facts() : nullptr;
    if (!facts || media_->state != MediaState::Decoded || facts->thumbnailWidth <= 0 || facts->thumbnailHeight <= 0) {
        thumbnailRect_ = TRect();
        return;
    }
    const int H = CDpiHelper::ScaleXStep(55) - CDpiHelper::ScaleYStep(15);
    const int W = int(H / 9.0 * 16);
    const double w = facts->thumbnailWidth, h = facts->thumbnailHeight;
    const double s = std::min(W / w, H / h);
    const int tw = int(w * s), th = int(h * s);
    // The picture is centred in the height left above the strip and rows. With height 80, a strip
    // of 20 and a picture 40 high, it starts 10 below the top.
    int b = height_;
    if (!stripRect_.IsEmpty())
        b -= stripRect_.Height();
    if (!rowsRect_.IsEmpty())
        b -= rowsRect_.Height();
    const int left = x_ + CDpiHelper::ScaleXStep(6);
    const int top = y_ + (b - th) / 2;
    thumbnailRect_ = TRect(left, top, left + tw, top + th);
}

pimage::CDIBRef CTMedia::MediaItemThumbnail() const
{
    std::shared_ptr<IVideoFrameSource> source = GetVideoFrameSource();
    if (!source || !media_ || media_->id < 0)
        return {};
    // The last argument tells the lookup whether the id belongs to the library or to the
    // document's bin.
    return source->GetMediaThumbnail(GetDocument().get(), media_->id, IsLibraryMedia());
}

// Tiles the skin's picture at 100/255 opacity over the element, or fills with the disabled colour
// when the skin has none. The rectangle is first cut down to about the window, so a very long
// element does not cost a huge fill.
void CTMedia::DrawMissingMedia(QPainter& dc, QPoint origin)
{
    const QImage& picture = TimelineSkin::Of(this).missingMedia;
    TRect r = GetViewRect();
    auto document = GetDocument();
    if (IViewer* viewer = GetViewer(); viewer && !picture.isNull()) {
        const TRect c = viewer->GetClientArea();
        const int pw = picture.width();
        if (r.left < c.left) {
            // Starts on a tile boundary so the pattern scrolls with the content: with a picture 64
            // wide and a scroll of 200, the left becomes -8. When the remainder is under two
            // corner radii, one more tile is added so that the rounded corner stays out of sight.
            const int a = (document ? document->GetScrollX() : 0) % pw;
            r.left = a < 2 * CDpiHelper::ScaleXStep(3) ? -a - pw : -a;
        }
        if (r.right > c.right)
            r.right = c.right + 2 * CDpiHelper::ScaleXStep(3);
    }
    r = r.Offset(-origin.x(), -origin.y());
    if (r.IsEmpty())
        return;
    QPainterPath path;
    const qreal radius = CDpiHelper::ScaleXStep(3);
    path.addRoundedRect(r.ToQRect(), radius, radius);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setOpacity(100 / 255.0);
    if (picture.isNull()) {
        dc.fillPath(path, TimelineSkin::Of(this).elementDisabled);
    } else {
        QBrush brush(picture);
        // A texture brush tiles from the painter's origin, so it is shifted to begin at the
        // rectangle's corner.
        brush.setTransform(QTransform::fromTranslate(r.left, r.top));
        dc.fillPath(path, brush);
    }
    dc.restore();
}

// Intersects the element with the window and converts the result to source time. If speed changes
// nothing, an element from 10 to 20 with source begin 3, seen through a window from 12 to 15,
// gives 5 to 8. On false the outputs are left untouched; an element that merely touches the
// window's edge returns true with an empty range.
bool CTMedia::GetVisibleTimeRange(double* from, double* to) const
{
    IViewer* viewer = GetViewer();
    auto document = GetDocument();
    if (!viewer || !document)
        return false;
    const int x0 = document->GetScrollX();
    const int w = viewer->GetClientArea().Width();
    const double t0 = viewer->PixelsToTime(x0, true);
    const double t1 = viewer->PixelsToTime(x0 + w, true);
    if (IsStrictlyBefore(end_, t0) || IsStrictlyAfter(begin_, t1))
        return false;
    const double a = IsStrictlyAfter(begin_, t0) ? begin_ : t0;
    const double b = !IsStrictlyAfter(end_, t1) ? end_ : t1;
    *from = sourceBegin_ + ConvertTimeBySpeed(a - begin_, 1);
    *to = sourceBegin_ + ConvertTimeBySpeed(b - begin_, 1);
    return true;
}
