#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

// A frameless picture that stands in the middle of the screen during
// start-up, with "Loading..." in its lower right corner.  The user cannot
// close it; a press anywhere drags it.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    CSplashWnd();

    // Loads the picture and shows the window centred; false when there is
    // no picture to show.
    virtual bool Create();
    virtual bool LoadBitmap();

    void SetBitmapFile(const QString& path) { file_ = path; }
    QString bitmapFile() const { return file_; }
    const QImage& bitmap() const { return bitmap_; }
    void AllowClose() { closeAllowed_ = true; }
    QString loadingText() const;
    QRect loadingTextRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    bool dragAnywhere_ = true;
    bool dropShadow_ = false;

private:
    bool closeAllowed_ = false;
    QString file_;
    QImage bitmap_;
    QFont font_;
    QPoint dragFrom_;
};

// The editor's splash: the picture the artwork program painted for the
// screen's DPI class.
class CAppSplashWnd : public CSplashWnd {
    Q_OBJECT
public:
    CAppSplashWnd();
};

// Shows the splash during start-up and closes it when the main window is
// ready, or by itself five seconds after it appeared.  Widgets live on the
// UI thread, so the splash does too; start-up steps give it a turn of the
// event loop between them.
class CSplashFactory {
public:
    CSplashFactory() = default;
    ~CSplashFactory();

    bool Show(std::unique_ptr<CSplashWnd> window);
    // Closes the splash and activates the window; false when no splash was shown.
    bool Hide(QWidget* activate);
    CSplashWnd* window() const { return window_.get(); }
    bool isShowing() const { return window_ && window_->isVisible(); }
    // The five-second timer's work.
    void OnAutoCloseTimer();
    const QTimer& autoCloseTimer() const { return timer_; }

private:
    std::unique_ptr<CSplashWnd> window_;
    bool shown_ = false;
    QTimer timer_;
};
