#include "engine/JobFailure.h"

#include "engine/FfmpegSupport.h"

#include <cerrno>
#include <cstring>

namespace KerboVE {

bool IsNoSpaceReason(const std::string& reason)
{
    if (reason.empty())
        return false;
    // The reasons quote the system's text for the code, in the same
    // language as here: compare with that, not with English words.
    for (int code : {ENOSPC, EDQUOT, EFBIG}) {
        if (reason.find(ff::errorText(AVERROR(code))) != std::string::npos
            || reason.find(std::strerror(code)) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace KerboVE
