/*
 * Draws a recording's text and picture overlays straight into a captured frame. Draw makes each
 * enabled overlay's image when it is first needed and keeps it, gets the places of caption, stamp
 * and watermark in one call, then blends the images in a fixed order, so later ones cover earlier
 * ones. RenderTextOverlay and CopyRecordPicture supply the images, and a null image from either
 * simply draws nothing. The settings are borrowed and read again at each frame, so they must
 * outlive the FrameOverlays object.
 */
#include "capture/FrameOverlays.h"

#include "capture/X11Screen.h"
#include "core/OverlayPlacement.h"
#include "outside/RecordFont.h"
#include "platform/Colorref.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace vorcap {

namespace {

QString textOf(const char16_t* s) { return QString::fromUtf16(s, qsizetype(RecordStringLength(s))); }

} // namespace

QImage RenderTextOverlay(const QString& text, const FontRecord& record, std::uint32_t textColorref,
                         std::uint32_t backColorref, bool transparent, bool centred)
{
    // Qt's fonts need a GUI application object, so without one no text is measured or drawn.
    if (!qGuiApp || text.isEmpty())
        return {};
    const QFont font = QFontFromRecord(record);
    const QFontMetrics fm(font);
    const QSize box = OverlayTextBoxSize(fm.horizontalAdvance(text), fm.height(), fm.horizontalAdvance(QLatin1Char('A')));
    if (box.isEmpty())
        return {};
    QImage image(box, QImage::Format_ARGB32);
    image.fill(transparent ? QColor(Qt::transparent) : platform::colorFromColorref(backColorref));
    QPainter p(&image);
    p.setFont(font);
    p.setPen(platform::colorFromColorref(textColorref));
    p.drawText(QRect(QPoint(0, 0), box), (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
               text);
    return image;
}

void BlendOverlayIntoFrame(std::uint8_t* frame, int frameW, int frameH, const QImage& overlay, QPoint origin,
                           int opacityPercent)
{
    // Callers may pass an overlay that could not be made. Another format is refused because the
    // pixels are read below as straight-alpha 32-bit words.
    if (overlay.isNull() || overlay.format() != QImage::Format_ARGB32)
        return;
    // The row length is passed in pixels, hence the division of Qt's byte count by 4.
    BlendPicture(frame, frameW, frameH, reinterpret_cast<const std::uint32_t*>(overlay.constBits()), overlay.width(),
                 overlay.height(), int(overlay.bytesPerLine() / 4), origin.x(), origin.y(),
                 std::clamp(opacityPercent, 0, 100));
}

QImage CopyRecordPicture(const RecordPicture* pic)
{
    // The bound on the width also keeps width * 4 far from overflow: 16384 pixels give 65536
    // bytes. A picture 100 pixels wide needs a stride of at least 400.
    if (!pic || !pic->pixels || pic->width <= 0 || pic->height <= 0 || pic->width > 16384 || pic->height > 16384 ||
        pic->stride < pic->width * 4)
        return {};
    // A QImage built on outside memory only refers to it; copy() gives the result its own pixels,
    // so the record's buffer need not outlive this call.
    return QImage(pic->pixels, pic->width, pic->height, pic->stride, QImage::Format_ARGB32).copy();
}

void FrameOverlays::Draw(std::uint8_t* frame, int frameW, int frameH)
{
    const RecordingSettings* s = settings_;
    const bool caption = s->CaptionEnabled != 0;
    const bool stamp = s->TimeStampEnabled != 0;
    const bool watermark = s->WatermarkEnabled && s->WatermarkImage;
    if (caption) {
        if (!captionMade_)
            caption_ = RenderTextOverlay(textOf(s->CaptionText), s->CaptionFont, s->CaptionTextColor,
                                         s->CaptionBackColor, s->CaptionTransparent != 0, false);
        // Set even when the rendering gave a null image, so a caption that cannot be drawn is not
        // tried again at each frame. A caption text changed after this point is not picked up.
        captionMade_ = true;
    }
    if (stamp) {
        // Frames within one second share one text, and so one picture.
        const QString text = FormatTimeStampText(QDateTime::currentDateTime());
        if (text != stampText_) {
            stampText_ = text;
            stamp_ = RenderTextOverlay(text, s->TimeStampFont, s->TimeStampTextColor, s->TimeStampBackColor,
                                       s->TimeStampTransparent != 0, true);
        }
    }
    if (watermark && !watermarkMade_) {
        watermark_ = CopyRecordPicture(s->WatermarkImage);
        watermarkMade_ = true;
    }
    const bool picture = s->DrawPictureOverlay && s->PictureImage;
    if (picture && !pictureMade_) {
        picture_ = CopyRecordPicture(s->PictureImage);
        pictureMade_ = true;
    }
    // Overlays that share a position are stacked rather than drawn over
    // one another.
    auto box = [](bool on, int code, const QImage& image) {
        // An overlay that is off still gets an entry, of size 0 by 0, so that at[0], at[1] and
        // at[2] stay the caption, the stamp and the watermark.
        return on ? OverlayBox{code, image.width(), image.height()} : OverlayBox{code, 0, 0};
    };
    const std::vector<QPoint> at = StackedOverlayOrigins(
        {box(caption, s->CaptionPosition, caption_), box(stamp, s->TimeStampPosition, stamp_),
         box(watermark, s->WatermarkPosition, watermark_)},
        frameW, frameH);
    if (caption)
        BlendOverlayIntoFrame(frame, frameW, frameH, caption_, at[0]);
    if (stamp)
        BlendOverlayIntoFrame(frame, frameW, frameH, stamp_, at[1]);
    if (watermark)
        BlendOverlayIntoFrame(frame, frameW, frameH, watermark_, at[2], s->WatermarkOpacity);
    // The picture takes no part in the stacking: it is placed by its own size alone and may cover
    // what was drawn before it.
    if (picture && !picture_.isNull())
        BlendOverlayIntoFrame(frame, frameW, frameH, picture_,
                              OverlayTopLeft(s->WatermarkPosition, picture_.width(), picture_.height(), frameW, frameH));
}

} // namespace vorcap
