#pragma once

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <optional>

class QMenu;

// A scroll bar that behaves towards its owner like the system one (range,
// page, position; line, page, track, thumb-position and end-scroll
// notifications) and leaves the drawing to a derived class.  It lays out
// its five parts, hit-tests, auto-repeats and follows thumb drags.
class CXeScrollBarBase : public QWidget {
    Q_OBJECT
public:
    enum Part { None = 0, FirstArrow = 1, SecondArrow = 2, ChannelBefore = 3, ChannelAfter = 4, Thumb = 5 };
    enum PartState { StateDisabled = 1, StateNormal = 2, StatePressed = 3, StateHovered = 4 };
    // The system's notification codes.
    enum Code {
        SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
    };
    enum MenuCommand {
        ScrollLineUp = 4096, ScrollLineDown = 4097, ScrollPageUp = 4098, ScrollPageDown = 4099,
        ScrollHere = 4100, ScrollTop = 4102, ScrollBottom = 4103,
    };

    CXeScrollBarBase(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isHorizontal() const { return horizontal_; }

    // The scroll-bar protocol.
    int SetPos(int position, bool redraw);
    int GetPos() const { return pos_; }
    int SetRange(int minimum, int maximum, bool redraw);
    void GetRange(int* minimum, int* maximum) const { *minimum = min_; *maximum = max_; }
    struct ScrollInfo {
        std::optional<unsigned> page;
        std::optional<std::pair<int, int>> range;
        std::optional<int> pos;
        bool disableNoScroll = false;
    };
    int SetScrollInfo(const ScrollInfo& info, bool redraw);
    unsigned page() const { return page_; }
    int trackPos() const { return trackPos_; }
    int largestPos() const { return largest_; }
    // Arrow bits: 1 disables the first, 2 the second; 0 enables both.
    void EnableArrows(int disableBits);

    std::optional<QRect> GetPartRect(int part, int* state) const;
    int HitTest(QPoint point) const;
    void RecalcLayout();
    double pixelsPerUnit() const { return pixelsPerUnit_; }
    bool gripOn() const { return grip_; }
    int pressedPart() const { return pressed_; }
    int hoveredPart() const { return hovered_; }

    void SetArrowLength(int length) { arrowLength_ = length; RecalcLayout(); }
    void SetMinThumbLength(int length) { minThumb_ = length; RecalcLayout(); }

    // The auto-repeat and grip timers (1001, 1002, 1003) as they fire.
    void OnTimer(int id);
    bool isRepeating() const { return repeat_.isActive(); }
    // The context menu's commands.
    void OnCommand(int command);
    QMenu* BuildContextMenu(QWidget* parent) const;

signals:
    // Line, page, top and bottom arrive at once; track, thumb-position and
    // end-scroll are posted.
    void scrolled(int code, int position);

protected:
    // The derived drawing; the base draws nothing.
    virtual void DrawScrollBar(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    QRect partRect(int part) const;

private:
    void NotifyOwner(int code, int position);
    void normalise();
    void reEnable();
    void CalcThumb();
    void endPress();
    int along(QPoint p) const { return horizontal_ ? p.x() : p.y(); }

    bool horizontal_;
    bool hasFocus_ = false;
    bool grip_ = true;
    int min_ = 0;
    int max_ = 0;
    unsigned page_ = 1;
    int pos_ = 0;
    int largest_ = 0;
    int trackPos_ = 0;
    bool rangeDisabled_ = false;
    bool dragActive_ = false;
    int dragOffset_ = 0;
    int pressed_ = None;
    int hovered_ = None;
    bool endScrollPending_ = false;
    QPoint menuPoint_;
    QRect parts_[6];
    int arrowLength_ = 0;
    int minThumb_ = 8;
    double pixelsPerUnit_ = 0.0;
    QTimer firstRepeat_;
    QTimer repeat_;
    QTimer gripBlink_;
};
