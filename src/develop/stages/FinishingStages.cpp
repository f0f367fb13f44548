/*
 * Applies the finishing looks and corrections of a develop run: skin tune, dehaze and the style
 * looks, vignette, the defringe mask, the raw file's lens warp and red eye. The stage methods
 * share a pattern: an empty picture gives an empty result, the settings are turned into filter
 * parameters, and the filter's output is returned. RunStyleStage chains its looks, each working on
 * the output of the one before, and stops at the first that fails. The vignette filter and the
 * blurred defringe mask are kept in the processor between calls; the other filters live for one
 * call.
 */
#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDNGLensCorrection.h"
#include "develop/filters/CDehaze.h"
#include "develop/filters/CDevelopRedEye.h"
#include "develop/filters/CSkinTune.h"
#include "develop/filters/StyleFilters.h"
#include "develop/tables/ToneTableBuilders.h"
#include "pimage/BlendModes.h"
#include "pimage/CEdgeDetect.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/DIBOperations.h"
#include "pimage/MaskedBlend.h"

#include <QtGlobal>

#include <cmath>

namespace develop {

using pimage::CDIBRef;

namespace {

void passProgress(pimage::CFilterParams& p, const CDevelopParams& settings)
{
    p.progressCallback = settings.progressCallback;
    p.progressContext = settings.progressContext;
    p.progressStart = settings.progressStart;
    p.progressEnd = settings.progressEnd;
}

// The settings' blend-mode values: 3 and 4 name the linear dodge and burn.
int BlendCodeOf(int setting)
{
    // Just these two values need translating. Others, 0 for the normal mode included, pass through
    // unchanged and so must already be blend codes.
    if (setting == 4)
        return pimage::LinearBurn;
    if (setting == 3)
        return pimage::LinearDodge;
    return setting;
}

// One look over the current picture: its output laid over the picture at
// the opacity and blend mode (or taken as it is when fully opaque in the
// normal mode).  A look that gives nothing ends the stage: a picture
// without a look the settings ask for is not the developed picture.
CDIBRef applyLook(const char* name, pimage::CImageFilter& filter, pimage::CFilterParams& params,
                  const CDIBRef& current, int opacity, int blendSetting, QString* why)
{
    CDIBRef look = filter.Apply(current, &params);
    if (look.IsEmpty()) {
        *why = QStringLiteral("the %1 look failed").arg(QLatin1String(name));
        if (!filter.LastError().isEmpty())
            *why += QStringLiteral(": ") + filter.LastError();
        return CDIBRef();
    }
    if (opacity == 100 && blendSetting == 0)
        return look;
    pimage::BlendOptions options;
    options.blendMode = BlendCodeOf(blendSetting);
    options.opacity = opacity;
    CDIBRef blended = pimage::BlendDIBWithMaskCopy(current, CDIBRef(), look, CDIBRef(), options, nullptr, nullptr);
    if (blended.IsEmpty())
        *why = QStringLiteral("the %1 look could not be blended over the picture").arg(QLatin1String(name));
    return blended;
}

} // namespace

// Returns the picture with full alpha. A picture of the caller's that may not be written to is
// replaced by an opaque copy; any other has its alpha set in place, so the result can be the very
// object passed in.
CDIBRef CDevelopProcessor::opaqueResult(const CDIBRef& image) const
{
    if (image.IsEmpty())
        return CDIBRef();
    if ((image.Get() == m_callerPictures[0] || image.Get() == m_callerPictures[1]) && !MayWriteInto(image))
        return pimage::OpaqueDIB(image);
    pimage::SetDIBAlpha(image, 1.0f);
    return image;
}

CDIBRef CDevelopProcessor::RunStyleStage(const CDIBRef& image, const CDevelopParams& settings, pimage::SIZE size)
{
    if (image.IsEmpty())
        return CDIBRef();
    // Pictures of 64 bits per pixel are made opaque before the looks run; other depths go in as
    // they are.
    CDIBRef current = image->GetBitCount() == 64 ? opaqueResult(image) : image;
    if (current.IsEmpty())
        return CDIBRef();
    QString why;
    // Reads the reason by reference, so applyLook must have filled it before this is called. The
    // empty result it returns is what ends the stage.
    auto failed = [&] {
        refuse(QStringLiteral("develop style: ") + why);
        return CDIBRef();
    };
    const auto& skin = *settings.m_pSkinTune;
    // Being active is not enough: with smoothing and glow both 0 the filter is left out and the
    // picture passes through untouched.
    if (skin.Active && (skin.Smoothing || skin.Glow)) {
        pimage::CSkinTuneParams p;
        passProgress(p, settings);
        // The settings hold percentages and the filter takes fractions: 35 becomes 0.35.
        p.smoothing = float(skin.Smoothing) / 100.0f;
        p.glow = float(skin.Glow) / 100.0f;
        p.radius = float(skin.Radius) / 100.0f;
        p.referenceSize = size;
        CSkinTune filter;
        // Opacity 100 with blend setting 0 makes applyLook take the filter's output as it is,
        // without a blend.
        current = applyLook("skin tune", filter, p, current, 100, 0, &why);
        if (current.IsEmpty())
            return failed();
    }
    const auto& exposure = *settings.m_pExposure;
    if (exposure.Active && exposure.Dehaze) {
        pimage::CDehazeParams p;
        passProgress(p, settings);
        p.amount = float(exposure.Dehaze) / 100.0f;
        CDehaze filter;
        current = applyLook("dehaze", filter, p, current, 100, 0, &why);
        if (current.IsEmpty())
            return failed();
    }
    const auto& style = *settings.m_pStyle;
    // An inactive style still returns what skin tune and dehaze made, since those two have
    // switches of their own.
    if (!style.Active)
        return current;
    // The three looks run in this order, and each is blended over the result so far. Swapping two
    // of them would change the picture whenever more than one is on.
    if (style.EnablePhotoEffect) {
        CPhotoEffectParams p;
        passProgress(p, settings);
        p.effect = style.PhotoEffect;
        CPhotoEffect filter;
        current = applyLook("photo effect", filter, p, current, style.PhotoEffectOpacity, style.PhotoEffectBlendMode,
                            &why);
        if (current.IsEmpty())
            return failed();
    }
    if (style.EnableAddColor) {
        CAddSolidColorParams p;
        passProgress(p, settings);
        p.color = pimage::COLORREF(style.AddColorColor);
        CAddColor filter;
        current = applyLook("add colour", filter, p, current, style.AddColorOpacity, style.AddColorBlendMode, &why);
        if (current.IsEmpty())
            return failed();
    }
    if (style.EnableGradientMap) {
        CGradientMapParams p;
        passProgress(p, settings);
        p.colorDark = pimage::COLORREF(style.GradientMapColorDark);
        p.colorLight = pimage::COLORREF(style.GradientMapColorLight);
        CGradientMap filter;
        current = applyLook("gradient map", filter, p, current, style.GradientMapOpacity, style.GradientMapBlendMode,
                            &why);
        if (current.IsEmpty())
            return failed();
    }
    return current;
}

// The pass number goes straight into the filter's in-place switch, so a caller passing 0, as the
// geometry stage does, asks for its input to be left alone.
CDIBRef CDevelopProcessor::ApplyVignetteCorrection(int pass, const CDIBRef& image, const CDevelopParams& settings,
                                                   const pimage::RECT* region, const pimage::SIZE* full)
{
    if (image.IsEmpty())
        return CDIBRef();
    CVignetteCorrectionParams p;
    p.radius = settings.m_pVignette->Radius;
    p.strength = settings.m_pVignette->Strength;
    if (m_request.IsRaw && image->GetBitCount() == 64) {
        const double white = GetWhiteLevel(m_request.RawInfo.RenderParams, settings, m_request);
        // The level is held within 1 to 65535, the range a 16-bit sample can use above zero; a
        // white level that is not finite falls back to 65535.
        p.maxLevel = std::isfinite(white) ? int(std::clamp(white, 1.0, 65535.0)) : 0xFFFF;
        p.direct16Bit = 1;
    }
    passProgress(p, settings);
    p.inPlace = pass;
    // A region means something only together with the size of the whole picture, so one without
    // the other is ignored and the filter keeps its default framing.
    if (region && full) {
        p.regionRect = *region;
        p.wholeSize = *full;
    }
    if (!m_pVignette)
        m_pVignette = std::make_unique<CVignetteCorrection>();
    CDIBRef out = m_pVignette->Apply(image, &p);
    if (!out.IsEmpty())
        out->AddUserFlags(kMarkVignette);
    return out;
}

// Returns a mask, not a defringed picture: the edges of the image are found, turned to 8-bit grey
// and blurred to spread them over the fringe width.
CDIBRef CDevelopProcessor::ApplyDefringe(const CDIBRef& image, const CDevelopParams& settings, float radiusScale,
                                         bool keep)
{
    if (image.IsEmpty())
        return CDIBRef();
    // A kept mask is matched by width and height alone. The picture's content and the radius are
    // not compared, so the slot must be empty before a different picture of the same size comes
    // through.
    const CDIBRef& kept = m_stageCache[5];
    if (!kept.IsEmpty() && kept->GetWidth() == image->GetWidth() && kept->GetHeight() == image->GetHeight())
        return kept;
    pimage::CEdgeDetectParams ep;
    ep.progressCallback = settings.progressCallback;
    ep.progressContext = settings.progressContext;
    pimage::CEdgeDetect edges;
    const CDIBRef edge = edges.Apply(image, &ep);
    if (edge.IsEmpty())
        return CDIBRef();
    const CDIBRef grey = pimage::ConvertDIBPixelFormat(edge, pimage::PF_GREY8);
    if (grey.IsEmpty())
        return CDIBRef();
    pimage::CGaussianBlurParams bp;
    bp.progressCallback = settings.progressCallback;
    bp.progressContext = settings.progressContext;
    const float scaled = float(settings.m_pChromaticAberration->nDefringeRadius) * radiusScale;
    // A radius of 3 at scale 0.5 gives 1.5 and blurs with 2.0. A scaled radius of 0.5 gives 1.0,
    // the same as the floor used for smaller or non-finite values, so there is no jump where the
    // two cases meet.
    bp.radius = std::isfinite(scaled) && scaled >= 0.5f ? std::min(scaled + 0.5f, 1e4f) : 1.0f;
    bp.alternateKernel = 0;
    pimage::CGaussianBlur blur;
    CDIBRef mask = blur.Apply(grey, &bp);
    if (!mask.IsEmpty() && keep)
        m_stageCache[5] = mask;
    return mask;
}

CDIBRef CDevelopProcessor::ApplyLensOpcodes(const CDIBRef& image, const CDevelopParams& settings,
                                            const pimage::RECT* place, pimage::SIZE wholeSize)
{
    if (image.IsEmpty())
        return CDIBRef();
    pimage::CDNGLensCorrectionParams p;
    p.warpParams = ToRectilinearWarpParams(m_request.RawInfo.RenderParams.Warp);
    // With a place, the image is a cut-out and the warp is worked out relative to the whole
    // picture; without one, the image is taken as the whole.
    if (place) {
        p.regionRect = *place;
        p.wholeSize = wholeSize;
    }
    passProgress(p, settings);
    // Read before the filter runs, because its output may be a new picture without the marks of
    // earlier stages.
    const int marks = image->GetUserFlags();
    CDNGLensCorrection filter;
    CDIBRef out = filter.Apply(image, &p);
    if (!out.IsEmpty())
        out->AddUserFlags(marks | kMarkLensOpcodes);
    return out;
}

// Gives the source area needed to warp the rectangle with the same warp parameters
// ApplyLensOpcodes uses. The union with the rectangle itself guarantees that it is contained: if
// the warp reads from column 112 for a rectangle starting at 100, the area still starts at 100.
pimage::RECT CDevelopProcessor::LensOpcodeReach(const pimage::RECT& rect, pimage::SIZE wholeSize) const
{
    pimage::CDNGLensCorrectionParams p;
    p.warpParams = ToRectilinearWarpParams(m_request.RawInfo.RenderParams.Warp);
    p.wholeSize = wholeSize;
    const pimage::RECT reach = CDNGLensCorrection().CalcSourceRect(rect, p);
    return pimage::RECT{std::min(reach.left, rect.left), std::min(reach.top, rect.top),
                        std::max(reach.right, rect.right), std::max(reach.bottom, rect.bottom)};
}

CDIBRef CDevelopProcessor::ApplyRedEye(const CDIBRef& image, const CDevelopParams& settings,
                                       pimage::SIZE chainInputSize, bool produced)
{
    if (image.IsEmpty())
        return CDIBRef();
    const auto& eyes = *settings.m_pRedEye;
    CRedEyeParams p;
    for (const auto& e : eyes.EyePositions)
        p.eyePositions.emplace_back(e.x, e.y);
    p.eyeSizes = eyes.EyeSizes;
    p.darkeningAmounts = eyes.EyeDarkeningAmounts;
    passProgress(p, settings);
    // Writing in place is allowed just for a picture the chain produced itself; otherwise the
    // caller's picture would be changed.
    p.inPlace = produced ? 1 : 0;
    // Stays at its default for a picture that is not raw, which has no sensor orientation to
    // account for.
    DevelopSourceOrientation orientation;
    if (m_request.IsRaw) {
        orientation.angle = m_request.RawInfo.OrientationAngle;
        orientation.mirror = m_request.RawInfo.OrientationFlip;
    }
    const int marks = image->GetUserFlags();
    CDevelopRedEye filter;
    filter.SetContext(pimage::RECT{0, 0, image->GetWidth(), image->GetHeight()}, chainInputSize,
                      pimage::SIZE{image->GetWidth(), image->GetHeight()}, &orientation, &settings);
    CDIBRef out = filter.Apply(image, &p);
    if (!out.IsEmpty())
        out->AddUserFlags(marks);
    return out;
}

} // namespace develop
