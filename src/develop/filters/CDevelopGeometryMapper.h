#pragma once

#include "develop/settings/CDevelopParams.h"
#include "outside/CLensFunModWrapper.h"
#include "pimage/ClassicFilterParams.h"

#include <functional>
#include <memory>

namespace develop {

// Carries positions given on the source picture (red-eye circles, clone and
// heal strokes) through the develop geometry stages in their order -
// mirror, quarter turn, lens distortion, perspective, straighten, crop - to
// their place on the developed picture.  Integer pixels, top-down; nothing
// is clipped to the output.
class CDevelopGeometryMapper {
public:
    // Makes the lens model for automatic lens correction; the default asks
    // the lens database library.
    using LensModelFactory =
        std::function<std::shared_ptr<pimage::CLensFunModWrapper>(const AutoLensCorrectionParams&)>;

    // The settings are copied (defaults without); cropOff switches the crop
    // off in the copy, a crop override replaces its switch and edges.
    CDevelopGeometryMapper(const CDevelopParams* settings, pimage::SIZE source, int extraRotation, bool mirror,
                           bool cropOff = false, const DevelopCropSettings* cropOverride = nullptr);

    // Every stage's size; before any mapping.
    void ComputeSizes();
    void MapPoint(const pimage::POINT& in, pimage::POINT* out);
    // A circle of centre (fx, fy) and radius q (a share of the source's
    // diagonal, not scaled by the stages) as a rectangle: relative to the
    // output (left, right, top, bottom) and in pixels of the target size.
    void MapCircle(double fx, double fy, double q, pimage::SIZE target, double relative[4], pimage::RECT* pixels);
    static void RotateStraightenPoints(pimage::SIZE in, pimage::SIZE out, double angle, pimage::POINT* points,
                                       int count);
    void SetLensModel(std::shared_ptr<pimage::CLensFunModWrapper> model) { m_spLensModel = std::move(model); }
    void SetLensModelFactory(LensModelFactory factory) { m_lensFactory = std::move(factory); }
    const CDevelopParams& Settings() const { return *m_pParams; }

    pimage::SIZE m_sizeSource;
    pimage::SIZE m_sizeRotateIn, m_sizeRotated;
    pimage::SIZE m_sizeCropIn, m_sizeCropped;
    pimage::SIZE m_sizeStraightenIn, m_sizeStraightened;
    pimage::SIZE m_sizePerspectiveIn, m_sizePerspectiveOut;
    pimage::SIZE m_sizeOutput;

private:
    int quarterTurn() const;
    void useLensModelFor(int width, int height);

    std::unique_ptr<CDevelopParams> m_pParams;
    std::shared_ptr<pimage::CLensFunModWrapper> m_spLensModel;
    LensModelFactory m_lensFactory;
    int m_nExtraRotation = 0;
    int m_bMirror = 0;
};

} // namespace develop
