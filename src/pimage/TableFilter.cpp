/*
 * Asks the DIB factory for a new image modelled on a filter's source.
 */
#include "pimage/TableFilter.h"

#include "pimage/CDIBFactory.h"

namespace pimage {

CDIBRef CTableFilter::MakeLike(const CDIBRef& source)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    // The Grey16 mark sits in the header's compression field, so the checks above must include the
    // header.
    return factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(), source->GetColorCount(),
                           source->GetColorTable(), nullptr,
                           source->GetHeader()->biCompression == kCompressionGrey16);
}

} // namespace pimage
