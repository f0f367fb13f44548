#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

class CSliderTrackingWnd;

// The base of the editor's large custom-drawn panes.  A pane may have one
// resizable edge: pressing in its grip band starts a drag during which a
// tracking bar follows the pointer inside the limits the derived pane sets.
// The base only shows the drag; derived panes apply the size in EndResize.
class CCustomWnd : public QWidget {
    Q_OBJECT
public:
    enum Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    explicit CCustomWnd(QWidget* parent = nullptr);
    ~CCustomWnd() override;

    void SetResizable(bool on, int edge);
    bool isResizable() const { return resizable_; }
    int resizeEdge() const { return edge_; }
    QRect gripRect() const { return grip_; }
    bool isResizing() const { return resizing_; }
    QRect trackingRect() const { return tracking_; }
    QRect limitRect() const { return limit_; }
    void SetLimitRect(const QRect& screenRect) { limit_ = screenRect; }
    CSliderTrackingWnd* trackingWindow() const { return trackingWnd_.get(); }

    virtual void BeginResize();
    virtual void EndResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateGrip();
    void updateCursor(QPoint local);

    bool resizable_ = false;
    int edge_ = Top;
    QRect grip_;
    std::unique_ptr<CSliderTrackingWnd> trackingWnd_;
    bool resizing_ = false;
    QRect tracking_;
    QRect limit_;
};
