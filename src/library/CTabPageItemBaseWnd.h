#pragma once

#include <QPointer>
#include <QWidget>

struct CTabPageItem;
class CMoButton;
struct SkinPicture;

// The base of every library pane: a header strip with the pane's name over
// the pane's body, and the operations by which the tab page and the main
// window drive it.
class CTabPageItemBaseWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 34; // 96-DPI pixels

    explicit CTabPageItemBaseWnd(const QString& name, QWidget* parent = nullptr);

    // Repaints the pane's items.
    virtual void Refresh() { update(); }
    // Reads the pane's items again.
    virtual void Reload() {}
    // Lets go of the pane's items.
    virtual void Clear() {}
    // The pane's tab stopped, or became, the selected one.
    virtual void Deactivate() {}
    virtual void Activate() {}
    // Places the pane's children inside its client rectangle.
    virtual void Layout(const QRect& rect) { (void)rect; }

    int HeaderHeight() const { return headerHeight_; }
    QString Name() const { return windowTitle(); }

protected:
    virtual void EraseBackground(QPainter& painter);
    virtual void DrawHeader(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const int headerHeight_;
};

// A picture button of a pane's bottom bar in the bar's colours; its tip
// is the text.
CMoButton* MakePaneBarButton(QWidget* parent, int id, SkinPicture* picture, const QString& tip);
// The bottom bar of the media bin and the captions: its height at the
// bottom of the client, and its ground with the line across its top.
QRect PaneBottomBar(const QRect& client);
void DrawPaneBottomBar(QPainter& painter, const QRect& bar);

// A pane whose own window is not there: its header over the page's
// background.
class CEmptyLibraryPane final : public CTabPageItemBaseWnd {
public:
    using CTabPageItemBaseWnd::CTabPageItemBaseWnd;
};

// The place of the shown pane, beside the tab strip.
class CTabPageItemContainerWnd : public QWidget {
    Q_OBJECT
public:
    explicit CTabPageItemContainerWnd(QWidget* parent = nullptr);

    CTabPageItem* CurrentTab() const { return current_; }
    // Makes the tab current and places its pane over the whole client.
    void SetCurrentTab(CTabPageItem* tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCurrent();
    CTabPageItem* current_ = nullptr;
};
