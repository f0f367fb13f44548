#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

namespace develop {

using pimage::COutsideInParams;

// Fills the area under a heal stroke from just outside it: rays cast from
// the stroke's points carry the colour found just past the brush edge
// inwards.  The result is the target rectangle only (the whole picture when
// it is empty).  A second mode fills a central disc with the mean colour of
// everything around it.
//
// Parameter fields: bandWidth the brush diameter in pixels, useOutline the
// ray mode (0: the disc), regionRect the target (top-down), outline the
// stroke's points (top-down pixels of the source).
class COutsideIn : public pimage::CImageFilter {
public:
    COutsideIn();
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return false; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    bool fillAlongRays(const pimage::CDIBRef& output, const pimage::CDIBRef& source, const COutsideInParams& p);
    bool fillCentralDisc(const pimage::CDIBRef& output, const pimage::CDIBRef& source, const COutsideInParams& p);
};

} // namespace develop
