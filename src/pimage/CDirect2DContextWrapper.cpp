/*
 * Carries pictures between DIBs and render-layer bitmaps and keeps a pool of bitmaps by size for
 * reuse. A pooled bitmap is marked in use when handed out; giving it back only notes it in
 * returned_, and it becomes free at the next RecycleReturnedBitmaps. EndDraw makes that call after
 * the context has finished, so a bitmap given back in the middle of a draw is not refilled while
 * drawing may still need it. Pixel conversion for an upload is done before mutex_ is taken, while
 * pool searches and bitmap creation happen under it.
 */
#include "pimage/CDirect2DContextWrapper.h"

#include "gfx/StyleEffects.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/DIBOperations.h"
#include "pimage/Direct2DUtilities.h"
#include "pimage/PixelFormatConversion.h"
#include "platform/Trace.h"

#include <cstring>
#include <vector>

namespace pimage {

using namespace gfx;

CDirect2DContextWrapper::CDirect2DContextWrapper(std::shared_ptr<Factory> factory, std::shared_ptr<DeviceContext> context)
    : factory_(std::move(factory)), context_(std::move(context))
{
}

CDirect2DContextWrapper::~CDirect2DContextWrapper() = default;

void CDirect2DContextWrapper::BeginDraw()
{
    if (context_)
        context_->BeginDraw();
}

HRESULT CDirect2DContextWrapper::EndDraw()
{
    HRESULT hr = context_ ? context_->EndDraw() : E_FAIL;
    if (!Succeeded(hr))
        ReportD2DError(hr, __FILE__, __LINE__, "CDirect2DContextWrapper::EndDraw");
    // Runs after a failed draw as well; otherwise the bitmaps given back during it would stay
    // marked as in use.
    RecycleReturnedBitmaps();
    return hr;
}

// A reused bitmap still has the pixels of its last use, so a caller that needs it empty has to
// clear it. Null means no context or a failed creation.
BitmapPtr CDirect2DContextWrapper::GetBlankD2DBitmap(SizeU size, DxgiFormat format, std::uint32_t options, int reuse)
{
    if (!context_)
        return nullptr;
    const bool sixteen = context_->IsBufferPrecisionSupported(BufferPrecision::UNorm16);
    std::lock_guard<std::mutex> lock(mutex_);
    // Lowered before the pool search, so that the search and a new bitmap go by the same format.
    if (!sixteen && format == DxgiFormat::R16G16B16A16_UNorm)
        format = DxgiFormat::B8G8R8A8_UNorm;
    if (reuse) {
        auto range = pool_.equal_range(size);
        for (auto it = range.first; it != range.second; ++it) {
            Entry& e = it->second;
            if (e->bitmap && !e->inUse && e->bitmap->GetFormat() == format && e->bitmap->GetOptions() == options) {
                e->inUse = 1;
                return e->bitmap;
            }
        }
    }
    BitmapPtr bitmap;
    const HRESULT hr = context_->CreateBitmap(size, nullptr, 0, format, gfx::AlphaMode::Premultiplied, options, &bitmap);
    if (!Succeeded(hr)) {
        ReportD2DError(hr, __FILE__, __LINE__, "CDirect2DContextWrapper::GetBlankD2DBitmap");
        return nullptr;
    }
    // Enters the pool already in use. A bitmap made without reuse is never pooled, and its life
    // ends with the last handle to it.
    if (reuse)
        pool_.emplace(size, std::make_shared<CDirect2DReusableBitmap>(CDirect2DReusableBitmap{bitmap, 1}));
    return bitmap;
}

BitmapPtr CDirect2DContextWrapper::GetD2DBitmapFromDIB(const CDIBRef& dibIn, int reuse, int greyReduction, int premultiply)
{
    if (dibIn.IsEmpty())
        return nullptr;
    // Borrowed rows (a decoded frame's) are read in place when they need no
    // conversion: never written, and kept alive by the bitmap.
    if (dibIn->IsBorrowed() && dibIn->GetPixelFormat() == PF_BGRA32 && (!premultiply || dibIn->IsKnownOpaque())) {
        BitmapPtr view = Bitmap::Wrap({std::uint32_t(dibIn->GetWidth()), std::uint32_t(dibIn->GetHeight())},
                                      DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied, dibIn->GetBits(),
                                      dibIn->GetStride(), std::make_shared<const CDIBRef>(dibIn));
        if (view) {
            view->SetKnownOpaque(dibIn->IsKnownOpaque());
            return view;
        }
    }
    CDIBRef dib = dibIn;
    bool opaque = dib->IsKnownOpaque();
    // Premultiplying by full alpha changes nothing, so an opaque picture skips the conversion and
    // keeps its own handle.
    if (premultiply && dib->HasAlpha() && !opaque) {
        // Scanned once here, the answer travels with the bitmap.
        opaque = IsDIBOpaque(dib) != 0;
        if (!opaque)
            dib = PremultiplyDIBAlpha(dib);
        if (dib.IsEmpty())
            return nullptr;
    }
    // The upload below takes one pointer and one stride, so strips are kept off for the images
    // made from here on. MakeContiguousDIB further down deals with a picture that is still striped
    // after conversion.
    ContiguousAllocationScope contiguous;
    if (!context_)
        return nullptr;
    int choice;
    if (context_->IsBufferPrecisionSupported(BufferPrecision::UNorm16)) {
        const int accepted[] = {PF_BGRA32, PF_GREY8, PF_RGBA64};
        choice = ChooseNearestPixelFormat(dib->GetPixelFormat(), accepted, 3);
        // Overrides the nearest match, so 16-bit grey goes up as 8-bit grey when the caller
        // accepts the loss of depth.
        if (greyReduction && dib->GetPixelFormat() == PF_GREY16)
            choice = PF_GREY8;
    } else {
        const int accepted[] = {PF_BGRA32, PF_GREY8};
        choice = ChooseNearestPixelFormat(dib->GetPixelFormat(), accepted, 2);
    }
    CDIBRef work = ConvertDIBPixelFormat(dib, choice);
    if (work.IsEmpty() || !IsD2DPixelFormat(work->GetPixelFormat()))
        return nullptr;
    work = MakeContiguousDIB(work);
    if (work.IsEmpty())
        return nullptr;
    const DxgiFormat format = DXGIFormatFromPixelFormat(work->GetPixelFormat());
    const SizeU size{std::uint32_t(work->GetWidth()), std::uint32_t(work->GetHeight())};
    std::lock_guard<std::mutex> lock(mutex_);
    if (reuse) {
        auto range = pool_.equal_range(size);
        for (auto it = range.first; it != range.second; ++it) {
            Entry& e = it->second;
            // Only bitmaps without options fit here, so one that GetBlankD2DBitmap pooled with
            // other options is passed over even at the right size and format.
            if (e->bitmap && !e->inUse && e->bitmap->GetFormat() == format && e->bitmap->GetOptions() == BITMAP_OPTIONS_NONE) {
                if (!Succeeded(e->bitmap->CopyFromMemory(nullptr, work->GetBits(), std::uint32_t(work->GetStride()))))
                    return nullptr;
                // Set in both directions, because a reused bitmap still carries the flag of the
                // picture it held before. inUse follows only after the copy worked, so a failed
                // copy leaves the entry free.
                e->bitmap->SetKnownOpaque(opaque && format == DxgiFormat::B8G8R8A8_UNorm);
                e->inUse = 1;
                return e->bitmap;
            }
        }
    }
    BitmapPtr bitmap;
    HRESULT hr = context_->CreateBitmap(size, work->GetBits(), std::uint32_t(work->GetStride()), format,
                                        gfx::AlphaMode::Premultiplied, BITMAP_OPTIONS_NONE, &bitmap);
    // Frees the pooled bitmaps that are not in use and tries once more. Those given back but not
    // yet recycled still count as in use and stay.
    if (hr == E_OUTOFMEMORY) {
        platform::traceWarning(QStringLiteral("   *** CreateBitmap failed! Not enough VRAM available!  About to try freeing up some memory ***"));
        for (auto it = pool_.begin(); it != pool_.end();) {
            if (!it->second->inUse) {
                platform::trace(QStringLiteral("   *** Deleted an unused GPU bitmap ***"));
                it = pool_.erase(it);
            } else {
                ++it;
            }
        }
        hr = context_->CreateBitmap(size, work->GetBits(), std::uint32_t(work->GetStride()), format,
                                    gfx::AlphaMode::Premultiplied, BITMAP_OPTIONS_NONE, &bitmap);
    }
    if (!Succeeded(hr)) {
        ReportD2DError(hr, __FILE__, __LINE__, "CDirect2DContextWrapper::GetD2DBitmapFromDIB");
        return nullptr;
    }
    bitmap->SetKnownOpaque(opaque && format == DxgiFormat::B8G8R8A8_UNorm);
    if (reuse)
        pool_.emplace(size, std::make_shared<CDirect2DReusableBitmap>(CDirect2DReusableBitmap{bitmap, 1}));
    return bitmap;
}

// Gives 32-bit, 64-bit or 8-bit grey pictures for the three formats handled and an empty handle
// for others.
CDIBRef CDirect2DContextWrapper::GetDIBFromD2DBitmap(const BitmapPtr& bitmap, int unpremultiply)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    if (!bitmap || !context_ || !f)
        return CDIBRef();
    const int w = bitmap->width(), h = bitmap->height();
    CDIBRef dib;
    switch (bitmap->GetFormat()) {
    case DxgiFormat::B8G8R8A8_UNorm: dib = f->GetDIB(w, h, 32); break;
    case DxgiFormat::R16G16B16A16_UNorm: dib = f->GetDIB(w, h, 64); break;
    case DxgiFormat::A8_UNorm: dib = f->GetGreyDIB(w, h); break;
    default: return CDIBRef();
    }
    if (dib.IsEmpty())
        return dib;
    // Counts the pixel bytes only, as the two sides may pad their rows differently: 100 pixels at
    // 64 bits copy 800 bytes per row.
    const std::size_t len = std::size_t(dib->GetBitCount() / 8) * std::size_t(w);
    for (int y = 0; y < h; ++y)
        std::memcpy(dib->GetRow(y), bitmap->row(y), len);
    if (unpremultiply && dib->HasAlpha())
        return UnpremultiplyDIBAlpha(dib);
    return dib;
}

// Clears the caller's handle in every case. A pooled bitmap lives on through its pool entry; one
// that is not in the pool just loses this handle.
void CDirect2DContextWrapper::ReturnReusableBitmap(BitmapPtr& bitmap)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [size, e] : pool_)
            if (e->bitmap == bitmap) {
                // A set, so an entry given back twice before the next recycle is noted once.
                returned_.insert(e);
                break;
            }
    }
    bitmap.reset();
}

void CDirect2DContextWrapper::RecycleReturnedBitmaps()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : returned_)
        e->inUse = 0;
    returned_.clear();
    // Age out: keep at most freeLimit_ free bitmaps of each size.
    std::map<SizeU, int, SizeLess> freeCount;
    for (auto it = pool_.begin(); it != pool_.end();) {
        // Bitmaps in use are neither counted nor erased, since the count only advances for free
        // ones. With a limit of 8 and ten free bitmaps of one size, the first eight made stay and
        // the last two go.
        if (!it->second->inUse && ++freeCount[it->first] > freeLimit_)
            it = pool_.erase(it);
        else
            ++it;
    }
}

int CDirect2DContextWrapper::PoolSize()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(pool_.size());
}

void RegisterBuiltInEffects(Factory& factory)
{
    factory.RegisterEffect("composite", CreateCompositeEffect);
    factory.RegisterEffect("blend", CreateBlendEffect);
    factory.RegisterEffect("premultiply", CreatePremultiplyEffect);
    factory.RegisterEffect("scale", CreateScaleEffect);
    factory.RegisterEffect("gaussianblur", CreateGaussianBlurEffect);
    factory.RegisterEffect("directionalblur", CreateDirectionalBlurEffect);
    factory.RegisterEffect("morphology", CreateMorphologyEffect);
    factory.RegisterEffect("border", CreateBorderEffect);
    factory.RegisterEffect("affinetransform", CreateAffineTransformEffect);
    factory.RegisterEffect("shadow", CreateShadowEffect);
    factory.RegisterEffect("convolvematrix", CreateConvolveMatrixEffect);
    factory.RegisterEffect("tabletransfer", CreateTableTransferEffect);
    factory.RegisterEffect("brightness", CreateBrightnessEffect);
}

// The manager is a temporary that ends with this statement; only the context wrapper it returns is
// kept.
CDirect2DContextWrapperPtr CreateDirect2DDeviceContext()
{
    return CDirect2DManager().CreateDirect2DDeviceContext(0);
}

} // namespace pimage
