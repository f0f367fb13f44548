#pragma once

#include "uicontrols/CCaptionButton.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CTipWindow;
class QMenu;
class QMenuBar;

// What the caption bar asks of the main window that holds it.
struct CaptionBarServices {
    // The project's canvas size as "WxH".
    std::function<QString()> dimensions;
    // The properties pane: shown now, and the request to flip it.
    std::function<bool()> propertyPaneShown;
    std::function<void()> togglePropertyPane;
    // The popup of a menu resource (the display-settings menu), or null.
    std::function<QMenu*(int menuResource)> popupMenu;
};

// The main window's own two-row caption bar.  The upper row holds the
// program icon (window menu), the menu titles, the title text, the download
// and save pictures and the window buttons; the lower row the Record button,
// the centred canvas tools with the display-scale box and the dimensions,
// and Produce and Share and the Properties toggle on the right.  A click
// posts the button's type to the window (message 1226); dragging the empty
// bar moves the window, its top edge sizes it, a double click maximises.
class CCaptionBarManager : public QWidget, public ICaptionButtonHost {
    Q_OBJECT
public:
    enum ButtonType {
        Icon = 0, Close = 1, Maximize = 2, Restore = 3, Minimize = 4,
        Record = 10, ScaleBox = 11, EditTool = 12, PanTool = 13, CropTool = 14,
        Produce = 15, Properties = 16, Dimensions = 20, Download = 21, Save = 22, SaveDisable = 23,
    };
    static constexpr unsigned WM_CAPTION_BUTTON = 1226;

    // The menu titles are the bar's embedded menu line.
    CCaptionBarManager(QMenuBar* menus, CaptionBarServices services, QWidget* parent);
    ~CCaptionBarManager() override;

    static int BarHeight();
    static int Border();

    void CreateButtons();
    // The first button of the type, or null.
    CCaptionButton* Button(int type) const;
    // The type of the first visible button under the point, else -1.
    int HitTest(QPoint point) const;
    void Layout();
    // Every button's hover and pressed flags off and no hot button.
    void ResetStates();
    int hotType() const { return hotType_; }
    const std::vector<CCaptionCheckImageButton*>& toolGroup() const { return toolGroup_; }
    // Presses a button as a click would.
    void Click(int type);
    // Which of the two places the window state shows (Maximize or Restore).
    void SyncWindowState();
    QRect titleRect() const { return titleRect_; }
    // The project dimensions as last drawn, and where.
    QString dimensionsText() const { return dimensionsText_; }
    QRect dimensionsRect() const { return dimensionsRect_; }
    QMenuBar* menus() const { return menus_; }
    CTipWindow* tipWindow() const { return tip_; }

    // ICaptionButtonHost
    void SendCaptionButton(int type) override;
    void RepaintCaption() override { update(); }
    void ShowCaptionTip(QPoint at, const QString& title, const QString& text) override;
    void HideCaptionTip() override;
    void CloseOpenMenu() override {}
    void ClearSystemMenuOpen() override { systemMenuOpen_ = false; }
    bool IsSystemMenuOpen() const override { return systemMenuOpen_; }
    void SwitchToolGroup(CCaptionCheckImageButton* on) override;
    bool IsPropertyPaneShown() const override;
    void TogglePropertyPane() override;
    void OpenSystemMenu(QPoint at) override;
    void OpenButtonMenu(int menuResource, QPoint at) override;

    // The window menu (Restore, Move, Size, Minimize, Maximize, Close) with
    // the items the window's state allows.
    QMenu* SystemMenu();
    // A window-menu item's text from the language file, in the order
    // Restore, Move, Size, Minimize, Maximize, Close (0 to 5).
    static QString WindowMenuLabel(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename T> T* add(int type);
    Qt::Edges edgesAt(QPoint p) const;
    void updateSystemMenu();

    QMenuBar* menus_;
    CaptionBarServices services_;
    std::vector<std::unique_ptr<CCaptionButton>> buttons_;
    std::vector<CCaptionCheckImageButton*> toolGroup_;
    int hotType_ = -1;
    bool systemMenuOpen_ = false;
    bool hoverFlag_ = true;
    bool pressed_ = false;
    std::optional<QPoint> movePendingFrom_; // a press on the empty bar, before it moves
    QFont font_;
    QRect titleRect_;
    QString layoutDimensions_; // what the centred group was laid out for
    QString dimensionsText_;
    QRect dimensionsRect_;
    // Where the dimensions text must end: a gap before Produce and Share.
    int dimensionsRight_ = 0;
    CTipWindow* tip_ = nullptr;
    QMenu* systemMenu_ = nullptr;
};
