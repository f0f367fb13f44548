#pragma once

#include "composition/CMoLayer.h"
#include "composition/LayerKey.h"
#include "model/properties/CImageProperty.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KerboVE {
struct SourceFrame;
}

class CLayerProperty;
class CCommand;

// What a builder hands AddLayer for one layer.
struct LayerSource {
    int kind = 0; // 1 image, 2 video, 3 overlay, 4 caption, 5 annotation, 6 text
    int applyPlacement = 1;
    pimage::CDIBRef image;
    // Without an image: the size of the picture the layer will show, held
    // without pixels until a frame is set (a clip off screen holds none).
    QSize size;
    float scaleX = 1.0f, scaleY = 1.0f;
    QPoint offset;
    std::shared_ptr<CTElement> element;
};
void ResetLayerSourceInfo(LayerSource& info);

namespace LayerKind {
enum : int { Image = 1, Video = 2, Overlay = 3, Caption = 4, Annotation = 5, Text = 6 };
}

// The layers of one track.
struct CMoLayerContainer {
    std::vector<MoLayerPtr> layers;
    // The layer last given a frame and the one before it (whose last frame
    // a transition into the next clip may still draw): the one before that
    // loses its pixels when a third takes their place on screen.
    std::weak_ptr<CMoLayer> shown, shownBefore;
    double shownAt = 0; // the time of the last frame given
    int trackId = -1;
    int enabled = 1;
};
using LayerContainerPtr = std::shared_ptr<CMoLayerContainer>;

// The eleven values of an image property that the move tool changes.
struct LayerTransformValues {
    float xRotate = 0, yRotate = 0, zRotate = 0;
    float xOffset = 0, yOffset = 0;
    float xScale = 1, yScale = 1;
    float cropLeft = 0, cropTop = 0, cropRight = 1, cropBottom = 1;
};

// What a layer stack reaches above itself: where finished canvas edits go
// as undoable commands, the playhead and the project canvas.  Missing
// entries make their steps do nothing, except that finished edits then go
// to the application's history.
struct LayerManagerServices {
    std::function<void(std::shared_ptr<CCommand>)> recordEdit;
    std::function<double()> playheadTime;
    std::function<QSize()> canvasSize; // default: the project's canvas values
    // Layers of the text, caption, overlay and annotation kinds may come
    // from here in place of the stack's own; null (or a null answer) gives
    // the stack's own.
    std::function<MoLayerPtr(int kind)> makeLayer;
};

// The layers of one frame, one container per track, container 0 the
// timeline's last track.  Every question goes through here under one
// recursive lock, so threads that decode, compose and edit can share it.
class CMoMultiLayerManager {
public:
    explicit CMoMultiLayerManager(LayerManagerServices services = {});
    virtual ~CMoMultiLayerManager();
    CMoMultiLayerManager(const CMoMultiLayerManager&) = delete;
    CMoMultiLayerManager& operator=(const CMoMultiLayerManager&) = delete;

    // Layer questions by key; an invalid key gives the default.
    gfx::BitmapPtr RenderLayer(LayerKey key, const LayerDrawContext& context, float factor);
    gfx::BitmapPtr RenderLayerMask(LayerKey key, const LayerDrawContext& context);
    pimage::CDIBRef GetLayerDIB(LayerKey key);
    // The layer's picture and which frame of which file it is (unknown for
    // a picture that is no decoded video frame).
    pimage::CDIBRef GetLayerFramePicture(LayerKey key, KerboVE::SourceFrame* source);
    QRect GetLayerDIBRect(LayerKey key);
    QSize GetLayerImageSize(LayerKey key);
    std::vector<std::shared_ptr<CLayerProperty>> GetActiveFilterProperties(LayerKey key, double time);
    int GetTransitionAt(LayerKey key, double time, std::shared_ptr<CTransitionProperty>* transition);
    int LayerHasTextEffects(LayerKey key);
    // The text layer's effects around its placed text, under the stack's
    // lock; null for a key that is no text layer.
    gfx::BitmapPtr LayoutTextLayer(LayerKey key, const pimage::CDirect2DContextWrapperPtr& wrapper,
                                   const gfx::BitmapPtr& placed, QSize canvas, float factor);
    int IsCaptionLayer(LayerKey key);
    int IsOverlayLayer(LayerKey key);
    int IsTextLayer(LayerKey key);
    int IsAnnotationLayer(LayerKey key);
    int IsMovingImageLayer(LayerKey key);
    // Only the caption of the topmost track is shown: 1 when the layer is
    // a caption of an enabled element and no container above it holds a
    // caption over [time, time + one frame).
    int IsCaptionShown(LayerKey key, double time, double fps);
    int GetLayerBlendMode(LayerKey key);
    std::shared_ptr<CImageProperty> GetLayerImagePropertyAt(LayerKey key, double time);
    gfx::Matrix4x4F GetLayerBackdropMatrix(LayerKey key, QSize size, double time);
    LayerTransformState GetLayerTransformState(LayerKey key, QSize size, double time, float factor);
    void SetLayerPoints(LayerKey key, std::vector<gfx::PointF> points);
    MoLayerPtr GetLayer(LayerKey key);
    int IsLayerActiveAt(LayerKey key, double time);
    int IsLayerReady(LayerKey key);

    // Searches and selection.
    LayerKey FindLayerIndexByElement(const CTElement* element);
    MoLayerPtr GetLayerByElement(const CTElement* element);
    void ClearElementLayerImage(const CTElement* element);
    void SelectLayerByElement(const CTElement* element);
    LayerKey GetSelectedLayerIndex();
    std::vector<MoLayerPtr> GetLayersAtPlayhead();
    std::vector<MoLayerPtr> GetAllLayers();
    LayerContainerPtr GetTrackContainer(int track);
    MoLayerPtr GetTrackLayerAtPlayhead(int track);
    MoLayerPtr GetTrackLayerAt(int track, double time);
    int GetLayerIndexAtPlayhead(int track);
    int GetLayerIndexAt(int track, double time);
    int GetTrackCount();

    // Building.
    int AddTrack(int trackId);
    int AddLayer(const LayerSource& info, int track, int pending);
    void DisableTrack(int track);
    int IsTrackEnabled(int track);
    // Drops every container (a rebuild, the controller's shut-down).
    void Clear();
    // Takes the other stack's containers in place of this one's (a stack
    // built on the UI thread handed to a worker); the other is left empty.
    void TakeTracksFrom(CMoMultiLayerManager& other);

    // Pictures of a frame: the track's layer that holds the time gets them
    // (ready from then on).
    void SetLayerImages(pimage::CDIBRef image, pimage::CDIBRef mask, int track, double time);
    // source: which frame of which file the picture is, when the decoder
    // said (kept with the picture for a transition's neighbour frame).
    void SetMovingLayerImages(pimage::CDIBRef image, pimage::CDIBRef mask, int track, double time,
                              const KerboVE::SourceFrame* source = nullptr);
    // A preview at rest: the clip each track showed before the one it
    // shows lets go of its pixels, unless the frame shown still draws them
    // (the clip holds its time, or a transition between the two runs there).
    void LetGoOfEarlierClipPictures();

    // Edits of the canvas tools: previews while dragging, one undoable edit
    // at the end.
    void PreviewLayerTransform(LayerKey key, const LayerTransformValues& transform, double time, const void* tool);
    void CommitLayerTransform(LayerKey key, const LayerTransformValues& transform, double time);
    void PreviewLayerCrop(LayerKey key, gfx::RectF crop, QSize frame, double time, const void* tool);
    void CommitLayerCrop(LayerKey key, gfx::RectF crop, QSize frame, double time);

    // While the eyedropper picks a colour the colour-keyed filters are left
    // out of the chains.
    void SetColorPickMode(int mode) { colorPickMode_.store(mode); }
    int GetColorPickMode() const { return colorPickMode_.load(); }

    std::recursive_mutex& Lock() { return lock_; }

    // Counts the changes to what the stack composes other than a frame's
    // pictures: tracks and layers added, dropped or taken over, and the
    // tools' edits.  A picture composed at one count is out of date at
    // another.
    std::uint64_t StackGeneration() const { return generation_.load(); }

private:
    MoLayerPtr layerAt(LayerKey key) const; // call under lock_
    MoLayerPtr makeLayer(int kind) const;
    QString nextLayerName(); // call under lock_
    void applyBasePlacement(CMoLayer& layer, const LayerSource& info, QSize size);
    void setImages(pimage::CDIBRef image, pimage::CDIBRef mask, int track, double time, bool movingOnly,
                   const KerboVE::SourceFrame* source = nullptr);
    double playheadTime() const;
    QSize canvasSize() const;
    // The edit shared by the transform and crop operations.
    void editImageProperty(LayerKey key, double time, const void* tool, bool commit,
                           const std::function<void(CImageProperty&)>& change);

    const LayerManagerServices services_;
    mutable std::recursive_mutex lock_; // guards tracks_, every container and every call into a layer made here
    std::vector<LayerContainerPtr> tracks_;
    // The largest number in a layer's name (-1 until counted) and the
    // layers' rename count it was counted at; under lock_.
    int largestLayerNumber_ = -1;
    std::uint64_t countedAtNameChange_ = 0;
    std::atomic<int> colorPickMode_{0};
    std::atomic<std::uint64_t> generation_{0};
};
using LayerManagerPtr = std::shared_ptr<CMoMultiLayerManager>;
