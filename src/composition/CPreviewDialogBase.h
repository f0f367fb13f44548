#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class CPreviewToolbar;

// What the picture and video previews share: the title, the window size
// and place from the media and the screens, and full screen.
class CPreviewDialogBase : public QWidget {
    Q_OBJECT
public:
    bool IsFullScreenPreview() const { return fullScreen_; }
    void EnterFullScreen();
    void LeaveFullScreen();

protected:
    CPreviewDialogBase(const QString& path, QSize minimum, QWidget* parent);
    // Sizes and places the window for media of that size.
    void PlaceWindow(QSize media, bool video, const QRect& target, bool remembered, QPoint position);
    // Hooks the toolbar's full-screen buttons up; called once it exists.
    void ConnectToolbar(CPreviewToolbar* toolbar);
    virtual void LayoutContent() = 0;

    CPreviewToolbar* toolbar_ = nullptr;
    bool fullScreen_ = false;

private:
    QRect savedGeometry_;
};
