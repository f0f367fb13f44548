// The standard encoder plug-in: PNG (8 and 16 bits per channel) and JPEG.
#include "plugins/kpl/common/KplSupport.h"
#include "outside/PlainTrace.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

using namespace kpl;

namespace {

const EncoderFormatEntry kFormats[] = {
    {1, FourCC("PNG"), "Portable Network Graphics", "PNG", "png", 0},
    {1, FourCC("JPEG"), "JPEG picture", "JPG", "jpg", 0},
};
// The 2 is the number of entries in kFormats, so the two change together.
const PlugInInfo kInfo = {1, 0, "Standard picture encoder", 0, 2, kFormats};

// Grows a malloc'd buffer, the host frees it.
struct Output {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    // Once set it stays set: later appends do nothing, and the encoders look at it once, at their
    // end.
    bool failed = false;
    void Append(const void* data, std::size_t n)
    {
        if (failed)
            return;
        if (size + n > capacity) {
            // At least doubling keeps the copying down on large pictures. A first append of 8
            // bytes asks for 4104.
            const std::size_t want = std::max(capacity * 2, size + n + 4096);
            auto* grown = static_cast<std::uint8_t*>(std::realloc(bytes, want));
            // A failed realloc leaves the old block valid and still in bytes, so whoever owns the
            // Output can free it.
            if (!grown) {
                failed = true;
                return;
            }
            bytes = grown;
            capacity = want;
        }
        std::memcpy(bytes + size, data, n);
        size += n;
    }
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    // A failed append is not reported to libpng, which goes on writing; encodePng finds out from
    // out->failed.
    static_cast<Output*>(png_get_io_ptr(png))->Append(data, length);
}
void pngFlush(png_structp) {}

bool encodePng(const Picture& p, Output* out, std::vector<std::uint8_t>* row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // An error inside libpng comes back to this setjmp as a second, non-zero return, so the one
    // branch cleans up for both cases.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngWrite, pngFlush);
    int colour = PNG_COLOR_TYPE_RGB, depth = 8;
    switch (p.layout) {
    case PixelLayout::Mono1: colour = PNG_COLOR_TYPE_PALETTE; depth = 1; break;
    case PixelLayout::Index8: colour = PNG_COLOR_TYPE_PALETTE; break;
    case PixelLayout::Grey8: colour = PNG_COLOR_TYPE_GRAY; break;
    case PixelLayout::Grey16: colour = PNG_COLOR_TYPE_GRAY; depth = 16; break;
    case PixelLayout::BGR24: colour = PNG_COLOR_TYPE_RGB; break;
    case PixelLayout::BGRA32: colour = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case PixelLayout::RGBA64: colour = PNG_COLOR_TYPE_RGB_ALPHA; depth = 16; break;
    }
    png_set_IHDR(png, info, std::uint32_t(p.width), std::uint32_t(p.height), depth, colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        for (const StreamPaletteEntry& e : p.palette)
            palette.push_back(png_color{e.red, e.green, e.blue});
        // A palette PNG needs at least one PLTE entry, so an empty palette becomes a single black
        // one.
        if (palette.empty())
            palette.push_back(png_color{0, 0, 0});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, while the picture's rows hold them low byte
    // first.
    if (depth == 16)
        png_set_swap(png);
    // Only the 8-bit colour layouts are stored blue first; RGBA64 is already in PNG's order.
    if (p.layout == PixelLayout::BGR24 || p.layout == PixelLayout::BGRA32)
        png_set_bgr(png);
    row->resize(p.RowBytes());
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(row->data(), p.Row(y), p.RowBytes());
        png_write_row(png, row->data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !out->failed;
}

struct JpegError {
    // Has to stay the first member: jpegErrorExit casts libjpeg's pointer to it back to the whole
    // JpegError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
void jpegErrorExit(j_common_ptr info)
{
    // libjpeg's own error_exit ends the process, which here would be the host; the jump makes
    // encodeJpeg return false instead.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool encodeJpeg(const Picture& p, int quality, Output* out, std::vector<std::uint8_t>* row)
{
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    // With buffer null, libjpeg allocates and grows the memory itself, and it is freed here after
    // the copy into out.
    jpeg_mem_dest(&info, &buffer, &size);
    const bool grey = p.layout == PixelLayout::Grey8;
    info.image_width = JDIMENSION(p.width);
    info.image_height = JDIMENSION(p.height);
    // Only Grey8 is written as a one-channel JPEG. Every other layout, Grey16 and Mono1 included,
    // is turned into three-byte BGR below.
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // A quality outside 1 to 100, such as 0, becomes 90. This follows jpeg_set_defaults, which
    // would overwrite it.
    jpeg_set_quality(&info, quality > 0 && quality <= 100 ? quality : 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    row->resize(std::size_t(p.width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        const std::uint8_t* s = p.Row(y);
        std::uint8_t* d = row->data();
        for (int x = 0; x < p.width; ++x) {
            switch (p.layout) {
            case PixelLayout::Grey8: d[x] = s[x]; break;
            case PixelLayout::BGR24: std::memcpy(d + 3 * x, s + 3 * x, 3); break;
            // The alpha byte is dropped, not blended with a background.
            case PixelLayout::BGRA32: std::memcpy(d + 3 * x, s + 4 * x, 3); break;
            case PixelLayout::Index8:
            case PixelLayout::Mono1: {
                // Mono1 keeps its leftmost pixel in the top bit: x = 10 is byte 1, shifted right
                // by 5.
                const int index = p.layout == PixelLayout::Index8 ? s[x] : (s[x / 8] >> (7 - x % 8)) & 1;
                // An index past the palette's end takes a default entry instead of reading beyond
                // it.
                const StreamPaletteEntry e = index < int(p.palette.size()) ? p.palette[size_t(index)] : StreamPaletteEntry{};
                d[3 * x] = e.blue, d[3 * x + 1] = e.green, d[3 * x + 2] = e.red;
                break;
            }
            // The high byte is kept without rounding: 0xABCD gives 0xAB.
            case PixelLayout::Grey16: d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = std::uint8_t(reinterpret_cast<const std::uint16_t*>(s)[x] >> 8); break;
            case PixelLayout::RGBA64: {
                const auto* v = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                // Samples come as red, green, blue, alpha, so they are reversed into BGR and the
                // alpha is left out.
                d[3 * x] = std::uint8_t(v[2] >> 8), d[3 * x + 1] = std::uint8_t(v[1] >> 8), d[3 * x + 2] = std::uint8_t(v[0] >> 8);
                break;
            }
            }
        }
        JSAMPROW r = row->data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    // Flushes the last of the data and sets buffer and size, so the Append has to come after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out->Append(buffer, size);
    std::free(buffer);
    return !out->failed;
}

std::int32_t encode(const EncodeRequest* request, Output* out)
{
    if (!request || request->size < sizeof(EncodeRequest))
        return -1;
    Picture p;
    if (!PictureFromPackedDib(request->packedDib, request->packedDibSize, &p))
        return kErrCorrupt;
    // Owned here rather than by the encoders, so a longjmp inside one of them does not skip its
    // destructor.
    std::vector<std::uint8_t> row;
    bool ok = false;
    // Keeps exceptions, such as a failed vector allocation, from leaving through the exported
    // functions.
    try {
        if (request->formatId == FourCC("PNG"))
            ok = encodePng(p, out, &row);
        else if (request->formatId == FourCC("JPEG"))
            ok = encodeJpeg(p, request->quality, out, &row);
        else
            return kErrUnsupported;
    } catch (...) {
        outside::traceCaughtFailure("picture encoder plug-in: encoding");
        ok = false;
    }
    // Whatever made an encoder fail, the caller sees kErrNoMemory.
    return ok ? 0 : kErrNoMemory;
}

} // namespace

KPL_COMMON_ENTRIES(IEP_, kInfo, (void)0)

KPL_EXPORT std::int32_t IEP_Init(const PlugInInitBlock*)
{
    return 0;
}

// The pixel formats (host codes) each format takes.
KPL_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t formatId, const std::int32_t** formats, std::int32_t* count)
{
    // Static, since the caller is handed a pointer to the list itself.
    static const std::int32_t png[] = {65, 72, 80, 129, 136, 40, 296, 48};
    static const std::int32_t jpeg[] = {72, 40};
    if (!formats || !count)
        return -1;
    if (formatId == FourCC("PNG"))
        *formats = png, *count = std::int32_t(std::size(png));
    else if (formatId == FourCC("JPEG"))
        *formats = jpeg, *count = std::int32_t(std::size(jpeg));
    else
        return kErrUnsupported;
    return 0;
}

KPL_EXPORT std::int32_t IEP_ImageEncodeToBuffer(const EncodeRequest* request, void** bytes, std::uint64_t* size)
{
    if (!bytes || !size)
        return -1;
    Output out;
    const std::int32_t r = encode(request, &out);
    if (r != 0) {
        // A failed encoding may leave part of a file in the buffer. On success the buffer passes
        // to the host instead.
        std::free(out.bytes);
        *bytes = nullptr;
        *size = 0;
        return r;
    }
    *bytes = out.bytes;
    *size = out.size;
    return 0;
}

namespace {

// The rename reaches the disk only with the folder that holds the name.
bool syncFolderOf(const std::string& path)
{
    // "a/b.png" gives "a", "/b.png" gives "/" and a bare "b.png" gives ".".
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
        : slash == 0                                      ? std::string("/")
                                                          : path.substr(0, slash);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return true; // a folder that cannot be opened cannot be synced either; the rename stands
    // EINVAL means that the folder's file system does not support syncing it, which is not counted
    // as a failure.
    const bool synced = fsync(dir) == 0 || errno == EINVAL;
    close(dir);
    return synced;
}

} // namespace

// Writes the file through a temporary beside it, renamed over the target,
// and syncs the folder.
KPL_EXPORT std::int32_t IEP_ImageEncodeW(const EncodeRequest* request, const char16_t* path)
{
    if (!path)
        return -1;
    std::string target;
    for (const char16_t* c = path; *c; ++c) {
        char32_t u = *c;
        // A surrogate pair is joined first: D83D DE00 becomes 0x1F600, written below as F0 9F 98
        // 80. Looking at c[1] is within bounds, as at worst it is the terminator.
        if (u >= 0xD800 && u < 0xDC00 && c[1] >= 0xDC00 && c[1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (c[1] - 0xDC00);
            ++c;
        }
        if (u < 0x80) {
            target += char(u);
        } else if (u < 0x800) {
            target += char(0xC0 | (u >> 6)), target += char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            target += char(0xE0 | (u >> 12)), target += char(0x80 | ((u >> 6) & 0x3F)), target += char(0x80 | (u & 0x3F));
        } else {
            target += char(0xF0 | (u >> 18)), target += char(0x80 | ((u >> 12) & 0x3F));
            target += char(0x80 | ((u >> 6) & 0x3F)), target += char(0x80 | (u & 0x3F));
        }
    }
    Output out;
    std::int32_t r = encode(request, &out);
    if (r == 0) {
        // In the target's own folder, so the rename stays within one file system.
        std::string temp = target + ".XXXXXX";
        const int fd = mkstemp(temp.data());
        bool ok = fd >= 0;
        std::size_t done = 0;
        while (ok && done < out.size) {
            // write may take fewer bytes than asked, so the loop goes on from done.
            const ssize_t n = write(fd, out.bytes + done, out.size - done);
            ok = n > 0;
            done += ok ? std::size_t(n) : 0;
        }
        // The data is synced before the rename, so that after a crash the name does not point at
        // contents that never reached the disk.
        ok = ok && fsync(fd) == 0;
        // close comes first in the expression so that it runs even when an earlier step failed.
        if (fd >= 0)
            ok = close(fd) == 0 && ok;
        // Until this succeeds, an existing target keeps its old contents.
        ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
        if (!ok) {
            if (fd >= 0)
                unlink(temp.c_str());
            r = -6;
        } else if (!syncFolderOf(target)) {
            // The new file is already in place here; the error says only that the rename may not
            // be on disk yet.
            r = -6;
        }
    }
    std::free(out.bytes);
    return r;
}

