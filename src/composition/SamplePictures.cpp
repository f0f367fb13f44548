#include "composition/SamplePictures.h"

#include "engine/KerboVEMediaSample.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/LoadImageAsDib.h"

namespace {

using KerboVE::KerboVEMediaSample;

// Lets go of the sample whose rows an image borrowed; its type tells such
// a holder from any other.
struct SampleRelease {
    void operator()(const KerboVEMediaSample* s) const { const_cast<KerboVEMediaSample*>(s)->Release(); }
};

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
    const std::shared_ptr<const void> holder(static_cast<const KerboVEMediaSample*>(sample), SampleRelease());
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

const KerboVEMediaSample* SampleOfLayerPicture(const pimage::CDIBRef& picture)
{
    if (picture.IsEmpty())
        return nullptr;
    const std::shared_ptr<const void>& holder = picture->GetHolder();
    if (!holder || !std::get_deleter<SampleRelease>(holder))
        return nullptr;
    return static_cast<const KerboVEMediaSample*>(holder.get());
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
