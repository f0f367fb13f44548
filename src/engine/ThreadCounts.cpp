#include "engine/ThreadCounts.h"

#include "platform/UsableProcessors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KerboVE {

int encoderThreadCount(std::string_view codec, bool live, double fps)
{
    const int processors = platform::usableProcessors();
    if (live && codec == "libx264") {
        // A recording's frames still inside the encoder are lost if the
        // process dies, and each of a live x264's frame threads holds one
        // frame: as many threads as make a fifteenth of a second.
        const int wanted = int(std::max(1.0, std::floor(fps / 15.0)));
        return std::clamp(std::min(processors, wanted), 1, 8);
    }
    if (live && codec == "libx265")
        return std::clamp(processors, 1, 8);
    // VP8's row threads wait for each other by spinning: one per processor
    // (its default) burns the processors it shares and made a 1080p produce
    // ten times slower.  Half of them, at most eight, keep the wall time of
    // a full team at a fraction of its work.
    if (codec == "libvpx")
        return std::clamp(processors / 2, 1, 8);
    // x264's own choice for its frame threads, over our processors.
    if (codec == "libx264")
        return std::max(1, processors * 3 / 2);
    // FFmpeg's own encoders refuse more slice threads than they hold.
    return std::min(processors, 16);
}

int x265PoolThreads()
{
    return platform::usableProcessors();
}

int cellDecoderThreads()
{
    return std::clamp(platform::usableProcessors(), 1, 8);
}

int layerDecoderThreads(std::int64_t pictureBytes, int videoLayers)
{
    constexpr int kLeast = 3;
    // Two frames a thread for three threads of a 4K 8-bit 4:2:0 stream.
    constexpr std::int64_t kInFlightBytes = 2 * kLeast * std::int64_t(3840) * 2160 * 3 / 2;
    const int processors = platform::usableProcessors();
    const int share = std::clamp(processors / std::max(videoLayers, 1), 1, 8);
    const std::int64_t fit = kInFlightBytes / (2 * std::max<std::int64_t>(pictureBytes, 1));
    const int least = std::min(kLeast, processors);
    return std::max(least, int(std::min<std::int64_t>(share, fit)));
}

int conversionThreads(int w, int h)
{
    // One thread per megapixel: a 1080p conversion takes under a
    // millisecond on two, and waking eight for it cost more than it saved.
    constexpr std::int64_t kPixelsPerThread = std::int64_t(1) << 20;
    const std::int64_t wanted =
        (std::int64_t(std::max(w, 1)) * std::max(h, 1) + kPixelsPerThread - 1) / kPixelsPerThread;
    const int most = std::clamp(platform::usableProcessors(), 1, 8);
    return int(std::clamp<std::int64_t>(wanted, 1, most));
}

} // namespace KerboVE
