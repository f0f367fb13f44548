#pragma once

#include "canvas/CMoLayerViewTool.h"
#include "composition/CMoMultiLayerManager.h"
#include "pimage/CQuad.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <array>
#include <vector>

// The handles of an outline, as the hit test names them.
namespace MoveHit {
enum : int {
    TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3,
    Top = 4, Right = 5, Bottom = 6, Left = 7,
    Inside = 8, Nothing = 9, Rotate = 10
};
}

// The tool that shows the selected layer's outline with eight handles, a
// centre mark and a rotation handle, and moves, resizes, rotates, nudges
// (Ctrl + arrows) and scales (Ctrl + wheel) it.  A drag shows its change
// live and ends in exactly one undoable edit.  Outlines are canvas
// pixels (y down), corners top-left, top-right, bottom-right, bottom-left
// of the picture as placed.
class CMoMoveTool : public CMoLayerViewTool {
public:
    explicit CMoMoveTool(int kind = 0);
    ~CMoMoveTool() override;

    void SetView(CMoLayerView* view) override;
    int OnLButtonDown(int flags, QPoint point) override;
    int OnLButtonUp(int flags, QPoint point) override;
    int OnMouseMove(int flags, QPoint point) override;
    int OnMouseWheel(int flags, int delta, QPoint point) override;
    int OnKeyDown(int key, int repeat, int flags) override;
    int OnKeyUp(int key, int repeat, int flags) override;
    int OnSetCursor(CMoLayerView* view, QPoint point) override;
    void DrawTool(QPainter& painter) override;
    void Prepare() override;
    void Refresh(const void* /*sender*/) override { Prepare(); }
    int IsDragging() const override { return frameDrag_; }

    virtual int BeginDrag(int flags, QPoint point);
    virtual int Drag(int flags, QPoint point);
    virtual int EndDrag(int flags, QPoint point);
    // Moves the corners of a flat outline for a drag delta (canvas pixels).
    virtual void ApplyDelta(pimage::CQuad& outline, QPoint delta, QPoint pointer);

    int HitTest(QPoint point) const;
    // The 45-degree sector of an angle in degrees, 0 to 3.
    static int SectorOfAngle(float degrees);
    // The resize cursor of a handle seen at a layer angle.
    static Qt::CursorShape HandleCursor(int hit, float angle);
    // The points of an outline the guides and snaps compare, in view
    // pixels: the dragged corner for a handle, else the corners and the
    // centre.
    std::vector<gfx::PointF> GetAlignPoints(const pimage::CQuad& outline) const;

    // The rules a drag step is made of.
    // The delta's parts along the layer's vertical (a) and horizontal (b)
    // axes, each truncated to whole pixels.
    void ProjectDelta(const pimage::CQuadPoint& corner, QPoint delta, QPointF* a, QPointF* b) const;
    QPoint KeepAspect(double ratio, QPoint delta, int mode) const;
    // Turns angle the shorter way onto the pointer's direction from the
    // pivot, never wrapping it.
    static void TrackAngle(float& angle, QPoint pointer, QPoint pivot);
    pimage::CQuad TiltOutline(const pimage::CQuad& flat) const;
    QPointF NewPivot() const;
    LayerTransformValues GeometryFromOutline(const pimage::CQuad& flat) const;
    // A drag distance in canvas pixels made whole: anything beyond 0.1
    // counts as at least one pixel.
    static QPoint WholeDelta(QPointF d);

    // State the canvas and the tests read.
    const pimage::CQuad& Outline() const { return outline_; }
    const pimage::CQuad& FlatOutline() const { return flatOutline_; }
    float Angle() const { return angle_; }
    QPointF Pivot() const { return pivot_; }
    int HitKind() const { return hitKind_; }
    void SetHitKind(int hit) { hitKind_ = hit; }
    LayerKey Selection() const { return selection_; }
    int IsRotating() const { return rotateDrag_; }
    int IsNudging() const { return nudging_; }
    // The guides the last draw showed.
    const std::vector<AlignGuide>& ShownGuides() const { return shownGuides_; }

protected:
    CMoLayerView* View() const { return view_; }
    LayerManagerPtr Manager() const;
    double Playhead() const;
    QSize ProjectSize() const;
    std::shared_ptr<CImageProperty> CurrentProperty() const;
    bool HasSelection() const;
    QPointF ToCanvas(QPoint view) const;
    QPointF ToView(const pimage::CQuadPoint& canvas) const;
    int AlignKey() const;
    // The view's offset in whole canvas pixels, halves away from zero.
    QPoint SnapToCanvas(float dx, float dy) const;
    // The outline's corners and centre in view pixels, stored as the
    // layer's alignment points.
    void StoreLayerPoints(const pimage::CQuad& outline);
    void DrawGuides(QPainter& painter, const pimage::CQuad& outline);
    struct FrameStyle {
        QColor edge, handle;
        int activeWidth = 2;
        bool squares = false; // square handles instead of dots
    };
    // The outline with its eight handles and the rotation handle.
    void DrawFrame(QPainter& painter, const FrameStyle& style);
    static double EdgeRatio(const pimage::CQuad& q);
    // One step of a drag to the pointer: the new outlines, the pivot, and
    // the transform block they give.  Needs a manager.
    LayerTransformValues DragStep(int flags, QPoint point);

    CMoLayerView* view_ = nullptr;
    QPointF startPoint_, currentPoint_;
    QPoint nudge_;
    QPointF pivot_, pivotAtRefresh_, pivotAtStart_;
    float angle_ = 0, angleAtStart_ = 0;
    QRect pictureRect_;
    pimage::CQuad baseOutline_, outline_, flatOutline_, outlineAtStart_, flatAtStart_;
    pimage::CQuad wholeBase_, wholeOutline_, wholeFlat_;
    LayerTransformValues startGeometry_;
    int hitKind_ = MoveHit::Nothing;
    int frameDrag_ = 0, rotateDrag_ = 0;
    int aspectDefault_ = 1;
    int nudging_ = 0;
    int buttonDown_ = 0;
    int signX_ = 1, signY_ = 1, signXAtStart_ = 1, signYAtStart_ = 1;
    LayerKey selection_ = kNoLayerKey;
    LayerKey pendingSelection_ = kNoLayerKey;
    LayerTransformValues pendingGeometry_;
    std::vector<AlignGuide> shownGuides_;
};

// The transform block of an image property, and back.
LayerTransformValues CopyLayerGeometry(const CImageProperty& property);
