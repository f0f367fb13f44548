#include "develop/filters/SharedOpenCLContext.h"

namespace develop {

COpenCLContext::~COpenCLContext()
{
    // Nothing was made, so there is nothing to release; the programs would
    // go with their context.
    std::lock_guard<std::mutex> hold(lock_);
    programs_.clear();
}

std::shared_ptr<COpenCLContext> COpenCLContext::GetShared()
{
    return nullptr;
}

COpenCLContext::Program COpenCLContext::GetProgram(int id)
{
    if (!Available || !Initialised)
        return nullptr;
    const auto found = programs_.find(id);
    // Without a bound OpenCL library no program is ever built.
    return found == programs_.end() ? nullptr : found->second;
}

} // namespace develop
