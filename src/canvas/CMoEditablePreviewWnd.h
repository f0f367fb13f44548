#pragma once

#include "canvas/CMoLayerView.h"
#include "composition/CMoEditablePreviewController.h"

#include <QRecursiveMutex>
#include <atomic>
#include <memory>

// The canvas's preview: a layer view that does not paint or edit while
// its stack is rebuilt, edits only in editing mode, and stops playback on
// a click.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void HandleLButtonDown(int flags, QPoint point) override;
    void HandleLButtonUp(int flags, QPoint point) override;
    void HandleMouseMove(int flags, QPoint point) override;
    void HandleSetCursor(QPoint point) override;

private:
    // Guards ready_ and brackets every paint and mouse action; recursive
    // because a click may repaint at once from inside its own handling.
    QRecursiveMutex lock_;
    int ready_ = 1;
    std::atomic<int> mode_{1};
    std::weak_ptr<CMoEditablePreviewController> controller_;
};
