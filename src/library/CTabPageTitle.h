#pragma once

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <vector>

class CTabPageTitlePopupWnd;
class CTipWindow;
struct CTabPageItem;

// The "More" entry at the bottom of a strip too short for every tab.
struct CTabPageMoreItem {
    QRect rect;
    bool visible = false;
    bool hot = false;
    bool pressed = false;
};

// The vertical strip of tabs at the left of the library.  A click shows a
// tab's pane, a click on the selected tab collapses the library to the
// strip, the tabs that do not fit are offered in a popup opened from
// "More", and the right edge is dragged to change the strip's width.
class CTabPageTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 42;  // 96-DPI pixels
    static constexpr int kMoreHeight = 26; // 96-DPI pixels
    static constexpr int kEdgeWidth = 4;   // 96-DPI pixels

    explicit CTabPageTitle(CTipWindow* tip, QWidget* parent = nullptr);
    ~CTabPageTitle() override;

    void SetItems(std::vector<CTabPageItem*> items);
    const std::vector<CTabPageItem*>& Items() const { return items_; }
    const CTabPageMoreItem& More() const { return more_; }

    void Layout();
    CTabPageItem* ItemAt(QPoint point) const;
    bool MoreAt(QPoint point) const;
    // Selects the tab, shows its pane and the container.
    void SelectTab(CTabPageItem* item);
    void UpdateRecorderActivation();

    void TogglePopup();
    CTabPageTitlePopupWnd* Popup() const { return popup_; }
    // A tab picked in the popup, by its index.
    void OnPopupPick(int index);
    // The tip of the tab under the point (strip coordinates), as the hover
    // timer shows it.
    void OnMouseHover(QPoint point);

signals:
    void showPane(CTabPageItem* item);
    void showTabContainer(bool shown);
    // The strip's edge was dragged by dx pixels.
    void titleResized(int dx);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool onEdge(QPoint point) const;
    void closePopup();
    void clearHot();

    CTipWindow* tip_;
    std::vector<CTabPageItem*> items_;
    CTabPageMoreItem more_;
    CTabPageItem* pressedItem_ = nullptr;
    bool tracking_ = false;
    bool edgeDrag_ = false;
    int edgeStartX_ = 0;
    CTabPageItem* lastHovered_ = nullptr;
    QTimer hoverTimer_;
    QPoint hoverAt_;
    QPointer<CTabPageTitlePopupWnd> popup_;
};

// The balloon with the tabs that have no place in the strip.  A popup
// window: a press outside it closes it.
class CTabPageTitlePopupWnd : public QWidget {
    Q_OBJECT
public:
    CTabPageTitlePopupWnd(std::vector<CTabPageItem*> items, QWidget* owner);
    ~CTabPageTitlePopupWnd() override;

    const std::vector<CTabPageItem*>& Items() const { return items_; }
    CTabPageItem* ItemAt(QPoint point) const;

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<CTabPageItem*> items_;
    CTabPageItem* pressed_ = nullptr;
};

// Paints a tab as the strip and the popup show it; stripBottom is the
// lowest edge at which a selected tab draws no bottom line.
void DrawTabItem(QPainter& painter, const CTabPageItem& item, int stripBottom);
