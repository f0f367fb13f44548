#include "plugins/LoadImageAsDib.h"

#include "engine/KerboVEMediaSample.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"

#include <cstring>
#include <memory>

namespace {

// Lets go of the sample whose rows an image borrowed; its type tells such
// a holder from any other.
struct SampleRelease {
    void operator()(const KerboVE::KerboVEMediaSample* s) const
    {
        const_cast<KerboVE::KerboVEMediaSample*>(s)->Release();
    }
};

} // namespace

pimage::CDIBRef BorrowSampleRows(KerboVE::KerboVEMediaSample* sample, bool tellOpaque)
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
    const std::shared_ptr<const void> holder(static_cast<const KerboVE::KerboVEMediaSample*>(sample),
                                             SampleRelease());
    try {
        auto* dib = new pimage::CDIB(w, h, bits, sample->GetBuffer(), stride, holder);
        dib->SetKnownOpaque(tellOpaque && bits == 32 && sample->IsOpaque());
        // The same frame handed over again (a still) gives the same image.
        return factory->Register(dib);
    } catch (const pimage::DIBAllocationError&) {
        return pimage::CDIBRef();
    }
}

const KerboVE::KerboVEMediaSample* SampleOfBorrowedRows(const pimage::CDIBRef& picture)
{
    if (picture.IsEmpty())
        return nullptr;
    const std::shared_ptr<const void>& holder = picture->GetHolder();
    if (!holder || !std::get_deleter<SampleRelease>(holder))
        return nullptr;
    return static_cast<const KerboVE::KerboVEMediaSample*>(holder.get());
}

int LoadImageAsDib(const KerboVE::KerboVEMediaSample* sample, pimage::CDIBRef* out)
{
    if (!out)
        return 0;
    out->Reset();
    if (!sample || sample->GetKind() != KerboVE::SampleKind::Video)
        return 0;
    const int width = sample->GetWidth(), height = sample->GetHeight(), bits = sample->GetBitsPerPixel();
    if (width <= 0 || height <= 0 || width > pimage::kMaxDIBSide || height > pimage::kMaxDIBSide)
        return 0;
    if (bits != 8 && bits != 24 && bits != 32)
        return 0;
    const std::int64_t rowBytes = (std::int64_t(width) * bits + 7) / 8;
    const std::int64_t stride = sample->GetStride();
    // The buffer must hold every row the stride promises; a short block
    // from a damaged frame is refused rather than read past.
    if (stride < rowBytes || sample->GetLength() < stride * (height - 1) + rowBytes)
        return 0;
    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    if (!factory)
        return 0;
    pimage::CDIBRef dib = bits == 8 ? factory->GetGreyDIB(width, height) : factory->GetDIB(width, height, bits);
    if (dib.IsEmpty())
        return 0;
    const std::uint8_t* rows = sample->GetBuffer();
    if (sample->IsBottomUp() && !dib->IsStriped() && dib->GetStride() == stride) {
        std::memcpy(dib->GetBits(), rows, std::size_t(stride) * std::size_t(height - 1) + std::size_t(rowBytes));
    } else {
        // Only the pixels of each row: the last row of the block may end
        // there.  A top-down sample is walked from its last row upwards.
        const std::uint8_t* first = sample->IsBottomUp() ? rows : rows + stride * (height - 1);
        CopyFrameRowsToImage(int(rowBytes), dib, first, int(sample->IsBottomUp() ? stride : -stride));
    }
    *out = std::move(dib);
    return 1;
}

void CopyFrameRowsToImage(int bytes, const pimage::CDIBRef& image, const std::uint8_t* first, int pitch)
{
    if (image.IsEmpty() || bytes <= 0)
        return;
    const pimage::CDIB* dib = image.Get();
    const auto copyRow = [&](int r) {
        std::uint8_t* to = dib->GetRow(r);
        if (!to)
            return;
        if (!first)
            std::memset(to, 0, std::size_t(bytes));
        else
            std::memcpy(to, first + std::ptrdiff_t(pitch) * r, std::size_t(bytes));
    };
    // A thumbnail's rows (tens of kilobytes, a few microseconds) are copied
    // here: waking the render workers for them cost more than the copy, and
    // on a loaded machine the caller then waited for a worker to be
    // scheduled (each import check did, one after another, since the
    // workers take one batch at a time).
    constexpr std::int64_t kCopiedHereBelow = std::int64_t(1) << 20;
    if (std::int64_t(bytes) * dib->GetHeight() < kCopiedHereBelow) {
        for (int r = 0; r < dib->GetHeight(); ++r)
            copyRow(r);
        return;
    }
    gfx::parallelMemoryRows(dib->GetHeight(), copyRow);
}
