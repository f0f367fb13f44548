#pragma once

#include "outside/FontRecord.h"

#include <QFont>
#include <QImage>
#include <QWidget>

namespace recorder {

// The record of a font chosen in the font dialog (negative pixel height).
FontRecord RecordFromFont(const QFont& font, const FontRecord& base = {});

// The recorder's position picker: a passive preview of a text or a picture
// at one of the nine position codes, or a picture centred at an opacity.
// Everything is painted by Render, which the widget shows and tests read.
class CMoTextPosWnd : public QWidget {
    Q_OBJECT
public:
    explicit CMoTextPosWnd(QWidget* parent = nullptr);

    void SetText(const QString& text);
    void SetTextColor(unsigned colorref);
    void SetBackColor(unsigned colorref);
    void SetPosition(int code);
    void SetTransparent(bool transparent);
    void SetOpacity(int percent);
    void SetPictureSizePercent(int percent);
    void SetFont(const FontRecord& font);
    void SetImageFile(const QString& path);
    void SetImageMode(bool pictureMode) { pictureMode_ = pictureMode; }
    // Not owned; drawn first at the top left.
    void SetBackgroundBitmap(const QImage* bitmap) { background_ = bitmap; }

    int position() const { return position_; }
    QString text() const { return text_; }
    int opacity() const { return opacity_; }
    int pictureSizePercent() const { return sizePercent_; }
    bool transparent() const { return transparent_; }
    unsigned textColor() const { return textColour_; }

    // The text's rectangle and the picture box for a picker of this size.
    QRect TextRect(QSize size) const;
    QRect PictureBox(QSize size) const;
    QImage Render(QSize size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int position_ = 1;
    QString text_;
    QString picturePath_;
    QImage picture_;
    const QImage* background_ = nullptr;
    QFont font_;
    unsigned textColour_ = 0xFFFFFF;
    unsigned backColour_ = 0x1C1711;
    bool transparent_ = false;
    bool pictureMode_ = false;
    int opacity_ = 100;
    int sizePercent_ = 0;
};

} // namespace recorder
