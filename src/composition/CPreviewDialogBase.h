#pragma once

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

class CPreviewToolbar;

// What the picture and video previews share: the title, the window size
// and place from the media and the screens, and full screen.
class CPreviewDialogBase : public QWidget {
    Q_OBJECT
public:
    // The message the main window gets when a preview closes.
    static constexpr unsigned kPreviewClosedMessage = 1266;
    static constexpr int kToolbarHideMs = 2000;

    bool IsFullScreenPreview() const { return fullScreen_; }
    void EnterFullScreen();
    void LeaveFullScreen();

    // The top-left corner of the last preview closed in this run, for the
    // next one to open at; false before any closed.
    static bool RememberedPosition(QPoint* position);
    static void ForgetPosition();

    // Full screen: the bar slides away after two still seconds over the
    // picture, and back when the pointer moves more than three pixels.
    bool IsToolbarShown() const { return toolbarShown_; }
    QTimer& ToolbarHideTimer() { return hideTimer_; }
    // The timer's end with the pointer at a point of the window.
    void OnToolbarHideTimer(QPoint windowPoint);
    // A pointer move at a point of the window; true when it was taken.
    bool OnFullScreenMouseMove(QPoint windowPoint);

protected:
    CPreviewDialogBase(const QString& path, QSize minimum, QWidget* parent);
    // Sizes and places the window for media of that size.
    void PlaceWindow(QSize media, bool video, const QRect& target, bool remembered, QPoint position);
    // Hooks the toolbar's full-screen buttons up; called once it exists.
    void ConnectToolbar(CPreviewToolbar* toolbar);
    virtual void LayoutContent() = 0;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    CPreviewToolbar* toolbar_ = nullptr;
    bool fullScreen_ = false;

private:
    // Above the bar's band at the bottom.
    bool InContent(QPoint windowPoint) const;

    QRect savedGeometry_;
    QTimer hideTimer_;
    bool toolbarShown_ = true;
    QPoint hiddenAt_;
};
