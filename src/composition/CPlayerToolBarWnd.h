#pragma once

#include "composition/CMoEditablePreviewController.h"
#include "composition/SnapshotSaving.h"
#include "core/CObservable.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CMoComboBox;
class CMoProgress;
class CPreviewStatic;
class CPlayerVolumeControlButton;
class CRoundButton;
class CTDocument;
class CTipWindow;
struct PlayerToolbarLink;

// The state record the toolbar hands its observers (the toolbars of the
// detached and full-screen display windows) in place of a document record.
struct PlayerToolbarState : CObserverNotificationData {
    enum Flags : int {
        PreviousFrame = 0x1,
        NextFrame = 0x2,
        Play = 0x4,
        Pause = 0x8,
        PreviousMedia = 0x10,
        NextMedia = 0x20,
        Slider = 0x40,
        PlayVisible = 0x80,
        RangeValid = 0x100,
    };
    int flags = 0;
    int position = 0;
    int rangeMinimum = 0;
    int rangeMaximum = 0;
};

// What the toolbar reaches of the main window, handed over when it is
// made.  An empty member is a service left out; its step does nothing.
struct PlayerToolbarServices {
    CTipWindow* tip = nullptr; // the main window's tooltip window
    std::function<void()> showFullScreen;
    std::function<void()> detachDisplay;
    std::function<void()> reattachDisplay;
    std::function<void()> toggleProperties; // show or hide the property pane
    std::function<void()> projectModified;  // the project was changed
    // Every element's transition frames are decoded again (the preview
    // quality changed).
    std::function<void()> redecodeDocument;
    // The canvas follows playback: display mode 2 while playing, 1 while
    // editing, and the layer view's tools off while playing.
    std::function<void(int mode)> setDisplayMode;
    // The timeline window's playhead during playback, in frames.
    std::function<void(int frame)> playbackPosition;
    SnapshotServices snapshot;
};

// The transport bar under the canvas: play and pause, frame steps, clip
// and edit-point jumps, volume, position slider with time and duration,
// preview quality, snapshot, full screen, detach and reattach.  It observes
// the document and is itself observed by the display windows' toolbars.
// UI thread only, apart from the controller hooks it hands out.
class CPlayerToolBarWnd : public QWidget, public CObserver, public CObservable {
    Q_OBJECT
public:
    enum ControlId : int {
        IdPlay = 2038,
        IdPause = 2039,
        IdPreviousFrame = 2040,
        IdPreviousMedia = 2041,
        IdNextFrame = 2042,
        IdNextMedia = 2043,
        IdSlider = 2037,
        IdTime = 2133,
        IdDuration = 2134,
        IdQuality = 3050,
        IdSnapshot = 3026,
        IdFullScreen = 34316,
        IdDetach = 34317,
        IdReattach = 34318,
        IdToggleProperties = 2111,
    };
    static constexpr int kControlId = 2044;
    static constexpr int kEmptyRange = 1000;

    explicit CPlayerToolBarWnd(PlayerToolbarServices services, QWidget* parent = nullptr);
    ~CPlayerToolBarWnd() override;

    // The document observed; null detaches.
    void SetDocument(std::shared_ptr<CTDocument> document);
    void SetController(std::shared_ptr<CMoEditablePreviewController> controller);
    const std::shared_ptr<CMoEditablePreviewController>& Controller() const { return controller_; }

    // The three controller callbacks for the controller's services: they
    // may be called on the controller's threads, never wait for this
    // thread, and reach the toolbar in the order they were made, so the last
    // position of a play range arrives before the stopped state.
    PreviewControllerHooks ControllerHooks();
    // The callbacks' work on this thread.
    void OnControllerStarted();
    void OnControllerStopped();
    // On the calling thread: dropped while the toolbar seeks itself.
    void OnControllerTime(double time, int source, int reachedEnd);

    static QString FormatPlayerTime(double seconds);

    void SetPosition(int frame);
    void SyncToTime(double time, bool fromNotification);
    void UpdateButtons();
    void NotifyState(bool withRange);
    void GoToPreviousMedia();
    void GoToNextMedia();
    void GoToPreviousEditPoint();
    void GoToNextEditPoint();
    void OnPreviousFrame();
    void OnNextFrame();
    void OnPositionSliderChanged(int frame);
    void OnQualityChanged();
    void OnSnapshot();
    void OnCommand(int id);
    // The main window's operations on detach and reattach.
    void SetDetached(bool detached);

    void Notify(CObservable* subject, CObserverNotificationData* data) override;

    // The controls, for the main window and the tests.
    CRoundButton* Button(int id) const;
    CPlayerVolumeControlButton* VolumeButton() const { return volume_; }
    CMoProgress* PositionSlider() const { return slider_; }
    CPreviewStatic* TimeStatic() const { return time_; }
    CPreviewStatic* DurationStatic() const { return duration_; }
    CMoComboBox* QualityBox() const { return quality_; }
    bool IsSeeking() const { return seeking_.load() != 0; }
    bool IsPlaying() const { return playing_; }
    // The state record as NotifyState sends it.
    PlayerToolbarState CurrentState(bool withRange) const;

    void LayoutControls();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CRoundButton* makeButton(int id, const struct SkinPicture* picture, const QString& tip);
    void showTip(QWidget* control, const QString& text);
    void hideTip();
    double fps() const;
    double viewerFps() const;
    bool timelineEmpty() const;
    void setState(CRoundButton* button, bool enabled);
    void stopAndRequest(int haltPrefetch, int clearQueues, int kind, int seek);
    void goToPoint(bool forward, bool startsOnly);
    double playhead() const;
    // Whether the playhead can move that way; its time in *t.
    bool canStep(bool forward, double* t) const;
    void frameStep(bool forward);
    void applyPosition(int frame, int source);
    void selectQualityRow(int id);

    PlayerToolbarServices services_;
    std::shared_ptr<CTDocument> document_;
    std::shared_ptr<CMoEditablePreviewController> controller_;
    std::shared_ptr<PlayerToolbarLink> link_; // the controller hooks' way here
    CSnapshotSaver snapshots_;

    CRoundButton* play_ = nullptr;
    CRoundButton* pause_ = nullptr;
    CRoundButton* previousMedia_ = nullptr;
    CRoundButton* nextMedia_ = nullptr;
    CRoundButton* previousFrame_ = nullptr;
    CRoundButton* nextFrame_ = nullptr;
    CPlayerVolumeControlButton* volume_ = nullptr;
    CMoProgress* slider_ = nullptr;
    CPreviewStatic* time_ = nullptr;
    CPreviewStatic* duration_ = nullptr;
    CMoComboBox* quality_ = nullptr;
    CRoundButton* snapshot_ = nullptr;
    CRoundButton* fullScreen_ = nullptr;
    CRoundButton* detach_ = nullptr;
    CRoundButton* reattach_ = nullptr;
    std::vector<int> qualityIds_;

    // Set while the toolbar moves the playhead itself; read by the
    // controller's threads.
    std::atomic<int> seeking_{0};
    // Counts the toolbar's own seeks: a position made before one is stale
    // when it arrives after it.
    std::atomic<unsigned> seekGeneration_{0};
    // The started callback has been applied and the stopped one not yet.
    bool playing_ = false;
};
