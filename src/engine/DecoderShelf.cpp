#include "engine/DecoderShelf.h"

#include <utility>

namespace KerboVE {

DecoderShelf::Settings DecoderShelf::settingsOf(const AVStream& stream, int threads)
{
    const AVCodecParameters& p = *stream.codecpar;
    Settings s;
    s.codec = int(p.codec_id);
    s.width = p.width;
    s.height = p.height;
    s.format = p.format;
    s.profile = p.profile;
    s.level = p.level;
    s.bitsPerRawSample = p.bits_per_raw_sample;
    s.primaries = int(p.color_primaries);
    s.transfer = int(p.color_trc);
    s.space = int(p.color_space);
    s.range = int(p.color_range);
    s.chroma = int(p.chroma_location);
    s.sarNum = p.sample_aspect_ratio.num;
    s.sarDen = p.sample_aspect_ratio.den;
    s.timeNum = stream.time_base.num;
    s.timeDen = stream.time_base.den;
    s.threads = threads;
    if (p.extradata && p.extradata_size > 0)
        s.extradata.assign(reinterpret_cast<const char*>(p.extradata), std::size_t(p.extradata_size));
    return s;
}

ff::CodecPtr DecoderShelf::take(const AVStream& stream, int threads)
{
    const Settings wanted = settingsOf(stream, threads);
    std::list<Kept> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->settings == wanted) {
            ff::CodecPtr decoder = std::move(it->decoder);
            kept_.erase(it);
            ++reused_;
            return decoder;
        }
    // A decoder of such a stream with another thread count is not asked
    // for again: the owner counts threads by the stream (the produce's
    // first cut opens with more than the cuts opened ahead of their time),
    // and one kept for nothing held its frames, a 4K decoder's hundreds of
    // megabytes, beside the decoders in use.
    for (auto it = kept_.begin(); it != kept_.end();) {
        Settings other = it->settings;
        other.threads = threads;
        auto next = std::next(it);
        if (other == wanted || miss_ == Miss::LetGo)
            dropped.splice(dropped.end(), kept_, it);
        it = next;
    }
    return nullptr;
}

void DecoderShelf::give(ff::CodecPtr decoder, const AVStream& stream, int threads)
{
    if (!decoder || most_ == 0)
        return;
    // The GIF decoder counts its complaints for its reader, and a stream
    // that took another decoder than the codec's own (VP9 with alpha) is
    // not what a reader of a like stream would open.
    const AVCodecID id = stream.codecpar->codec_id;
    if (id == AV_CODEC_ID_GIF || decoder->codec != avcodec_find_decoder(id))
        return;
    // What the last reader left in the decoder goes: its pictures, and the
    // pictures it was told to leave out.
    avcodec_flush_buffers(decoder.get());
    decoder->skip_frame = AVDISCARD_DEFAULT;
    Kept kept{settingsOf(stream, threads), std::move(decoder)};
    std::list<Kept> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_)
            return;
        kept_.push_back(std::move(kept));
        while (kept_.size() > most_)
            dropped.splice(dropped.end(), kept_, kept_.begin());
    }
    // Closed outside the lock: a decoder's threads take a while to end.
}

void DecoderShelf::clear()
{
    std::list<Kept> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(kept_);
}

void DecoderShelf::setOpen(bool open)
{
    std::list<Kept> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = open;
    if (!open)
        dropped.swap(kept_);
}

std::size_t DecoderShelf::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

} // namespace KerboVE
