#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QFont;

// The editor's own label-and-value tooltip: one or more lines, each split at
// its first colon so that the values of several lines start in one column.
// A borderless top-level window that never takes the focus.
class CToolTipDlg : public QWidget {
    Q_OBJECT
public:
    struct TipRow {
        QString label;   // up to and including the first colon
        QString value;   // the rest of the line
    };

    explicit CToolTipDlg(QWidget* parent = nullptr);

    void SetTipText(const QString& text);
    QString tipText() const { return tipText_; }
    void RecalcLayout();

    // Moves the point so a window of the tip's size stays on the monitor
    // nearest to it.
    void FitToMonitor(QPoint& point) const;
    // The same rule against a given monitor rectangle.
    static QPoint FitToRect(QPoint point, QSize size, const QRect& monitor);

    virtual void ShowAt(QPoint topLeft);
    // Follows the mouse; nothing when the window is hidden.
    void MoveTo(QPoint topLeft);

    QSize tipSize() const { return {tipWidth_, tipHeight_}; }
    int labelColumnWidth() const { return labelColumnWidth_; }
    int padX() const { return padX_; }
    int padY() const { return padY_; }
    const std::vector<TipRow>& tipRows() const { return tipRows_; }

    // The rectangle of the monitor nearest to a screen point.
    static QRect MonitorRectAt(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    const QFont& tipFont() const;
    // Shows at `topLeft` fitted for a window of `size`, on top, not activated.
    void showFitted(QPoint topLeft, QSize size);

private:
    QString tipText_;
    int tipWidth_ = 0;
    int tipHeight_ = 0;
    int padY_ = 0;
    int padX_ = 0;
    int labelColumnWidth_ = 0;
    const QFont* tipFont_ = nullptr;
    std::vector<TipRow> tipRows_;
    std::vector<int> rowHeights_;
};
