#pragma once

#include "platform/Colorref.h"

#include <QRect>
#include <QWidget>

class QFont;
class QImage;

// A dialog label that paints its own text on a solid colour or on part of a
// picture: two text colours (the second while dimmed), alignment, end or
// path ellipsis, and an optional link look (hand cursor, focus rectangle).
// It owns neither its font nor its picture.
class CMoStatic : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoStatic(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString GetText() const { return text_; }
    // A colour of 0 keeps the current one.
    void SetTextColors(COLORREF colour, COLORREF secondColour);
    void SetBackColor(COLORREF colour) { back_ = colour; }
    void SetFont(const QFont* font) { font_ = font; }
    void SetTextEnabled(bool enabled);
    void SetMarked(bool redraw);
    bool IsMarked() const { return marked_; }
    void SetAlignCenter(bool on) { alignCenter_ = on; }
    void SetAlignLeft(bool on) { alignLeft_ = on; }
    void SetAlignRight(bool on) { alignRight_ = on; }
    void SetEndEllipsis(bool on) { endEllipsis_ = on; }
    void SetPathEllipsis(bool on) { pathEllipsis_ = on; }
    void SetTextFormat(unsigned format);
    // The picture part drawn behind the text; null for the back colour.
    void SetBackgroundPicture(const QImage* picture, const QRect& source, bool crop);
    void SetLink(bool link);

    COLORREF textColor() const { return textColour_; }
    COLORREF secondTextColor() const { return secondColour_; }
    // The DrawText format the text is drawn with now.
    unsigned textFormat() const;
    // The text's size on one line in the font it is drawn with: a label
    // narrower than this wraps or cuts it.
    QSize TextSize() const;
    // The height the text takes, wrapped as it is drawn, in a label `width`
    // wide.
    int TextHeightFor(int width) const;

protected:
    virtual void DrawCaption(QPainter& painter, const QString& text, const QRect& rect, bool dimmed);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QFont drawnFont() const;

    bool dimmed_ = false;
    bool marked_ = false;
    bool endEllipsis_ = false;
    bool pathEllipsis_ = false;
    bool explicitFormat_ = false;
    unsigned format_ = 0;
    const QImage* picture_ = nullptr;
    QRect pictureSource_;
    bool crop_ = false;
    COLORREF textColour_ = 0;
    COLORREF secondColour_ = 0;
    QString text_;
    const QFont* font_ = nullptr;
    bool alignCenter_ = false;
    bool alignLeft_ = false;
    bool alignRight_ = false;
    COLORREF back_ = 0;
    bool link_ = false;
    bool focused_ = false;
};
