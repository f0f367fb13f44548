#pragma once

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"
#include "engine/KerboVEOptions.h"
#include "engine/StillPictureDecode.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace KerboVE {

// What a timeline player's fetch hands over. The record owns a reference
// to each sample it carries; a caller that wants a sample beyond the
// record's life keeps its own KerboVERef.
struct KerboVEPlayRecord {
    // Video: one picture per engine layer (null where the layer shows
    // nothing). Audio: the block is the first entry.
    std::vector<KerboVERef<KerboVEMediaSample>> samples;
    // Video: the layers' masks at the same indexes (null: no mask).
    std::vector<KerboVERef<KerboVEMediaSample>> masks;
    double time = 0;
    // Video: layers that had a picture at the time which could not be
    // made (a file missing or broken, a decode interrupted): drawn empty.
    int missing = 0;
};

// Plays a layered timeline: pictures per layer and the mix of its sound,
// from any time. One video fetch and one audio fetch may run at the same
// time on two threads; seek, open and close are exclusive and interrupt
// fetches in progress. Any other mix of calls is serialised.
class KerboVEPlayer : public KerboVEObject {
public:
    virtual void Close() = 0;
    // The player keeps a reference to the option.
    virtual bool OpenComposition(KerboVELayerPlayOption* option) = 0;
    // The next frame is the frame at t, the next block starts at the
    // sample nearest t. False for times outside [0, end) and when nothing
    // is open.
    virtual bool Seek(double seconds) = 0;
    // Frame k after a seek to t is at t + k / fps. False at the end, when
    // nothing is open, when the call was interrupted or when a layer's
    // picture did not come in time (the same frame comes next).
    virtual bool NextVideoFrame(KerboVEPlayRecord* record) = 0;
    // As NextVideoFrame, but a fetch that waits for the layers' pictures
    // gives up (false, the same frame comes next) once `giveUp` says so: a
    // stop or a seek of the caller's ends the very wait its fetch sits in.
    // The player asks it under a lock of its own each time its wait wakes,
    // so it reads atomics only; a caller that changed what it reads calls
    // WakeVideoFetches.
    virtual bool NextVideoFrameUnless(KerboVEPlayRecord* record, const std::function<bool()>& giveUp)
    {
        (void)giveUp;
        return NextVideoFrame(record);
    }
    // Has a waiting video fetch ask its giveUp again; waits for nothing.
    virtual void WakeVideoFetches() {}
    // Video fetches that gave up because their caller said so.
    virtual std::uint64_t FetchesGivenUp() const { return 0; }
    // S16LE stereo 44.1 kHz blocks that follow each other without a gap;
    // the record's time is the block's first sample.
    virtual bool NextAudioBlock(KerboVEPlayRecord* record) = 0;
    // Nothing comes at or after this time (0 or less: the option's
    // duration).
    virtual void SetPlayLength(double seconds) = 0;
    // Playing stopped for now: what helps only a play going on (decoders
    // of ended cuts kept for a later cut of their files) is let go; the
    // position stays.
    virtual void Rest() {}
    // Frames decoded ahead of the caller and held for it, over all layers.
    virtual std::size_t FramesAhead() const { return 0; }
    // Layer pictures the player started decoding (ahead, or opening the
    // clip after a cut), since it was made.
    virtual std::uint64_t DecodesStarted() const { return 0; }
    // Every layer's threads have looked at the player since its last call
    // and wait with nothing to decode.
    virtual bool DecodingSettled() const { return true; }
    // Times a layer waited out its rest time with nothing asked of it;
    // counted once what a resting player lets go then has gone.
    virtual std::uint64_t RestWaitsEnded() const { return 0; }
    // Video fetches that gave up waiting for a layer's picture.
    virtual std::uint64_t FetchesTimedOut() const { return 0; }
    // Decoders a cut took over from an ended cut of a file alike since the
    // composition opened, and those kept now for the cuts to come (see
    // DecoderShelf).
    virtual std::uint64_t DecodersReused() const { return 0; }
    virtual std::size_t DecodersKept() const { return 0; }
    // A caller that fell behind leaves frames out before they are decoded:
    // the next frame is the first at or after `seconds` (and before the
    // end), as if it had been taken in turn.  The frames left out.
    virtual std::int64_t SkipVideoFramesBefore(double /*seconds*/) { return 0; }
};

// What a single-file player's fetch hands over (owning, as above).
struct KerboVESampleRecord {
    KerboVERef<KerboVEMediaSample> sample;
    double time = 0;
};

// Plays one media file for the clip player and the hover previews: frames
// at the option's rate, fitted into its box after its rotation, and the
// sound in S16 stereo 44.1 kHz blocks. The video and the audio fetch may
// run at the same time; everything else is serialised.
class KerboVESinglePlayer : public KerboVEObject {
public:
    // False when the file cannot be opened or has none of the selected
    // streams. The option is read, not kept.
    virtual bool Open(KerboVESinglePlayOption* option) = 0;
    virtual void Close() = 0;
    virtual bool Seek(double seconds) = 0;
    virtual bool NextVideoSample(KerboVESampleRecord* record) = 0;
    virtual bool NextAudioSample(KerboVESampleRecord* record) = 0;
    // Ends decoding and lets go of the file (as Close).
    virtual void Stop() = 0;
};

// How long a timeline player's threads wait.  A resting player's layers
// keep their decoders and the frames they decoded ahead for `rest`; a
// video fetch waits at most `fetch` for every layer's picture, and then
// fails (the same frame comes next).
struct TimelinePlayerTimes {
    std::chrono::milliseconds rest{3000};
    std::chrono::milliseconds fetch{20000};
    // The least a video frame's decode is reckoned to take when the player
    // weighs whether a cut's first frame can be decoded before the play
    // reaches it (0: what the layers' decodes take; a test stands a slow
    // machine in with it).
    std::chrono::milliseconds leastFrameCost{0};
};

// Made by the engine instances (IKerboVideoEngine::GetPlayer and
// CreatePlayer); these make free-standing ones (one reference each).  A
// timeline player given a still decode reads its photos through it (see
// StillPictureDecode), as the program's preview does.
KerboVEPlayer* CreateTimelinePlayer(StillPictureDecode stillDecode = {}, TimelinePlayerTimes times = {});
KerboVESinglePlayer* CreateSinglePlayer();

} // namespace KerboVE
