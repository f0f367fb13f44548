#pragma once

#include "platform/Colorref.h"

#include <QWidget>

class QFont;

// A one-line text of the preview bars, on its own back colour, centred,
// left or right (right unless told); with no alignment or with more than
// one chosen it shows nothing.
class CPreviewStatic : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CPreviewStatic(QWidget* parent = nullptr);

    void SetText(const QString& text) { text_ = text; }
    QString GetText() const { return text_; }
    // Draws at once.
    void Refresh() { repaint(); }
    void SetBackColor(COLORREF colour) { back_ = colour; }
    void SetTextColor(COLORREF colour) { textColour_ = colour; }
    void SetFont(const QFont* font) { font_ = font; }
    void SetAlignment(bool centre, bool left, bool right)
    {
        centre_ = centre;
        left_ = left;
        right_ = right;
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF back_ = 0;
    COLORREF textColour_ = 0;
    const QFont* font_ = nullptr;
    QString text_;
    bool centre_ = false, left_ = false, right_ = true;
};
