#pragma once

#include "composition/LayerKey.h"
#include "media/CMediaFrameCacheManager.h"
#include "pimage/CAdjustmentLayerEffectChain.h"
#include "pimage/CDIB.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

class CTElement;

// The two sides of a transition prepared for one frame: the drawn layer's
// ("current") and its neighbour's chain, matrix and opacity, the
// neighbour's picture and how the two are laid.  Clips are in the frame's
// pixels; an empty clip does not clip.
struct TransitionRenderInfo {
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain> currentChain;
    gfx::Matrix3x2F currentMatrix;
    gfx::Matrix3x2F neighbourMatrix;
    LayerKey neighbourKey = kNoLayerKey;
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain> neighbourChain;
    pimage::CDIBRef neighbourPicture;
    int currentOpacity = 100;
    int neighbourOpacity = 100;
    int atEnd = 1;         // the drawn layer is the outgoing one
    int outgoingOnTop = 1; // else the incoming side covers the outgoing one
    int useBackdrop = 0;   // the outgoing side is drawn over a copy of what lies beneath
    QRect incomingClip;
    QRect outgoingClip;
    // A dissolve of the two pictures (a fade with the neighbour found): the
    // outgoing picture's share of the mix; below 0 for anything else.
    float dissolveShare = -1.0f;
};

// Where the compositor finds the neighbour's frame of a transition.
struct TransitionFrameSources {
    // The main window's frame cache, filled ahead by the layer decode
    // thread; it also leads media ids to their files.  None: no neighbour
    // frames.
    MediaFrameCachePtr frames;
    // A produce run decodes neighbour frames at the project size, past the
    // cache.  Default: never.
    std::function<bool()> produceRunning;
    // Reads a neighbour frame for a produce run instead of the cache's
    // decoder, at the size asked; false leaves it to that decoder.
    std::function<bool(const MediaFrameKey& key, QSize size, pimage::CDIBRef* picture)> decodeFrame;
    // The preview size factor.  Default: the current project's proxy choice.
    std::function<float()> proxyFactor;
};

// One side of a transition as the transition drawing hands it over.
struct TransitionSideParams {
    pimage::CDirect2DContextWrapperPtr wrapper;
    pimage::CDIBRef picture;
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain> chain;
    gfx::Matrix3x2F matrix;
    QRect target;
    QPoint offset;
    float scale = 1.0f;
    QSize project;
    int useBackdrop = 0;
    QPoint otherPosition; // where the other side's picture was placed
    int otherBlend = 0;   // the blend mode the other side is laid with
    int opacity = 100;    // percent
    double time = 0;
    // The target is the frame the renderer is composing, its own: drawn on
    // in place rather than replaced.
    bool drawOnTarget = false;
};

// The cache key of the neighbour's frame a transition shows: for one at the
// drawn element's beginning (direction 0) the neighbour's last frame, at its
// end (direction 1) its first frame; time 0 for a still picture; invalid for
// a neighbour that is no video or picture.  The layer decode thread stores
// under the keys the transition drawing reads.
MediaFrameKey TransitionBoundaryFrameKey(const CTElement& neighbour, int direction, double fps);

// Lays the image onto the target through a 3x2 matrix with the blend mode
// (opacity 1); the result replaces the target, or is drawn into it when it
// is the caller's own to draw on.  Nothing happens without a target or an
// image.
void ComposeImageWithMatrix(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr& target,
                            const gfx::BitmapPtr& image, const gfx::Matrix3x2F& matrix, QSize targetSize, int blend,
                            bool inPlace = false);
// The part of the source inside the rectangle on a new transparent bitmap
// of the rectangle's size, the rectangle's top-left corner at (0, 0); null
// when the bitmap cannot be made.
gfx::BitmapPtr CropImageToRect(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& source,
                               QRect rect);
