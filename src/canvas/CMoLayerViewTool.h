#pragma once

#include "composition/CMoImageAligner.h"

#include <QPoint>

class CMoLayerView;
class QPainter;

// Draws a tool's overlay over the composed frame, in view pixels.
class IMoViewToolDrawer {
public:
    virtual void Draw(QPainter& painter) = 0;

protected:
    ~IMoViewToolDrawer() = default;
};

// A canvas view tool: the layer view hands it its input (view points, as
// they arrive) and lets it draw.  Every input answer is non-zero when the
// tool consumed the input.  The base consumes nothing and draws nothing:
// with it alone the view still selects layers by click.
class CMoLayerViewTool : public ICanvasTool, public IMoViewToolDrawer {
public:
    explicit CMoLayerViewTool(int kind = 0) : kind_(kind) {}
    ~CMoLayerViewTool() override = default;

    int GetKind() const override { return kind_; }
    CMoImageAligner& Aligner() override { return aligner_; }

    void Draw(QPainter& painter) override { DrawTool(painter); }
    virtual void SetView(CMoLayerView* /*view*/) {}
    virtual int OnLButtonDown(int /*flags*/, QPoint /*point*/) { return 0; }
    virtual int OnLButtonUp(int /*flags*/, QPoint /*point*/) { return 0; }
    virtual int OnMouseMove(int /*flags*/, QPoint /*point*/) { return 0; }
    virtual int OnMouseWheel(int /*flags*/, int /*delta*/, QPoint /*point*/) { return 0; }
    virtual int OnMouseLeave() { return 0; }
    // key is a Qt key code; repeat is 1 for an auto-repeated press.
    virtual int OnKeyDown(int /*key*/, int /*repeat*/, int /*flags*/) { return 0; }
    virtual int OnKeyUp(int /*key*/, int /*repeat*/, int /*flags*/) { return 0; }
    // Sets the view's cursor when it wants one of its own.
    virtual int OnSetCursor(CMoLayerView* /*view*/, QPoint /*point*/) { return 0; }
    virtual void DrawTool(QPainter& /*painter*/) {}
    // Takes the selected layer's geometry anew.
    virtual void Prepare() {}
    // The canvas host's refresh after an image-property change made by
    // someone other than this tool.
    virtual void Refresh(const void* /*sender*/) { Prepare(); }
    virtual int IsDragging() const { return 0; }

private:
    int kind_;
    CMoImageAligner aligner_;
};
