#pragma once

#include "canvas/CMoEditablePreviewWnd.h"
#include "composition/CMoEditablePreviewController.h"
#include "timeline/CTrackTitleWnd.h"
#include "timeline/CTrackViewer.h"
#include "commands/CElementClipboard.h"
#include "core/CObservable.h"
#include "uicontrols/CMoScrollControl.h"

#include <QObject>
#include <QPointer>
#include <memory>

class CMontaroFrame;
class CPreviewPlaybackService;
class QAction;
class QSplitter;

// One entry of the command table: its id and its action.
struct FrameCommand {
    int id = 0;
    QAction* action = nullptr;
};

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

    // The display area at fit: the canvas inside the pane less the margin,
    // never enlarged, centred.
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
    QWidget* caption = nullptr;
    QWidget* text = nullptr;
    QWidget* placeholder = nullptr;
    CMoEditablePreviewWnd* canvas = nullptr;
    QWidget* editArea = nullptr;
    QWidget* tracks = nullptr; // the headers and the timeline window side by side
    CTrackTitleWnd* headers = nullptr;
    CTrackViewer* viewer = nullptr;
    CMoScrollControl* scrollBar = nullptr;
    std::shared_ptr<CMoEditablePreviewController> controller;
    std::shared_ptr<CPreviewPlaybackService> playback;
};
