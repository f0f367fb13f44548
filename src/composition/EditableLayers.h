#pragma once

#include "composition/CMoImageAligner.h"
#include "composition/CMoMultiLayerManager.h"
#include "composition/PreviewQueues.h"

#include <QPointF>
#include <QSize>
#include <functional>

class CTDocument;

// The fit of a picture of size a onto the canvas: with fitOnly, into b
// (or the canvas when b is not smaller than it) without enlarging a
// picture that already covers b; without, covering the whole canvas.
// The offset centres the scaled picture.
void CalcFitToCanvas(QSize a, QSize b, float* scaleX, float* scaleY, int offset[2], int fitOnly, QSize canvas);
// The scales that turn image into target, and target's centring offset.
void CalcScaleToSize(QSize target, QSize image, float* scaleX, float* scaleY, int offset[2], QSize canvas);
bool IsIdentityMatrix4x4(const gfx::Matrix4x4F& m);
// A 32-bit picture of the size with every byte 0; empty when it cannot be made.
pimage::CDIBRef ZeroFilledPicture(QSize size);

// What the editable stack is built with.
struct EditableLayerSources {
    QSize canvas{1920, 1080};
    float proxyFactor = 1.0f;
    // The still picture of an image element at a size (the media frame
    // cache's); empty gives a blank picture of that size.
    std::function<pimage::CDIBRef(const CTElement& element, QSize size)> stillPicture;
    LayerManagerServices services;
};

// The layer stack the canvas edits, built from the document on the UI
// thread: the last track first, a disabled track an empty, disabled
// container, elements with missing files left out.
std::shared_ptr<CMoMultiLayerManager> BuildEditableLayers(const CTDocument& document,
                                                          const EditableLayerSources& sources);

// A composition for the preview controller, made on the UI thread: the
// engine option, the editable stack and the play range of the document.
std::unique_ptr<PreviewCommand> MakePreviewCommand(CTDocument& document, const EditableLayerSources& sources,
                                                   int clearFrameCache);

// How the view shows the canvas: zoom and the scroll less the origin.
struct LayerViewPlacement {
    int zoomNumerator = 1, zoomDenominator = 1;
    QPoint scroll, origin;
};

// Each drawn layer's four corners and centre in window coordinates, for
// the tools' hit tests and handles.
void UpdateLayerOutlines(CMoMultiLayerManager& manager, const LayerViewPlacement& view, QSize canvas, double playhead);
// The current tool's targets: the layers at the playhead (no captions or
// overlays), then the view itself.
void UpdateAlignmentTargets(CMoMultiLayerManager& manager, ICanvasTool* tool,
                            const std::shared_ptr<CMoImageAlignee>& view);
void ResetLayerImage(CMoMultiLayerManager& manager, const CTElement* element);
// After a canvas size change: pictures dropped, layers centred again.
// True when some offset changed (the outlines were then recomputed).
bool RefitLayers(CMoMultiLayerManager& manager, QSize canvas, float proxyFactor, const LayerViewPlacement& view,
                 double playhead);
