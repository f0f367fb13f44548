/*
 * Lists the V4L2 cameras of a device folder and reads pictures from one of them as BGRA. The
 * backend probes the numbered video nodes and hands out their paths as ids; opening an id picks a
 * pixel format, maps the driver's buffers and starts the stream. After that a read waits briefly
 * for a filled buffer, converts its contents into the caller's vector and gives the buffer back to
 * the driver. Raw formats go straight to swscale, while MJPEG is decoded by libavcodec first. The
 * format has to be settled before the buffers are requested, because their size follows from it.
 */
#include "engine/KerboVEWebcamSource.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KerboVE {

namespace {

constexpr int kWantedWidth = 640, kWantedHeight = 480;
constexpr int kLargestSide = 8192;
constexpr int kBufferCount = 4;
constexpr int kReadWaitMs = 100;

// Repeats an ioctl that a signal interrupted, so callers see only real failures, with errno still
// set.
int xioctl(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Reads errno, so call it straight after the failing call, before anything else can overwrite it.
std::string errnoText(const std::string& path, const char* what)
{
    return path + ": " + what + " (" + std::strerror(errno) + ")";
}

// The capture capabilities of an open device; 0 when it is not a camera.
bool queryCamera(int fd, v4l2_capability* cap)
{
    std::memset(cap, 0, sizeof *cap);
    if (xioctl(fd, VIDIOC_QUERYCAP, cap) < 0)
        return false;
    // capabilities describes the whole physical device, device_caps just this node. Without the
    // distinction, a metadata node of a camera would pass as a capture node.
    const uint32_t caps = (cap->capabilities & V4L2_CAP_DEVICE_CAPS) ? cap->device_caps : cap->capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

QString cardName(const v4l2_capability& cap)
{
    const char* card = reinterpret_cast<const char*>(cap.card);
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // still read correctly.
    return QString::fromUtf8(card, int(strnlen(card, sizeof cap.card)));
}

// The camera formats we can turn into BGRA, best first.
struct FormatChoice {
    uint32_t fourcc;
    AVPixelFormat raw; // AV_PIX_FMT_NONE: compressed
};
// The order is the preference: chooseFormat compares the addresses of the entries, so moving a row
// changes which format wins.
const FormatChoice kFormats[] = {
    {V4L2_PIX_FMT_YUYV, AV_PIX_FMT_YUYV422}, {V4L2_PIX_FMT_MJPEG, AV_PIX_FMT_NONE},
    {V4L2_PIX_FMT_UYVY, AV_PIX_FMT_UYVY422}, {V4L2_PIX_FMT_NV12, AV_PIX_FMT_NV12},
    {V4L2_PIX_FMT_YUV420, AV_PIX_FMT_YUV420P}, {V4L2_PIX_FMT_RGB24, AV_PIX_FMT_RGB24},
    {V4L2_PIX_FMT_BGR24, AV_PIX_FMT_BGR24},
};

class V4l2Camera final : public WebcamCamera {
public:
    // Also cleans up after an open that failed halfway: fd_ starts at -1, the pointers start null
    // and buffers_ holds just what was mapped. Streaming stops before the buffers are unmapped and
    // the descriptor is closed.
    ~V4l2Camera() override
    {
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
        for (const Mapped& b : buffers_)
            munmap(b.start, b.length);
        if (fd_ >= 0)
            ::close(fd_);
        sws_freeContext(scaler_);
        av_frame_free(&decoded_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
    }

    static std::unique_ptr<WebcamCamera> open(const std::string& path, std::string* error)
    {
        // Checks the kind of file first, so that a path to something other than a character device
        // is refused without being opened.
        struct stat st {};
        if (::stat(path.c_str(), &st) < 0) {
            *error = errnoText(path, "cannot open the webcam");
            return nullptr;
        }
        if (!S_ISCHR(st.st_mode)) {
            *error = path + ": not a video device";
            return nullptr;
        }
        std::unique_ptr<V4l2Camera> camera(new V4l2Camera);
        // The :: reaches the system call, which this class's own open would otherwise hide.
        // O_NONBLOCK makes a dequeue without a ready buffer fail with EAGAIN instead of blocking.
        camera->fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (camera->fd_ < 0) {
            *error = errnoText(path, "cannot open the webcam");
            return nullptr;
        }
        v4l2_capability cap;
        if (!queryCamera(camera->fd_, &cap)) {
            *error = path + ": not a video capture device";
            return nullptr;
        }
        if (!camera->chooseFormat(error) || !camera->startStreaming(error)) {
            // The two steps report errors without the path, so it is put in front here.
            error->insert(0, path + ": ");
            return nullptr;
        }
        return camera;
    }

    int width() const override { return width_; }
    int height() const override { return height_; }

    // Waits at most kReadWaitMs. Nothing means the caller may try again; Lost means that polling,
    // dequeuing or requeuing failed.
    Read read(std::vector<uint8_t>* pixels) override
    {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kReadWaitMs);
        if (ready < 0)
            return errno == EINTR ? Read::Nothing : Read::Lost;
        if (ready == 0)
            return Read::Nothing;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return Read::Lost;
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &buf) < 0)
            return errno == EAGAIN ? Read::Nothing : Read::Lost;
        Read result = Read::Nothing;
        // A buffer the driver marked as damaged is not converted, but it still goes on to be
        // requeued below.
        if (buf.index < buffers_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR)) {
            const Mapped& m = buffers_[buf.index];
            // Keeps the driver's byte count within the mapping, as convert relies on this size for
            // its bounds.
            const size_t used = std::min<size_t>(buf.bytesused, m.length);
            if (convert(static_cast<const uint8_t*>(m.start), used, pixels))
                result = Read::Picture;
        }
        // Done only after convert, since the driver may refill the buffer from here on. Skipped
        // pictures must be requeued too, or the driver would run out of buffers to fill.
        if (xioctl(fd_, VIDIOC_QBUF, &buf) < 0)
            return Read::Lost;
        return result;
    }

private:
    struct Mapped {
        void* start;
        size_t length;
    };

    V4l2Camera() = default;

    bool chooseFormat(std::string* error)
    {
        const FormatChoice* best = nullptr;
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver ends the list with an error; the limit of 64 stops one that does not. If it
        // lists MJPEG and then YUYV, best moves from the second row of kFormats to the first.
        for (desc.index = 0; desc.index < 64 && xioctl(fd_, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
            for (const FormatChoice& f : kFormats)
                if (f.fourcc == desc.pixelformat && (!best || &f < best))
                    best = &f;
        }
        if (!best) {
            *error = "no picture format the program can read";
            return false;
        }
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = kWantedWidth;
        fmt.fmt.pix.height = kWantedHeight;
        fmt.fmt.pix.pixelformat = best->fourcc;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) {
            *error = std::string("the picture format is refused (") + std::strerror(errno) + ")";
            return false;
        }
        // VIDIOC_S_FMT writes back what the driver really set, which may differ from the request,
        // so size and format are taken from here.
        const v4l2_pix_format& pix = fmt.fmt.pix;
        if (pix.width == 0 || pix.height == 0 || pix.width > kLargestSide || pix.height > kLargestSide
            || pix.pixelformat != best->fourcc) {
            *error = "the device gives an unusable picture size";
            return false;
        }
        width_ = int(pix.width);
        height_ = int(pix.height);
        format_ = *best;
        // 0 means the driver gave no row pitch; convert then assumes rows without padding.
        bytesPerLine_ = pix.bytesperline ? int(pix.bytesperline) : 0;
        if (format_.raw == AV_PIX_FMT_NONE) {
            const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
            decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (!decoder_ || avcodec_open2(decoder_, codec, nullptr) < 0) {
                *error = "no JPEG decoder";
                return false;
            }
            packet_ = av_packet_alloc();
            decoded_ = av_frame_alloc();
            if (!packet_ || !decoded_) {
                *error = "out of memory";
                return false;
            }
        }
        return true;
    }

    bool startStreaming(std::string* error)
    {
        v4l2_requestbuffers req{};
        // A request only: the driver may grant another number, which it writes back to req.count.
        req.count = kBufferCount;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count == 0) {
            *error = "the device cannot stream";
            return false;
        }
        for (uint32_t i = 0; i < std::min<uint32_t>(req.count, 32); ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) {
                *error = "the device's buffers cannot be reached";
                return false;
            }
            void* start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (start == MAP_FAILED) {
                *error = "the device's buffers cannot be mapped";
                return false;
            }
            // Stored before queuing, so the destructor unmaps it if queuing fails. The position in
            // buffers_ equals the driver's buffer index, which read depends on.
            buffers_.push_back({start, buf.length});
            if (xioctl(fd_, VIDIOC_QBUF, &buf) < 0) {
                *error = "the device refuses its buffers";
                return false;
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) {
            *error = std::string("the device does not start (") + std::strerror(errno) + ")";
            return false;
        }
        streaming_ = true;
        return true;
    }

    bool convert(const uint8_t* data, size_t size, std::vector<uint8_t>* pixels)
    {
        // Four bytes a pixel without row padding: 640 x 480 gives 1228800 bytes. The vector may be
        // resized even when the conversion then fails.
        pixels->resize(size_t(width_) * size_t(height_) * 4);
        uint8_t* dst[1] = {pixels->data()};
        const int dstStride[1] = {width_ * 4};
        if (format_.raw == AV_PIX_FMT_NONE)
            return decodeJpeg(data, size, dst, dstStride);

        uint8_t* planes[4] = {};
        int strides[4] = {};
        if (av_image_fill_linesizes(strides, format_.raw, width_) < 0)
            return false;
        // Padded rows: every plane's pitch grows in the same proportion.
        const int packed = strides[0];
        // For YUV420 at width 640 the strides are 640, 320, 320; a pitch of 704 makes them 704,
        // 352, 352. packed is a copy because the loop overwrites strides[0].
        if (packed > 0 && bytesPerLine_ > packed)
            for (int& s : strides)
                s = int(int64_t(s) * bytesPerLine_ / packed);
        // Sets the plane pointers and returns the bytes the whole picture takes; the data is not
        // written to, hence the const_cast.
        const int needed = av_image_fill_pointers(planes, format_.raw, height_, const_cast<uint8_t*>(data), strides);
        if (needed < 0 || size_t(needed) > size)
            return false; // a short buffer: skip it rather than read past it
        // Reuses the scaler while size and format stay the same, and replaces it otherwise.
        scaler_ = sws_getCachedContext(scaler_, width_, height_, format_.raw, width_, height_, AV_PIX_FMT_BGRA,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_)
            return false;
        sws_scale(scaler_, planes, strides, 0, height_, dst, dstStride);
        return true;
    }

    bool decodeJpeg(const uint8_t* data, size_t size, uint8_t* dst[1], const int dstStride[1])
    {
        // The upper limit of 64 MiB also keeps the size within the int that av_new_packet takes.
        if (size == 0 || size > size_t(64) << 20)
            return false;
        av_packet_unref(packet_);
        if (av_new_packet(packet_, int(size)) < 0)
            return false;
        // The copy is needed because libavcodec may read beyond the end of its input:
        // av_new_packet adds padding for that, the mapped buffer promises none.
        std::memcpy(packet_->data, data, size);
        if (avcodec_send_packet(decoder_, packet_) < 0 || avcodec_receive_frame(decoder_, decoded_) < 0)
            return false;
        // The output was sized from width_ and height_, so a JPEG of another size cannot be
        // written into it.
        if (decoded_->width != width_ || decoded_->height != height_)
            return false;
        // The pixel format is known only once a picture is decoded, so it comes from the frame.
        scaler_ = sws_getCachedContext(scaler_, width_, height_, AVPixelFormat(decoded_->format), width_, height_,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_)
            return false;
        sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, height_, dst, dstStride);
        av_frame_unref(decoded_);
        return true;
    }

    int fd_ = -1;
    int width_ = 0, height_ = 0, bytesPerLine_ = 0;
    FormatChoice format_{0, AV_PIX_FMT_NONE};
    std::vector<Mapped> buffers_;
    bool streaming_ = false;
    SwsContext* scaler_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* decoded_ = nullptr;
};

class V4l2Backend final : public WebcamBackend {
public:
    explicit V4l2Backend(std::string folder) : folder_(std::move(folder)) {}

    std::vector<WebcamDeviceInfo> listDevices() override
    {
        // Captures the node's number, which later sorts video2 before video10; sorting by name
        // would reverse them.
        static const QRegularExpression videoNode(QStringLiteral("^video(\\d+)$"));
        std::vector<std::pair<int, WebcamDeviceInfo>> found;
        const QDir dir(QString::fromStdString(folder_));
        // Device nodes are neither regular files nor folders; QDir lists them only with
        // QDir::System.
        for (const QString& entry : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QRegularExpressionMatch m = videoNode.match(entry);
            if (!m.hasMatch())
                continue;
            const QString path = dir.filePath(entry);
            // A node that cannot be opened, for instance for lack of permission, is left out of
            // the list without an error.
            const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            v4l2_capability cap;
            const bool camera = queryCamera(fd, &cap);
            ::close(fd);
            if (!camera)
                continue; // metadata nodes and output devices share the name
            QString name = cardName(cap).trimmed();
            if (name.isEmpty())
                name = entry;
            found.push_back({m.captured(1).toInt(), {name.toStdU16String(), path.toStdU16String()}});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<WebcamDeviceInfo> devices;
        for (auto& [n, info] : found)
            devices.push_back(std::move(info));
        return devices;
    }

    std::unique_ptr<WebcamCamera> open(const std::u16string& id, std::string* error) override
    {
        // The id is the path that listDevices put in the device info, converted back with the same
        // local encoding it used for opening.
        return V4l2Camera::open(QString::fromStdU16String(id).toLocal8Bit().toStdString(), error);
    }

private:
    std::string folder_;
};

} // namespace

// Touches no device yet; the folder is read anew on each listDevices call.
std::shared_ptr<WebcamBackend> CreateV4l2WebcamBackend(const std::string& deviceFolder)
{
    return std::make_shared<V4l2Backend>(deviceFolder);
}

} // namespace KerboVE
