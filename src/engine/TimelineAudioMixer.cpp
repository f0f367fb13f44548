/*
 * Sums the sound of a timeline's cells into blocks of interleaved floats. The constructor gathers
 * the cells with sound; mix() finds the part of the block each one covers, reads it and adds it
 * under the cell's gain. Readers and their positions last between calls, so consecutive blocks
 * read on without a seek. Calls share these and one scratch buffer, so they must not overlap.
 */
#include "engine/TimelineAudioMixer.h"

#include <algorithm>
#include <cmath>

namespace KerboVE {

TimelineAudioMixer::TimelineAudioMixer(const KerboVELayerList& layers, int sampleRate, int channels, double start,
                                       const std::atomic<bool>* cancel)
    : rate_(sampleRate), channels_(channels), start_(start), cancel_(cancel)
{
    for (const auto& layer : layers.GetLayers())
        for (const auto& cell : layer->GetCells())
            if (cell->GetCellMedia() && cell->GetCellMedia()->HasSound() && cell->GetDuration() > 0) {
                cells_.push_back(cell.get());
                // Holds a reference, so the raw pointers in cells_ and the keys of sources_ stay
                // valid.
                keep_.push_back(cell);
            }
}

void TimelineAudioMixer::mix(int64_t first, int frames, std::vector<float>* out)
{
    out->assign(size_t(frames) * channels_, 0.0f);
    const int64_t last = first + frames;
    for (KerboVECell* cell : cells_) {
        const double b = cell->GetBegin() - start_;
        const double e = b + cell->GetDuration();
        // Both bounds round up alike, so cells that meet at one time neither overlap nor leave a
        // gap; 1e-6 absorbs rounding error.
        const int64_t c0 = std::max<int64_t>(first, int64_t(std::ceil(b * rate_ - 1e-6)));
        const int64_t c1 = std::min<int64_t>(last, int64_t(std::ceil(e * rate_ - 1e-6)));
        Source& src = sources_[cell];
        if (c1 <= c0) {
            if (double(first) / rate_ > e)
                src.reader.reset(); // past its end: free the decoder
            continue;
        }
        if (src.failed)
            continue;
        const double t0 = start_ + double(c0) / rate_;
        if (cell->IsFrozenAt(t0)) {
            src.nextSample = -1; // resume from the source position after the freeze
            continue;
        }
        const double speed = std::clamp(cell->GetSpeed() > 0 ? cell->GetSpeed() : 1.0, 0.1, 16.0);
        if (!src.reader) {
            src.reader = std::make_unique<AudioReader>();
            src.reader->setCancelFlag(cancel_);
            // Speed comes from resampling: at 44100 and speed 2 the reader gives 22050 samples per
            // source second, so 2048 samples span twice the source time.
            const int readerRate = std::max(1000, int(std::lround(rate_ / speed)));
            if (!src.reader->open(cell->GetCellMedia()->GetPath(), readerRate, channels_, nullptr)) {
                src.reader.reset();
                src.failed = !ff::raised(cancel_); // an interrupted open may succeed later
                continue;
            }
            src.nextSample = -1;
        }
        if (src.nextSample != c0) {
            src.reader->seek(cell->SourceTimeAt(t0));
            src.nextSample = c0;
        }
        const int n = int(c1 - c0);
        buf_.clear();
        const int got = src.reader->read(n, &buf_);
        // Counts n even after a short read, or a source that ran out would be sought again every
        // block.
        src.nextSample = c0 + n;
        // The envelope is read in the timeline's time, which goes on
        // through a freeze frame while the source stands still.
        const float g0 = cell->GainAt(cell->EnvelopeTimeAt(t0));
        const float g1 = cell->GainAt(cell->EnvelopeTimeAt(t0 + double(n) / rate_));
        float* dst = out->data() + size_t(c0 - first) * channels_;
        for (int i = 0; i < got; ++i) {
            const float g = g0 + (g1 - g0) * (float(i) / float(std::max(1, n)));
            for (int ch = 0; ch < channels_; ++ch)
                dst[size_t(i) * channels_ + ch] += buf_[size_t(i) * channels_ + ch] * g;
        }
    }
    // Clamped only after all cells are added: 0.8 + 0.7 - 0.9 gives 0.6, not 0.1.
    for (float& v : *out)
        v = std::clamp(v, -1.0f, 1.0f);
}

} // namespace KerboVE
