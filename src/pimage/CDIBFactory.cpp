/*
 * Creates images and keeps, for each memory address, a list of the images lying over that block,
 * each held by a counted handle. A request that brings its own bits is first looked up there: an
 * image of the same geometry is handed out again, and another geometry joins the list as a further
 * image over the block. The registry's handle keeps an image alive until Unregister takes its
 * entry out or the factory goes, so the sole-handle tests have to allow for it. lock_ is recursive
 * because methods holding it call others that take it again. The global factory handle has a
 * separate mutex, held just long enough to copy, set or swap it.
 */
#include "pimage/CDIBFactory.h"

#include "platform/Trace.h"

#include <algorithm>
#include <cstring>

namespace pimage {

namespace {

std::mutex gFactoryMutex; // guards gFactory (the handle itself, not the factory)
CDIBFactoryHandle gFactory;

} // namespace

bool CreateDIBFactory()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    if (!gFactory)
        gFactory = std::make_shared<CDIBFactory>();
    return true;
}

bool DestroyDIBFactory()
{
    // Declared outside the inner block so that the last release, and with it the factory's
    // destructor, runs after gFactoryMutex is free. The mutex is not recursive, so image cleanup
    // that asked for GetDIBFactoryHandle under it would block on itself.
    CDIBFactoryHandle dropped;
    {
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        dropped.swap(gFactory);
    }
    return true;
}

// Returns a copy of the shared handle, which is null before CreateDIBFactory and after
// DestroyDIBFactory. A caller that holds it keeps the factory alive even if the global one is
// dropped meanwhile.
CDIBFactoryHandle GetDIBFactoryHandle()
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    return gFactory;
}

CDIBFactory::CDIBFactory() = default;

CDIBFactory::~CDIBFactory()
{
    // Images that outlive the factory lose the registry's handle here; their
    // own last release then frees them without a factory.
    std::map<const void*, std::list<DIBRegistration>> left;
    // The swap empties registry_ before any handle is released, so an Unregister call coming back
    // from an image's cleanup finds no entry instead of a map in the middle of being cleared.
    left.swap(registry_);
    left.clear();
}

bool CDIBFactory::sameGeometry(const CDIB& d, int width, int height, int bitsPerPixel, std::int64_t stride,
                               bool grey16)
{
    // Bit count alone cannot tell 16-bit grey from other 16-bit pictures, so the compression field
    // decides. An image without a header counts as not grey.
    const bool isGrey16 = d.GetHeader() && d.GetHeader()->biCompression == kCompressionGrey16;
    return d.GetWidth() == width && d.GetHeight() == height && d.GetBitCount() == bitsPerPixel
        && d.GetStride() == stride && isGrey16 == grey16;
}

// Needs lock_ held and a list that is not empty, because the new view is built on its front entry.
// GetDIB checks both before calling.
CDIBRef CDIBFactory::findOrView(std::list<DIBRegistration>& list, int width, int height, int bitsPerPixel,
                                std::int64_t stride, bool grey16, int colors, const RGBQUAD* table)
{
    // Only an image of the same geometry is handed out again; one that merely
    // has the same byte size would let the caller write past its rows.
    for (auto& r : list)
        if (!r.dib.IsEmpty() && sameGeometry(*r.dib, width, height, bitsPerPixel, stride, grey16))
            return r.dib;
    CDIBRef root = list.front().dib;
    CDIBRef view(new CDIB(width, height, bitsPerPixel, colors, table, grey16, root, 0));
    list.push_back(DIBRegistration{view, view->GetImageSize()});
    return view;
}

CDIBRef CDIBFactory::GetDIB(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table, void* bits,
                            bool grey16, int userFlags)
{
    // Given bits may be registered already: looked up and taken over under
    // the lock. A picture of its own is made outside it (its memory found,
    // its header built) and only registered under it, so that workers making
    // thumbnails side by side do not wait for one another's allocations.
    std::unique_lock<std::recursive_mutex> lock(lock_, std::defer_lock);
    if (bits)
        lock.lock();
    try {
        if (bits) {
            auto it = registry_.find(bits);
            if (it != registry_.end()) {
                if (!it->second.empty()) {
                    const std::int64_t stride = DIBStride(width, bitsPerPixel, bitsPerPixel == 32);
                    return findOrView(it->second, width, height, bitsPerPixel, stride, grey16, colors, table);
                }
                // An address whose list has run empty counts as unregistered; the stale entry goes
                // and the bits are taken over as new.
                registry_.erase(it);
            }
        }
        CDIBRef dib(new CDIB(width, height, bitsPerPixel, colors, table, bits, grey16, stripsAllowed_.load(),
                             userFlags));
        // With given bits the lock is held since before the lookup, and a unique_lock throws when
        // asked to lock twice. Without bits this is the first point where the registry is touched.
        if (!lock.owns_lock())
            lock.lock();
        registry_[dib->GetAddress()].push_back(DIBRegistration{dib, dib->GetImageSize()});
        noteNewBlock(dib->GetImageSize());
        return dib;
    } catch (...) {
        // Bits divided by 8 and by 1024, with half of 8192 added to round to the nearest KB: 100 x
        // 50 at 32 BPP is 160000 bits, and 164096 / 8192 gives 20. Widened to 64 bits first, so
        // large sizes do not overflow an int.
        const long long kb = (std::int64_t(bitsPerPixel) * width * height + 4096) / 8192;
        platform::traceFailure(QStringLiteral("CDIBFactory::GetDIB: DIB allocation failed (%1 x %2 x %3 BPP - %4 KB)")
                            .arg(width)
                            .arg(height)
                            .arg(bitsPerPixel)
                            .arg(kb));
        // May run with lock_ already held, when bits were given; the report takes it again, which
        // the recursive mutex allows.
        platform::traceFailure(ReportDIBs());
        return CDIBRef();
    }
}

// The result may be an image registered earlier at the same address with the same geometry, since
// Register prefers that one to the new view. Exceptions are traced and turned into an empty
// handle.
CDIBRef CDIBFactory::GetDIBView(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table,
                                bool grey16, const CDIBRef& parent, std::ptrdiff_t offset)
{
    try {
        return Register(new CDIB(width, height, bitsPerPixel, colors, table, grey16, parent, offset));
    } catch (...) {
        platform::traceException(QStringLiteral("CDIBFactory::GetDIBView (%1 x %2)").arg(width).arg(height));
        return CDIBRef();
    }
}

// An 8-bit picture whose color table maps each index to the grey of that value, so pixel 128 shows
// as 128, 128, 128.
CDIBRef CDIBFactory::GetGreyDIB(int width, int height, void* bits)
{
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    return GetDIB(width, height, 8, 256, ramp, bits, false, 0);
}

CDIBRef CDIBFactory::GetDIBFromHeaderAndBits(std::vector<std::uint8_t> header, void* bits)
{
    if (!bits)
        return CDIBRef();
    std::lock_guard<std::recursive_mutex> lock(lock_);
    try {
        // The throw ends in the catch below, so a header too short for the 40-byte copy is traced
        // and gives an empty handle like other failures.
        if (header.size() < 40)
            throw DIBAllocationError();
        BITMAPINFOHEADER h;
        std::memcpy(&h, header.data(), 40);
        auto it = registry_.find(bits);
        if (it != registry_.end()) {
            if (!it->second.empty()) {
                const int bpp = h.biBitCount;
                // Signs are dropped for the comparison, so a header height of -480 is looked up as
                // 480.
                const std::int64_t stride = DIBStride(std::abs(h.biWidth), bpp, bpp == 32);
                for (auto& r : it->second)
                    if (sameGeometry(*r.dib, std::abs(h.biWidth), std::abs(h.biHeight), bpp, stride,
                                     h.biCompression == kCompressionGrey16))
                        return r.dib;
                CDIBRef dib(new CDIB(std::move(header), it->second.front().dib));
                // noteNewBlock is left out here because the block was registered before and no new
                // picture memory came in.
                it->second.push_back(DIBRegistration{dib, dib->GetImageSize()});
                return dib;
            }
            registry_.erase(it);
        }
        CDIBRef dib(new CDIB(std::move(header), bits));
        registry_[dib->GetAddress()].push_back(DIBRegistration{dib, dib->GetImageSize()});
        noteNewBlock(dib->GetImageSize());
        return dib;
    } catch (...) {
        platform::traceException(QStringLiteral("CDIBFactory: taking over a DIB"));
        return CDIBRef();
    }
}

// Wraps the raw pointer at once, so an image that is turned away is released on return. Callers
// must go on with the returned handle, not with raw: it can be empty, or an equal image that was
// registered first.
CDIBRef CDIBFactory::Register(CDIB* raw)
{
    CDIBRef dib(raw);
    if (!raw || !raw->GetBits() || raw->IsStriped())
        return CDIBRef();
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto it = registry_.find(raw->GetAddress());
    if (it != registry_.end()) {
        if (!it->second.empty()) {
            const bool grey16 = raw->GetHeader()->biCompression == kCompressionGrey16;
            for (auto& r : it->second) {
                if (sameGeometry(*r.dib, raw->GetWidth(), raw->GetHeight(), raw->GetBitCount(), raw->GetStride(),
                                 grey16)) {
                    raw->Detach(); // never frees the memory the registered one owns
                    return r.dib;
                }
            }
            it->second.push_back(DIBRegistration{dib, raw->GetImageSize()});
            return dib;
        }
        registry_.erase(it);
    }
    registry_[raw->GetAddress()].push_back(DIBRegistration{dib, raw->GetImageSize()});
    noteNewBlock(raw->GetImageSize());
    return dib;
}

// With which given, exactly that image's entry goes; without it, the first entry of the given
// size. An unknown address is ignored.
void CDIBFactory::Unregister(const void* address, std::int64_t size, const CDIB* which)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    auto it = registry_.find(address);
    if (it == registry_.end())
        return;
    auto& list = it->second;
    auto match = std::find_if(list.begin(), list.end(), [&](const DIBRegistration& r) {
        return which ? r.dib == which : r.size == size;
    });
    if (match != list.end()) {
        // Moved out of the list first, so that the list and map are complete again before the
        // release, which may call back into this method and erase from them.
        CDIBRef dropped = std::move(match->dib);
        list.erase(match);
        if (list.empty())
            registry_.erase(it);
        dropped.Reset(); // may destroy the image (and a view's parent) re-entering the lock
    } else if (list.empty()) {
        registry_.erase(it);
    }
}

bool CDIBFactory::IsSoleHandle(const CDIBRef& image)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (image.IsEmpty() || image->IsView() || image->IsBorrowed())
        return false;
    return IsOnlyHandle(image);
}

bool CDIBFactory::IsOnlyHandle(const CDIBRef& image)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (image.IsEmpty())
        return false;
    int registered = 0;
    if (const auto it = registry_.find(image->GetAddress()); it != registry_.end()) {
        for (const DIBRegistration& r : it->second) {
            // Another image over the same block could see changes to the rows, so its presence
            // alone settles the answer.
            if (r.dib != image)
                return false;
            ++registered;
        }
    }
    // One count for the caller plus one per registry entry. A registered image with one outside
    // handle has 2 == 1 + 1 and passes; a second outside copy makes it 3 and fails. The parameter
    // is a reference because a by-value handle would add a count of its own.
    return image.UseCount() == 1 + registered;
}

std::int64_t CDIBFactory::LargestPictureBytes()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return largestPicture_;
}

void CDIBFactory::ResetLargestPicture()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    largestPicture_ = 0;
}

int CDIBFactory::RegistrationCount()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    int n = 0;
    for (auto& e : registry_)
        n += int(e.second.size());
    return n;
}

QString CDIBFactory::ReportDIBs()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    QString text = QStringLiteral("----------------------\nCDIBFactory DIB Report\n----------------------\n");
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> ranges;
    int count = 0;
    float total = 0;
    for (auto& e : registry_) {
        for (auto& r : e.second) {
            const auto* bits = static_cast<const std::uint8_t*>(r.dib->GetAddress());
            // Views lie inside memory already added up, so they are skipped. The map runs in
            // ascending address order, which brings a picture before views that start further in:
            // 1000 bytes at 5000 cover a view at 5400.
            const bool counted = std::any_of(ranges.begin(), ranges.end(),
                                             [&](auto& range) { return range.first <= bits && bits <= range.second; });
            if (counted)
                continue;
            ranges.emplace_back(bits, bits + r.size);
            ++count;
            total += float(r.size) * (1.0f / 1048576.0f);
        }
    }
    text += QStringLiteral("Total: %1 DIBs, %2 MB\n----------------------\n\n").arg(count).arg(double(total), 0, 'f', 1);
    return text;
}

CDIBRef CDIBFactory::CopyDIB(const CDIBRef& src)
{
    if (src.IsEmpty() || !src->GetHeader())
        return CDIBRef();
    CDIBRef copy;
    const bool grey16 = src->GetHeader()->biCompression == kCompressionGrey16;
    if (src->IsStriped() || src->GetBitCount() == 32) {
        copy = GetDIB(src->GetWidth(), src->GetHeight(), src->GetBitCount(), src->GetColorCount(),
                      src->GetColorTable(), nullptr, grey16);
        if (copy.IsEmpty())
            return copy;
        // Source and copy can differ in stride, so the shorter one limits each row copy and
        // neither row is overrun.
        const std::size_t len = std::size_t(std::min(copy->GetStride(), src->GetStride()));
        for (int y = 0; y < src->GetHeight(); ++y)
            std::memcpy(copy->GetRow(y), src->GetRow(y), len);
    } else {
        if (!src->GetBits())
            return CDIBRef();
        void* block = AllocateDIBBits(src->GetImageSize());
        if (!block)
            return CDIBRef();
        std::memcpy(block, src->GetBits(), std::size_t(src->GetImageSize()));
        // Passing the filled block as bits makes the new image take it over without a second copy.
        copy = GetDIB(src->GetWidth(), src->GetHeight(), src->GetBitCount(), src->GetColorCount(),
                      src->GetColorTable(), block, grey16);
        if (copy.IsEmpty())
            return copy;
    }
    copy->AddUserFlags(src->GetUserFlags());
    return copy;
}

// Keeps its own factory handle, so the destructor restores the setting on the factory it was
// changed on, even if the global one is gone by then. A nested scope saves and restores false,
// leaving the outer one in force.
ContiguousAllocationScope::ContiguousAllocationScope() : factory_(GetDIBFactoryHandle())
{
    if (factory_) {
        saved_ = factory_->StripsAllowed();
        factory_->SetStripsAllowed(false);
    }
}

ContiguousAllocationScope::~ContiguousAllocationScope()
{
    if (factory_)
        factory_->SetStripsAllowed(saved_);
}

// A picture that is not striped comes back as the same handle, not a copy, so writing to the
// result then writes to the original. Empty means no picture, no factory or a failed allocation.
CDIBRef MakeContiguousDIB(const CDIBRef& dib)
{
    if (dib.IsEmpty() || !dib->IsStriped())
        return dib;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    ContiguousAllocationScope scope;
    CDIBRef out = factory->GetDIB(dib->GetWidth(), dib->GetHeight(), dib->GetBitCount(), 0, nullptr, nullptr,
                                  dib->GetHeader()->biCompression == kCompressionGrey16);
    if (out.IsEmpty())
        return out;
    for (int y = 0; y < dib->GetHeight(); ++y)
        std::memcpy(out->GetRow(y), dib->GetRow(y), std::size_t(out->GetStride()));
    out->AddUserFlags(dib->GetUserFlags());
    return out;
}

} // namespace pimage
