#pragma once

#include "engine/FfmpegSupport.h"

#include <cstdint>

namespace KerboVE {

// Turns decoded frames that the scaler cannot show rightly into SDR BT.709
// pictures in limited range (kPlaneColour), as libavfilter's zscale and
// tonemap filters do it: those of an HLG or PQ stream through linear light,
// BT.709 primaries and the tone map; those of wider primaries (BT.2020,
// DCI-P3) into BT.709's.  Scaled to the size asked for on the way (a small
// picture costs a small graph).  Built on the first frame and again when
// the frames or the size change.  One thread at a time.
class ColourGraph {
public:
    // Whether a frame needs the graph: an HDR transfer or wide primaries.
    static bool needed(const AVFrame* frame);
    // The frame as 8-bit 4:2:0 at w x h, valid until the next call; null
    // (the reason in *error) when the filters refuse it.
    const AVFrame* map(const AVFrame* frame, int w, int h, std::string* error);
    // About what the graph holds in frames (an HDR one's floating-point
    // pictures).
    std::int64_t bytes() const;

private:
    bool build(const AVFrame* frame, int w, int h, std::string* error);

    ff::FilterGraphPtr graph_;
    AVFilterContext* in_ = nullptr;
    AVFilterContext* out_ = nullptr;
    ff::FramePtr mapped_;
    int inW_ = 0, inH_ = 0, inFormat_ = -1, outW_ = 0, outH_ = 0;
    int trc_ = -1, primaries_ = -1, matrix_ = -1, range_ = -1;
    bool hdr_ = false;
    std::int64_t pts_ = 0;
};

} // namespace KerboVE
