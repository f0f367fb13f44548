#pragma once

#include "model/elements/CTTrack.h"
#include "timeline/LibraryDragData.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class CDropTargetEx;
class CTDocument;
class CTipWindow;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

// What the track headers need from the windows around them and from the
// library-drop operations of the document side; empty members are left out
// (a drop they would serve is refused).
struct TrackTitleServices {
    CTipWindow* tip = nullptr;                       // the main window's tip window
    QWidget* viewer = nullptr;                       // the timeline window beside the headers
    std::function<void(QPoint local)> popupTrackMenu; // the timeline window's track menu
    // The media files among dropped files (the main window's filter).
    std::function<QStringList(const QStringList& files)> collectMediaFiles;
    // Imports dropped files onto the timeline at a document point; the drop's answer.
    std::function<bool(const QStringList& files, QPoint documentPoint)> importFiles;
    // Library drops of media, overlays, annotations and text: make or move
    // the preview at a document point, commit it, or clear it.
    std::function<bool(const LibraryDrag::Payload& payload, QPoint documentPoint)> previewLibraryDrop;
    std::function<bool(const LibraryDrag::Payload& payload)> commitLibraryDrop;
    std::function<void()> clearLibraryDrop;
};

// The column of track headers left of the timeline: names, enable and lock
// buttons, the height bands, and drops onto the tracks.
class CTrackTitleWnd : public QWidget {
public:
    enum PressMode { None = 0, EnablePressed = 1, LockPressed = 2, HeightDrag = 3 };

    CTrackTitleWnd(std::shared_ptr<CTDocument> document, TrackTitleServices services, QWidget* parent = nullptr);
    ~CTrackTitleWnd() override;

    // The whole window for an empty rectangle.
    void InvalidateArea(const QRect& rect);

    int GetPressMode() const { return mode_; }
    CDropTargetEx* DropTarget() const { return dropTarget_; }

    static bool IsHeaderDropKind(int kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Qt::DropAction OnDragEnter(QDragEnterEvent* event);
    Qt::DropAction OnDragOver(QDragMoveEvent* event);
    Qt::DropAction OnDrop(QDropEvent* event);
    void OnDragLeave();
    QPoint DocumentPointOf(QPoint local, bool atScrollLeft) const;
    void ClearHover();
    void ShowButtonTip(const TrackPtr& track, bool lockButton);
    void UpdateCursor(QPoint local);

    std::shared_ptr<CTDocument> document_;
    TrackTitleServices services_;
    CDropTargetEx* dropTarget_ = nullptr;
    TrackPtr resizeTrack_;
    TRect resizeRect_;
    TrackPtr pressedTrack_;
    int mode_ = None;
    bool captured_ = false;
};
