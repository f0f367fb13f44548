#pragma once

#include "platform/Colorref.h"

#include <QFont>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QImage;

// The warning callout: a rectangle with a triangular arrow on one edge,
// pointing at a spot, with an icon, a one-line title and a wrapped message.
// It hides after autoHideMs or at the next left click anywhere.
class CCustomTooltipWnd : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CCustomTooltipWnd(QWidget* parent = nullptr);

    void Hide();
    // Shows it at a screen rectangle without activating it, makes it the
    // popup hook's target, installs the hook and starts the hide timer.
    // False when the hook could not be installed (the callout still shows).
    bool Popup(const QRect& screenRect);

    int autoHideMs = 10000;
    const QImage* icon = nullptr;     // the skin's, not owned
    int iconWidth = 0;
    int iconHeight = 0;
    COLORREF backColor = 0;
    COLORREF borderColor = 0;
    COLORREF titleColor = 0;
    COLORREF textColor = 0;
    bool shaped = false;
    bool arrowVertical = false;
    bool arrowAtTop = false;
    bool arrowAtRight = false;
    int arrowOffset = 0;
    int arrowSizeX = 0;
    int arrowSizeY = 0;
    QString title;
    QString text;

    QRect bodyRect() const { return bodyRect_; }
    QRect iconRect() const { return iconRect_; }
    QRect titleRect() const { return titleRect_; }
    QRect textRect() const { return textRect_; }
    QPolygon outline() const { return outline_; }
    // Lays the callout out for the current size (also run on every resize).
    void Relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect bodyRect_;
    QRect iconRect_;
    QRect titleRect_;
    QRect textRect_;
    QPolygon outline_;
    QFont titleFont_;
    QFont textFont_;
    QTimer hideTimer_;
};
