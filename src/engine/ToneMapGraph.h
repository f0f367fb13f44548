#pragma once

#include "engine/FfmpegSupport.h"

#include <cstdint>

namespace KerboVE {

// Turns the decoded frames of an HLG or PQ stream into SDR pictures:
// linear light, BT.709 primaries, the tone map, and BT.709 in limited range
// (kPlaneColour), as libavfilter's zscale and tonemap filters do it, scaled
// to the size asked for on the way (a small picture costs a small graph).
// Built on the first frame and again when the frames or the size change.
// One thread at a time.
class ToneMapGraph {
public:
    // The frame as 8-bit 4:2:0 at w x h, valid until the next call; null
    // (the reason in *error) when the filters refuse it.
    const AVFrame* map(const AVFrame* frame, int w, int h, std::string* error);
    // About what the graph holds in frames (its floating-point pictures).
    std::int64_t bytes() const;

private:
    bool build(const AVFrame* frame, int w, int h, std::string* error);

    ff::FilterGraphPtr graph_;
    AVFilterContext* in_ = nullptr;
    AVFilterContext* out_ = nullptr;
    ff::FramePtr mapped_;
    int inW_ = 0, inH_ = 0, inFormat_ = -1, outW_ = 0, outH_ = 0;
    int trc_ = -1, primaries_ = -1, matrix_ = -1, range_ = -1;
    std::int64_t pts_ = 0;
};

} // namespace KerboVE
