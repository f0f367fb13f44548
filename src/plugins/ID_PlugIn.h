#pragma once

#include "plugins/PlugIn.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <vector>

class IsolatedDecoderSession;

// Indexes of the decoder entries in bind order.
enum ID_Export {
    IDX_Init = 0,
    IDX_Free = 1,
    IDX_GetPlugInInfo = 2,
    IDX_OpenImage = 5,
    IDX_OpenImageW = 6,
    IDX_CloseImage = 7,
    IDX_GetImageInfo = 8,
    IDX_GetPageInfo = 9,
    IDX_IsAutoRotated = 10,
    IDX_PageDecode = 12,
    IDX_PageDecodeStart = 13,
    IDX_PageDecodeStep = 14,
    IDX_PageDecodeStop = 15,
    IDX_GetSupportedMetadata = 28,
    // Ours, after the historical entries: a foreign plug-in's IDP_GetColorProfile
    // is never called, as its arguments are not ours to guess.
    IDX_GetPageIccProfile = 29,
};

// Result codes of the decoder's image calls beyond the guarded-call ones.
constexpr std::int32_t kDecoderQuarantined = -7;
constexpr std::int32_t kDecoderOpenFault = -12;
constexpr std::int32_t kDecoderNotAvailable = -14;
constexpr std::int32_t kDecoderExportMissing = -4;

// An image decoder plug-in.  While an image of it is open its library stays
// loaded (an unload asked for meanwhile waits for the last close), and the
// decode journal names the file, so that a crash inside the decoder leads to
// the file's quarantine on the next start.
//
// An isolated decoder (the raw decoder, and any decoder that has faulted)
// opens each image in a helper process (IsolatedDecoderSession): a crash or
// a hang there fails the call, quarantines the file and leaves the program
// running.  A helper whose image closed cleanly waits for the next image
// (starting one costs more than many a decode); one that failed is never
// used again.
class ID_PlugIn : public PlugIn {
public:
    explicit ID_PlugIn(CPlugInManager* manager) : PlugIn(manager, PlugInKind::Decoder) {}
    ~ID_PlugIn() override;

    std::int32_t OpenImage(const ImageOpenRecord& request, std::uint64_t* handle);
    std::int32_t CloseImage(std::uint64_t handle);
    std::int32_t GetImageInfo(std::uint64_t handle, ImageInfoRecord* info);
    std::int32_t GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info);
    std::int32_t IsAutoRotated(std::uint64_t handle);
    std::int32_t PageDecode(std::uint64_t handle, const PageDecodeRequest* request, PageDecodeResult* result);
    std::int32_t PageDecodeStart(std::uint64_t handle, const PageDecodeRequest* request, DecodeStreamInfo* stream);
    std::int32_t PageDecodeStep(std::uint64_t handle, DecodeStepRecord* step);
    std::int32_t PageDecodeStop(std::uint64_t handle);
    // The page's embedded colour profile into *profile (empty: none, or a
    // decoder that reads none); kDecoderUnsupportedFeature with *statedSize
    // for one above the bound.
    std::int32_t GetPageIccProfile(std::uint64_t handle, std::uint32_t page, std::vector<std::uint8_t>* profile,
                                   std::uint64_t* statedSize);

    int OpenImageCount() const;

    bool IsIsolated() const { return isolated_.load(); }
    // Whether the image is open in a helper process, which holds its own
    // copy of the bytes (or maps the file).
    bool HoldsOwnBytes(std::uint64_t handle) const { return sessionOf(handle) != nullptr; }
    void SetIsolated(bool on) { isolated_.store(on); }
    // Why the last isolated call failed (empty when none has).
    QString LastIsolationFailure() const;
    // How many helpers this decoder started (for tests).
    int HelperStarts() const;

protected:
    std::int32_t ReadPlugInInfo() override;
    bool CanUnloadNow() const override;
    void OnFaulted() override;

private:
    std::int32_t callOpenImage(const ImageOpenRecord& request, std::uint64_t* handle, bool* faulted);
    std::int32_t openIsolated(const ImageOpenRecord& request, const QString& path, std::uint64_t* handle);
    std::shared_ptr<IsolatedDecoderSession> sessionOf(std::uint64_t handle) const;
    // An idle helper of this decoder, else a new one; null with the reason.
    std::shared_ptr<IsolatedDecoderSession> takeHelper(QString* why);
    // Keeps a helper whose image closed cleanly for the next image.
    void keepHelper(std::shared_ptr<IsolatedDecoderSession> session);
    // The failure of an isolated call: kept, traced, and the fault path
    // when the file made it.
    void isolationFailed(const std::shared_ptr<IsolatedDecoderSession>& session, const QString& what,
                         const QString& path);
    // A call on an isolated image; a failure of its helper takes the fault path once.
    template <typename Call>
    std::int32_t isolatedCall(std::uint64_t handle, const std::shared_ptr<IsolatedDecoderSession>& session, Call call);

    mutable std::mutex openMutex_; // guards open_, sessions_, nextIsolated_, isolationFailure_, idle_, live_, launching_, helperStarts_
    std::map<std::uint64_t, int> open_;    // open image handle to its journal id (0: none)
    std::map<std::uint64_t, std::shared_ptr<IsolatedDecoderSession>> sessions_; // the isolated ones among them
    std::uint64_t nextIsolated_ = 1;
    QString isolationFailure_;
    struct IdleHelper {
        std::shared_ptr<IsolatedDecoderSession> session;
        std::int64_t since; // on the monotonic clock, ms
    };
    std::vector<IdleHelper> idle_; // the helpers waiting for an image, oldest first
    // Every helper started and not yet ended (busy, idle or ending).
    std::vector<std::weak_ptr<IsolatedDecoderSession>> live_;
    int launching_ = 0; // helpers being started, not yet in live_
    std::condition_variable helperKept_; // a helper went back to idle_
    int helperStarts_ = 0;
    std::atomic<int> opening_{0};          // opens in progress
    std::atomic<bool> isolated_{false};
};
