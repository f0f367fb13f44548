#pragma once

#include "canvas/CCanvasWnd.h"
#include "canvas/CMoEditablePreviewWnd.h"
#include "commands/SelectionRangeOperations.h"
#include "composition/CLayerDecodeThread.h"
#include "composition/CMoEditablePreviewController.h"
#include "timeline/CTrackTitleWnd.h"
#include "timeline/CEditWnd.h"
#include "timeline/CTrackViewer.h"
#include "commands/CElementClipboard.h"
#include "core/CObservable.h"
#include "uicontrols/CMoScrollControl.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>

class CMontaroFrame;
class CPropertyWnd;
class CMediaBinManager;
class CPreviewPlaybackService;
class QAction;
class QSplitter;

// One entry of the command table: its id and its action.
struct FrameCommand {
    int id = 0;
    QAction* action = nullptr;
};

// The Add Caption command: the library's captions pane adds the caption;
// false without that pane.
bool AddCaptionThroughLibrary(QWidget* library);

// Re-evaluates the command rules after every document notification.
class FrameCommandObserver final : public CObserver {
public:
    explicit FrameCommandObserver(CMontaroFrame* frame) : frame_(frame) {}
    void Notify(CObservable* subject, CObserverNotificationData* data) override;

private:
    CMontaroFrame* frame_;
};

// The main window's panes.  The library, properties, caption, text and
// re-attach panes are the theme's background under their window names
// until their own windows fill them.
struct FramePanes : QObject {
    ~FramePanes() override;

    // The display zoom again: fit or the project's choice, pan reset.
    void fitCanvas();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The stored library width and edit-area height, once the window has
    // a size to share out.
    void applyStoredSizes();

    bool sized = false;
    QWidget* client = nullptr;

    QSplitter* outer = nullptr; // library | the rest
    QSplitter* right = nullptr; // the display row above the edit area
    QSplitter* top = nullptr;   // display area | properties
    QWidget* library = nullptr;
    QWidget* properties = nullptr;
    CPropertyWnd* propertyPane = nullptr; // the properties pane itself
    QWidget* caption = nullptr;
    QWidget* text = nullptr;
    QWidget* placeholder = nullptr;
    CCanvasWnd* canvasWnd = nullptr;
    CMoEditablePreviewWnd* canvas = nullptr; // the canvas pane's preview window
    QWidget* editArea = nullptr;             // the edit area above the scroll bar
    CEditWnd* edit = nullptr;                // one per document
    CTrackTitleWnd* headers = nullptr;       // the edit area's
    CTrackViewer* viewer = nullptr;          // the edit area's
    // The timeline's clipboards belong to the document they copy from.
    std::unique_ptr<TimelineClipboards> clipboards;
    CMoScrollControl* scrollBar = nullptr;
    std::shared_ptr<CMoEditablePreviewController> controller;
    std::shared_ptr<CPreviewPlaybackService> playback;

    // The neighbour frames of transitions, shared by the preview's
    // compositor and the decode thread; the lookup reads the bin of the
    // document shown (set on the UI thread, read on the workers).
    struct MediaLookup {
        std::mutex mutex;
        std::weak_ptr<CMediaBinManager> bin;
    };
    std::shared_ptr<MediaLookup> lookup;
    MediaFrameCachePtr frames;
    // Last, so that it is stopped and joined before anything it reaches.
    std::unique_ptr<CLayerDecodeThread> decoder;
};
