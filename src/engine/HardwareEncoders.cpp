/*
 * Tests a fixed table of encoder kinds against the FFmpeg build and the machine's devices, keeps
 * the result for the process, and maps a kind and codec to an encoder name from the same table.
 */
#include "engine/HardwareEncoders.h"

#include "engine/FfmpegSupport.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <mutex>

namespace KerboVE {

namespace {

struct Kind {
    int32_t kind;
    AVHWDeviceType device;
    const char* h264;
    const char* hevc;
    const char16_t* name;
};
const Kind kKinds[] = {
    {1, AV_HWDEVICE_TYPE_CUDA, "h264_nvenc", "hevc_nvenc", u"NVIDIA NVENC"},
    {2, AV_HWDEVICE_TYPE_QSV, "h264_qsv", "hevc_qsv", u"Intel Quick Sync Video"},
    {3, AV_HWDEVICE_TYPE_VAAPI, "h264_vaapi", "hevc_vaapi", u"VA-API"},
};

std::vector<HardwareDeviceInfo> probe()
{
    ff::startFfmpeg();
    std::vector<HardwareDeviceInfo> found;
    for (const Kind& k : kKinds) {
        // Only the H.264 name decides here; the HEVC one is not looked up.
        if (!avcodec_find_encoder_by_name(k.h264))
            continue;
        AVBufferRef* device = nullptr;
        if (av_hwdevice_ctx_create(&device, k.device, nullptr, nullptr, 0) < 0)
            continue;
        // Opening was the whole test, so the reference is dropped at once.
        av_buffer_unref(&device);
        HardwareDeviceInfo info;
        info.kind = k.kind;
        for (int i = 0; k.name[i] && i < 259; ++i)
            info.name[i] = k.name[i];
        found.push_back(info);
    }
    return found;
}

} // namespace

const std::vector<HardwareDeviceInfo>& hardwareEncoders()
{
    // Concurrent first callers wait for one probe; devices added later stay unlisted.
    static const std::vector<HardwareDeviceInfo> devices = probe();
    return devices;
}

const char* hardwareEncoderName(int32_t kind, int32_t codecId)
{
    // Independent of the probe: kind 2 with H265 gives "hevc_qsv" even where no such device opens.
    for (const Kind& k : kKinds)
        if (k.kind == kind)
            return codecId == codecs::H264 ? k.h264 : codecId == codecs::H265 ? k.hevc : nullptr;
    return nullptr;
}

} // namespace KerboVE
