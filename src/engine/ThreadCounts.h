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

// What a produce's x264 frame threads may hold (each some eight pictures of
// its own), and where a picture counts as large enough for more of them.
constexpr std::int64_t kX264ThreadBytes = std::int64_t(256) << 20;
constexpr std::int64_t kX264LargePicturePixels = std::int64_t(2) * 1920 * 1080;
constexpr std::int64_t kX264LargeThreadBytes = std::int64_t(1280) << 20;
constexpr int kX264MostLargeThreads = 12;

// Lookahead threads of a produce's x264 (preset medium) at the height: as
// many as x264 gives its own count of frame threads (a sixth of them, no
// more than a thread each 128 rows). It counts them from the frame
// threads it is given, and the fewer a produce gives it (above) left one
// lookahead thread busy all the time, the encode waiting on it.
int x264LookaheadThreads(int height);

// The x265 thread pool's size, for its "pools" parameter (x265 counts the
// machine's processors otherwise).
int x265PoolThreads();

// Decoder threads of a timeline cell: every layer decodes beside the
// others and beside the compositor, and past eight frame threads an HD
// stream decodes no faster, each costing its own hand-overs.
int cellDecoderThreads();

// Frame threads of a timeline layer's decoder, for pictures of
// `pictureBytes` each, the layer one of `videoLayers` that decode side by
// side. Three, as a 4K stream has: a playing layer needs one frame a
// period, and 4K H.264 decodes at over 100 frames a second on three on a
// busy machine, while each thread holds two more frames (a 4K decoder
// about 86 MB on three, 110 on four). A smaller picture gets more while
// those frames hold no more than three threads' of 4K, up to the layer's
// share of the processors (at most eight): three threads decode an HD
// stream at half the rate eight do, and a player pulled as fast as it
// decodes left most of eight processors idle.
int layerDecoderThreads(std::int64_t pictureBytes, int videoLayers);

// Threads of one picture conversion of w x h pixels.
int conversionThreads(int w, int h);

// Slice threads of an HDR or wide-gamut clip's colour graph, the clip one
// of `sideBySide` that convert at once (the preview's layers; a produce
// converts its layers one after the other): its filters are the dearest
// part of such a frame, and a graph held to four threads left a produce on
// eight processors slower than one command's graph given them all.
int colourGraphThreads(int sideBySide = 1);

} // namespace KerboVE
