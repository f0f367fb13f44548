/*
 * Loads one picture and previews it in either of two layouts. SetImageFile keeps the decoded
 * picture and its size together, the two rectangle methods turn that size and the widget's own
 * into a target, and Render draws the result that paintEvent puts on screen. Both rectangles are
 * computed at each call, so a changed field or widget size needs a repaint and no other update.
 */
#include "dialogs/CMoTextPosWnd.h"

#include "core/CDpiHelper.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

CMoTextPosWnd::CMoTextPosWnd(QWidget* parent) : QWidget(parent)
{
}

void CMoTextPosWnd::SetImageFile(const QString& path)
{
    path_ = path;
    size_.reset();
    picture_ = QImage();
    if (!path.isEmpty()) {
        QImageReader reader(path);
        // The size the file declares is checked before decoding, so an oversized picture is
        // refused without allocating its pixels. A format that cannot tell its size in advance
        // gives an invalid one; it is decoded and then checked below.
        const QSize declared = reader.size();
        if (!declared.isValid() || (declared.width() <= kMaxPictureSide && declared.height() <= kMaxPictureSide)) {
            QImage image = reader.read();
            if (!image.isNull() && image.width() <= kMaxPictureSide && image.height() <= kMaxPictureSide) {
                picture_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                size_ = picture_.size();
            }
        }
    }
    update();
}

QRect CMoTextPosWnd::PictureBox() const
{
    int w = CDpiHelper::ScaleX(30);
    int h = CDpiHelper::ScaleY(25);
    if (size_ && size_->width() > 0 && size_->height() > 0) {
        // Fitted into the box keeping its proportions, enlarged or reduced.
        const double rh = double(size_->height()) / h;
        const double rw = double(size_->width()) / w;
        // The larger ratio decides, so both sides fit. At 96 DPI a 300 by 100 picture in the 30 by
        // 25 box has rw = 10 and rh = 4, and becomes 30 by 10.
        const double divisor = rh > rw ? rh : rw;
        w = int(size_->width() / divisor);
        h = int(size_->height() / divisor);
    }
    const int mx = CDpiHelper::ScaleX(2);
    const int my = CDpiHelper::ScaleY(2);
    // Position 5 gives column 2 and row 1: the right edge at middle height.
    const int column = position % 3;
    const int row = position / 3;
    const int x = column == 0 ? mx : column == 1 ? (width() - w) / 2 : width() - mx - w;
    const int y = row == 0 ? my : row == 1 ? (height() - h) / 2 : height() - my - h;
    return QRect(x, y, w, h);
}

QRect CMoTextPosWnd::OpacityRect() const
{
    if (!size_ || size_->width() <= 0 || size_->height() <= 0)
        return QRect();
    const int availableW = width() - CDpiHelper::ScaleXStep(2);
    const int availableH = height() - CDpiHelper::ScaleYStep(2);
    int w = size_->width();
    int h = size_->height();
    // With 200 by 100 available, a 400 by 100 picture gets the scale 0.5 and is drawn 200 by 50.
    const float scale = std::min(float(availableW) / float(w), float(availableH) / float(h));
    if (scale < 1.0f) {
        // Never enlarged.
        w = std::max(1, int(float(w) * scale + 0.5f));
        h = std::max(1, int(float(h) * scale + 0.5f));
    }
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QImage CMoTextPosWnd::Render() const
{
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(platform::colorFromColorref(background));
    if (picture_.isNull())
        return out;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (previewMode == 0) {
        painter.drawImage(PictureBox(), picture_);
    } else {
        const QRect target = OpacityRect();
        if (!target.isEmpty()) {
            // An opacity of 50 percent becomes alpha 127 in whole numbers, then about 0.498 for
            // the painter.
            painter.setOpacity(ConstantAlpha() / 255.0);
            painter.drawImage(target, picture_);
        }
    }
    return out;
}

void CMoTextPosWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}
