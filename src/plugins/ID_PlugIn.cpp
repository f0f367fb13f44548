#include "plugins/ID_PlugIn.h"
#include "platform/Trace.h"

#include "plugins/CPlugInManager.h"
#include "plugins/IsolatedDecoderProtocol.h"
#include "plugins/IsolatedDecoderSession.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
// The handles of images open in a helper: never one a plug-in gives out in
// this process (a counter or an address of user space).
constexpr std::uint64_t kIsolatedHandleTag = std::uint64_t(0x4953) << 48;
// Idle helpers kept for the next images: enough for the decodes that run
// side by side; one idle longer than the bound is ended when the pool is
// next looked at.
constexpr std::size_t kMaxIdleHelpers = 4;
constexpr std::int64_t kIdleHelperMs = 60000;
// Helpers alive at once, busy or idle: each holds the last page it decoded
// (a 24-megapixel raw photo's is 192 MB) until the next one, and four of
// them beside the editor opening 100 different raw photos held 0.9 GB.  A
// helper fills a page in a fraction of the time the editor then takes to
// develop it, so two keep the decodes going.  An open that finds them all
// busy waits for one, at most this long, then starts one more.
constexpr int kMostHelpers = 2;
constexpr std::int64_t kMostHelperWaitMs = 10000;
} // namespace

ID_PlugIn::~ID_PlugIn()
{
    {
        // Images still open when the program ends are closed first; their
        // helpers end with their sessions.
        std::map<std::uint64_t, int> open;
        std::map<std::uint64_t, std::shared_ptr<IsolatedDecoderSession>> sessions;
        std::vector<IdleHelper> idle;
        {
            std::lock_guard<std::mutex> lock(openMutex_);
            open.swap(open_);
            sessions.swap(sessions_);
            idle.swap(idle_);
        }
        for (const auto& [handle, journalId] : open) {
            if (IsLoaded() && !sessions.count(handle))
                GuardedCall<IDP_CloseImageFn>(IDX_CloseImage, true, handle, handle);
            if (manager_)
                manager_->Journal().End(journalId);
        }
    }
    if (IsLoaded() && IsEnabled())
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
}

int ID_PlugIn::OpenImageCount() const
{
    std::lock_guard<std::mutex> lock(openMutex_);
    return int(open_.size());
}

bool ID_PlugIn::CanUnloadNow() const
{
    return OpenImageCount() == 0 && opening_.load() == 0;
}

std::int32_t ID_PlugIn::callOpenImage(const ImageOpenRecord& request, std::uint64_t* handle, bool* faulted)
{
    *faulted = false;
    std::shared_lock<std::shared_mutex> gate(callGate_);
    if (!loaded_.load())
        return kDecoderNotAvailable;
    void* wide = entries_[IDX_OpenImageW];
    void* narrow = entries_[IDX_OpenImage];
    if (!wide && !narrow)
        return kDecoderExportMissing;
    QByteArray name;
    ImageOpenRecordA copy{};
    if (!wide) {
        copy.flags = request.flags;
        if (request.name) {
            name = QString::fromUtf16(request.name).toUtf8();
            copy.name = name.constData();
        }
        copy.data = request.data;
        copy.dataSize = request.dataSize;
        copy.readBytes = request.readBytes;
        copy.source = request.source;
    }
    ++inFlight_;
    std::int32_t r = kDecoderOpenFault;
    auto call = [&] {
        return wide ? reinterpret_cast<IDP_OpenImageWFn>(wide)(&request, handle)
                    : reinterpret_cast<IDP_OpenImageFn>(narrow)(&copy, handle);
    };
    if (!GuardExceptions()) {
        r = call();
    } else {
        try {
            r = call();
        } catch (...) {
            platform::traceException(QStringLiteral("picture plug-in call"));
            *faulted = true;
        }
    }
    --inFlight_;
    return r;
}

QString ID_PlugIn::LastIsolationFailure() const
{
    std::lock_guard<std::mutex> lock(openMutex_);
    return isolationFailure_;
}

int ID_PlugIn::HelperStarts() const
{
    std::lock_guard<std::mutex> lock(openMutex_);
    return helperStarts_;
}

std::shared_ptr<IsolatedDecoderSession> ID_PlugIn::takeHelper(QString* why)
{
    const QString helperPath = manager_->DecoderHelperPath();
    const int timeoutMs = manager_->IsolatedCallTimeoutMs();
    std::vector<IdleHelper> ending; // ended outside the lock
    std::shared_ptr<IsolatedDecoderSession> session;
    const std::int64_t waitUntil = isolation::MonotonicMs() + kMostHelperWaitMs;
    for (;;) {
        std::unique_lock<std::mutex> lock(openMutex_);
        const std::int64_t now = isolation::MonotonicMs();
        // The newest first: the oldest are the ones to expire.
        while (!idle_.empty() && !session) {
            IdleHelper h = std::move(idle_.back());
            idle_.pop_back();
            // A helper of another program file or bound is not taken.
            if (h.session->HelperPath() == helperPath && h.session->TimeoutMs() == timeoutMs &&
                now - h.since < kIdleHelperMs && h.session->IsReusable())
                session = std::move(h.session);
            else
                ending.push_back(std::move(h));
        }
        for (auto it = idle_.begin(); it != idle_.end();)
            if (now - it->since >= kIdleHelperMs) {
                ending.push_back(std::move(*it));
                it = idle_.erase(it);
            } else {
                ++it;
            }
        if (session)
            return session;
        // The helpers of this decoder still alive: the ones ending here are
        // let go of first, outside the lock.
        live_.erase(std::remove_if(live_.begin(), live_.end(),
                                   [](const std::weak_ptr<IsolatedDecoderSession>& w) { return w.expired(); }),
                    live_.end());
        if (!ending.empty()) {
            lock.unlock();
            ending.clear();
            continue;
        }
        // A helper being started counts from here, so that opens side by
        // side do not each start one.
        if (int(live_.size()) + launching_ < kMostHelpers || now >= waitUntil) {
            ++launching_;
            break;
        }
        helperKept_.wait_for(lock, std::chrono::milliseconds(std::min<std::int64_t>(50, waitUntil - now)));
    }
    session = IsolatedDecoderSession::Launch(helperPath, Path(), *manager_->GetInitBlock(), timeoutMs, why);
    std::lock_guard<std::mutex> lock(openMutex_);
    --launching_;
    if (session) {
        ++helperStarts_;
        live_.push_back(session);
    }
    return session;
}

void ID_PlugIn::keepHelper(std::shared_ptr<IsolatedDecoderSession> session)
{
    if (!session || !manager_ || !session->IsReusable())
        return;
    IdleHelper h{std::move(session), isolation::MonotonicMs()};
    {
        std::lock_guard<std::mutex> lock(openMutex_);
        idle_.push_back(std::move(h));
        if (idle_.size() > kMaxIdleHelpers) {
            h = std::move(idle_.front()); // ended after the lock, with h
            idle_.erase(idle_.begin());
        }
    }
    helperKept_.notify_one();
}

void ID_PlugIn::isolationFailed(const std::shared_ptr<IsolatedDecoderSession>& session, const QString& what,
                                const QString& path)
{
    const QString why = session->FailureReason();
    {
        std::lock_guard<std::mutex> lock(openMutex_);
        isolationFailure_ = why;
    }
    platform::traceWarning(QStringLiteral("PIM: %1 failed %2 %3: %4")
                        .arg(FileName(), what, path.isEmpty() ? QStringLiteral("a picture in memory") : path, why));
}

void ID_PlugIn::OnFaulted()
{
    // Once faulted, never again in this process.
    if (!IsIsolated() && manager_)
        manager_->RememberIsolatedDecoder(FileName());
    SetIsolated(true);
}

std::shared_ptr<IsolatedDecoderSession> ID_PlugIn::sessionOf(std::uint64_t handle) const
{
    std::lock_guard<std::mutex> lock(openMutex_);
    const auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second;
}

template <typename Call>
std::int32_t ID_PlugIn::isolatedCall(std::uint64_t handle, const std::shared_ptr<IsolatedDecoderSession>& session,
                                     Call call)
{
    if (!IsEnabled() || session->Failed())
        return traits_.notAvailable;
    ++inFlight_;
    const std::int32_t r = call(*session);
    --inFlight_;
    if (!session->Failed())
        return r;
    isolationFailed(session, QStringLiteral("on"),
                    manager_ ? manager_->Quarantine().OpenImagePath(this, handle) : QString());
    // A file rewritten under the decoder is not taken to be damaged, nor
    // one whose helper was stopped from outside.
    if (session->FileAtFault() && !session->InputChanged())
        OnException(handle);
    return traits_.notAvailable;
}

std::int32_t ID_PlugIn::openIsolated(const ImageOpenRecord& request, const QString& path, std::uint64_t* handle)
{
    if (!manager_)
        return kDecoderNotAvailable;
    QString why;
    std::shared_ptr<IsolatedDecoderSession> session = takeHelper(&why);
    if (!session) {
        // Not the file's doing: nothing is quarantined.
        {
            std::lock_guard<std::mutex> lock(openMutex_);
            isolationFailure_ = why;
        }
        platform::traceWarning(QStringLiteral("PIM: %1 cannot decode %2: %3").arg(FileName(), path, why));
        return kDecoderNotAvailable;
    }
    ++inFlight_;
    const std::int32_t r = session->Open(request);
    --inFlight_;
    if (session->Failed()) {
        isolationFailed(session, QStringLiteral("opening"), path);
        if (session->FileAtFault() && !session->InputChanged())
            OnOpenException(path);
        return kDecoderOpenFault;
    }
    if (r != 0) {
        keepHelper(std::move(session)); // refusing a file leaves the helper as it was
        return r;
    }
    std::lock_guard<std::mutex> lock(openMutex_);
    *handle = kIsolatedHandleTag | nextIsolated_++;
    sessions_[*handle] = session;
    open_[*handle] = 0; // a crash cannot end the program: no journal entry
    return 0;
}

std::int32_t ID_PlugIn::OpenImage(const ImageOpenRecord& request, std::uint64_t* handle)
{
    const QString path = request.name ? QString::fromUtf16(request.name) : QString();
    if (manager_ && manager_->Quarantine().IsQuarantined(path))
        return kDecoderQuarantined;
    if (!IsEnabled() || (!IsLoaded() && Load() != PLR_OK))
        return kDecoderNotAvailable;
    if (IsIsolated() || (manager_ && manager_->Quarantine().IsSuspect(path))) {
        ++opening_;
        std::uint64_t h = 0;
        const std::int32_t r = openIsolated(request, path, &h);
        --opening_;
        if (r != 0) {
            if (unloadPending_.load() && CanUnloadNow())
                Unload();
            return r;
        }
        if (manager_)
            manager_->Quarantine().RegisterOpenImage(this, h, path);
        if (handle)
            *handle = h;
        return 0;
    }
    std::uint64_t h = 0;
    const int journalId =
        manager_ && FileQuarantine::IsFilePath(path) ? manager_->Journal().Begin(Path(), path) : 0;
    // Counted as open before the call, so that an unload meanwhile waits.
    ++opening_;
    bool faulted = false;
    std::int32_t r = callOpenImage(request, &h, &faulted);
    {
        std::lock_guard<std::mutex> lock(openMutex_);
        --opening_;
        if (r == 0 && !faulted && h != 0)
            open_[h] = journalId;
    }
    if (faulted) {
        if (manager_)
            manager_->Journal().End(journalId);
        OnOpenException(path);
        return kDecoderOpenFault;
    }
    if (r != 0 || h == 0) {
        if (manager_)
            manager_->Journal().End(journalId);
        if (unloadPending_.load() && CanUnloadNow())
            Unload();
        return r != 0 ? r : -1;
    }
    if (manager_)
        manager_->Quarantine().RegisterOpenImage(this, h, path);
    if (handle)
        *handle = h;
    return 0;
}

std::int32_t ID_PlugIn::CloseImage(std::uint64_t handle)
{
    int journalId = 0;
    bool known = false;
    std::shared_ptr<IsolatedDecoderSession> session;
    {
        std::lock_guard<std::mutex> lock(openMutex_);
        const auto it = open_.find(handle);
        if (it != open_.end()) {
            known = true;
            journalId = it->second;
        }
        if (const auto s = sessions_.find(handle); s != sessions_.end())
            session = s->second;
    }
    // Closing is allowed on a disabled decoder too: the plug-in frees what
    // it holds for the image before its library may go.
    std::int32_t r = kDecoderNotAvailable;
    if (session) {
        const bool failedBefore = session->Failed();
        if (!failedBefore)
            r = session->Close();
        if (!failedBefore && session->Failed()) {
            isolationFailed(session, QStringLiteral("closing"),
                            manager_ ? manager_->Quarantine().OpenImagePath(this, handle) : QString());
            if (session->FileAtFault())
                OnException(handle);
            r = kDecoderNotAvailable;
        }
        {
            std::lock_guard<std::mutex> lock(openMutex_);
            sessions_.erase(handle);
        }
        if (!session->Failed())
            keepHelper(std::move(session));
    } else if (known && IsLoaded()) {
        r = GuardedCall<IDP_CloseImageFn>(IDX_CloseImage, true, handle, handle);
    } else if (!known) {
        r = -2;
    }
    {
        std::lock_guard<std::mutex> lock(openMutex_);
        open_.erase(handle);
    }
    if (manager_) {
        manager_->Quarantine().ForgetOpenImage(this, handle);
        manager_->Journal().End(journalId);
    }
    if ((unloadPending_.load() || !IsEnabled()) && CanUnloadNow() && IsLoaded())
        Unload();
    return r;
}

std::int32_t ID_PlugIn::GetImageInfo(std::uint64_t handle, ImageInfoRecord* info)
{
    if (const auto s = sessionOf(handle))
        return isolatedCall(handle, s, [&](IsolatedDecoderSession& d) { return d.GetImageInfo(info); });
    return GuardedCall<IDP_GetImageInfoFn>(IDX_GetImageInfo, false, handle, handle, info);
}

std::int32_t ID_PlugIn::GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info)
{
    if (const auto s = sessionOf(handle))
        return isolatedCall(handle, s, [&](IsolatedDecoderSession& d) { return d.GetPageInfo(page, info); });
    return GuardedCall<IDP_GetPageInfoFn>(IDX_GetPageInfo, false, handle, handle, page, info);
}

std::int32_t ID_PlugIn::IsAutoRotated(std::uint64_t handle)
{
    if (const auto s = sessionOf(handle)) {
        const std::int32_t r = isolatedCall(handle, s, [](IsolatedDecoderSession& d) { return d.IsAutoRotated(); });
        return r == kDecoderExportMissing ? -1 : r;
    }
    if (!EntryPoint(IDX_IsAutoRotated) && (IsLoaded() || !IsEnabled()))
        return -1;
    const std::int32_t r = GuardedCall<IDP_IsAutoRotatedFn>(IDX_IsAutoRotated, false, handle, handle);
    return r == kDecoderExportMissing ? -1 : r;
}

std::int32_t ID_PlugIn::PageDecode(std::uint64_t handle, const PageDecodeRequest* request, PageDecodeResult* result)
{
    if (const auto s = sessionOf(handle))
        return isolatedCall(handle, s, [&](IsolatedDecoderSession& d) { return d.PageDecode(request, result); });
    return GuardedCall<IDP_PageDecodeFn>(IDX_PageDecode, false, handle, handle, request, result);
}

std::int32_t ID_PlugIn::PageDecodeStart(std::uint64_t handle, const PageDecodeRequest* request,
                                        DecodeStreamInfo* stream)
{
    if (const auto s = sessionOf(handle))
        return isolatedCall(handle, s, [&](IsolatedDecoderSession& d) { return d.PageDecodeStart(request, stream); });
    return GuardedCall<IDP_PageDecodeStartFn>(IDX_PageDecodeStart, false, handle, handle, request, stream);
}

std::int32_t ID_PlugIn::PageDecodeStep(std::uint64_t handle, DecodeStepRecord* step)
{
    if (const auto s = sessionOf(handle))
        return isolatedCall(handle, s, [&](IsolatedDecoderSession& d) { return d.PageDecodeStep(step); });
    return GuardedCall<IDP_PageDecodeStepFn>(IDX_PageDecodeStep, false, handle, handle, step);
}

std::int32_t ID_PlugIn::PageDecodeStop(std::uint64_t handle)
{
    if (const auto s = sessionOf(handle))
        return isolatedCall(handle, s, [](IsolatedDecoderSession& d) { return d.PageDecodeStop(); });
    return GuardedCall<IDP_PageDecodeStopFn>(IDX_PageDecodeStop, false, handle, handle);
}

std::int32_t ID_PlugIn::GetPageIccProfile(std::uint64_t handle, std::uint32_t page,
                                         std::vector<std::uint8_t>* profile, std::uint64_t* statedSize)
{
    profile->clear();
    *statedSize = 0;
    std::int32_t r = 0;
    if (const auto s = sessionOf(handle)) {
        r = isolatedCall(handle, s,
                         [&](IsolatedDecoderSession& d) { return d.GetPageIccProfile(page, profile, statedSize); });
    } else {
        void* bytes = nullptr;
        std::uint64_t size = 0;
        r = GuardedCall<IDP_GetPageIccProfileFn>(IDX_GetPageIccProfile, false, handle, handle, page, &bytes, &size);
        // The block is the host's whatever the answer; a size past the bound
        // is not believed, whatever the block holds.
        if (r == 0 && bytes && size > 0 && size <= kMaxColourProfileBytes)
            profile->assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
        else if (r == 0 && size > kMaxColourProfileBytes)
            r = kDecoderUnsupportedFeature;
        std::free(bytes);
        *statedSize = size;
    }
    // A decoder that reads no profiles says so by lacking the entry.
    if (r == kDecoderExportMissing) {
        profile->clear();
        return 0;
    }
    if (r != 0)
        profile->clear();
    return r;
}

std::int32_t ID_PlugIn::ReadPlugInInfo()
{
    const void* record = nullptr;
    std::int32_t r = GuardedCall<PlugInGetInfoFn>(IDX_GetPlugInInfo, true, 0, &record);
    if (record && !CopyInfo(record))
        return -1;
    if (r != 0)
        return r;
    auto current = Info();
    if (!current || current->formats.empty())
        return 0;
    auto info = std::make_shared<PlugInInfoCopy>(*current);
    for (FormatEntryCopy& e : info->formats) {
        if (!EntryPoint(IDX_GetSupportedMetadata))
            break;
        std::int32_t count = 0;
        const void* items = nullptr;
        r = GuardedCall<IDP_GetSupportedMetadataFn>(IDX_GetSupportedMetadata, true, 0, e.formatId, &count, &items);
        if (r != 0)
            return r;
        if (count > 0 && count <= kMaxMetadataItems && items) {
            e.supportedMetadata.resize(size_t(count));
            std::memcpy(e.supportedMetadata.data(), items, size_t(count) * 16);
        }
    }
    SetInfo(info);
    return 0;
}
