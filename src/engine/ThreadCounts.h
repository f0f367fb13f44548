#pragma once

#include <cstdint>
#include <string_view>

namespace KerboVE {

// Thread counts of the codecs and conversions, from the processors this
// process may use (platform::usableProcessors()): a codec left to count
// for itself reads the machine or at best the CPU set, never a cgroup's
// quota, and one that counts the machine under a narrow CPU set queues
// threads that spin on each other.

// The encoder's thread_count for the named FFmpeg encoder, of pictures
// width x height when known.
int encoderThreadCount(std::string_view codec, bool live, double fps, int width = 0, int height = 0);

// Frames above this many pixels are searched to whole pixels only by a live
// x264 encode, and it gives them fewer frame threads (above).
constexpr std::int64_t kLiveLargeFramePixels = 4'000'000;

// The x265 thread pool's size, for its "pools" parameter (x265 counts the
// machine's processors otherwise).
int x265PoolThreads();

// Decoder threads of a timeline cell: every layer decodes beside the
// others and beside the compositor, and past eight frame threads an HD
// stream decodes no faster, each costing its own hand-overs.
int cellDecoderThreads();

// Threads of one picture conversion of w x h pixels.
int conversionThreads(int w, int h);

} // namespace KerboVE
