#include "engine/PicturePlanes.h"

#include "engine/FfmpegSupport.h"
#include "engine/MediaInfoReader.h"
#include "outside/ExifOrientation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace KerboVE {

namespace {

// A photo file larger than this is not read here (the usual road reads it).
constexpr std::int64_t kMostJpegBytes = std::int64_t(256) << 20;

bool readJpeg(const std::u16string& path, std::vector<std::uint8_t>* bytes, std::string* error)
{
    const std::string name = ff::toUtf8(path);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        *error = "cannot open the file: " + std::string(std::strerror(errno));
        return false;
    }
    struct stat st {};
    const bool sized = ::fstat(fileno(f), &st) == 0;
    const std::int64_t size = sized ? std::int64_t(st.st_size) : -1;
    if (size < 4 || size > kMostJpegBytes) {
        std::fclose(f);
        *error = size < 0 ? "the file's size cannot be read" : "the file is too small or too large for a photo";
        return false;
    }
    // The decoder reads a little past the end of its input: the bytes end
    // in that many zeros.
    bytes->assign(std::size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const std::size_t got = std::fread(bytes->data(), 1, std::size_t(size), f);
    std::fclose(f);
    if (got != std::size_t(size)) {
        *error = "the file could not be read whole";
        return false;
    }
    if ((*bytes)[0] != 0xFF || (*bytes)[1] != 0xD8 || (*bytes)[2] != 0xFF) {
        *error = "the file is no JPEG";
        return false;
    }
    return true;
}

// The full-range format the scaler is to read the decoded planes as, or
// NONE for a layout taken no further (grey, CMYK, more than 8 bits).
AVPixelFormat fullRangeFormat(const AVFrame& f)
{
    const bool full = f.color_range != AVCOL_RANGE_MPEG;
    switch (f.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return AVPixelFormat(f.format);
    // Decoders that mark the range rather than the format.
    case AV_PIX_FMT_YUV420P: return full ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_NONE;
    case AV_PIX_FMT_YUV422P: return full ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_NONE;
    case AV_PIX_FMT_YUV444P: return full ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_NONE;
    case AV_PIX_FMT_YUV440P: return full ? AV_PIX_FMT_YUVJ440P : AV_PIX_FMT_NONE;
    case AV_PIX_FMT_YUV411P: return full ? AV_PIX_FMT_YUVJ411P : AV_PIX_FMT_NONE;
    default: return AV_PIX_FMT_NONE;
    }
}

// The EXIF orientation (1 to 8) the decoder read from the file, 1 without.
int orientationOf(const AVFrame& f)
{
    const AVDictionaryEntry* e = av_dict_get(f.metadata, "Orientation", nullptr, 0);
    const int v = e && e->value ? std::atoi(e->value) : 1;
    return v >= 1 && v <= 8 ? v : 1;
}

// Each plane of the stored picture put where the orientation shows it
// (the same turns as the picture plug-ins give the photo).  Both sides of
// the stored picture are even, so every colour sample keeps its 2 x 2 block.
void orientPlanes(const AVFrame& stored, AVFrame& shown, int orientation)
{
    for (int p = 0; p < 3; ++p) {
        const int w = p == 0 ? stored.width : stored.width / 2;
        const int h = p == 0 ? stored.height : stored.height / 2;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = stored.data[p] + std::ptrdiff_t(y) * stored.linesize[p];
            for (int x = 0; x < w; ++x) {
                int ox = x, oy = y;
                outside::OrientedPosition(orientation, x, y, w, h, &ox, &oy);
                shown.data[p][std::ptrdiff_t(oy) * shown.linesize[p] + ox] = src[x];
            }
        }
    }
}

} // namespace

std::shared_ptr<const SourcePlanes> DecodeJpegPlanes(const std::u16string& path, int width, int height,
                                                     std::string* error)
{
    std::string ignored;
    if (!error)
        error = &ignored;
    if (width <= 0 || height <= 0 || width % 2 || height % 2) {
        *error = "the planes' sides must be even";
        return nullptr;
    }
    ff::startFfmpeg();
    std::vector<std::uint8_t> bytes;
    if (!readJpeg(path, &bytes, error))
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    ff::CodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder) {
        *error = "no JPEG decoder";
        return nullptr;
    }
    decoder->thread_count = 1;
    // A hostile header may claim a picture far larger than its bytes could
    // hold: the decoder refuses one before it allocates, as the picture
    // plug-in does (at most 2,048 pixels a byte).
    decoder->max_pixels = std::min<std::int64_t>(kMaxPicturePixels, std::int64_t(bytes.size()) * 2048);
    int rc = avcodec_open2(decoder.get(), codec, nullptr);
    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr decoded = ff::makeFrame();
    if (rc < 0 || !packet || !decoded) {
        *error = rc < 0 ? "the JPEG decoder did not open: " + ff::errorText(rc) : std::string("out of memory");
        return nullptr;
    }
    packet->data = bytes.data();
    packet->size = int(bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    rc = avcodec_send_packet(decoder.get(), packet.get());
    if (rc >= 0)
        rc = avcodec_send_packet(decoder.get(), nullptr);
    if (rc >= 0)
        rc = avcodec_receive_frame(decoder.get(), decoded.get());
    if (rc < 0) {
        *error = "the JPEG could not be decoded: " + ff::errorText(rc);
        return nullptr;
    }
    const AVPixelFormat format = fullRangeFormat(*decoded);
    if (format == AV_PIX_FMT_NONE) {
        const char* name = av_get_pix_fmt_name(AVPixelFormat(decoded->format));
        *error = std::string("the JPEG's layout is not taken: ") + (name ? name : "unknown");
        return nullptr;
    }
    const int orientation = orientationOf(*decoded);
    const bool swap = orientation >= 5;
    const int storedW = swap ? height : width, storedH = swap ? width : height;
    if (storedW > decoded->width || storedH > decoded->height) {
        *error = "the planes would be larger than the photo";
        return nullptr;
    }
    ff::FramePtr scaled = ff::makePictureFrame(storedW, storedH, AV_PIX_FMT_YUV420P);
    if (!scaled) {
        *error = "out of memory";
        return nullptr;
    }
    // Bicubic, as ffmpeg's scale filter: the matrix goes from a JPEG's
    // BT.601 to the engine's own and the range from full to limited in the
    // same pass.
    ff::FrameScaler scaler;
    if (!scaler.convert(decoded->data, decoded->linesize, decoded->width, decoded->height, format, scaled->data,
                        scaled->linesize, storedW, storedH, AV_PIX_FMT_YUV420P, YuvColour{YuvMatrix::Bt601, true})) {
        *error = "the JPEG's planes could not be scaled";
        return nullptr;
    }
    decoded.reset();
    if (orientation != 1) {
        ff::FramePtr shown = ff::makePictureFrame(width, height, AV_PIX_FMT_YUV420P);
        if (!shown) {
            *error = "out of memory";
            return nullptr;
        }
        orientPlanes(*scaled, *shown, orientation);
        scaled = std::move(shown);
    }
    return ff::heldPlanes(std::shared_ptr<const AVFrame>(scaled.release(), [](AVFrame* f) { av_frame_free(&f); }));
}

} // namespace KerboVE
