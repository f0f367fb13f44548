#pragma once

#include "pimage/CDIB.h"

#include <memory>

namespace pimage {

// A layer's picture with one cached 8-bit display version, made on the
// first request that needs it and dropped whenever the picture is set
// again.  No lock of its own: the owning layer calls it under its lock.
class CDIBAndCachedVersions {
public:
    CDIBAndCachedVersions() = default;
    virtual ~CDIBAndCachedVersions() = default;
    CDIBAndCachedVersions(const CDIBAndCachedVersions&) = delete;
    CDIBAndCachedVersions& operator=(const CDIBAndCachedVersions&) = delete;

    // The picture, or with wanted non-zero and a 64-bit or 16-bit grey
    // picture its BGRA 32-bit display version (empty when the conversion
    // failed; the next call tries again).
    CDIBRef GetDisplayDIB(int wanted);
    // Replaces the picture; the display version goes, even for the same
    // picture.  The owned object goes with a different picture or drop set.
    void SetDIB(CDIBRef picture, int drop);

    const CDIBRef& GetDIB() const { return picture_; }
    // The object a layer may leave in the owner's care (deleted with the
    // picture's change); for tests, whether one is held.
    void SetOwnedObject(std::unique_ptr<struct CDIBOwnedObject> object);
    bool HasOwnedObject() const { return owned_ != nullptr; }
    int ConversionCount() const { return conversions_; }

private:
    CDIBRef picture_;
    CDIBRef display_;
    CDIBRef extra_[2];
    std::unique_ptr<struct CDIBOwnedObject> owned_;
    int conversions_ = 0;
};

struct CDIBOwnedObject {
    virtual ~CDIBOwnedObject() = default;
};

} // namespace pimage
