#pragma once

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"
#include "engine/KerboVEPlayer.h"
#include "pimage/CDIB.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CMoMultiLayerManager;

// One picture of a decoded timeline frame: the engine layer it belongs to
// (the layer stack's container index), its colour picture in 32 or 64
// bits and its 8-bit grey mask (either may be empty).
struct PreviewLayerImage {
    int index = -1;
    pimage::CDIBRef image;
    pimage::CDIBRef mask;
};
struct PreviewFrame {
    double time = 0;
    std::vector<PreviewLayerImage> layers;
    int missing = 0; // layers drawn empty: their picture could not be made
};

// The preview's way to the engine's timeline player, made once at
// start-up.  Frame fetches are serialised by the frame mutex, audio
// fetches by the sample mutex, and a seek takes both (frame first), so one
// frame and one audio fetch may run at once but never beside a seek.  A
// fetch holds the frame mutex while the player decodes: the calls the UI
// thread makes (SetPlayLength, Rest, Suspend, Resume) never wait for it,
// but are handed over and made by whoever holds the mutex next, on its way
// out.
class CPreviewEngineHolder {
public:
    // The player may be null (no preview engine): every call then fails.
    explicit CPreviewEngineHolder(KerboVE::KerboVERef<KerboVE::KerboVEPlayer> player);
    ~CPreviewEngineHolder();
    CPreviewEngineHolder(const CPreviewEngineHolder&) = delete;
    CPreviewEngineHolder& operator=(const CPreviewEngineHolder&) = delete;

    // The next decoded frame, pictures converted once here (colour to the
    // nearer of 32 and 64 bits, masks to 8-bit grey); false at the end,
    // without a player, or when nothing came.
    // A fetch whose giveUp says so while it waits for the layers' pictures
    // fails at once (see KerboVEPlayer::NextVideoFrameUnless).
    bool FetchFrame(PreviewFrame* frame, const std::function<bool()>& giveUp = {});
    // Has a fetch waiting for the layers' pictures ask its giveUp again;
    // takes none of the holder's mutexes, so it never waits for a fetch.
    void WakeFetches();
    // See KerboVEPlayer::SkipVideoFramesBefore: the frames left out.
    std::int64_t SkipFramesBefore(double seconds);
    // The next mixed sound block as a reference of the caller's own, taken
    // while the sample mutex is held so the engine cannot recycle it first.
    bool FetchAudioSample(KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>* sample);
    bool Seek(double seconds);
    // Exclusive, as a seek: a new composition or none.
    bool OpenComposition(KerboVE::KerboVELayerPlayOption* option);
    // Both apply before the next fetch, seek or open, or at once when
    // none is in progress.
    void SetPlayLength(double seconds);
    // See KerboVEPlayer::Rest.
    void Rest();
    void Close();
    // While a produce runs the preview shows nothing new, and its player's
    // open decoders and the pictures it decoded ahead (at 4K some 250 MB)
    // only add to the produce's peak: Suspend closes the player, fetches
    // and seeks then fail, and a composition opened meanwhile is kept for
    // Resume, which opens the composition again at the frame the player
    // had reached.  Either returns at once: from then on no fetch or seek
    // reaches the player while suspended, and the player is closed (or
    // opened again) by the fetch in progress when it ends, or by the next.
    void Suspend();
    void Resume();
    // The state last asked for.
    bool IsSuspended() const { return suspendAsked_.load(); }

    KerboVE::KerboVEPlayer* GetPlayer() const { return player_.get(); }
    void SetLayerManager(std::shared_ptr<CMoMultiLayerManager> manager);
    std::shared_ptr<CMoMultiLayerManager> GetLayerManager() const;

    // The application's produce-in-progress flag, read without a lock by
    // the preview.
    bool IsProduceRunning() const { return produceRunning_.load(); }
    void SetProduceRunning(bool running) { produceRunning_.store(running); }

private:
    // The calls handed over, made while the frame mutex is free of a
    // fetch: by the caller when it is, by its holder when it lets go.
    void makeHandedOverCalls();
    // Under frameMutex_; under sampleMutex_ as well when samplesHeld, or
    // the suspend or resume asked for stays handed over.
    void makeHandedOverCallsLocked(bool samplesHeld = false);
    // Under both mutexes: the suspend or resume asked for, if any.
    void applySuspendLocked();
    void suspendLocked();
    void resumeLocked();

    KerboVE::KerboVERef<KerboVE::KerboVEPlayer> player_;
    mutable std::mutex frameMutex_; // serialises frame fetches, seeks, opens; guards the fields below
    std::mutex sampleMutex_;        // serialises audio fetches, seeks, opens
    // The composition open (or to open on Resume), the last seek and the
    // frames fetched since: where the player stands.  suspended_ is
    // written under both mutexes, so either is enough to read it.
    KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption> option_;
    double seekedTo_ = 0;
    bool seeked_ = false;
    std::int64_t fetchedSinceSeek_ = 0;
    bool suspended_ = false;
    mutable std::mutex managerMutex_; // guards manager_
    std::shared_ptr<CMoMultiLayerManager> manager_;
    std::atomic<bool> produceRunning_{false};
    std::mutex handedMutex_; // guards the two calls below, never held across a player call
    std::optional<double> playLength_;
    bool rest_ = false;
    std::optional<bool> suspend_; // true: suspend, false: resume
    // What Suspend and Resume asked for last; a fetch or seek that finds it
    // set fails, whether or not the player was closed yet.
    std::atomic<bool> suspendAsked_{false};
};
