#pragma once

#include "pimage/CDIB.h"

namespace KerboVE {
class KerboVEMediaSample;
}

// The pictures a layer is given from an engine frame: the colour picture in
// 32 or 64 bits and the mask in 8-bit grey.  A bottom-up frame whose rows
// lie as an image's is used in place, kept alive by a reference of the
// image's own (so its memory may be dropped on any thread, after the
// engine has moved on); any other is copied.  An empty handle where a
// sample is null or cannot be read.
pimage::CDIBRef LayerPictureOfSample(KerboVE::KerboVEMediaSample* sample);
pimage::CDIBRef LayerMaskOfSample(KerboVE::KerboVEMediaSample* mask);
// The sample whose rows a picture of LayerPictureOfSample shows in place
// (held as long as the picture is), or null for any other picture.
const KerboVE::KerboVEMediaSample* SampleOfLayerPicture(const pimage::CDIBRef& picture);
