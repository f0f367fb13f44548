#include "engine/FramePlanes.h"

#include "engine/KerboVETypes.h"
#include "engine/VideoFrameReader.h"
#include "platform/UsableProcessors.h"

#include <algorithm>

namespace KerboVE {

KerboVEMediaSample* DecodeFrameWithPlanes(const std::u16string& path, double t, int32_t boxW, int32_t boxH,
                                          std::string* error)
{
    VideoFrameReader reader;
    reader.setKeepSourcePlanes(true);
    // The frame may lie far from its key frame: four threads decode a 4K
    // run of frames at several times the produce's pace, where all the
    // cores' (eight) held 200 MB of 4K pictures beside the produce's own
    // decoders, at the dissolve that is the produce's busiest frame.
    if (!reader.open(path, error, std::min(4, platform::usableProcessors())))
        return nullptr;
    if (reader.rotation() != 0) {
        if (error)
            *error = "a turned video's frames are drawn turned";
        return nullptr;
    }
    return reader.sampleAt(t, PixelFormat::BGRA32, boxW, boxH, 0, true);
}

} // namespace KerboVE
