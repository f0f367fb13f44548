#pragma once

#include "pimage/CDIB.h"

#include <cstdint>

namespace pimage {

// Progress and cancel callback of a filter run: (context, done, total); a
// zero answer asks the filter to stop, and the filter then returns an empty
// image.
using FilterProgressCallback = int (*)(void* context, std::uint32_t done, std::uint32_t total);

// The base of every filter parameter object.  The fields are what every
// filter run shares, whatever the filter; subclasses add their own fields
// and compare and clone themselves.  Fields are public: callers set them
// directly after construction.
class CFilterParams {
public:
    CFilterParams() = default;
    CFilterParams(const CFilterParams& other) = default;
    CFilterParams& operator=(const CFilterParams& other) = default;
    virtual ~CFilterParams() = default;

    // Puts the base fields back to their defaults (releasing destination);
    // subclass fields are left as they are.
    virtual void Reset();
    // The base compares the base fields exactly, destination by identity.
    // Subclasses compare only their own fields, and give false for an
    // object of another class.
    virtual bool IsEqual(const CFilterParams* other) const;
    // A new object of the same class owned by the caller; null when memory
    // runs out.
    virtual CFilterParams* Clone() const = 0;

    int multithreaded = 1;
    int convertFormat = 1;
    // Set only on the copies the apply driver hands to bands that share one
    // output: the filter writes rows bandFirstRow .. bandEndRow - 1 into it.
    CDIBRef destination;
    int bandFirstRow = 0;
    int bandEndRow = 0;
    FilterProgressCallback progressCallback = nullptr;
    void* progressContext = nullptr;
    double progressStart = 0.0;
    double progressEnd = 1.0;
    int reservedFlag = 0;
    int inPlace = 0;
    float scale = 1.0f;
    int reservedValue = 0;

protected:
    bool BaseFieldsEqual(const CFilterParams& other) const;
};

// Clone for a class C with a copy constructor: null instead of a throw when
// memory runs out.
template <typename C>
CFilterParams* CloneFilterParams(const C& object)
{
    try {
        return new C(object);
    } catch (...) {
        return nullptr;
    }
}

bool Equal4Bytes(const void* a, const void* b);

} // namespace pimage
