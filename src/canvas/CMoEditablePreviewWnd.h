#pragma once

#include "canvas/CMoLayerView.h"
#include "composition/CMoEditablePreviewController.h"

#include <QRecursiveMutex>
#include <atomic>
#include <memory>

// The canvas's preview: a layer view that does not paint or edit while
// its stack is rebuilt, edits only in editing mode, and stops playback on
// a click.  While the controller plays, the paint copies the frame its
// clock thread composed for the view as it is laid out now; a frame
// composed for another size, zoom, pan, document or layer stack is never
// shown, the paint composes its own instead.  Stopped, every paint
// composes, so that edits show exactly.
class CMoEditablePreviewWnd : public CMoLayerView {
public:
    explicit CMoEditablePreviewWnd(QWidget* parent = nullptr);
    ~CMoEditablePreviewWnd() override;

    void SetController(std::weak_ptr<CMoEditablePreviewController> controller) { controller_ = std::move(controller); }
    // 1 editing, 2 playing; the player toolbar's callbacks set it.
    void SetDisplayMode(int mode) { mode_.store(mode); }
    int DisplayMode() const { return mode_.load(); }
    void SetReady(int ready);
    int IsReady();
    // Test probe: paints that showed a frame the clock thread composed.
    int FinishedPaints() const { return finishedPaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void HandleLButtonDown(int flags, QPoint point) override;
    void HandleLButtonUp(int flags, QPoint point) override;
    void HandleMouseMove(int flags, QPoint point) override;
    void HandleSetCursor(QPoint point) override;

private:
    // Hands the controller the view's layout when it changed; true when a
    // frame composed for it was painted.
    bool paintFinished(QPainter& painter);

    // Guards ready_ and brackets every paint and mouse action; recursive
    // because a click may repaint at once from inside its own handling.
    QRecursiveMutex lock_;
    int ready_ = 1;
    std::atomic<int> mode_{1};
    std::weak_ptr<CMoEditablePreviewController> controller_;
    std::shared_ptr<const CanvasFrameLayout> layout_; // the one the controller has
    int finishedPaints_ = 0;
};
