#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace develop {

// The OpenCL context, command queue and built programs the filters would
// share.  No OpenCL loader is bound on this platform, so the process never
// makes one: GetShared answers an empty holder, a holder made by hand is
// never initialised and builds no program, and every filter takes its CPU
// road.
class COpenCLContext {
public:
    using Program = void*; // an OpenCL program handle

    COpenCLContext() = default;
    virtual ~COpenCLContext();
    COpenCLContext(const COpenCLContext&) = delete;
    COpenCLContext& operator=(const COpenCLContext&) = delete;

    // The process's context: always empty here.
    static std::shared_ptr<COpenCLContext> GetShared();

    // The built program of that id; none without a usable, initialised
    // device (always, here).
    Program GetProgram(int id);
    // The device is used by one filter at a time; a busy device sends the
    // caller down its CPU road.
    bool TryLock() { return lock_.try_lock(); }
    void Unlock() { lock_.unlock(); }

    bool IsUsable() const { return Available && Initialised && Enabled; }

    int Available = 0;
    int Enabled = 0;
    int Initialised = 0;

private:
    std::mutex lock_;
    std::map<int, Program> programs_;
};

using COpenCLContextPtr = std::shared_ptr<COpenCLContext>;

inline COpenCLContextPtr GetSharedOpenCLContext()
{
    return COpenCLContext::GetShared();
}

inline bool HasUsableOpenCLContext()
{
    const COpenCLContextPtr context = GetSharedOpenCLContext();
    return context && context->IsUsable();
}

} // namespace develop
