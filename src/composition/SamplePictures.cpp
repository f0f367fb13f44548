#include "composition/SamplePictures.h"

#include "engine/KerboVEMediaSample.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/LoadImageAsDib.h"

namespace {

using KerboVE::KerboVEMediaSample;

// The sample's own rows as an image, or empty when they are not laid out
// as one (top-down, 24 bits, a stride of its own, a short buffer).
pimage::CDIBRef borrowRows(KerboVEMediaSample* sample)
{
    if (!sample || sample->GetKind() != KerboVE::SampleKind::Video || !sample->IsBottomUp())
        return pimage::CDIBRef();
    const int w = sample->GetWidth(), h = sample->GetHeight(), bits = sample->GetBitsPerPixel();
    const std::int64_t stride = sample->GetStride();
    if ((bits != 32 && bits != 8) || w <= 0 || h <= 0 || w > pimage::kMaxDIBSide || h > pimage::kMaxDIBSide
        || stride != pimage::DIBStride(w, bits, bits == 32) || sample->GetLength() < stride * h)
        return pimage::CDIBRef();
    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    if (!factory)
        return pimage::CDIBRef();
    sample->AddRef();
    const std::shared_ptr<const void> holder(sample, [](const KerboVEMediaSample* s) {
        const_cast<KerboVEMediaSample*>(s)->Release();
    });
    try {
        auto* dib = new pimage::CDIB(w, h, bits, sample->GetBuffer(), stride, holder);
        dib->SetKnownOpaque(bits == 32 && sample->IsOpaque());
        // The same frame handed over again (a still) gives the same image.
        return factory->Register(dib);
    } catch (const pimage::DIBAllocationError&) {
        return pimage::CDIBRef();
    }
}

} // namespace

pimage::CDIBRef LayerPictureOfSample(KerboVEMediaSample* sample)
{
    pimage::CDIBRef image = borrowRows(sample);
    if (image.IsEmpty() && (!sample || !LoadImageAsDib(sample, &image)))
        return pimage::CDIBRef();
    if (image->GetBitCount() != 32 && image->GetBitCount() != 64)
        image = pimage::ConvertDIBToNearestFormat(image);
    return image;
}

pimage::CDIBRef LayerMaskOfSample(KerboVEMediaSample* mask)
{
    pimage::CDIBRef image = borrowRows(mask);
    if (image.IsEmpty() && (!mask || !LoadImageAsDib(mask, &image)))
        return pimage::CDIBRef();
    if (image->GetPixelFormat() != pimage::PF_GREY8)
        image = pimage::ConvertDIBPixelFormat(image, pimage::PF_GREY8);
    return image;
}
