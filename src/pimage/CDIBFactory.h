#pragma once

#include "pimage/CDIB.h"

#include <QString>
#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace pimage {

struct DIBRegistration {
    CDIBRef dib;
    std::int64_t size;
};

// The process-wide allocator of images and registry of the memory blocks that
// live images occupy, so that images sharing one block (views) stay valid
// until the last of them goes.
class CDIBFactory {
public:
    CDIBFactory();
    ~CDIBFactory();

    CDIBRef GetDIB(int width, int height, int bitsPerPixel, int colors = 0, const RGBQUAD* table = nullptr,
                   void* bits = nullptr, bool grey16 = false, int userFlags = 0);
    CDIBRef GetDIBView(int width, int height, int bitsPerPixel, int colors, const RGBQUAD* table, bool grey16,
                       const CDIBRef& parent, std::ptrdiff_t offset);
    CDIBRef GetGreyDIB(int width, int height, void* bits = nullptr);
    CDIBRef GetDIBFromHeaderAndBits(std::vector<std::uint8_t> header, void* bits);
    CDIBRef CopyDIB(const CDIBRef& dib);
    CDIBRef Register(CDIB* dib);
    void Unregister(const void* address, std::int64_t size, const CDIB* dib = nullptr);
    QString ReportDIBs();

    bool StripsAllowed() const { return stripsAllowed_.load(); }
    void SetStripsAllowed(bool allowed) { stripsAllowed_.store(allowed); }

    // True when image is the one handle of its picture besides the
    // registry's, and the picture's rows are its own (no view, no borrowed
    // rows, no other image over its block): a filter may then change it in
    // place without anyone else seeing it.
    bool IsSoleHandle(const CDIBRef& image);
    // True when image is the one handle of its picture besides the
    // registry's, whoever owns its rows.
    bool IsOnlyHandle(const CDIBRef& image);

    // Registered images (for tests and the report).
    int RegistrationCount();
    // The bytes of the largest picture given its own memory since the
    // factory was made or the last reset, for tests: where a full-size
    // decode happened that should not have.
    std::int64_t LargestPictureBytes();
    void ResetLargestPicture();

    std::recursive_mutex& Lock() { return lock_; }

private:
    static bool sameGeometry(const CDIB& registered, int width, int height, int bitsPerPixel,
                             std::int64_t stride, bool grey16);
    CDIBRef findOrView(std::list<DIBRegistration>& list, int width, int height, int bitsPerPixel,
                       std::int64_t stride, bool grey16, int colors, const RGBQUAD* table);
    // Called with lock_ held.
    void noteNewBlock(std::int64_t bytes) { largestPicture_ = std::max(largestPicture_, bytes); }

    std::recursive_mutex lock_; // guards registry_, largestPicture_ and every handle count change
    std::map<const void*, std::list<DIBRegistration>> registry_;
    std::int64_t largestPicture_ = 0;
    std::atomic<bool> stripsAllowed_{false};
};

using CDIBFactoryHandle = std::shared_ptr<CDIBFactory>;

bool CreateDIBFactory();
bool DestroyDIBFactory();
CDIBFactoryHandle GetDIBFactoryHandle();

// Keeps the factory's strips setting off for a scope and puts it back.
class ContiguousAllocationScope {
public:
    ContiguousAllocationScope();
    ~ContiguousAllocationScope();
    ContiguousAllocationScope(const ContiguousAllocationScope&) = delete;
    ContiguousAllocationScope& operator=(const ContiguousAllocationScope&) = delete;

private:
    CDIBFactoryHandle factory_;
    bool saved_ = false;
};

CDIBRef MakeContiguousDIB(const CDIBRef& dib);

} // namespace pimage
