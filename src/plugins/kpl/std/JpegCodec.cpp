#include "plugins/kpl/std/Codecs.h"

#include "outside/PlainTrace.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <utility>

namespace kpl {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool endedShort = false; // the data ran out before a scan's last row of blocks
};

void errorExit(j_common_ptr info)
{
    // The library's words for what is wrong with the file, for the host's
    // log; the host itself learns only that the file is damaged.
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    char line[JMSG_LENGTH_MAX + 64];
    std::snprintf(line, sizeof line, "picture plug-in: a JPEG picture does not read: %s", message);
    outside::plainLog(outside::PlainLogWarning, line);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void silence(j_common_ptr info, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && err->base.msg_code == JWRN_JPEG_EOF && info->is_decompressor) {
        // libjpeg makes up the rest of a file cut short, grey-black below
        // the cut: a picture of which only the top is real.  Data that ends
        // in a scan's last row of blocks lacks only its end marker, and a
        // progressive file cut between scans is whole at a lower quality.
        auto* d = reinterpret_cast<j_decompress_ptr>(info);
        if (d->input_iMCU_row + 1 < d->total_iMCU_rows)
            err->endedShort = true;
    }
}
void silenceMessage(j_common_ptr) {}

struct Header {
    int width = 0, height = 0, components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int orientation = 1;
};

// The largest of libjpeg's reductions (1/2, 1/4, 1/8) that still gives at
// least the size wanted, in the file's own orientation; 1 when none does.
unsigned reductionFor(const jpeg_decompress_struct& info, int wantWidth, int wantHeight)
{
    if (wantWidth <= 0 && wantHeight <= 0)
        return 1;
    for (unsigned denom : {8u, 4u, 2u}) {
        const std::int64_t w = (std::int64_t(info.image_width) + denom - 1) / denom;
        const std::int64_t h = (std::int64_t(info.image_height) + denom - 1) / denom;
        if (w >= wantWidth && h >= wantHeight)
            return denom;
    }
    return 1;
}

// Reads the header, or the whole picture when out is given (reduced by
// libjpeg itself when a smaller one is wanted: the work shrinks with the
// picture).  All C++ objects live in the caller, so the error jump skips no
// destructor.
bool readJpeg(Bytes bytes, Header* header, Picture* out, std::vector<std::uint8_t>* row, int wantWidth = 0,
              int wantHeight = 0)
{
    jpeg_decompress_struct info;
    ErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.emit_message = silence;
    err.base.output_message = silenceMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data, static_cast<unsigned long>(bytes.size));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    header->width = int(info.image_width);
    header->height = int(info.image_height);
    header->components = info.num_components;
    header->space = info.jpeg_color_space;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && header->orientation == 1)
            header->orientation = ExifOrientation(m->data, m->data_length);
    // Every 8x8 block costs at least a bit of entropy-coded data, and a
    // block of a subsampled component covers at most 32x32 pixels: a file
    // cannot make more pixels than that, with room to spare.
    constexpr std::int64_t kMostPixelsPerByte = 2048;
    if (!CanvasHeldBy(header->width, header->height, kMostPixelsPerByte * std::int64_t(bytes.size))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (!out) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    info.scale_num = 1;
    info.scale_denom = reductionFor(info, wantWidth, wantHeight);
    jpeg_start_decompress(&info);
    if (!out->Allocate(int(info.output_width), int(info.output_height), grey ? PixelLayout::Grey8 : PixelLayout::BGR24)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    row->resize(std::size_t(info.output_width) * std::size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW target = cmyk ? row->data() : out->Row(y);
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            break;
        if (cmyk) {
            // Adobe writes CMYK inverted: the samples are already 255 - ink.
            std::uint8_t* d = out->Row(y);
            const std::uint8_t* s = row->data();
            for (unsigned x = 0; x < info.output_width; ++x, s += 4, d += 3) {
                d[0] = std::uint8_t(s[2] * s[3] / 255);
                d[1] = std::uint8_t(s[1] * s[3] / 255);
                d[2] = std::uint8_t(s[0] * s[3] / 255);
            }
        }
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (err.endedShort)
        outside::plainLog(outside::PlainLogWarning,
                          "picture plug-in: a JPEG picture is cut short: its data ends before its last rows");
    return !err.endedShort;
}

class JpegDocument : public Document {
public:
    JpegDocument(Bytes bytes, Header header) : bytes_(bytes), header_(header) {}
    std::uint32_t FormatId() const override { return FourCC("JPEG"); }
    bool AutoRotated() const override { return header_.orientation != 1; }
    ColourProfileBytes ColourProfile(int page) override { return page == 0 ? JpegColourProfile(bytes_) : ColourProfileBytes{}; }
    std::int32_t GetPageInfo(int page, PageInfoRecord* info) override
    {
        if (page != 0)
            return kErrBadPage;
        const bool swap = header_.orientation >= 5;
        const bool grey = header_.space == JCS_GRAYSCALE;
        DescribePage(swap ? header_.height : header_.width, swap ? header_.width : header_.height, grey ? 1 : 3, 8,
                     grey, info);
        info->orientation = header_.orientation;
        return 0;
    }
    std::int32_t DecodePage(int page, Picture* out) override { return DecodePageAtLeast(page, 0, 0, out); }
    std::int32_t DecodePageAtLeast(int page, int width, int height, Picture* out) override
    {
        if (page != 0)
            return kErrBadPage;
        // The size wanted is of the page as shown: a quarter turn swaps it
        // back to the file's.
        if (header_.orientation >= 5)
            std::swap(width, height);
        Header h;
        std::vector<std::uint8_t> row;
        Picture stored;
        if (!readJpeg(bytes_, &h, &stored, &row, width, height))
            return kErrCorrupt;
        stored.samplesPerPixel = h.space == JCS_GRAYSCALE ? 1 : 3;
        if (header_.orientation >= 2 && header_.orientation <= 8)
            *out = Orient(stored, header_.orientation);
        else
            *out = std::move(stored);
        return 0;
    }

private:
    Bytes bytes_;
    Header header_;
};

} // namespace

std::unique_ptr<Document> OpenJpeg(Bytes bytes)
{
    if (bytes.size < 4 || bytes.data[0] != 0xFF || bytes.data[1] != 0xD8 || bytes.data[2] != 0xFF)
        return nullptr;
    Header h;
    if (!readJpeg(bytes, &h, nullptr, nullptr))
        return nullptr;
    return std::make_unique<JpegDocument>(bytes, h);
}

} // namespace kpl
