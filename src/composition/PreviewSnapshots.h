#pragma once

#include "composition/CMoLayerRenderer.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class CMoEditablePreviewController;
class CPlugInManager;
class CTDocument;
class CTElement;

// Writes a picture by its file name: ".png" as PNG and ".jpg" or ".jpeg"
// as JPEG (any letter case) through the encoder plug-ins, so a name never
// holds another format's data.  1 when the file was written; 0 for any
// other name (nothing is touched) and for any failure.
int WriteImageFile(const QString& path, const QImage& picture, CPlugInManager* manager = nullptr);

// The output size of an element picture asked for at `requested` on a
// canvas: (0, 0) is the canvas itself; otherwise the canvas scaled by the
// smaller ratio, each side at least 1.  The scales are output over canvas.
QSize ElementImageOutputSize(QSize requested, QSize canvas, float* scaleX, float* scaleY);

// Where a text with effects is drawn for a snapshot: a canvas of at least
// 300 x 300, and the part of it the project covers (centred).
struct TextEffectsSnapshotArea {
    QSize canvas;
    QRect projectPart;
};
TextEffectsSnapshotArea TextEffectsSnapshotAreaFor(QSize project);

// One layer's snapshot: the first layer of the first track of the
// renderer's stack drawn alone (no filters, no transitions) into a bitmap
// of the target's size, bottom-up like every composed picture.  A text
// with effects is drawn on its effect canvas and cut to the project.  Null
// when anything is missing or renders nothing.
gfx::BitmapPtr RenderSnapshot(CMoLayerRenderer& renderer, const pimage::CDirect2DContextWrapperPtr& wrapper,
                              QRect target, float scaleX, float scaleY, QSize project, gfx::ColorF background);
gfx::BitmapPtr RenderTextEffectsSnapshot(CMoLayerRenderer& renderer, const pimage::CDirect2DContextWrapperPtr& wrapper,
                                         LayerKey key, QRect target, float scaleX, float scaleY, QSize project);

// The frame picture the snapshot writes: the frame the canvas shows, at
// the project's size.
struct FrameSnapshotInput {
    // The canvas's renderer: its stack holds the pictures on screen.
    std::shared_ptr<CMoLayerRenderer> renderer;
    QSize canvas{1920, 1080};
    gfx::ColorF background{0, 0, 0, 1};
    int watermark = 0;
    double time = 0;
};
// 1 when the frame was composed and written.
int SaveCurrentFrame(const FrameSnapshotInput& input, const QString& path, CPlugInManager* manager = nullptr);
// The same from the document and the controller on the UI thread.
int SaveCurrentFrame(CMoEditablePreviewController& controller, CTDocument& document, const QString& path);

// One element's picture at a size (written back); `layers` holds that
// element's layer first.  1 when the file was written.
int SaveElementImage(const LayerManagerPtr& layers, const LayerManagerPtr& live, const CTElement* element,
                     const QString& path, int size[2], QSize canvas, CPlugInManager* manager = nullptr);
