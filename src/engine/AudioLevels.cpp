#include "engine/AudioLevels.h"

#include "engine/AudioReader.h"

#include <algorithm>
#include <cmath>

namespace KerboVE {

namespace {
// Levels are handed over in batches so that the waveform builder, which
// copies under the same mutex, is not held up per byte.
constexpr size_t kBatch = 4096;
// Bounds the work one call can ask for (about 1.1 GB of levels).
constexpr int32_t kMaxLevels = 1 << 30;
constexpr int kReadFrames = 8192;

uint8_t levelOf(float peak)
{
    return static_cast<uint8_t>(std::clamp(std::lround(peak * 100.0f), 0L, 100L));
}

class LevelSink {
public:
    LevelSink(std::mutex* m, std::vector<uint8_t>* levels) : mutex_(m), levels_(levels) {}
    void add(uint8_t v)
    {
        pending_.push_back(v);
        if (pending_.size() >= kBatch)
            flush();
    }
    void flush()
    {
        if (pending_.empty())
            return;
        if (mutex_) {
            std::lock_guard<std::mutex> lock(*mutex_);
            levels_->insert(levels_->end(), pending_.begin(), pending_.end());
        } else {
            levels_->insert(levels_->end(), pending_.begin(), pending_.end());
        }
        pending_.clear();
    }

private:
    std::mutex* mutex_;
    std::vector<uint8_t>* levels_;
    std::vector<uint8_t> pending_;
};

} // namespace

int32_t decodeAudioLevels(const std::u16string& path, int32_t levelCount, KerboVETranscoderCallback* callback,
                          std::mutex* levelsMutex, std::vector<uint8_t>* levels)
{
    if (!levels || levelCount <= 0 || levelCount > kMaxLevels)
        return 2;
    AudioReader probe;
    std::string error;
    // Open once to learn the native format, then read at that rate so no
    // peak is smoothed away by resampling.
    if (!probe.open(path, 48000, 1, &error))
        return 2;
    const int rate = probe.sourceRate() > 0 ? probe.sourceRate() : 48000;
    const int channels = std::clamp(probe.sourceChannels(), 1, 8);
    const double duration = probe.duration();
    AudioReader reader;
    if (!reader.open(path, rate, channels, &error))
        return 2;

    LevelSink sink(levelsMutex, levels);
    const double total = duration > 0 ? duration * rate : 0;
    std::vector<float> buf;
    int32_t emitted = 0;
    float peak = 0;
    int64_t index = 0;
    // With an unknown duration the peaks of small blocks are kept and
    // spread over the count at the end.
    std::vector<float> blocks;
    constexpr int kBlock = 256;
    int inBlock = 0;
    int polls = 0;
    while (true) {
        if (callback && (++polls % 4 == 0) && !callback->ShouldContinue()) {
            sink.flush();
            return 1;
        }
        buf.clear();
        const int got = reader.read(kReadFrames, &buf);
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i, ++index) {
            float p = 0;
            for (int c = 0; c < channels; ++c)
                p = std::max(p, std::fabs(buf[size_t(i) * channels + c]));
            if (total > 0) {
                // Level k covers samples [k, k+1) × total / count.
                const int32_t k =
                    std::min<int32_t>(levelCount - 1, int32_t(double(index) * levelCount / total));
                while (emitted < k) {
                    sink.add(levelOf(peak));
                    peak = 0;
                    ++emitted;
                }
                peak = std::max(peak, p);
            } else {
                peak = std::max(peak, p);
                if (++inBlock == kBlock) {
                    blocks.push_back(peak);
                    peak = 0;
                    inBlock = 0;
                }
            }
        }
        if (callback && total > 0)
            callback->OnProgress(double(emitted), double(levelCount));
    }
    if (total > 0) {
        if (emitted < levelCount) {
            sink.add(levelOf(peak));
            ++emitted;
        }
        while (emitted < levelCount) {
            sink.add(0);
            ++emitted;
        }
    } else {
        if (inBlock > 0)
            blocks.push_back(peak);
        for (int32_t k = 0; k < levelCount; ++k) {
            float p = 0;
            if (!blocks.empty()) {
                const size_t b0 = size_t(double(k) * blocks.size() / levelCount);
                const size_t b1 = std::max(b0 + 1, size_t(double(k + 1) * blocks.size() / levelCount));
                for (size_t b = b0; b < std::min(b1, blocks.size()); ++b)
                    p = std::max(p, blocks[b]);
            }
            sink.add(levelOf(p));
        }
    }
    sink.flush();
    if (callback)
        callback->OnProgress(double(levelCount), double(levelCount));
    return 0;
}

} // namespace KerboVE
