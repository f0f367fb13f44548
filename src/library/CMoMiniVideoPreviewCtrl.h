#pragma once

#include "uicontrols/IDragDropRender.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

// The picture a hover preview last delivered; shared by the item and the
// preview worker, which replaces it under the lock.
struct PreviewFrameSlot {
    mutable std::mutex mutex; // guards frame
    QImage frame;
};

// An item of a library grid: its geometry, name, thumbnail and hover
// preview state, the accent bar, caption and hover frame it draws, and
// the drag picture of transitions and animations.
class CMoMiniVideoPreviewCtrl : public IDragDropRender {
public:
    CMoMiniVideoPreviewCtrl(int index, int accentKind);
    virtual ~CMoMiniVideoPreviewCtrl();
    CMoMiniVideoPreviewCtrl(const CMoMiniVideoPreviewCtrl&) = delete;
    CMoMiniVideoPreviewCtrl& operator=(const CMoMiniVideoPreviewCtrl&) = delete;

    // Accent bar, caption and, when hot, the hover frame; the grid has
    // drawn the thumbnail or the preview frame.
    virtual void Draw(QPainter& painter) const;
    // The item's drag picture: cell, thumbnail, name and a thin frame.
    void DrawDragImage(QPainter& painter, bool tileLayout, int count) const override;
    QSize DragImageSize(bool tileLayout) const override;

    // The preview's last frame (null before the first).
    QImage PreviewFrame() const;
    const std::shared_ptr<PreviewFrameSlot>& FrameSlot() const { return frame_; }

    QRect itemRect, thumbRect, captionRect;
    int index;
    int accentKind;
    QString previewPath;
    double previewDuration = 0;
    QString displayName;
    QImage thumbnail;
    bool hot = false;
    // Set by the grid (UI thread), read by the preview worker.
    std::atomic<bool> previewing{false};

private:
    std::shared_ptr<PreviewFrameSlot> frame_;
};
