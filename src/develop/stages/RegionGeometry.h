#pragma once

// The size and rectangle arithmetic of rendering part of a developed
// picture: the developed size of an input, the input size a wanted output
// needs, and the growth of a rectangle by clone and heal strokes.
// Rectangles are top-down with exclusive right and bottom edges.

#include "develop/RawDevelopInput.h"
#include "develop/settings/CDevelopParams.h"

namespace develop {

// The quarter turn of the settings plus, for raw input, the raw file's own.
int RegionTurnAngle(const CDevelopParams& settings, const RawDevelopInput& request);

// The size the geometry makes of an input size (pass 0 or 3; any other
// pass, or no geometry, leaves it).
pimage::SIZE GetDevelopedSize(pimage::SIZE input, int pass, const CDevelopParams& settings,
                              const RawDevelopInput& request);

// The smallest input, in steps of 1 % of the source size, whose developed
// size still covers the wanted size.
pimage::SIZE GetInputSizeForOutput(pimage::SIZE wanted, pimage::SIZE source, const CDevelopParams& settings,
                                   const RawDevelopInput& request);

// The rectangle grown so that it holds every clone or heal square that
// meets it and the squares their strokes copy from; positions refer to a
// source of inputSize.
pimage::RECT AddCloneHealToRegion(const pimage::RECT& rect, const CDevelopParams& settings,
                                  const RawDevelopInput& request, pimage::SIZE inputSize);

// Pixels a piece is grown by on every side beyond what the mapping asks,
// so that the interpolation taps and the demosaic's neighbours at its edge
// lie inside it.
constexpr int kRegionTapMargin = 4;
// The further pixels a piece of a mosaic takes for the demosaic: the 6 x 6
// layout's interpolation reaches further than the 2 x 2 one's.
constexpr int kRegionDemosaicMargin = 8;
constexpr int kRegionDemosaicMargin6x6 = 24;

pimage::RECT ClampedRect(const pimage::RECT& r, pimage::SIZE size);

// The rectangle r scaled by (factor[0], factor[1]), rounded, in single
// precision as the repair stage measures it.
pimage::SIZE ScaleRectSize(const float factor[2], const pimage::RECT& r);

} // namespace develop
