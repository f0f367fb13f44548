#pragma once

#include "canvas/CMoMoveTool.h"

// The tool that shows the selected layer's visible part as a frame and
// changes which part of the picture shows: the edge and corner handles
// move the crop while the picture stays where it is, inside moves the
// picture with its crop, the rotation handle turns it.  Each drag ends in
// one undoable edit.
class CMoCropTool : public CMoMoveTool {
public:
    CMoCropTool();

    void DrawTool(QPainter& painter) override;
    void Prepare() override;
    int BeginDrag(int flags, QPoint point) override;
    int Drag(int flags, QPoint point) override;
    int EndDrag(int flags, QPoint point) override;
    void ApplyDelta(pimage::CQuad& outline, QPoint delta, QPoint pointer) override;

    // A handle delta in canvas pixels kept to the aspect (corners only, when
    // keep is set) and to the room the picture leaves: a side grows at most
    // to the picture's edge and shrinks to one visible pixel.  snap picks the
    // dominant axis from the delta itself.
    QPoint ConstrainCropDelta(double aspect, QPoint delta, bool keep, bool snap) const;
    // The crop in picture pixels that the flat frame shows.
    gfx::RectF CropRectFromFrame(const pimage::CQuad& flat) const;
    LayerTransformValues TransformFromFrame() const;
    gfx::RectF CropAtStart() const { return cropAtStart_; }

private:
    // The handle on the unmirrored flat frame, and the delta's signs.
    int flatHandle(int hit, int* signX, int* signY) const;
    // The frame along the canvas axes: the quad turned back about c.
    QRectF unturned(const pimage::CQuad& q, QPointF c) const;
    void refreshCrop();
    // The drag's new frames and pivot for a pointer; false when the delta
    // rounds to nothing.
    bool step(int flags, QPoint point);
    bool cropsHandle() const { return hitKind_ < MoveHit::Inside && !nudging_; }

    gfx::RectF cropAtStart_;
    bool previewed_ = false; // this drag changed the model live
};
