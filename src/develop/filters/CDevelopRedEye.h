#pragma once

#include "develop/filters/CDevelopGeometryMapper.h"
#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <memory>
#include <vector>

namespace develop {

using pimage::CRedEyeParams;

// How the picture was turned before the develop geometry: its orientation
// in degrees and whether it is mirrored.
struct DevelopSourceOrientation {
    int angle = 0;
    int mirror = 0;
};

// Removes red eyes: inside each eye's circle red pixels lose their
// saturation and darken, with a soft edge.  The eyes are given on the full,
// undeveloped picture and are placed through the develop geometry onto the
// image (or the region of it) that the filter is handed.
class CDevelopRedEye : public pimage::CImageFilter {
public:
    CDevelopRedEye();
    ~CDevelopRedEye() override;

    bool HandlesAlpha(const pimage::CFilterParams*) const override { return false; }

    // region: the part of the target image the source covers (top-down);
    // full: the undeveloped picture's size; target: the image the region
    // lies in (0 x 0: the developed picture's size).  Without settings the
    // eyes are only scaled, not taken through the geometry.
    void SetContext(const pimage::RECT& region, pimage::SIZE full, pimage::SIZE target,
                    const DevelopSourceOrientation* source, const CDevelopParams* settings);

    // The eyes' rectangles of the last run, in target pixels.
    const std::vector<pimage::RECT>& EyeRects() const { return m_vEyeRects; }

    // One pixel, 8 or 16 bits per channel by `max` (255 or 65535); public for
    // the worked examples.
    void CorrectPixel(int max, int& r, int& g, int& b, double darkening, double falloff);
    // Whether (x, y) of the target lies in an eye, with the summed weights.
    bool GetEyeWeights(int x, int y, double& falloff, double& darkening) const;

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    bool correctEyes(const pimage::CDIBRef& source, const pimage::CDIBRef& result);
    void buildWeightTables();

    const CDevelopParams* m_pDevelopParams = nullptr;
    pimage::RECT m_rcRegion;
    pimage::SIZE m_sizeFull;
    pimage::SIZE m_sizeTarget;
    std::unique_ptr<CDevelopGeometryMapper> m_pGeometry;
    std::vector<pimage::RECT> m_vEyeRects;
    std::vector<double> m_hueWeights, m_saturationWeights, m_lightnessWeights;
    int m_nTableMax = 255;
    int m_nTableMaxBuilt = 255;
    DevelopSourceOrientation m_source;
    const CRedEyeParams* m_pRunParams = nullptr;
    int m_bUseGeometry = 0;
};

} // namespace develop
