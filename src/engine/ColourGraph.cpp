#include "engine/ColourGraph.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <algorithm>
#include <cstdio>

namespace KerboVE {

namespace {
// Hable's curve with the colours kept as saturated as they were: what the
// usual command-line conversion of a PQ clip to SDR gives.
constexpr const char* kToneMap = "tonemap=tonemap=hable:desat=0";
// HLG's reference white, 75 % of its signal, is 203 cd/m² on the 1000 cd/m²
// display its system gamma is made for (BT.2408): read as display light of
// that nominal peak, it lands at SDR white, and an SDR picture carried in
// HLG the phones' way comes back at its own levels. Through the PQ road
// (100 cd/m², then the tone map) the same white came out at 187.
constexpr const char* kHlgWhite = ":npl=203";
} // namespace

ColourGraph::ColourGraph(int threads) : threads_(std::max(threads, 1)) {}

bool ColourGraph::needed(const AVFrame* frame)
{
    const int p = frame->color_primaries;
    return ff::hdrTransfer(frame) || p == AVCOL_PRI_BT2020 || p == AVCOL_PRI_SMPTE431 || p == AVCOL_PRI_SMPTE432;
}

std::int64_t ColourGraph::bytes() const
{
    // An HDR graph's two floating-point pictures of the output size (12
    // bytes a pixel) live between the filters, beside the 8-bit pictures
    // handed out.
    return graph_ ? std::int64_t(outW_) * outH_ * ((hdr_ ? 2 * 12 : 0) + 3) : 0;
}

bool ColourGraph::build(const AVFrame* frame, int w, int h, int rotation, std::string* error)
{
    graph_.reset(avfilter_graph_alloc());
    in_ = out_ = nullptr;
    if (!graph_) {
        *error = "out of memory";
        return false;
    }
    graph_->nb_threads = threads_;
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", frame->width,
                  frame->height, frame->format);
    int rc = avfilter_graph_create_filter(&in_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_.get());
    if (rc >= 0)
        rc = avfilter_graph_create_filter(&out_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                          graph_.get());
    // A PQ picture goes to linear light and BT.709 primaries in one step
    // (a floating-point picture less than a step each, the same pixels),
    // then through the tone map; HLG and the others straight to BT.709.
    const bool hdr = ff::hdrTransfer(frame) && frame->color_trc != AVCOL_TRC_ARIB_STD_B67;
    std::string first = "zscale=w=" + std::to_string(w) + ":h=" + std::to_string(h) +
                        (hdr ? ":t=linear:npl=100:p=bt709" : ":p=bt709:t=bt709:m=bt709:r=tv");
    if (frame->color_trc == AVCOL_TRC_ARIB_STD_B67)
        first += kHlgWhite;
    // What the stream leaves unsaid is read as such clips are made: BT.2020
    // primaries and matrix, limited range, BT.709's curve where it is SDR.
    if (frame->color_primaries == AVCOL_PRI_UNSPECIFIED)
        first += ":pin=2020";
    if (frame->colorspace == AVCOL_SPC_UNSPECIFIED)
        first += ":min=2020_ncl";
    if (frame->color_range == AVCOL_RANGE_UNSPECIFIED)
        first += ":rin=limited";
    if (!hdr && frame->color_trc == AVCOL_TRC_UNSPECIFIED)
        first += ":tin=709";
    // zimg refuses a 4:2:0 picture of an odd width or height (a 4:3 clip's
    // 93 x 70 bin thumbnail, a 16:9 one's 180 x 101 at 150 %): such a
    // picture keeps a chroma sample a pixel. Refused, the frame was shown
    // as its code values, paler than the canvas showed it.
    const char* const out = (w | h) & 1 ? ",format=yuv444p" : ",format=yuv420p";
    std::string chain =
        hdr ? first + ",format=gbrpf32le," + kToneMap + ",zscale=t=bt709:m=bt709:r=tv" + out : first + out;
    if (rotation == 90)
        chain += ",transpose=clock";
    else if (rotation == 180)
        chain += ",hflip,vflip";
    else if (rotation == 270)
        chain += ",transpose=cclock";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (rc >= 0 && (!outputs || !inputs))
        rc = AVERROR(ENOMEM);
    if (rc >= 0) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = in_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = out_;
        rc = avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &inputs, &outputs, nullptr);
        if (rc >= 0)
            rc = avfilter_graph_config(graph_.get(), nullptr);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (rc < 0) {
        *error = "the colour conversion cannot be set up: " + ff::errorText(rc);
        graph_.reset();
        return false;
    }
    inW_ = frame->width;
    inH_ = frame->height;
    inFormat_ = frame->format;
    outW_ = w;
    outH_ = h;
    rotation_ = rotation;
    trc_ = frame->color_trc;
    primaries_ = frame->color_primaries;
    matrix_ = frame->colorspace;
    range_ = frame->color_range;
    hdr_ = hdr;
    return true;
}

const AVFrame* ColourGraph::map(const AVFrame* frame, int w, int h, int rotation, std::string* error)
{
    const bool same = graph_ && frame->width == inW_ && frame->height == inH_ && frame->format == inFormat_ &&
                      w == outW_ && h == outH_ && rotation == rotation_ && frame->color_trc == trc_ &&
                      frame->color_primaries == primaries_ && frame->colorspace == matrix_ &&
                      frame->color_range == range_;
    if (!same && !build(frame, w, h, rotation, error))
        return nullptr;
    if (!mapped_)
        mapped_ = ff::makeFrame();
    ff::FramePtr ref(av_frame_clone(frame));
    if (!mapped_ || !ref) {
        *error = "out of memory";
        return nullptr;
    }
    av_frame_unref(mapped_.get());
    ref->pts = pts_++;
    int rc = av_buffersrc_add_frame_flags(in_, ref.get(), AV_BUFFERSRC_FLAG_PUSH);
    if (rc >= 0)
        rc = av_buffersink_get_frame(out_, mapped_.get());
    if (rc < 0) {
        *error = "the colour conversion failed: " + ff::errorText(rc);
        // Whatever it holds is let go with it.
        graph_.reset();
        return nullptr;
    }
    return mapped_.get();
}

} // namespace KerboVE
