#pragma once

#include <memory>

namespace develop {

// The OpenCL context the develop filters would share.  No OpenCL loader is
// bound on this platform, so there is never a context: every filter's
// OpenCL road is skipped and its CPU road gives the result.
class COpenCLContext {
public:
    virtual ~COpenCLContext() = default;
    virtual bool IsUsable() const = 0;
};

using COpenCLContextPtr = std::shared_ptr<COpenCLContext>;

// Always empty (see above).
inline COpenCLContextPtr GetSharedOpenCLContext()
{
    return nullptr;
}

inline bool HasUsableOpenCLContext()
{
    const COpenCLContextPtr context = GetSharedOpenCLContext();
    return context && context->IsUsable();
}

} // namespace develop
