#include "pimage/CGaussianBlur.h"

#include "pimage/CDIBFactory.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RunD2DEffectOnDIB.h"
#include "pimage/TentBlur.h"

#include "gfx/DeviceContext.h"

namespace pimage {

namespace {

gfx::EffectPtr makeGaussianBlurEffect(const CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input,
                                      float radius)
{
    std::shared_ptr<gfx::DeviceContext> dc = wrapper ? wrapper->GetDeviceContext() : nullptr;
    gfx::EffectPtr effect;
    if (!dc || !input || !gfx::Succeeded(dc->CreateEffect("gaussianblur", &effect)) || !effect)
        return nullptr;
    // A property the effect refuses would leave its default in place.
    if (!gfx::Succeeded(effect->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, radius * 0.33333334f))
        || !gfx::Succeeded(effect->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, gfx::BORDER_MODE_HARD)))
        return nullptr;
    effect->SetInput(0, input, true);
    return effect;
}

constexpr int kImageFeatureAlphaToColour = 98;

bool imageFeatureEnabled(int feature)
{
    // The alpha switch is on in every run.
    return feature == kImageFeatureAlphaToColour;
}

} // namespace

CGaussianBlur::CGaussianBlur()
{
    SetClassDefaults(*FindFilterClass("CGaussianBlur"));
}

CDIBRef CGaussianBlur::ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams*)
{
    if (supportedFormats.empty() || image.IsEmpty())
        return CDIBRef();
    if (image->GetPixelFormat() == PF_BGRA32 && imageFeatureEnabled(kImageFeatureAlphaToColour))
        return ConvertDIBPixelFormat(image, PF_BGR24);
    const int target =
        ChooseNearestPixelFormat(image->GetPixelFormat(), supportedFormats.data(), int(supportedFormats.size()));
    return target > 0 ? ConvertDIBPixelFormat(image, target) : CDIBRef();
}

CDIBRef CGaussianBlur::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CGaussianBlurParams>(params);
    if (!p || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    currentInput = source;
    if (!(p->radius >= 0.0f))
        return CDIBRef();
    const int format = source->GetPixelFormat();
    const bool alpha = format == PF_BGRA32 || format == PF_RGBA64;
    if (alpha) {
        const float radius = p->radius;
        CDIBRef out = RunD2DEffectOnDIB(this, source, source->GetWidth(), source->GetHeight(),
                                        [radius](const CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) {
                                            return makeGaussianBlurEffect(wrapper, input, radius);
                                        });
        // Without the render layer (outside its manager's life, or when it
        // fails) the CPU blurs these depths too rather than give nothing.
        if (!out.IsEmpty())
            return out;
    }
    const bool grey16 = source->GetHeader()->biCompression == kCompressionGrey16;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    CDIBRef target;
    if (factory)
        target = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                 source->GetColorCount(), source->GetColorTable(), nullptr, grey16);
    int done = 0;
    if (!target.IsEmpty()) {
        const bool strips = source->IsStriped() || target->IsStriped();
        const bool integer = p->alternateKernel != 0;
        if (alpha)
            done = AlphaTentBlur(*target, *source, *p);
        else if (strips)
            done = source->GetBitCount() == 24
                       ? (integer ? IntegerTentBlurRows(*target, *source, *p) : FloatTentBlurRows(*target, *source, *p))
                       : 0;
        else
            done = integer ? IntegerTentBlur(*target, *source, *p) : FloatTentBlur(*target, *source, *p);
    }
    ReleaseInput();
    if (!done)
        target.Reset();
    return target;
}

} // namespace pimage
