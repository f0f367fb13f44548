/*
 * Previews a text or picture placed inside a small area, composing it in an image that the widget
 * then shows. The setters store one property each and request a repaint. Render draws the
 * background first, then picks one of three contents: a positioned picture when there is no text,
 * a positioned text, or a centred picture with opacity in picture mode. TextRect and PictureBox
 * turn the position code into coordinates for the size asked for, so Render also works for sizes
 * other than the widget's.
 */
#include "recorder/CMoTextPosWnd.h"

#include "core/CDpiHelper.h"
#include "outside/RecordFont.h"
#include "platform/Colorref.h"

#include <QFontMetrics>
#include <QPainter>

namespace recorder {

using platform::colorFromColorref;

FontRecord RecordFromFont(const QFont& font, const FontRecord& base)
{
    FontRecord r = base;
    // pixelSize() is -1 for a font set in points, so the size is converted: 12 points at 96 dpi
    // give 16 pixels, stored as -16. Fields not set here keep their values from base.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                             : int(font.pointSizeF() * CDpiHelper::GetDpiY() / 72.0 + 0.5);
    r.height = -pixels;
    r.weight = font.weight();
    r.italic = font.italic();
    r.underline = font.underline();
    r.strikeOut = font.strikeOut();
    r.setFaceName(font.family());
    return r;
}

CMoTextPosWnd::CMoTextPosWnd(QWidget* parent) : QWidget(parent)
{
    font_ = QFont(QStringLiteral("Tahoma"));
    font_.setPixelSize(CDpiHelper::ScaleY(27));
    // Qt need not clear the widget before painting, because Render fills the whole image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// update() only schedules a paint, so several setters called in a row normally cost one.
void CMoTextPosWnd::SetText(const QString& text) { text_ = text; update(); }
void CMoTextPosWnd::SetTextColor(unsigned c) { textColour_ = c; update(); }
void CMoTextPosWnd::SetBackColor(unsigned c) { backColour_ = c; update(); }
void CMoTextPosWnd::SetPosition(int code) { position_ = code; update(); }
void CMoTextPosWnd::SetTransparent(bool t) { transparent_ = t; update(); }
void CMoTextPosWnd::SetOpacity(int percent) { opacity_ = percent; update(); }
void CMoTextPosWnd::SetPictureSizePercent(int percent) { sizePercent_ = percent; update(); }

void CMoTextPosWnd::SetFont(const FontRecord& font)
{
    font_ = QFontFromRecord(font);
    update();
}

void CMoTextPosWnd::SetImageFile(const QString& path)
{
    picturePath_ = path;
    picture_ = QImage(path);
    update();
}

QRect CMoTextPosWnd::TextRect(QSize size) const
{
    const QFontMetrics metrics(font_);
    const int cx = metrics.horizontalAdvance(text_);
    const int cy = metrics.height();
    const int W = size.width(), H = size.height();
    const int mx = CDpiHelper::ScaleX(5), my = CDpiHelper::ScaleY(5);
    // A code outside 1 to 9 yields the whole area.
    if (position_ < 1 || position_ > 9)
        return QRect(0, 0, W, H);
    // Codes run row by row from the top left: 6 gives column 2 and row 1, the right end of the
    // middle row. A 60 pixel wide text in the middle column of a 200 pixel area starts at 100 - 30
    // = 70.
    const int column = (position_ - 1) % 3, row = (position_ - 1) / 3;
    const int left = column == 0 ? mx : column == 1 ? W / 2 - cx / 2 : W - cx - mx;
    int top = 0, bottom = 0;
    if (row == 0) {
        top = my;
        bottom = top + cy;
    } else if (row == 1) {
        top = H / 2 - cy / 2;
        bottom = top + cy;
    } else {
        // The bottom-left box is one margin taller and starts higher.
        top = position_ == 7 ? H - cy - 2 * my : H - cy - my;
        bottom = H - my;
    }
    // This QRect constructor takes the last pixel inside, hence the - 1 on both ends.
    return QRect(QPoint(left, top), QPoint(left + cx - 1, bottom - 1));
}

QRect CMoTextPosWnd::PictureBox(QSize size) const
{
    const int W = size.width(), H = size.height();
    if (position_ < 1 || position_ > 9)
        return QRect(0, 0, W, H);
    int w = 30, h = 25;
    // The box is a square with a percentage of the width as its side; without a percentage it is
    // 30 by 25.
    if (sizePercent_ > 0) {
        w = W * sizePercent_ / 100;
        h = w;
    }
    if (!picture_.isNull() && w > 0 && h > 0) {
        const double rw = double(picture_.width()) / w, rh = double(picture_.height()) / h;
        // The larger ratio decides, so the picture fits both ways and keeps its proportions. At 20
        // percent of a width of 250 the box is 50 by 50; a 400 by 200 picture has ratios 8 and 4
        // and becomes 50 by 25. A smaller picture is enlarged the same way.
        const double divisor = rh > rw ? rh : rw;
        w = int(picture_.width() / divisor);
        h = int(picture_.height() / divisor);
    }
    const int column = (position_ - 1) % 3, row = (position_ - 1) / 3;
    const int x = column == 0 ? 2 : column == 1 ? (W - w) / 2 : W - w - 2;
    const int y = row == 0 ? 2 : row == 1 ? (H - h) / 2 : H - h - 2;
    return QRect(x, y, w, h);
}

QImage CMoTextPosWnd::Render(QSize size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    if (background_ && !background_->isNull())
        p.drawImage(QPoint(0, 0), *background_);
    // A null picture, from an empty path or a file that fails to load, is skipped in both picture
    // cases.
    const QImage picture = picturePath_.isEmpty() ? QImage() : QImage(picturePath_);
    if (!pictureMode_ && text_.isEmpty()) {
        if (!picture.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(PictureBox(size), picture);
        }
    } else if (!pictureMode_) {
        const QRect textRect = TextRect(size);
        if (!transparent_)
            p.fillRect(textRect.adjusted(-2, -1, 2, 1), colorFromColorref(backColour_));
        p.setFont(font_);
        p.setPen(colorFromColorref(textColour_));
        // The rectangle is the text's own width; rounding must not wrap it.
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text_);
    } else if (!picture.isNull()) {
        int w = picture.width(), h = picture.height();
        // The 2 pixels leave a margin of one on each side. A 196 by 98 picture in a 100 by 100
        // area scales by 0.5 to 98 by 49; one that already fits keeps its size.
        const float scale = std::min(float(size.width() - 2) / w, float(size.height() - 2) / h);
        if (scale < 1) {
            w = std::max(1, int(w * scale + 0.5f));
            h = std::max(1, int(h * scale + 0.5f));
        }
        // Opacity is rounded down to one of 255 steps: 50 percent becomes 127 / 255.
        p.setOpacity(double(std::clamp(opacity_, 0, 100) * 255 / 100) / 255.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h), picture);
    }
    return image;
}

void CMoTextPosWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(QPoint(0, 0), Render(size()));
}

} // namespace recorder
