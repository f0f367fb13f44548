#pragma once

#include "platform/Colorref.h"

#include <QWidget>

class QFont;

// A plain centred label for a running time; the owner formats the text and
// repaints it when it likes.
class CMoTimerStatic : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoTimerStatic(QWidget* parent = nullptr);

    void SetBackColor(COLORREF colour) { back_ = colour; }
    void SetTextColor(COLORREF colour) { textColour_ = colour; }
    void SetFont(const QFont* font) { font_ = font; }
    // Does not repaint: the owner invalidates.
    void SetText(const QString& text) { text_ = text; }
    QString GetText() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF back_ = 0;
    COLORREF textColour_ = 0;
    const QFont* font_ = nullptr;
    QString text_;
};
