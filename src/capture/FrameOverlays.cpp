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
    if (overlay.isNull() || overlay.format() != QImage::Format_ARGB32)
        return;
    BlendPicture(frame, frameW, frameH, reinterpret_cast<const std::uint32_t*>(overlay.constBits()), overlay.width(),
                 overlay.height(), int(overlay.bytesPerLine() / 4), origin.x(), origin.y(),
                 std::clamp(opacityPercent, 0, 100));
}

void FrameOverlays::Draw(std::uint8_t* frame, int frameW, int frameH)
{
    const RecordingSettings* s = settings_;
    if (s->CaptionEnabled) {
        if (!captionMade_)
            caption_ = RenderTextOverlay(textOf(s->CaptionText), s->CaptionFont, s->CaptionTextColor,
                                         s->CaptionBackColor, s->CaptionTransparent != 0, false);
        captionMade_ = true;
        BlendOverlayIntoFrame(frame, frameW, frameH, caption_,
                              OverlayTopLeft(s->CaptionPosition, caption_.width(), caption_.height(), frameW, frameH));
    }
    if (s->TimeStampEnabled) {
        // Frames within one second share one text, and so one picture.
        const QString text = FormatTimeStampText(QDateTime::currentDateTime());
        if (text != stampText_) {
            stampText_ = text;
            stamp_ = RenderTextOverlay(text, s->TimeStampFont, s->TimeStampTextColor, s->TimeStampBackColor,
                                       s->TimeStampTransparent != 0, true);
        }
        BlendOverlayIntoFrame(frame, frameW, frameH, stamp_,
                              OverlayTopLeft(s->TimeStampPosition, stamp_.width(), stamp_.height(), frameW, frameH));
    }
    if (s->WatermarkEnabled && s->WatermarkImage) {
        if (!watermarkMade_) {
            const RecordPicture* pic = s->WatermarkImage;
            if (pic->pixels && pic->width > 0 && pic->height > 0 && pic->width <= 16384 && pic->height <= 16384 &&
                pic->stride >= pic->width * 4)
                watermark_ = QImage(pic->pixels, pic->width, pic->height, pic->stride, QImage::Format_ARGB32).copy();
        }
        watermarkMade_ = true;
        BlendOverlayIntoFrame(frame, frameW, frameH, watermark_,
                              OverlayTopLeft(s->WatermarkPosition, watermark_.width(), watermark_.height(), frameW,
                                             frameH),
                              s->WatermarkOpacity);
    }
}

} // namespace vorcap
