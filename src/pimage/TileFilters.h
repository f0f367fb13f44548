#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

namespace pimage {

class CAntialiasAroundCircleParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    COLORREF backgroundColor = 0;
};

class CScatteredTilesParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int tileWidth = 500;  // 1 .. 1000, of a ten-thousandth of the diagonal
    int tileHeight = 500;
    int squareTiles = 1;
    int scatter = 100;    // 1 .. 1000
    COLORREF groutColor = 0;
    int seed = 1;         // 1 .. 999
};

class CWeaveParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int stripWidth = 100; // per mille of the smaller side
    int gapWidth = 250;
    COLORREF gapColor = 0;
};

// Keeps a centred disc, paints the rest, blends a one-pixel ring.
class CAntialiasAroundCircle : public CTableFilter {
public:
    CAntialiasAroundCircle() : CTableFilter("CAntialiasAroundCircle") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Tiles with grout borders, each shifted along the diagonal by a random
// amount from one generator started at the seed (one thread, no bands).
class CScatteredTiles : public CTableFilter {
public:
    CScatteredTiles() : CTableFilter("CScatteredTiles") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// The picture through a plain basket weave of ribbons.
class CWeave : public CTableFilter {
public:
    CWeave() : CTableFilter("CWeave") {}
    // Ribbon width and gap of an image size.
    static void Sizes(int width, int height, const CWeaveParams& params, int* strip, int* gap);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
