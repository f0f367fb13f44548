#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Plain values shared by the video engine and its callers: instance models,
// job kinds, cell media kinds, codec and container ids, and the callback
// through which a job reports.
namespace KerboVE {

namespace EngineModel {
enum Enum {
    Encoder = 0,     // recorder encode and mux, capture library
    Preview = 1,     // editor preview; recorder mix and webcam
    Application = 2, // editor media work and produce
};
constexpr int Count = 3;
} // namespace EngineModel

namespace JobKind {
enum Enum { Merge = 5, Mix = 6, Mux = 7 };
}

namespace CellMediaType {
enum Enum { Picture = 2, Sound = 3, PictureAndSound = 4, Overlay = 5, StillPicture = 6 };
}

// Codec and container ids. Output containers are chosen from the output
// file's extension; these ids are hints checked against it.
namespace codecs {
constexpr int32_t RawVideo32 = 0x2001; // 32-bit frames handed in by the caller
constexpr int32_t MPEG4 = 0x2004;
constexpr int32_t H264 = 0x2007;
constexpr int32_t VP8 = 0x200C;
constexpr int32_t H265 = 0x200E;
constexpr int32_t AC3 = 0x1005;
constexpr int32_t MP3 = 0x1007;
constexpr int32_t Vorbis = 0x1008;
constexpr int32_t AAC = 0x1009;
constexpr int32_t MP4 = 0x3002;
constexpr int32_t WEBM = 0x300A;
constexpr int32_t GIFV = 0x4005;
} // namespace codecs

// The id of a codec or container name ("h264", "WEBM", ...), compared
// without case; 0 when the name is unknown.
int32_t CodecIdFromName(const std::u16string& name);

// Pixel format codes of samples and stream infos.
namespace PixelFormat {
constexpr int32_t BGRA32 = 21; // 8-bit B, G, R, A
constexpr int32_t Gray8 = 72;  // masks
} // namespace PixelFormat

// The audio sample-format code that asks for MP3-friendly output.
constexpr int32_t kSampleFormatMp3 = 8;

// One hardware video device (kind 1 NVIDIA NVENC, 2 Intel Quick Sync,
// 3 VA-API), name NUL-terminated UTF-16. The layout is shared with callers.
struct HardwareDeviceInfo {
    int32_t kind = 0;
    char16_t name[260] = {};
};
static_assert(sizeof(HardwareDeviceInfo) == 524);

// A stretch of a cell's timeline during which its first frame stays on
// screen: begin in timeline seconds, length in seconds.
struct KerboVEFreezeFrame {
    double begin = 0;
    double length = 0;
};

// Gain of a cell's sound at a time of its media source (1.0 = unchanged).
using KerboVEAudioGainCallback = float (*)(double envelopeTime, void* data);

// How a job reports. Called on the thread that runs the job.
class KerboVETranscoderCallback {
public:
    virtual void OnProgress(double done, double total) = 0;
    // Exactly once per job: 0 finished, 1 cancelled, 2 failed.
    virtual void OnStatus(int32_t code) = 0;
    // Polled between frames and packets; false stops the job.
    virtual bool ShouldContinue() = 0;

protected:
    ~KerboVETranscoderCallback() = default;
};

namespace JobStatus {
enum Enum { Finished = 0, Cancelled = 1, Failed = 2 };
}

} // namespace KerboVE
