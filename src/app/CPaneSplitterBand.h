#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class CSliderTrackingWnd;

// A thin band over the border between two panes of the main window.  While
// it is dragged a tracking bar follows the pointer inside the travel the
// owner allows; the release reports how far the border moved.
class CPaneSplitterBand : public QWidget {
    Q_OBJECT
public:
    // Horizontal: the band moves left and right (a vertical border).
    CPaneSplitterBand(Qt::Orientation movement, QWidget* parent);
    ~CPaneSplitterBand() override;

    // The least and the largest offset the border may move by, asked at
    // the press.
    void SetTravel(std::function<std::pair<int, int>()> travel) { travel_ = std::move(travel); }
    bool isDragging() const { return dragging_; }

signals:
    void moved(int offset);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int along(QPoint global) const;

    Qt::Orientation movement_;
    std::function<std::pair<int, int>()> travel_;
    std::unique_ptr<CSliderTrackingWnd> tracking_;
    bool dragging_ = false;
    int pressedAt_ = 0;
    int offset_ = 0;
    int least_ = 0, most_ = 0;
};
