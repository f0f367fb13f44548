#pragma once

#include "engine/FfmpegSupport.h"

#include <cstdint>

namespace KerboVE {

// Turns decoded frames that the scaler cannot show rightly into SDR BT.709
// pictures in limited range (kPlaneColour), as libavfilter's zscale and
// tonemap filters do it: those of a PQ stream through linear light, BT.709
// primaries and the tone map; those of an HLG stream with its reference
// white at SDR white (BT.2408), as phones show them; those of wider
// primaries (BT.2020, DCI-P3) into BT.709's.  Scaled to the size asked for
// on the way (a small picture costs a small graph).  Built on the first
// frame and again when the frames or the size change.  One thread at a time.
class ColourGraph {
public:
    // threads: the graph's slice threads (colourGraphThreads).
    explicit ColourGraph(int threads);
    // Whether a frame needs the graph: an HDR transfer or wide primaries.
    static bool needed(const AVFrame* frame);
    // The frame as 8-bit 4:2:0 at w x h (4:4:4 where either is odd), then
    // turned clockwise by
    // rotation (0/90/180/270: a 90 gives h x w), valid until the next call;
    // null (the reason in *error) when the filters refuse it. The small
    // converted planes are turned as they are, as the usual command turns
    // a clip's decoded ones before its conversion: their chroma then lies
    // where the command's turn has it. Converted and turned after as a
    // picture, a portrait HLG clip came out 6 dB and more away from the
    // command's, the chroma's half-sample shift magnified by the
    // BT.2020-to-BT.709 mix.
    const AVFrame* map(const AVFrame* frame, int w, int h, int rotation, std::string* error);
    // About what the graph holds in frames (an HDR one's floating-point
    // pictures).
    std::int64_t bytes() const;
    // The size the graph converts to (0 x 0 before the first frame).
    int outputWidth() const { return graph_ ? outW_ : 0; }
    int outputHeight() const { return graph_ ? outH_ : 0; }

private:
    bool build(const AVFrame* frame, int w, int h, int rotation, std::string* error);

    ff::FilterGraphPtr graph_;
    AVFilterContext* in_ = nullptr;
    AVFilterContext* out_ = nullptr;
    ff::FramePtr mapped_;
    int inW_ = 0, inH_ = 0, inFormat_ = -1, outW_ = 0, outH_ = 0, rotation_ = 0;
    int trc_ = -1, primaries_ = -1, matrix_ = -1, range_ = -1;
    bool hdr_ = false;
    int threads_ = 1;
    std::int64_t pts_ = 0;
};

} // namespace KerboVE
