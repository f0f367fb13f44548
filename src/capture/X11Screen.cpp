/*
 * Copies regions of the X root window into BGRA frames and blends the mouse pointer over them.
 * Open has to succeed first; UseSharedMemory may then set up a System V segment, and
 * ShareFrameMemory, which needs that segment in use, may give the server the frames' own memory.
 * Grab clips the region to the root and tries the ways that are set up, the plain copy last, each
 * failure passing on to the next. RequestPointer and DrawPointer share one outstanding cursor
 * request, and DrawPointer belongs after Grab, which would overwrite the pointer.
 */
#include "capture/X11Screen.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vorcap {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// XCB hands out replies from malloc and leaves them to the caller, so they are freed with free and
// not with delete.
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Makes the X image's unused top byte opaque. Four pixels a step: this
// copy is the capture thread's own work on every frame, and one pixel a
// step took it a millisecond at 1080p.
void copyOpaqueRows(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int w, int h)
{
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
#endif
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * srcStride);
        auto* d = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstStride);
        int x = 0;
#ifdef __SSE2__
        // Loads and stores are the unaligned kind, since a part placed inside a larger frame can
        // start at any pixel.
        for (; x + 4 <= w; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                             _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), opaque));
#endif
        // The pixels left over when the width is no multiple of four: a width of 1918 takes 479
        // steps above and leaves two here. Without SSE2 this loop does the whole row.
        for (; x < w; ++x)
            d[x] = s[x] | 0xFF000000u;
    }
}

// Takes the error of a request that has a reply, so that it is freed here
// and never piles up in the connection's event queue.
struct ErrorSink {
    xcb_generic_error_t* error = nullptr;
    ~ErrorSink() { std::free(error); }
};

// The same, in place: the server's copy lies where the frame goes.
void makeOpaque(std::uint8_t* pixels, std::size_t count)
{
    auto* p = reinterpret_cast<std::uint32_t*>(pixels);
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), opaque));
    }
#endif
    for (; i < count; ++i)
        p[i] |= 0xFF000000u;
}

} // namespace

// Works with the edges in 64 bits, so left + width cannot overflow. A region at -10 with width
// 100, clipped to a root starting at 0, becomes left 0 and width 90.
Rect IntersectRect(const Rect& r, const Rect& b)
{
    const std::int64_t l = std::max<std::int64_t>(r.left, b.left);
    const std::int64_t t = std::max<std::int64_t>(r.top, b.top);
    const std::int64_t rr = std::min<std::int64_t>(std::int64_t(r.left) + r.width, std::int64_t(b.left) + b.width);
    const std::int64_t bb = std::min<std::int64_t>(std::int64_t(r.top) + r.height, std::int64_t(b.top) + b.height);
    // Rectangles that only touch count as apart, and the result then has both sizes 0, never a
    // negative one.
    if (rr <= l || bb <= t)
        return {std::int32_t(l), std::int32_t(t), 0, 0};
    return {std::int32_t(l), std::int32_t(t), std::int32_t(rr - l), std::int32_t(bb - t)};
}

std::uint32_t Unpremultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return argb;
    // Divides by alpha with rounding: at alpha 128 a stored 64 gives (64 * 255 + 64) / 128 = 128.
    // The cap at 255 matters for a channel larger than its alpha, which would otherwise spill into
    // the neighbouring channel.
    auto ch = [&](int shift) { return std::min<std::uint32_t>(255, (((argb >> shift) & 0xFF) * 255 + a / 2) / a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

void BlendPicture(std::uint8_t* frame, int frameW, int frameH, const std::uint32_t* picture, int picW, int picH,
                  int pictureStride, int x, int y, int opacityPercent)
{
    // Only the overlap is walked, and the source start moves with it: with x = -5 the overlap
    // begins at frame column 0 and picture column 5. The picture's stride counts pixels, not
    // bytes.
    const Rect part = IntersectRect({x, y, picW, picH}, {0, 0, frameW, frameH});
    for (int row = 0; row < part.height; ++row) {
        const std::uint32_t* src = picture + std::size_t(part.top - y + row) * pictureStride + (part.left - x);
        std::uint8_t* dst = frame + (std::size_t(part.top + row) * frameW + part.left) * 4;
        for (int col = 0; col < part.width; ++col, dst += 4) {
            const std::uint32_t p = src[col];
            // The percentage has to stay within 0 to 100; above that, alpha could pass 255 and the
            // 255 - alpha in BlendChannel would wrap. Alpha 200 at 50 percent blends as 100.
            const std::uint32_t a = (p >> 24) * std::uint32_t(opacityPercent) / 100;
            dst[0] = BlendChannel(dst[0], p & 0xFF, a);
            dst[1] = BlendChannel(dst[1], (p >> 8) & 0xFF, a);
            dst[2] = BlendChannel(dst[2], (p >> 16) & 0xFF, a);
        }
    }
}

X11Screen::~X11Screen()
{
    // Both detach requests need the connection, so they come before it is closed.
    StopSharingFrameMemory();
    releaseShared();
    if (conn_)
        xcb_disconnect(conn_);
}

bool X11Screen::Open()
{
    if (conn_)
        return true;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when connecting failed; the error is asked for
    // separately, and the object still has to be given back.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The copies read four bytes a pixel, so a root of less than 24 bits is turned down.
    if (!screen || screen->root_depth < 24) {
        xcb_disconnect(c);
        return false;
    }
    // The members are set only after the checks, so a failed Open leaves the object closed and can
    // be tried again.
    conn_ = c;
    root_ = screen->root;
    rootW_ = screen->width_in_pixels;
    rootH_ = screen->height_in_pixels;
    // XFixes expects a client to announce its version before other requests. Without the extension
    // the screen still opens, and the pointer methods do nothing.
    const xcb_query_extension_reply_t* fx = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (fx && fx->present) {
        ErrorSink err;
        Reply<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 4, 0), &err.error));
        xfixes_ = v != nullptr;
    }
    return true;
}

bool X11Screen::UseSharedMemory(const Rect& region)
{
    // An earlier segment goes first, so a false from any check below means that no segment is in
    // use.
    releaseShared();
    if (!conn_ || region.width <= 0 || region.height <= 0)
        return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn_, &xcb_shm_id);
    if (!ext || !ext->present)
        return false;
    {
        ErrorSink err;
        Reply<xcb_shm_query_version_reply_t> v(
            xcb_shm_query_version_reply(conn_, xcb_shm_query_version(conn_), &err.error));
        // Descriptors go only over a local socket: sending one over TCP
        // would close the connection.
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        const bool local = ::getsockname(xcb_get_file_descriptor(conn_), reinterpret_cast<sockaddr*>(&addr), &length) == 0 &&
                           addr.ss_family == AF_UNIX;
        // Major and minor are compared as a pair: 1.2, 1.10 and 2.0 pass, 1.1 does not.
        passesDescriptors_ =
            local && v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
    }
    // The fast path stands for one output: a region across monitors is
    // copied plainly. The root image is already turned, so no rotation
    // test applies here.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(conn_, &xcb_randr_id);
    // Without RandR, or with an empty monitor list, the test is skipped and the set-up goes on.
    if (randr && randr->present) {
        ErrorSink err;
        Reply<xcb_randr_get_monitors_reply_t> mons(
            xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, root_, 1), &err.error));
        if (mons && xcb_randr_get_monitors_monitors_length(mons.get()) > 0) {
            bool inside = false;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(mons.get()); it.rem && !inside;
                 xcb_randr_monitor_info_next(&it)) {
                const Rect m{it.data->x, it.data->y, it.data->width, it.data->height};
                const Rect in = IntersectRect(region, m);
                // The region lies inside a monitor when clipping leaves its size alone. One 800
                // wide at x = 1500 is cut to 420 by a monitor 1920 wide, and so fails.
                inside = in.width == region.width && in.height == region.height;
            }
            if (!inside)
                return false;
        }
    }
    shmBytes_ = std::size_t(region.width) * std::size_t(region.height) * 4;
    shmId_ = shmget(IPC_PRIVATE, shmBytes_, IPC_CREAT | 0600);
    if (shmId_ < 0)
        return false;
    // Attached before the removal mark, because a marked segment vanishes once nobody is attached.
    // Linux still lets the server attach by id after the mark, and the request below relies on
    // that.
    void* addr = shmat(shmId_, nullptr, 0);
    // Marked for removal at once, so a crash leaves no segment behind.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmId_ = -1;
        return false;
    }
    shmAddr_ = static_cast<std::uint8_t*>(addr);
    const xcb_shm_seg_t seg = xcb_generate_id(conn_);
    // The checked form waits for the server's answer. A refusal is an ordinary outcome, for
    // example from a server on another machine, where the id means nothing.
    Reply<xcb_generic_error_t> err(xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg, std::uint32_t(shmId_), 0)));
    if (err) {
        releaseShared();
        return false;
    }
    // Set only once the server has accepted, so the release on the failure path above sends no
    // detach for a segment the server never had.
    shmSeg_ = seg;
    return true;
}

void X11Screen::releaseShared()
{
    // Waits until the server has handled the detach before the local mapping goes; any error is
    // freed unread.
    if (shmSeg_ && conn_)
        std::free(xcb_request_check(conn_, xcb_shm_detach_checked(conn_, shmSeg_)));
    shmSeg_ = 0;
    if (shmAddr_)
        shmdt(shmAddr_);
    shmAddr_ = nullptr;
    shmId_ = -1;
    shmBytes_ = 0;
}

// The memory has to be a mapping of fd from its start, since grabInPlace sends the distance from
// memory as the offset in the server's segment. The caller keeps both the descriptor and the
// memory. Any earlier sharing ends first, even when the new one is refused.
bool X11Screen::ShareFrameMemory(int fd, std::uint8_t* memory, std::size_t bytes)
{
    StopSharingFrameMemory();
    // Offsets into a segment are 32 bits.
    if (!CanShareFrameMemory() || fd < 0 || !memory || bytes == 0 || bytes > 0xFFFFFFFFu)
        return false;
    // The connection sends the descriptor and closes it: it gets its own.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    const xcb_shm_seg_t seg = xcb_generate_id(conn_);
    Reply<xcb_generic_error_t> err(xcb_request_check(conn_, xcb_shm_attach_fd_checked(conn_, seg, own, 0)));
    if (err)
        return false;
    frameSeg_ = seg;
    frameMemory_ = memory;
    frameBytes_ = bytes;
    return true;
}

void X11Screen::StopSharingFrameMemory()
{
    // The wait for the answer means the server has let go of the segment when this returns, so the
    // caller should unmap the memory only afterwards.
    if (frameSeg_ && conn_)
        std::free(xcb_request_check(conn_, xcb_shm_detach_checked(conn_, frameSeg_)));
    frameSeg_ = 0;
    frameMemory_ = nullptr;
    frameBytes_ = 0;
}

bool X11Screen::Grab(const Rect& region, std::uint8_t* frame)
{
    if (!conn_ || region.width <= 0 || region.height <= 0)
        return false;
    // A request reaching outside the root is refused, so only the part
    // inside is asked for.
    const Rect part = IntersectRect(region, RootRect());
    // The copies write only the part inside the root, so the rest of a reused frame would show an
    // older picture.
    if (part.width != region.width || part.height != region.height)
        std::memset(frame, 0, std::size_t(region.width) * region.height * 4);
    // A region wholly outside the root is a success with an empty picture, not a refusal.
    if (part.width == 0 || part.height == 0)
        return true;
    // The server writes rows without gaps, so this way works only when the rows requested are as
    // wide as the frame's.
    if (frameSeg_ && part.width == region.width && part.height == region.height && grabInPlace(region, frame))
        return true;
    if (shmSeg_ && grabShared(part, frame, region))
        return true;
    return grabPlain(part, frame, region);
}

bool X11Screen::grabShared(const Rect& part, std::uint8_t* frame, const Rect& region)
{
    // The segment has the size given to UseSharedMemory; a larger region is left to the plain
    // copy.
    if (std::size_t(part.width) * part.height * 4 > shmBytes_)
        return false;
    ErrorSink err;
    Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
        conn_,
        xcb_shm_get_image(conn_, root_, std::int16_t(part.left), std::int16_t(part.top), std::uint16_t(part.width),
                          std::uint16_t(part.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg_, 0),
        &err.error));
    if (!r || r->size < std::uint32_t(part.width) * part.height * 4)
        return false;
    // The part keeps its place in the frame: with region.left = -100 and part.left = 0, each row
    // starts 100 pixels in.
    std::uint8_t* dst = frame + (std::size_t(part.top - region.top) * region.width + (part.left - region.left)) * 4;
    copyOpaqueRows(shmAddr_, part.width * 4, dst, region.width * 4, part.width, part.height);
    return true;
}

bool X11Screen::grabInPlace(const Rect& region, std::uint8_t* frame)
{
    const std::size_t bytes = std::size_t(region.width) * region.height * 4;
    // The whole frame has to lie inside the shared memory; a frame from elsewhere is copied
    // another way. Comparing with the room that is left avoids a sum that could wrap.
    if (frame < frameMemory_ || frame >= frameMemory_ + frameBytes_ ||
        bytes > frameBytes_ - std::size_t(frame - frameMemory_))
        return false;
    ErrorSink err;
    Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
        conn_,
        xcb_shm_get_image(conn_, root_, std::int16_t(region.left), std::int16_t(region.top), std::uint16_t(region.width),
                          std::uint16_t(region.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, frameSeg_,
                          std::uint32_t(frame - frameMemory_)),
        &err.error));
    // A short reply, or none without an error, fails this frame only and keeps the sharing.
    if (!r || r->size < bytes) {
        // A server that refuses once refuses each frame: the copy through
        // the own segment takes over.
        if (err.error)
            StopSharingFrameMemory();
        return false;
    }
    makeOpaque(frame, bytes / 4);
    ++copiesInPlace_;
    return true;
}

bool X11Screen::grabPlain(const Rect& part, std::uint8_t* frame, const Rect& region)
{
    ErrorSink err;
    Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        conn_,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(part.left), std::int16_t(part.top),
                      std::uint16_t(part.width), std::uint16_t(part.height), ~0u),
        &err.error));
    if (!r)
        return false;
    const int len = xcb_get_image_data_length(r.get());
    if (len < part.width * part.height * 4)
        return false;
    // The row length comes from the reply, so padded rows are read correctly: 8294400 bytes over
    // 1080 rows give 7680, which is 1920 pixels.
    const int stride = len / part.height;
    std::uint8_t* dst = frame + (std::size_t(part.top - region.top) * region.width + (part.left - region.left)) * 4;
    copyOpaqueRows(xcb_get_image_data(r.get()), stride, dst, region.width * 4, part.width, part.height);
    return true;
}

// Keeps one request outstanding at most: a second one would overwrite the sequence number, and the
// first reply would never be collected. Nothing is flushed here; waiting for the next reply sends
// it along.
void X11Screen::RequestPointer()
{
    if (!conn_ || !xfixes_ || pointerAsked_)
        return;
    pointerCookie_ = xcb_xfixes_get_cursor_image(conn_).sequence;
    pointerAsked_ = true;
}

void X11Screen::DrawPointer(const Rect& region, std::uint8_t* frame)
{
    if (!conn_ || !xfixes_)
        return;
    RequestPointer();
    // A reply can be collected only once, so the flag is cleared whether or not the picture
    // arrives.
    pointerAsked_ = false;
    ErrorSink err;
    Reply<xcb_xfixes_get_cursor_image_reply_t> r(
        xcb_xfixes_get_cursor_image_reply(conn_, xcb_xfixes_get_cursor_image_cookie_t{pointerCookie_}, &err.error));
    if (!r || r->width == 0 || r->height == 0)
        return;
    const int w = r->width, h = r->height;
    if (xcb_xfixes_get_cursor_image_cursor_image_length(r.get()) < w * h)
        return;
    const std::uint32_t* src = xcb_xfixes_get_cursor_image_cursor_image(r.get());
    // XFixes delivers premultiplied pixels, while the blend multiplies by alpha itself;
    // unconverted, soft edges would turn out too dark.
    std::vector<std::uint32_t> straight(std::size_t(w) * h);
    for (std::size_t i = 0; i < straight.size(); ++i)
        straight[i] = Unpremultiply(src[i]);
    // The reported position is that of the hot spot: x = 500 with a hot spot at 4 and a region
    // starting at 100 puts the picture at column 396.
    BlendPicture(frame, region.width, region.height, straight.data(), w, h, w,
                 r->x - r->xhot - region.left, r->y - r->yhot - region.top);
}

} // namespace vorcap
