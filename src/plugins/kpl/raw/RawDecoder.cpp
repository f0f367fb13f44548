// The raw decoder plug-in: camera raw files through LibRaw, delivered as the
// sensor mosaic (four 16-bit channels, each sample in its colour's channel,
// black subtracted) with the raw information the develop engine needs.
// LibRaw's own demosaic, colour and output stages are not used.
#include "develop/dng/DngTags.h"
#include "core/RawExtensions.h"
#include "outside/PlainTrace.h"
#include "plugins/RawInfoBlock.h"
#include "plugins/kpl/common/KplSupport.h"
#include "platform/OpenMpTeams.h"
#include "platform/PopulatePages.h"

#include <libraw/libraw.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

using namespace kpl;
using develop::RawSensorInfo;

namespace {

struct RawImage {
    std::mutex mutex; // serialises the calls on one image
    std::unique_ptr<LibRaw> raw;
    const std::uint8_t* data = nullptr; // the host's bytes, valid while the image is open
    std::size_t size = 0;
    bool unpacked = false;
    // The file's 16-bit samples of the visible picture's first row, when
    // they can be read as they lie (LibRaw's unpacking is then skipped: it
    // reads them one at a time on one thread).
    const std::uint8_t* plainSamples = nullptr;
    std::size_t plainPitch = 0; // samples a stored row
    bool plainLittleEndian = true;
    RawSensorInfo sensor;
    std::u16string settings;
    RawInfoBlock block{};
};

HandleTable<RawImage>& images()
{
    static HandleTable<RawImage> table;
    return table;
}

const FileFormatEntry kFormats[] = {
    {kFormatReadable, FourCC("CR2"), "Camera raw photo", "RAW", kCameraRawExtensions, "", 0, 0, nullptr},
};
const PlugInInfo kInfo = {1, 0, "Velmora RAW Plug-in", 0, 1, kFormats};

template <typename Fn>
std::int32_t withImage(std::uint64_t handle, Fn fn)
{
    return images().With(handle, [&](RawImage& image) -> std::int32_t {
        try {
            return fn(image);
        } catch (...) {
            outside::traceCaughtFailure("raw plug-in: a call on an open image");
            return kErrNoMemory;
        }
    });
}

// Pictures whose pixel count is far beyond what the file's bytes can hold
// are refused before LibRaw allocates for them: the densest compression of
// raw data we know stays well below four pixels a byte.
constexpr std::int64_t kPixelsPerByte = 4;

void copyName(const char* from, char16_t* to, int capacity)
{
    int i = 0;
    for (; from && from[i] && i < capacity - 1; ++i) {
        const auto c = static_cast<unsigned char>(from[i]);
        to[i] = c < 0x80 ? char16_t(c) : u'?';
    }
    to[i] = 0;
}

// LibRaw's flip code as the develop engine turns a page upright: first
// mirrored top to bottom (when mirror), then turned clockwise by angle.
void orientationOf(int flip, int* angle, int* mirror)
{
    struct O {
        int angle, mirror;
    };
    static const O kByFlip[8] = {{0, 0}, {180, 1}, {0, 1}, {180, 0}, {90, 1}, {270, 0}, {90, 0}, {270, 1}};
    const O o = kByFlip[flip & 7];
    *angle = o.angle;
    *mirror = o.mirror;
}

// Colour of a visible pixel, rows counted from the top.
int colourAt(const libraw_data_t& d, int row, int col)
{
    if (d.idata.filters == 9)
        return d.idata.xtrans[(row + 6) % 6][(col + 6) % 6] & 3;
    return int(d.idata.filters >> ((((row << 1) & 14) + (col & 1)) << 1) & 3);
}

// The channel a colour's samples go to: with three planes the second green
// shares the green channel.
int channelOf(int colour, int planes)
{
    return planes == 3 && colour == 3 ? 1 : colour;
}

void fillProfile(const libraw_data_t& d, develop::DngCameraProfile* p)
{
    const int planes = std::clamp(d.idata.colors, 1, 4);
    p->ColorPlanes = planes;
    const bool dng = d.idata.dng_version != 0;
    auto nonZero = [](const float* v, int n) {
        for (int i = 0; i < n; ++i)
            if (v[i] != 0.0f)
                return true;
        return false;
    };
    if (dng && nonZero(&d.color.dng_color[0].colormatrix[0][0], 12)) {
        for (int k = 0; k < 2; ++k) {
            const libraw_dng_color_t& c = d.color.dng_color[k];
            double(&m)[4][3] = k ? p->ColorMatrix2 : p->ColorMatrix1;
            double(&cal)[4][4] = k ? p->CameraCalibration2 : p->CameraCalibration1;
            double(&f)[3][4] = k ? p->ForwardMatrix2 : p->ForwardMatrix1;
            for (int r = 0; r < 4; ++r)
                for (int j = 0; j < 3; ++j)
                    m[r][j] = c.colormatrix[r][j];
            for (int r = 0; r < 4; ++r)
                for (int j = 0; j < 4; ++j)
                    cal[r][j] = c.calibration[r][j];
            for (int r = 0; r < 3; ++r)
                for (int j = 0; j < 4; ++j)
                    f[r][j] = c.forwardmatrix[r][j];
            if (c.illuminant)
                (k ? p->CalibrationIlluminant2 : p->CalibrationIlluminant1) = c.illuminant;
            (k ? p->HasForward2 : p->HasForward1) = nonZero(&c.forwardmatrix[0][0], 12);
        }
        p->HasMatrix2 = nonZero(&d.color.dng_color[1].colormatrix[0][0], 12);
    } else {
        // One matrix from LibRaw's table, measured under daylight.
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 3; ++j)
                p->ColorMatrix1[r][j] = d.color.cam_xyz[r][j];
        p->CalibrationIlluminant1 = develop::kIlluminantD65;
        p->HasMatrix2 = 0;
    }
}

// The raw information of the opened file (before unpacking).
bool describe(RawImage& image, std::int32_t* error)
{
    const libraw_data_t& d = image.raw->imgdata;
    RawSensorInfo& s = image.sensor;
    s = RawSensorInfo{};
    const std::uint32_t filters = d.idata.filters;
    if (filters != 0 && filters != 9 && filters < 1000) {
        *error = kErrUnsupported; // the rare layouts (Leaf, 2-colour) have no demosaic of ours
        return false;
    }
    const int planes = std::clamp(d.idata.colors, 1, 4);
    s.Pattern = planes;
    s.Width = d.sizes.width;
    s.Height = d.sizes.height;
    const int h = s.Height;
    // The word is in stored rows: our image is bottom-up, so memory row m
    // is picture row h - 1 - m.
    if (filters == 9) {
        s.CfaLayout = 9;
        for (int m = 0; m < 6; ++m)
            for (int c = 0; c < 6; ++c)
                s.Cfa6x6[m][c] = std::uint8_t(colourAt(d, ((h - 1 - m) % 6 + 6) % 6, c));
    } else if (filters) {
        std::uint32_t word = 0;
        for (int m = 0; m < 8; ++m)
            for (int c = 0; c < 2; ++c) {
                const int colour = channelOf(colourAt(d, ((h - 1 - m) % 8 + 8) % 8, c), planes);
                word |= std::uint32_t(colour) << ((((m << 1) & 14) + c) << 1);
            }
        s.CfaLayout = word;
    }
    unsigned minBlack = d.color.cblack[0];
    for (int c = 1; c < 4; ++c)
        minBlack = std::min(minBlack, d.color.cblack[c]);
    const unsigned black = d.color.black + minBlack;
    s.WhiteLevel = int(d.color.maximum > black ? d.color.maximum - black : 1);
    s.FocalLengthTenths = int(std::lround(std::clamp(d.other.focal_len, 0.0f, 1e5f) * 10));
    s.ApertureTenths = int(std::lround(std::clamp(d.other.aperture, 0.0f, 1e5f) * 10));
    s.IsoSpeed = int(std::clamp(d.other.iso_speed, 0.0f, 1e7f));
    copyName(d.idata.make, s.CameraMake, RawSensorInfo::kNameChars);
    copyName(d.idata.model, s.CameraModel, RawSensorInfo::kNameChars);
    copyName(d.lens.Lens, s.LensName, RawSensorInfo::kNameChars);
    orientationOf(d.sizes.flip, &s.OrientationAngle, &s.OrientationFlip);

    develop::CRAWRenderParams& rp = s.RenderParams;
    rp.WhiteLevel = int(d.color.maximum);
    // LibRaw marks a file without the tag with -999.
    const double baseline = d.color.dng_levels.baseline_exposure;
    rp.BaselineExposure = std::isfinite(baseline) && baseline > -100 ? std::clamp(baseline, -10.0, 10.0) : 0.0;
    fillProfile(d, &rp.Profile);

    // What LibRaw does not read: the reduction matrices and the lens warp.
    if (d.idata.dng_version) {
        develop::DngExtraTags extra;
        // A picture whose data is cut short is refused, not read on into
        // whatever follows it.
        if (!develop::ReadDngExtraTags(image.data, image.size, planes, &extra) || extra.RawDataShort) {
            *error = kErrCorrupt;
            return false;
        }
        if (extra.HasWarp)
            rp.Warp = extra.Warp;
        // Only a plain Bayer picture as LibRaw sized it, its black levels
        // the same everywhere.
        const unsigned* cb = d.color.cblack;
        const bool blackPattern = cb[4] && cb[5] && cb[4] * cb[5] <= LIBRAW_CBLACK_SIZE - 6;
        if (extra.PlainRaw && filters >= 1000 && !blackPattern && extra.PlainRawWidth == d.sizes.raw_width &&
            extra.PlainRawHeight == d.sizes.raw_height) {
            image.plainPitch = extra.PlainRawWidth;
            image.plainSamples = image.data + extra.PlainRawOffset +
                                 2 * (std::size_t(d.sizes.top_margin) * image.plainPitch + d.sizes.left_margin);
            image.plainLittleEndian = extra.PlainRawLittleEndian;
        }
        for (int k = 0; k < 2; ++k)
            if (extra.ReductionRows[k]) {
                std::memcpy(k ? rp.Profile.ReductionMatrix2 : rp.Profile.ReductionMatrix1, extra.Reduction[k],
                            sizeof extra.Reduction[k]);
                (k ? rp.Profile.HasReduction2 : rp.Profile.HasReduction1) = 1;
            }
    }

    float mul[4];
    for (int c = 0; c < 4; ++c)
        mul[c] = d.color.cam_mul[c];
    if (!(mul[0] > 0 && mul[1] > 0 && mul[2] > 0))
        for (int c = 0; c < 4; ++c)
            mul[c] = d.color.pre_mul[c];
    if (!(mul[3] > 0))
        mul[3] = mul[1];
    const float green = mul[1] > 0 ? mul[1] : 1.0f;
    for (int c = 0; c < 4; ++c)
        image.block.cameraValues[c] = std::isfinite(mul[c] / green) && mul[c] > 0 ? mul[c] / green : 1.0f;

    // A settings document always goes with the page, so that the host
    // develops it; the file gives no camera curve, so it is an empty one.
    image.settings = u"<command><parameters/></command>";
    image.block.flags = kRawInfoSettings | kRawInfoCameraValues | kRawInfoSensor;
    image.block.developSettings = image.settings.c_str();
    image.block.sensor = &image.sensor;
    return true;
}

std::int32_t decodePage(RawImage& image, PageDecodeResult* result)
{
    // LibRaw's unpacking and the rows below run OpenMP teams on the
    // caller's thread, which may be any of the host's.
    platform::followUsableProcessorsInOpenMp();
    LibRaw& raw = *image.raw;
    if (!image.unpacked && !image.plainSamples) {
        if (raw.unpack() != LIBRAW_SUCCESS)
            return kErrCorrupt;
        image.unpacked = true;
    }
    const libraw_data_t& d = raw.imgdata;
    const libraw_rawdata_t& rd = d.rawdata;
    const int w = d.sizes.width, h = d.sizes.height;
    const int top = d.sizes.top_margin, left = d.sizes.left_margin;
    if (w != image.sensor.Width || h != image.sensor.Height || top + h > d.sizes.raw_height ||
        left + w > d.sizes.raw_width)
        return kErrCorrupt;
    const std::uint8_t* plain = image.plainSamples;
    const int planes = image.sensor.Pattern;
    const unsigned* cb = d.color.cblack;
    auto blackAt = [&](int row, int col, int colour) {
        unsigned b = d.color.black + cb[colour & 3];
        if (cb[4] && cb[5] && cb[4] * cb[5] <= LIBRAW_CBLACK_SIZE - 6)
            b += cb[6 + unsigned(row) % cb[4] * cb[5] + unsigned(col) % cb[5]];
        return b;
    };
    // Without a black pattern a Bayer row repeats every two columns, so its
    // channels and black levels are looked up once a row.
    const bool blackPattern = cb[4] && cb[5] && cb[4] * cb[5] <= LIBRAW_CBLACK_SIZE - 6;
    const bool bayerRows = (plain || rd.raw_image) && d.idata.filters && d.idata.filters != 9 && !blackPattern;
    Picture p;
    // The Bayer rows are written whole, the other cells of each pixel
    // zero: their block need not be cleared first.
    if (!(bayerRows ? p.AllocateToOverwrite(w, h, PixelLayout::RGBA64) : p.Allocate(w, h, PixelLayout::RGBA64)))
        return kErrNoMemory;
    p.samplesPerPixel = 4;
    p.bitsPerSample = 16;
    const unsigned white = d.color.maximum;
    auto level = [&](unsigned v, unsigned b) -> std::uint16_t {
        v = std::min(v, white);
        return std::uint16_t(v > b ? v - b : 0);
    };
    if (bayerRows) {
        const std::size_t pitch = rd.sizes.raw_pitch ? rd.sizes.raw_pitch / 2 : std::size_t(d.sizes.raw_width);
        const bool little = image.plainLittleEndian;
        // Each worker fills a run of rows, whose pages it makes present first
        // in one go (the picture is one block).
#pragma omp parallel
        {
            const int threads = omp_get_num_threads(), id = omp_get_thread_num();
            const int y0 = int(std::int64_t(h) * id / threads), y1 = int(std::int64_t(h) * (id + 1) / threads);
            if (y1 > y0) {
                const auto a = reinterpret_cast<std::uintptr_t>(p.Row(y0));
                const auto b = reinterpret_cast<std::uintptr_t>(p.Row(y1 - 1));
                const std::uintptr_t lo = std::min(a, b), hi = std::max(a, b) + 8 * std::size_t(w);
                platform::PopulatePages(reinterpret_cast<void*>(lo), hi - lo);
            }
            // A plain file's row is read into a row of the worker's own.
            std::vector<std::uint16_t> samples(plain ? std::size_t(w) : 0);
            for (int y = y0; y < y1; ++y) {
                const std::uint16_t* s = nullptr;
                if (plain) {
                    const std::uint8_t* b = plain + 2 * std::size_t(y) * image.plainPitch;
                    for (int x = 0; x < w; ++x)
                        samples[std::size_t(x)] = little ? std::uint16_t(b[2 * x] | b[2 * x + 1] << 8)
                                                         : std::uint16_t(b[2 * x] << 8 | b[2 * x + 1]);
                    s = samples.data();
                } else {
                    s = rd.raw_image + std::size_t(y + top) * pitch + std::size_t(left);
                }
                auto* out = reinterpret_cast<std::uint16_t*>(p.Row(y));
                int channel[2];
                unsigned black[2];
                for (int k = 0; k < 2; ++k) {
                    const int colour = colourAt(d, y, k);
                    channel[k] = channelOf(colour, planes);
                    black[k] = blackAt(y, k, colour);
                }
                // Each pixel whole, its one sample in its channel, in one
                // store (put together in memory first, a pixel is read back
                // wider than it was written: a stall for every pixel).
                int shift[2];
                for (int k = 0; k < 2; ++k)
                    shift[k] = 16 * (std::endian::native == std::endian::little ? channel[k] : 3 - channel[k]);
                auto put = [&](int x, int k) {
                    const std::uint64_t pixel = std::uint64_t(level(s[x], black[k])) << shift[k];
                    std::memcpy(out + 4 * std::size_t(x), &pixel, sizeof pixel);
                };
                int x = 0;
                for (; x + 1 < w; x += 2) {
                    put(x, 0);
                    put(x + 1, 1);
                }
                if (x < w)
                    put(x, 0);
            }
        }
    } else if (plain) {
        return kErrCorrupt; // (a plain picture has no black pattern)
    } else if (rd.raw_image && d.idata.filters) {
        const std::size_t pitch = rd.sizes.raw_pitch ? rd.sizes.raw_pitch / 2 : std::size_t(d.sizes.raw_width);
        for (int y = 0; y < h; ++y) {
            const std::uint16_t* s = rd.raw_image + std::size_t(y + top) * pitch + std::size_t(left);
            auto* out = reinterpret_cast<std::uint16_t*>(p.Row(y));
            for (int x = 0; x < w; ++x) {
                const int colour = colourAt(d, y, x);
                out[4 * x + channelOf(colour, planes)] = level(s[x], blackAt(y, x, colour));
            }
        }
    } else if (rd.color4_image || rd.color3_image) {
        // Already full colour (linear DNG and the like): no mosaic.
        const bool four = rd.color4_image != nullptr;
        const std::size_t pitch = rd.sizes.raw_pitch ? rd.sizes.raw_pitch / (four ? 8 : 6) : std::size_t(d.sizes.raw_width);
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<std::uint16_t*>(p.Row(y));
            for (int x = 0; x < w; ++x) {
                const std::size_t at = std::size_t(y + top) * pitch + std::size_t(left + x);
                for (int c = 0; c < (four ? planes : 3); ++c) {
                    const unsigned v = four ? rd.color4_image[at][c] : rd.color3_image[at][c];
                    out[4 * x + c] = level(v, blackAt(y, x, c));
                }
            }
        }
    } else {
        return kErrUnsupported;
    }
    result->packedDib = p.Release(&result->packedDibSize);
    if (!result->packedDib)
        return kErrNoMemory;
    result->flags |= kResultRawInfo;
    result->rawInfo = &image.block;
    return 0;
}

} // namespace

KPL_COMMON_ENTRIES(IDP_, kInfo, images().Clear())

KPL_EXPORT std::int32_t IDP_Init(const PlugInInitBlock*)
{
    return 0;
}

KPL_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* request, std::uint64_t* handle)
{
    if (!request || !handle)
        return kErrBadHandle;
    *handle = 0;
    const std::uint8_t* data = request->data;
    std::uint64_t size = request->dataSize;
    if (request->readBytes) {
        std::uint64_t available = 0;
        request->readBytes(request->source, size, &available, nullptr);
        size = std::min(size, available);
    }
    if (!data || size < 16)
        return kErrNotMine;
    try {
        auto image = std::make_unique<RawImage>();
        image->raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        image->data = data;
        image->size = std::size_t(size);
        // LibRaw takes a buffer up to 2 GB.
        if (size > std::uint64_t(INT32_MAX) || image->raw->open_buffer(const_cast<std::uint8_t*>(data), std::size_t(size)) != LIBRAW_SUCCESS)
            return kErrNotMine;
        const libraw_data_t& d = image->raw->imgdata;
        if (!d.idata.filters && !d.idata.colors)
            return kErrNotMine;
        if (!SizeIsSane(d.sizes.width, d.sizes.height) ||
            !CanvasHeldBy(d.sizes.raw_width, d.sizes.raw_height, std::int64_t(size) * kPixelsPerByte) ||
            d.sizes.width > d.sizes.raw_width || d.sizes.height > d.sizes.raw_height)
            return kErrCorrupt;
        std::int32_t error = 0;
        if (!describe(*image, &error))
            return error;
        *handle = images().Add(std::move(image));
        return 0;
    } catch (...) {
        outside::traceCaughtFailure("raw plug-in: opening an image");
        return kErrNoMemory;
    }
}

KPL_EXPORT std::int32_t IDP_CloseImage(std::uint64_t handle)
{
    return images().Remove(handle) ? 0 : kErrBadHandle;
}

KPL_EXPORT std::int32_t IDP_GetImageInfo(std::uint64_t handle, ImageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](RawImage&) {
        info->formatId = FourCC("CR2");
        info->pageCount = 1;
        return 0;
    });
}

KPL_EXPORT std::int32_t IDP_GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](RawImage& image) -> std::int32_t {
        if (page != 0)
            return kErrBadPage;
        info->flags = (info->flags & kPageHostBlock) | kPageOnePiece;
        info->width = image.sensor.Width;
        info->height = image.sensor.Height;
        info->samplesPerPixel = 4;
        info->bitsPerSample = 16;
        info->orientation = 1; // the develop engine turns it
        return 0;
    });
}

KPL_EXPORT std::int32_t IDP_PageDecode(std::uint64_t handle, const PageDecodeRequest* request, PageDecodeResult* result)
{
    if (!request || !result)
        return kErrBadHandle;
    return withImage(handle, [&](RawImage& image) -> std::int32_t {
        if (request->page != 0)
            return kErrBadPage;
        return decodePage(image, result);
    });
}
