#pragma once

#include "plugins/PlugInAbi.h"
#include "plugins/RawInfoBlock.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// A decoder plug-in running in a helper process of its own (the picture
// decoder helper beside the programs), so that a crash or a hang inside the
// decoder ends only that process.  It works on one image at a time: Open,
// the calls of the decoder's image entries, Close, and then the next image
// in the same process.  Each call waits for the helper's answer at most the
// time bound.  When the helper crashes, overruns the bound, answers
// nonsense or is stopped from outside, the call fails, Failed() turns true
// with the reason, and every later call fails at once: the next image needs
// a new helper.  The helper runs in a process group of its own (a Ctrl+C or
// a logout's signal to the editor's group does not reach it) and ends with
// the editor.  One call at a time; the destructor ends the helper.
class IsolatedDecoderSession {
public:
    // A helper running the plug-in, initialised with the block; null with
    // the reason when it cannot be started.
    static std::unique_ptr<IsolatedDecoderSession> Launch(const QString& helperPath, const QString& plugInPath,
                                                          const PlugInInitBlock& block, int timeoutMs, QString* reason);
    ~IsolatedDecoderSession();
    IsolatedDecoderSession(const IsolatedDecoderSession&) = delete;
    IsolatedDecoderSession& operator=(const IsolatedDecoderSession&) = delete;

    std::int32_t Open(const ImageOpenRecord& request);
    std::int32_t GetImageInfo(ImageInfoRecord* info);
    std::int32_t GetPageInfo(std::uint32_t page, PageInfoRecord* info);
    std::int32_t IsAutoRotated();
    // The page comes back mapped where the helper decoded it (a block of
    // MappedPageBlocks, which the host adopts or frees as it does a
    // plug-in's); its raw information stays valid until the next call.
    // Once every page it shared is let go of here, the helper may decode
    // the next one into the last one's block.
    std::int32_t PageDecode(const PageDecodeRequest* request, PageDecodeResult* result);
    std::int32_t PageDecodeStart(const PageDecodeRequest* request, DecodeStreamInfo* stream);
    // The step's bytes stay valid until the next call.
    std::int32_t PageDecodeStep(DecodeStepRecord* step);
    std::int32_t PageDecodeStop();
    // The page's colour profile, as ID_PlugIn::GetPageIccProfile gives it.
    std::int32_t GetPageIccProfile(std::uint32_t page, std::vector<std::uint8_t>* profile, std::uint64_t* statedSize);
    // Closes the image and waits for the helper to have freed it; a
    // failure on the way is the closed image's.  The helper then takes the
    // next Open.
    std::int32_t Close();

    // Running, with no image open and nothing unread: may take an image.
    bool IsReusable();
    // The helper crashed, hung or broke the protocol.
    bool Failed() const;
    // Whether the failure is the image's doing: a fault signal of the
    // helper's own, an exception out of the plug-in, a nonsense answer, an
    // unexpected exit or the time bound; not a signal that stopped it from
    // outside (a kill, a logout's SIGTERM), nor a helper that never started.
    bool FileAtFault() const;
    // The file the helper maps changed since it was opened (a crash then
    // may be the change's doing, not the file's).
    bool InputChanged() const;
    QString FailureReason() const;
    // What it was started with.
    const QString& HelperPath() const { return helperPath_; }
    int TimeoutMs() const { return timeoutMs_; }

    // What a failed call returns.
    static constexpr std::int32_t kFailed = -14;

private:
    IsolatedDecoderSession(pid_t pid, int socket, int timeoutMs, const QString& helperPath);
    // One request and its answer; kFailed when the helper failed.
    std::int32_t exchange(std::uint32_t op, const std::vector<std::uint8_t>& payload, int fd,
                          std::vector<std::uint8_t>* reply, int* replyFd);
    void fail(const QString& why, bool kill, bool atFault);
    std::int32_t malformed();
    void reap(int waitMs);
    void forgetInput();

    mutable std::mutex mutex_; // one call at a time; guards everything below
    pid_t pid_ = -1;
    int socket_ = -1;
    const int timeoutMs_;
    const QString helperPath_;
    bool failed_ = false;
    bool atFault_ = false;
    bool killedHere_ = false; // this side ended the helper (the bound, a broken protocol)
    bool imageOpen_ = false;
    QString reason_;
    // What the last page decode handed back.
    RawInfoBlock rawBlock_{};
    develop::RawSensorInfo sensor_;
    std::u16string rawSettings_;
    std::vector<std::uint8_t> stepBytes_;
    int inputFd_ = -1; // the file the helper maps, when it maps the file
    // The pages of this helper mapped here; shared with their holders,
    // which may outlive the session.
    std::shared_ptr<std::atomic<int>> pagesMapped_ = std::make_shared<std::atomic<int>>(0);
    struct stat inputStat_ {};
};
