#pragma once

#include "plugins/PlugInAbi.h"
#include "plugins/RawInfoBlock.h"

#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// One image of a decoder plug-in opened in a helper process of its own
// (the picture decoder helper beside the programs), so that a crash or a
// hang inside the decoder ends only that process.  The calls are those of
// the decoder's image entries; each waits for the helper's answer at most
// the time bound.  When the helper crashes, overruns the bound or answers
// nonsense, the call fails, Failed() turns true with the reason, and every
// later call fails at once.  One call at a time; the destructor ends the
// helper.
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
    std::int32_t PageDecode(const PageDecodeRequest* request, PageDecodeResult* result);
    std::int32_t PageDecodeStart(const PageDecodeRequest* request, DecodeStreamInfo* stream);
    // The step's bytes stay valid until the next call.
    std::int32_t PageDecodeStep(DecodeStepRecord* step);
    std::int32_t PageDecodeStop();
    // Asks the helper to end, without waiting for it.
    std::int32_t Close();

    // The helper crashed, hung or broke the protocol.
    bool Failed() const;
    // The file the helper maps changed since it was opened (a crash then
    // may be the change's doing, not the file's).
    bool InputChanged() const;
    QString FailureReason() const;

    // What a failed call returns.
    static constexpr std::int32_t kFailed = -14;

private:
    IsolatedDecoderSession(pid_t pid, int socket, int timeoutMs);
    // One request and its answer; kFailed when the helper failed.
    std::int32_t exchange(std::uint32_t op, const std::vector<std::uint8_t>& payload, int fd,
                          std::vector<std::uint8_t>* reply, int* replyFd);
    void fail(const QString& why, bool kill);
    std::int32_t malformed();
    void reap(int waitMs);

    mutable std::mutex mutex_; // one call at a time; guards everything below
    pid_t pid_ = -1;
    int socket_ = -1;
    int timeoutMs_;
    bool failed_ = false;
    QString reason_;
    // What the last page decode handed back.
    RawInfoBlock rawBlock_{};
    develop::RawSensorInfo sensor_;
    std::u16string rawSettings_;
    std::vector<std::uint8_t> stepBytes_;
    int inputFd_ = -1; // the file the helper maps, when it maps the file
    struct stat inputStat_ {};
};
