#pragma once

#include "composition/CMoLayerRenderer.h"
#include "composition/CMoMultiLayerManager.h"
#include "model/elements/CTElement.h"

#include <QSize>
#include <memory>

class CTDocument;
class CPlugInManager;

// Fresh compositors for frames drawn outside the live preview: the whole
// timeline (a produce run, the preview's snapshot) or one element alone (a
// text style preset's thumbnail).  They read the document and render
// nothing themselves.
namespace TimelineRenderers {

struct RendererSetup {
    CompositorOptions compositor;
    LayerManagerServices services;
    QSize canvas{1920, 1080};           // the project's canvas
    CPlugInManager* plugins = nullptr;  // the picture decoders; null: the default set
    // Still pictures are not decoded here: their layers hold their size
    // alone and get pixels from whoever draws them frame by frame (a
    // produce run's ProduceStills).
    bool picturesOnDemand = false;
};

// The picture file decoded and fitted into the size (never enlarged, no
// side over 4096), 32-bit or 64-bit; empty with the reason in *error when
// it cannot be read.
pimage::CDIBRef FittedPicture(const QString& path, QSize size, CPlugInManager* plugins, QString* error = nullptr);
// The same picture reduced into a size smaller than it (never enlarged), each
// source pixel weighed by where it falls, as a video scaler does: a photo
// shown at the size it is drawn.
pimage::CDIBRef ReducedPicture(const QString& path, QSize size, CPlugInManager* plugins, QString* error = nullptr);

// One manager track per document track from the last up (the virtual
// track is never composed); a disabled track's is hidden and empty, so the
// tracks below it keep their indexes.
std::shared_ptr<CMoLayerRenderer> CreateTimelineRenderer(const CTDocument& document, const RendererSetup& setup);
// The element's one layer on track 0; null for a media element whose file
// is missing (nothing to draw).
std::shared_ptr<CMoLayerRenderer> CreateElementRenderer(const ElementPtr& element, const RendererSetup& setup);

// The layer an element gets and AddLayer's flag; false for none (audio,
// missing media, kinds that are not drawn).
bool MakeLayerSource(const ElementPtr& element, const RendererSetup& setup, LayerSource* info, int* flag);

} // namespace TimelineRenderers
