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
#include "uicontrols/CCustomTooltipWnd.h"
#include "uicontrols/CMoScrollControl.h"
#include "app/CMontaroFrameLayout.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>

class CMontaroFrame;
class CPropertyWnd;
class CMediaBinManager;
class CPreviewPlaybackService;
class QAction;
class CPaneSplitterBand;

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

// The main window's panes, all children of the client area and placed by
// the frame's own layout.
struct FramePanes : QObject {
    explicit FramePanes(CMontaroFrame* owner) : frame(owner) {}
    ~FramePanes() override;

    // The display zoom again: fit or the project's choice, pan reset.
    void fitCanvas();
    // The client's size changes lay the panes out; the text pane's resize
    // message reaches the frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void paintBorder();

    CMontaroFrame* frame;
    QWidget* border = nullptr; // the window border around the client area
    QWidget* client = nullptr;
    PaneRects rects;
    bool laidOut = false;      // the rectangles come from a whole layout
    bool contentShown = true;  // the library's content pane, as laid out
    CPaneSplitterBand* libraryBand = nullptr; // over the library's right edge

    QWidget* library = nullptr;
    QWidget* properties = nullptr;
    CPropertyWnd* propertyPane = nullptr; // the properties pane itself
    QWidget* caption = nullptr;
    QWidget* text = nullptr;
    QWidget* placeholder = nullptr;
    CCanvasWnd* canvasWnd = nullptr;
    CMoEditablePreviewWnd* canvas = nullptr; // the canvas pane's preview window
    CEditWnd* edit = nullptr;                // the edit area, one per document
    CTrackTitleWnd* headers = nullptr;       // the edit area's
    CTrackViewer* viewer = nullptr;          // the edit area's
    // The timeline's clipboards belong to the document they copy from.
    std::unique_ptr<TimelineClipboards> clipboards;
    // Why the last timeline edit was refused, while it shows.
    std::unique_ptr<CCustomTooltipWnd> warning;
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
