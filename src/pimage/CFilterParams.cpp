/*
 * Resets and compares the fields that filter parameter classes share.
 */
#include "pimage/CFilterParams.h"

#include <cstring>

namespace pimage {

namespace {
// The base part of a default object, without its virtual table.
struct BaseDefaults : CFilterParams {
    // Present only because the base is abstract and Reset needs an object to copy from.
    CFilterParams* Clone() const override { return nullptr; }
};
} // namespace

void CFilterParams::Reset()
{
    const BaseDefaults defaults;
    // The qualified call assigns the base fields alone, so a subclass object keeps its own.
    CFilterParams::operator=(defaults);
}

bool CFilterParams::BaseFieldsEqual(const CFilterParams& o) const
{
    return multithreaded == o.multithreaded && convertFormat == o.convertFormat && destination == o.destination
           && bandFirstRow == o.bandFirstRow && bandEndRow == o.bandEndRow && progressCallback == o.progressCallback
           && progressContext == o.progressContext && progressStart == o.progressStart
           && progressEnd == o.progressEnd && reservedFlag == o.reservedFlag && inPlace == o.inPlace
           && scale == o.scale && reservedValue == o.reservedValue;
}

bool CFilterParams::IsEqual(const CFilterParams* other) const
{
    return other && BaseFieldsEqual(*other);
}

bool Equal4Bytes(const void* a, const void* b)
{
    // Compares bits, not values: as floats, 0.0 and -0.0 differ here. Both pointers need four
    // readable bytes.
    return std::memcmp(a, b, 4) == 0;
}

} // namespace pimage
