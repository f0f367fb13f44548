#pragma once

#include "composition/CMoMultiLayerManager.h"
#include "composition/TransitionRenderInfo.h"
#include "pimage/CAdjustmentLayerEffectChain.h"

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CFilterProperty;

// The chains of one layer's filters at one time: backdrop chains (drawn
// behind the layer through its backdrop matrix) and image chains (run over
// the layer's own picture).
struct FilterEffectChains {
    std::shared_ptr<pimage::EffectChainList> backdrop = std::make_shared<pimage::EffectChainList>();
    std::shared_ptr<pimage::EffectChainList> image = std::make_shared<pimage::EffectChainList>();
};

// The user's watermark as the options hold it.
struct WatermarkValues {
    QString path;
    int position = 4; // 0..8, rows from the top-left
    int opacity = 100;
};

// What the compositor reads of the options, handed over when it is made.
struct CompositorOptions {
    // 0 bottom, 1 middle, any other value top.  The caption option group's
    // position, read at each frame, takes this over once the group exists.
    int captionPosition = 0;
    std::function<WatermarkValues()> watermark;
    // Reads the watermark picture; default: the image plug-ins.
    std::function<pimage::CDIBRef(const QString& path)> loadPicture;
    // The project frame rate for the cyclic filters and the transitions'
    // last frames; default: the project's.
    std::function<double()> frameRate;
    TransitionFrameSources transitions;
};

// The phase of a Shake or Pane filter elapsed seconds into it: frames into
// the period, restarting after each period; 0 when a period holds less
// than one frame (a zero or huge frequency read from a project).
float ComputeCyclicFilterPhase(double elapsed, int frequency, double fps);

// Composes one picture of the timeline: background, tracks (the last
// track first), captions, watermark.  Serves the canvas, the preview and
// the produce run, on the caller's thread; one thread uses a renderer at a
// time, but several renderers may share a layer stack.
class CMoLayerRenderer {
public:
    explicit CMoLayerRenderer(CompositorOptions options = {});
    virtual ~CMoLayerRenderer();

    void SetLayerManager(LayerManagerPtr manager);
    LayerManagerPtr GetLayerManager() const { return manager_; }
    void SetCaptionPosition(int position) { options_.captionPosition = position; }
    // The produce run hands its own sources over before its first frame.
    void SetTransitionFrameSources(TransitionFrameSources sources);

    // A new bitmap of the target's size (the caller owns it), or null
    // without a stack, a context, or with a target side of 0 or less.
    gfx::BitmapPtr RenderFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, QRect target, QPoint offset,
                               float scale, QSize project, double time, int watermark, gfx::ColorF background);
    // The same picture drawn into the caller's own bitmap (premultiplied
    // BGRA 8-bit of the target's size, its old pixels not read): that
    // bitmap, or null where RenderFrame gives null or the bitmap does not fit.
    gfx::BitmapPtr RenderFrameInto(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& into,
                                   QRect target, QPoint offset, float scale, QSize project, double time,
                                   int watermark, gfx::ColorF background);
    // Whether the frame may be composed on a layer's own picture: the layer
    // and the bitmap over that picture's rows.
    using PictureTaker = std::function<bool(LayerKey, const gfx::Bitmap&)>;
    // A dissolve between two whole-frame pictures as the first thing of a
    // frame, each picture unmoved at full opacity without filters, masks or
    // blend modes: a produce run may mix the pictures itself.
    struct DissolveSides {
        pimage::CDIBRef outgoing, incoming;
        // The outgoing picture's share of the mix, as the compositor's fade
        // gives it; the incoming one has the rest.
        float outgoingShare = 0;
    };
    // Draws the mix into the frame (its size; its old pixels not read) and
    // says so, or leaves the frame to the compositor (false).
    using DissolveTaker = std::function<bool(const DissolveSides&, const gfx::BitmapPtr& frame)>;
    // Told the part of a taken picture (its rows' order) about to be read or
    // drawn on, before it is: a picture whose rows are converted on demand
    // converts those.
    using PictureReader = std::function<void(const QRect& part)>;
    // As RenderFrameInto, except where the frame's first layer is a picture
    // that becomes the whole frame as it is (opaque, unmoved, at full
    // opacity, nothing else in the way) and `takes` agrees: the frame is then
    // composed on that picture's own rows, which are drawn on, and that
    // bitmap is returned (`into` left as it was). The copy of the picture is
    // saved; its owner must not show those rows as the picture again.
    // With `dissolves`, a dissolve of whole-frame pictures that begins the
    // frame is offered to it first (anything above is drawn on its mix).
    // With `changed`, the part of the returned bitmap that may no longer
    // show the taken picture or the dissolve's mix as they were (in its
    // rows' order; empty where nothing was drawn on them, the whole frame
    // where the frame was composed otherwise).
    gfx::BitmapPtr RenderFrameOnPicture(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& into,
                                        QRect target, QPoint offset, float scale, QSize project, double time,
                                        int watermark, gfx::ColorF background, const PictureTaker& takes,
                                        const DissolveTaker& dissolves = {}, QRect* changed = nullptr,
                                        const PictureReader& reads = {});

    void RenderTrack(const pimage::CDirect2DContextWrapperPtr& wrapper, int track, gfx::BitmapPtr& target,
                     QRect rect, QPoint offset, float scale, QSize project, double time);
    // The text layer of the track at the time, placed and composed like any
    // layer; a text without effects arrives top-down and is flipped once.
    void RenderTextLayer(const pimage::CDirect2DContextWrapperPtr& wrapper, int track, gfx::BitmapPtr& target,
                         QRect rect, QPoint offset, float scale, QSize project, double time);
    // A text layer's picture with its effects, in bottom-up project space:
    // the project's size, reduced with the canvas for projects over
    // 1920 x 1080.  Null for a key that is no text layer or when a bitmap
    // cannot be made.
    // With shift given, a text placed without turns in depth may stand on
    // whole pixels of the canvas, and shift receives the part of a pixel
    // it is to be moved by when drawn: a text that moves keeps the same
    // pixels, so its drawn effects move along with it.
    gfx::BitmapPtr RenderTextLayerImage(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                        QPoint offset, float scale, QSize project, double time,
                                        gfx::PointF* shift = nullptr);
    // The canvas a text's effects are drawn on and its reduction: each
    // side at least 300, then brought within 1920 x 1080.
    static QSize TextEffectCanvas(QSize project, float* factor);
    // True when a caption was drawn.
    bool RenderTrackCaption(const pimage::CDirect2DContextWrapperPtr& wrapper, int track, gfx::BitmapPtr& target,
                            QRect rect, float scale, QSize project, double time, QPoint offset);
    void DrawWatermark(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr& target, QRect rect,
                       QPoint offset, float scale, QSize project);

    // The chains of the layer's active filters, the last row's first.  The
    // per-frame values (the cyclic phase, the render scale) travel with
    // each effect's creation and never into the shared settings.
    FilterEffectChains BuildFilterEffectChains(const pimage::CDirect2DContextWrapperPtr& wrapper,
                                               const LayerManagerPtr& manager, LayerKey key, float effectScale,
                                               float renderScale, double time) const;
    // The render information a filter gets at a time.
    pimage::AdjustmentRenderInfo FilterRenderInfo(const CFilterProperty& filter, float effectScale,
                                                  float renderScale, double time) const;

    // Fills the record for the layer inside the transition at the time:
    // builders, progress, flags and the neighbour's frame.  True when there
    // is a neighbour to draw (a text, or a picture was found); false also
    // without a stack or a context, the record then unchanged.
    bool PrepareTransition(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                           const std::shared_ptr<CTransitionProperty>& transition, float scale, QSize project,
                           double time, TransitionRenderInfo& info);
    // Draws the layer and its transition partner onto the target, each side
    // through its own chain, in the order the transition asks for.
    void RenderLayerInTransition(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                 const std::shared_ptr<CTransitionProperty>& transition, gfx::BitmapPtr& target,
                                 QRect rect, QPoint offset, float scale, QSize project, double time);
    // The sides, cropped to what their transition can reach, with where
    // they go on the target; null when nothing of them shows.  The
    // outgoing side is laid on the target itself: with a place for it,
    // the part of the target it reached is told there instead of cut out.
    gfx::BitmapPtr RenderIncomingSide(LayerKey key, QRect clip, gfx::BitmapPtr& target,
                                      const TransitionSideParams& side, QPoint* position, int force);
    gfx::BitmapPtr RenderOutgoingSide(LayerKey key, QRect clip, gfx::BitmapPtr& target, const gfx::BitmapPtr& incoming,
                                      const TransitionSideParams& side, QPoint* position, int force,
                                      QRect* laid = nullptr);
    gfx::BitmapPtr RenderOutgoingSubstitute(gfx::BitmapPtr& target, const gfx::BitmapPtr& incoming,
                                            const TransitionSideParams& side, QPoint* position, QRect* laid = nullptr);
    // How many neighbour frames a produce run decoded from their files
    // (rather than taking them from a layer that still held them).
    int BoundaryFramesDecoded() const { return boundaryDecodes_.load(); }

private:
    // A frame being composed: cleared to its background only once a layer
    // needs what lies beneath (an opaque picture over all of it does not).
    // A picture taken as the frame (see RenderFrameOnPicture) is `taken`.
    // From the moment the frame holds a taken picture or a dissolve's mix
    // (`based`), what was drawn on it since (`changed`).
    struct FramePass {
        gfx::ColorF background;
        bool cleared = false;
        const PictureTaker* takes = nullptr;
        gfx::BitmapPtr taken;
        const DissolveTaker* dissolves = nullptr;
        bool based = false;
        QRect changed;
        const PictureReader* reads = nullptr;
        void changes(const QRect& part) { changed |= part; }
        // Before anything reads or draws on the part of the frame.
        void willDraw(const QRect& part) const
        {
            if (taken && reads && !part.isEmpty())
                (*reads)(part);
        }
        void willDrawAll(const gfx::BitmapPtr& frame) const
        {
            if (frame)
                willDraw(QRect(0, 0, frame->width(), frame->height()));
        }
        void changesAll(const gfx::BitmapPtr& frame)
        {
            if (frame)
                changed |= QRect(0, 0, frame->width(), frame->height());
        }
    };
    gfx::BitmapPtr composeFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr frame, QRect target,
                                QPoint offset, float scale, QSize project, double time, int watermark,
                                gfx::ColorF background, const PictureTaker* takes = nullptr,
                                gfx::BitmapPtr* taken = nullptr, const DissolveTaker* dissolves = nullptr,
                                QRect* changed = nullptr, const PictureReader* reads = nullptr);
    // Offers the layer's transition to the dissolve taker where it is a
    // dissolve of whole-frame pictures covering the target; true when the
    // taker drew it.
    bool offerDissolve(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                       const std::shared_ptr<CTransitionProperty>& transition, const gfx::BitmapPtr& target,
                       QRect rect, QPoint offset, float scale, QSize project, double time,
                       const DissolveTaker& dissolves);
    // Whether the layer would show the picture as the whole frame, as it is.
    bool showsWholeFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                         const pimage::CDIBRef& picture, QSize frame, float scale, QSize project, double time);
    bool fitsInto(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& into, QRect target) const;
    void clearOnce(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& frame, FramePass* pass);
    // The track's layer onto the target; with a pass the target is the
    // frame's own and is drawn on in place.
    void renderTrack(const pimage::CDirect2DContextWrapperPtr& wrapper, int track, gfx::BitmapPtr& target, QRect rect,
                     QPoint offset, float scale, QSize project, double time, FramePass* pass);
    // The text layer's picture placed in bottom-up project space (its
    // effects' canvas reduced by fx, fy, to be moved by shift of its
    // pixels), or null.
    gfx::BitmapPtr placedTextPicture(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                     const gfx::BitmapPtr& target, QPoint offset, float scale, QSize project,
                                     double time, float* fx, float* fy, gfx::PointF* shift = nullptr);
    // The working bitmap of a side: the layer composed in picture space.
    // RenderLayerInTransition; an own target (the frame being composed) is
    // drawn on in place.
    void renderLayerInTransition(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                 const std::shared_ptr<CTransitionProperty>& transition, gfx::BitmapPtr& target,
                                 QRect rect, QPoint offset, float scale, QSize project, double time, bool ownTarget);
    // Working pixels not yet set are cleared unless the picture covers them;
    // with a backdrop, the working bitmap becomes a copy of the backdrop's
    // part under the side unless the picture covers it.  A picture that
    // would be copied whole and unmoved is handed back itself, to be read.
    gfx::BitmapPtr composeSide(LayerKey key, const TransitionSideParams& side, gfx::BitmapPtr working, int blend,
                               int force, bool unsetPixels, const gfx::BitmapPtr& backdrop = nullptr);
    pimage::CDIBRef neighbourFrame(const CTElement& neighbour, LayerKey neighbourKey, int direction, QSize project);
    TransitionFrameSources transitionSources() const;
    gfx::BitmapPtr watermarkBitmap(const pimage::CDirect2DContextWrapperPtr& wrapper, const QString& path);
    double frameRate() const;

    CompositorOptions options_;
    LayerManagerPtr manager_;
    mutable std::mutex sourcesMutex_; // guards options_.transitions and direct_
    // The last neighbour frame a produce run decoded: a transition asks
    // for the same frame on each of its frames.
    struct DirectFrame {
        MediaFrameKey key;
        QSize size;
        pimage::CDIBRef picture;
    } direct_;
    std::atomic<int> boundaryDecodes_{0};
    std::mutex watermarkMutex_; // guards watermark_
    struct CachedWatermark {
        std::weak_ptr<pimage::CDirect2DContextWrapper> wrapper;
        QString path;
        gfx::BitmapPtr bitmap;
    } watermark_;
};

// What a layer is asked to draw with; pooled receives the layer's pool flag.
LayerDrawContext MakeLayerDrawContext(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr target,
                                      QSize project, float scale, QPoint offset, double time, int* pooled);

// A bitmap of the size cleared to the colour, not from the pool; null for
// a side of 0 or less or without a device context.
// A top-down text picture placed on a transparent bitmap of the canvas
// size by the layer's state.  The flip into the bottom-up space and the
// placement are one pass, so the text is resampled once.
gfx::BitmapPtr PlaceTextPicture(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& text,
                                QSize canvas, const LayerTransformState& state);
gfx::BitmapPtr CreateSolidD2DBitmap(const pimage::CDirect2DContextWrapperPtr& wrapper, QSize size, gfx::ColorF colour);
