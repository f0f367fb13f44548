#pragma once

#include "canvas/CCanvasWnd.h"
#include "core/CObservable.h"
#include "document/DocumentQueries.h"
#include "uicontrols/CMoDialog.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class CDetachToolbarWnd;
class CTDocument;
class CTipWindow;
class QKeyEvent;

// What the display windows reach of the main window.
struct DetachCanvasServices {
    std::function<QString()> title;             // the main window's title
    std::function<bool(QKeyEvent*)> forwardKey; // the main window's key handling; true when it used the key
    std::function<void()> reattach;             // closing the detached window brings the display area back
    std::function<void()> leaveFullScreen;      // the main window's end of full screen
    std::function<void(unsigned message, std::intptr_t wParam)> post; // the strip's player messages
    std::function<std::shared_ptr<CTDocument>()> document;
    CTipWindow* tip = nullptr;
};

// The display area (the canvas pane) in a window of its own, with the
// player strip under it and a full-screen mode in which the strip lies
// over the picture and slides away after two still seconds.  Keys it does
// not use go to the main window, so its shortcuts keep working.  It
// observes the main player toolbar.  UI thread only.
class CDetachCanvasWnd : public CMoDialog, public CObserver {
    Q_OBJECT
public:
    static constexpr int kAutoHideMs = 2000;
    static constexpr int kStillPixels = 3;

    CDetachCanvasWnd(CCanvasWnd* pane, DetachCanvasServices services, QWidget* parent = nullptr);
    ~CDetachCanvasWnd() override;

    // Takes the pane in and lays the window out; the detached window also
    // takes the main window's title and centres itself.
    virtual void Adopt();
    virtual void EnterFullScreen();
    virtual void LeaveFullScreen();
    bool IsFullScreen() const { return isFullScreenMode(); }

    void Notify(CObservable* subject, CObserverNotificationData* data) override;

    CDetachToolbarWnd* Toolbar() const { return toolbar_; }
    CCanvasWnd* Pane() const { return pane_; }
    bool ToolbarShown() const { return toolbarShown_; }
    bool AutoHideActive() const { return autoHide_.isActive(); }
    QRect SavedRect() const { return savedRect_; }
    // The auto-hide timer's step, for the tests.
    void OnAutoHideTimer();

protected:
    void OnLayout(const QRect& client) override;
    void DrawCaption(QPainter& painter, const QRect& caption) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The key step before the window's own: true when the key is used up.
    virtual bool FilterKey(QKeyEvent* event);
    bool HandleKey(QKeyEvent* event);
    void adoptPane();

    DetachCanvasServices services_;
    QPointer<CCanvasWnd> pane_;
    CDetachToolbarWnd* toolbar_ = nullptr;
    bool initialised_ = false;

private:
    bool onMouseMove(QPoint local);
    void showToolbar(bool shown);

    QRect savedRect_;
    bool toolbarShown_ = true;
    bool buttonHeld_ = false;
    QPoint lastPointer_{-1000, -1000};
    QTimer autoHide_;
};

// The display area full screen from the main window: no taskbar entry, the
// element selection put aside while it is shown, and only the player's
// keys let through to the main window.
class CFullScreenDetachCanvasWnd : public CDetachCanvasWnd {
    Q_OBJECT
public:
    CFullScreenDetachCanvasWnd(CCanvasWnd* pane, DetachCanvasServices services, QWidget* parent);

    void Adopt() override;
    void EnterFullScreen() override;
    void LeaveFullScreen() override;
    const DocumentQueries::SavedSelection& SavedSelection() const { return saved_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool FilterKey(QKeyEvent* event) override;

private:
    DocumentQueries::SavedSelection saved_;
};
