#include "engine/ThreadCounts.h"

#include "platform/UsableProcessors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KerboVE {

int encoderThreadCount(std::string_view codec, bool live, double fps, int width, int height)
{
    const int processors = platform::usableProcessors();
    const std::int64_t pixels = std::int64_t(std::max(width, 0)) * std::max(height, 0);
    if (live && codec == "libx264") {
        // A recording's frames still inside the encoder are lost if the
        // process dies, and each of a live x264's frame threads holds one
        // frame: as many threads as make a fifteenth of a second. A 4K
        // frame thread holds some 45 MB; three of them, searching to whole
        // pixels, keep up with 60 frames a second where four searching to
        // half pixels did, in 180 MB in place of 360.
        const int wanted = int(std::max(1.0, std::floor(fps / 15.0)));
        const int most = pixels > kLiveLargeFramePixels ? 3 : 8;
        return std::clamp(std::min(processors, wanted), 1, most);
    }
    if (live && codec == "libx265")
        return std::clamp(processors, 1, 8);
    // VP8's row threads wait for each other by spinning: one per processor
    // (its default) burns the processors it shares and made a 1080p produce
    // ten times slower.  Half of them, at most eight, keep the wall time of
    // a full team at a fraction of its work.
    if (codec == "libvpx")
        return std::clamp(processors / 2, 1, 8);
    // x264's own choice for its frame threads, over our processors, as far
    // as their frames fit in about 256 MB: each thread holds some eight
    // pictures of its own (at 1080p, medium: 0.6 GB on eight threads,
    // 0.95 GB on 22), and past eight threads an HD produce gains little
    // against the decoding that feeds it while each costs it more work.
    // A picture larger than twice HD has rows enough for more frames to be
    // encoded side by side: at 4K on eight processors, eight threads left a
    // fifth of them waiting on each other (a 60-s produce took 32 s, 25 s
    // on twelve), so it gets x264's own count up to twelve, as far as about
    // 1.25 GB.
    if (codec == "libx264") {
        const int own = std::max(1, processors * 3 / 2);
        if (width <= 0 || height <= 0)
            return own;
        const std::int64_t perThread = pixels * 3 / 2 * 8;
        std::int64_t fit = std::max<std::int64_t>(std::min(own, 8), kX264ThreadBytes / perThread);
        if (pixels > kX264LargePicturePixels)
            fit = std::max(fit, std::min<std::int64_t>(kX264MostLargeThreads, kX264LargeThreadBytes / perThread));
        return int(std::min<std::int64_t>(own, fit));
    }
    // FFmpeg's own encoders refuse more slice threads than they hold.
    return std::min(processors, 16);
}

int x264LookaheadThreads(int height)
{
    // x264's divisor at medium (b-adapt 1, subme 7, 3 B-frames).
    constexpr int kFrameThreadsEach = 6;
    const int own = std::max(1, platform::usableProcessors() * 3 / 2);
    return std::clamp(std::min(own / kFrameThreadsEach, std::max(height, 0) / 128), 1, 16);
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

int colourGraphThreads(int sideBySide)
{
    return std::max(1, platform::usableProcessors() / std::max(sideBySide, 1));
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
