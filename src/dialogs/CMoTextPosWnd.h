#pragma once

#include "platform/Colorref.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The watermark page's preview: the picture at one of nine places of the
// area (position mode) or centred at an opacity (opacity mode).  It only
// shows; the page sets its fields and repaints it.
class CMoTextPosWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPictureSide = 4096; // as the skin's picture loader

    explicit CMoTextPosWnd(QWidget* parent = nullptr);

    // Forgets the old picture and reads the new one; a file that cannot be
    // read, or is larger than the bound, leaves no picture size.
    void SetImageFile(const QString& path);

    int position = 0;       // 0 to 8, row by row from the top left
    int previewMode = 0;    // 0 position, 1 opacity
    int opacity = 100;      // percent
    platform::COLORREF background = 0x1C1711;

    QString imagePath() const { return path_; }
    std::optional<QSize> pictureSize() const { return size_; }
    // Where the position preview draws the picture.
    QRect PictureBox() const;
    // Where the opacity preview draws it; empty without a picture.
    QRect OpacityRect() const;
    // The opacity as the blend's constant alpha, 0 to 255.
    int ConstantAlpha() const { return std::clamp(opacity, 0, 100) * 255 / 100; }
    // The whole control as painted.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QImage picture_;
    std::optional<QSize> size_;
};
