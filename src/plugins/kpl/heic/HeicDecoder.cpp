// The HEIC decoder plug-in (libheif): every top-level image is a page.
#include "plugins/kpl/common/KplSupport.h"
#include "plugins/kpl/common/StatedColours.h"

#include <libheif/heif.h>

#include <optional>

using namespace kpl;

namespace {

constexpr int kMaxPages = 1024;

// The square root of the one pixel limit: libheif refuses a side of this
// or more.
constexpr std::int64_t kMaxHeifSide = [] {
    std::int64_t side = 1;
    while ((side + 1) * (side + 1) <= kMaxPicturePixels)
        ++side;
    return side;
}();

// Big-endian reads within a range of the file; a read past its end gives
// 0 and marks the range bad, so a damaged box never reads beyond it.
struct Reader {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0, at = 0;
    bool bad = false;
    std::uint64_t get(int bytes)
    {
        if (bytes == 0)
            return 0;
        if (bad || bytes < 0 || bytes > 8 || size - at < std::uint64_t(bytes)) {
            bad = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | data[at++];
        return v;
    }
    bool done() const { return bad || at >= size; }
};

// A box type as the file stores it, most significant byte first.
constexpr std::uint32_t boxType(const char* text)
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// One box of a range: its type and its payload; false at the range's end
// or for a box that does not fit in it.
bool nextBox(Reader& r, std::uint32_t* type, Reader* payload)
{
    if (r.done() || r.size - r.at < 8)
        return false;
    const std::uint64_t start = r.at;
    std::uint64_t size = r.get(4);
    *type = std::uint32_t(r.get(4));
    if (size == 1)
        size = r.get(8);
    else if (size == 0)
        size = r.size - start;
    const std::uint64_t header = r.at - start;
    if (r.bad || size < header || size > r.size - start)
        return false;
    *payload = Reader{r.data + r.at, size - header, 0, false};
    r.at = start + size;
    return true;
}

// What a grid item of the file declares: its output size, and whether the
// tiles it names cover that size.  libheif checks a grid's size only when it
// decodes it: a probe that took the picture's stated size would accept a
// picture that can never be decoded.
struct GridFacts {
    std::int64_t width = 0, height = 0;
    bool covered = true;
};

// The grids' facts, read from the boxes as stored; a box that does not read
// leaves its grids out (or their tiles unchecked).
std::map<heif_item_id, GridFacts> gridFacts(const std::uint8_t* data, std::uint64_t size)
{
    std::map<heif_item_id, GridFacts> facts;
    Reader file{data, size, 0, false}, meta;
    std::uint32_t type = 0;
    bool found = false;
    while (!found && nextBox(file, &type, &meta))
        found = type == boxType("meta");
    if (!found)
        return facts;
    meta.get(4); // version and flags
    std::vector<heif_item_id> grids;
    struct Place {
        int method = 0;
        std::uint64_t offset = 0, length = 0;
    };
    std::map<heif_item_id, Place> places;
    // The tiles each grid names, the properties each item has (1-based
    // indexes into the container) and the sizes those properties state.
    std::map<heif_item_id, std::vector<heif_item_id>> tiles;
    std::map<heif_item_id, std::vector<std::uint64_t>> properties;
    std::map<std::uint64_t, std::pair<std::int64_t, std::int64_t>> sizes;
    bool tilesRead = true;
    Reader box, idat;
    while (nextBox(meta, &type, &box)) {
        if (type == boxType("iinf")) {
            const std::uint64_t version = box.get(1);
            box.get(3);
            box.get(version == 0 ? 2 : 4);
            Reader entry;
            while (nextBox(box, &type, &entry)) {
                const std::uint64_t v = entry.get(1);
                entry.get(3);
                if (type != boxType("infe") || v < 2)
                    continue;
                const auto id = heif_item_id(entry.get(v == 2 ? 2 : 4));
                entry.get(2); // protection index
                if (!entry.bad && entry.get(4) == boxType("grid"))
                    grids.push_back(id);
            }
        } else if (type == boxType("iloc")) {
            const std::uint64_t version = box.get(1);
            box.get(3);
            const std::uint64_t sizes1 = box.get(1), sizes2 = box.get(1);
            const int offsetSize = int(sizes1 >> 4), lengthSize = int(sizes1 & 15), baseSize = int(sizes2 >> 4);
            const int indexSize = version == 1 || version == 2 ? int(sizes2 & 15) : 0;
            const std::uint64_t count = box.get(version < 2 ? 2 : 4);
            for (std::uint64_t i = 0; i < count && !box.bad; ++i) {
                const auto id = heif_item_id(box.get(version < 2 ? 2 : 4));
                Place place;
                if (version == 1 || version == 2)
                    place.method = int(box.get(2) & 15);
                box.get(2); // data reference index
                const std::uint64_t base = box.get(baseSize);
                const std::uint64_t extents = box.get(2);
                place.offset = base;
                // Extents of no bytes say nothing more: not read one by one.
                const bool sized = indexSize + offsetSize + lengthSize > 0;
                for (std::uint64_t e = 0; sized && e < extents && !box.bad; ++e) {
                    box.get(indexSize);
                    const std::uint64_t offset = box.get(offsetSize), length = box.get(lengthSize);
                    if (e == 0) {
                        place.offset = base + offset;
                        place.length = length;
                    }
                }
                if (!box.bad && extents > 0)
                    places[id] = place;
            }
        } else if (type == boxType("idat")) {
            idat = box;
        } else if (type == boxType("iref")) {
            const int idSize = box.get(1) == 0 ? 2 : 4;
            box.get(3);
            Reader reference;
            while (nextBox(box, &type, &reference)) {
                const auto from = heif_item_id(reference.get(idSize));
                const std::uint64_t count = reference.get(2);
                std::vector<heif_item_id> to;
                for (std::uint64_t i = 0; i < count && !reference.bad; ++i)
                    to.push_back(heif_item_id(reference.get(idSize)));
                if (reference.bad)
                    tilesRead = false;
                else if (type == boxType("dimg"))
                    tiles[from] = std::move(to);
            }
        } else if (type == boxType("iprp")) {
            Reader part;
            while (nextBox(box, &type, &part)) {
                if (type == boxType("ipco")) {
                    Reader property;
                    for (std::uint64_t index = 1; nextBox(part, &type, &property); ++index)
                        if (type == boxType("ispe")) {
                            property.get(4);
                            const auto w = std::int64_t(property.get(4)), h = std::int64_t(property.get(4));
                            if (!property.bad)
                                sizes[index] = {w, h};
                        }
                } else if (type == boxType("ipma")) {
                    const std::uint64_t version = part.get(1), flags = part.get(3);
                    const std::uint64_t count = part.get(4);
                    for (std::uint64_t i = 0; i < count && !part.bad; ++i) {
                        const auto id = heif_item_id(part.get(version < 1 ? 2 : 4));
                        const std::uint64_t associations = part.get(1);
                        for (std::uint64_t a = 0; a < associations && !part.bad; ++a)
                            properties[id].push_back((flags & 1) ? part.get(2) & 0x7FFF : part.get(1) & 0x7F);
                    }
                    if (part.bad)
                        tilesRead = false;
                }
            }
        }
    }
    const auto sizeOf = [&](heif_item_id id) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        const auto listed = properties.find(id);
        if (listed == properties.end())
            return std::nullopt;
        for (std::uint64_t index : listed->second)
            if (const auto stated = sizes.find(index); stated != sizes.end())
                return stated->second;
        return std::nullopt;
    };
    for (heif_item_id id : grids) {
        const auto place = places.find(id);
        if (place == places.end())
            continue;
        const Reader& within = place->second.method == 1 ? idat : Reader{data, size, 0, false};
        if (place->second.method > 1 || place->second.offset > within.size)
            continue;
        Reader grid{within.data + place->second.offset,
                    std::min(place->second.length, within.size - place->second.offset), 0, false};
        grid.get(1); // version
        const int field = (grid.get(1) & 1) ? 4 : 2;
        const auto rows = std::int64_t(grid.get(1)) + 1, columns = std::int64_t(grid.get(1)) + 1;
        GridFacts f;
        f.width = std::int64_t(grid.get(field));
        f.height = std::int64_t(grid.get(field));
        if (grid.bad)
            continue;
        // Every tile is of one size and the rows and columns of them reach
        // the output's edges: a grid of too few tiles, or of tiles too small,
        // leaves a picture libheif refuses to decode.
        if (tilesRead) {
            const auto named = tiles.find(id);
            const std::size_t count = named == tiles.end() ? 0 : named->second.size();
            const auto tile = count ? sizeOf(named->second.front()) : std::nullopt;
            f.covered = std::int64_t(count) == rows * columns
                && (!tile || (tile->first * columns >= f.width && tile->second * rows >= f.height));
        }
        facts[id] = f;
    }
    return facts;
}

struct HeicImage {
    std::mutex mutex; // serialises the calls on one image
    heif_context* context = nullptr;
    std::vector<heif_item_id> ids;
    std::map<heif_item_id, GridFacts> grids;
    ~HeicImage()
    {
        if (context)
            heif_context_free(context);
    }
};

HandleTable<HeicImage>& images()
{
    static HandleTable<HeicImage> table;
    return table;
}

const FileFormatEntry kFormats[] = {
    {kFormatReadable, FourCC("HEIC"), "HEIF picture", "HEIC", "heic\0heif\0hif\0avif\0", "", 0, 0, nullptr},
};
const PlugInInfo kInfo = {1, 0, "HEIC decoder", 0, 1, kFormats};

template <typename Fn>
std::int32_t withImage(std::uint64_t handle, Fn fn)
{
    const std::shared_ptr<HeicImage> image = images().Find(handle);
    if (!image)
        return kErrBadHandle;
    std::lock_guard<std::mutex> lock(image->mutex);
    return fn(*image);
}

// A handle of a page, freed at the end of the scope.
struct PageHandle {
    heif_image_handle* handle = nullptr;
    ~PageHandle()
    {
        if (handle)
            heif_image_handle_release(handle);
    }
};

bool openPage(HeicImage& image, std::uint32_t page, PageHandle* out)
{
    if (page >= image.ids.size())
        return false;
    return heif_context_get_image_handle(image.context, image.ids[page], &out->handle).code == heif_error_Ok;
}

// Whether the page can be decoded at all, whatever size the picture
// states: 0, or kErrCorrupt for a grid whose tiles do not cover its
// declared output, kErrOverLimit for one whose output libheif's limit (or
// ours) refuses.
std::int32_t gridRefusal(const HeicImage& image, std::uint32_t page)
{
    const auto grid = image.grids.find(image.ids[page]);
    if (grid == image.grids.end())
        return 0;
    const GridFacts& f = grid->second;
    if (!f.covered || f.width <= 0 || f.height <= 0)
        return kErrCorrupt;
    return SizeIsSane(f.width, f.height) && f.width <= kMaxHeifSide && f.height <= kMaxHeifSide ? 0 : kErrOverLimit;
}

// The profile of the colours an nclx box states, as phones state a wide
// gamut: the decoder has turned the stored values into RGB by the box's
// matrix, and those values are in its primaries.  The curves of SDR
// pictures (sRGB's, BT.709's and its kin, unstated) are taken as sRGB's,
// as a display shows them; HDR curves keep the decoder's values.
ColourProfileBytes nclxProfile(const heif_image_handle* handle)
{
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    StatedColours colours;
    bool known = true;
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        colours.curve = StatedColours::Curve::Gamma;
        colours.gamma = 2.2;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        colours.curve = StatedColours::Curve::Gamma;
        colours.gamma = 2.8;
        break;
    case heif_transfer_characteristic_linear:
        colours.curve = StatedColours::Curve::Gamma;
        colours.gamma = 1.0;
        break;
    case heif_transfer_characteristic_ITU_R_BT_2100_0_PQ:
    case heif_transfer_characteristic_ITU_R_BT_2100_0_HLG:
    case heif_transfer_characteristic_SMPTE_ST_428_1:
    case heif_transfer_characteristic_logarithmic_100:
    case heif_transfer_characteristic_logarithmic_100_sqrt10:
        known = false;
        break;
    default:
        colours.curve = StatedColours::Curve::Srgb;
        break;
    }
    // libheif gives the primaries' coordinates of the code; unstated ones
    // are BT.709's (sRGB's), the defaults.
    if (nclx->color_primaries != heif_color_primaries_unspecified) {
            colours.redX = nclx->color_primary_red_x, colours.redY = nclx->color_primary_red_y;
        colours.greenX = nclx->color_primary_green_x, colours.greenY = nclx->color_primary_green_y;
        colours.blueX = nclx->color_primary_blue_x, colours.blueY = nclx->color_primary_blue_y;
        colours.whiteX = nclx->color_primary_white_x, colours.whiteY = nclx->color_primary_white_y;
    }
    heif_nclx_color_profile_free(nclx);
    return known ? ProfileOfStatedColours(colours) : ColourProfileBytes{};
}

// The largest of the reductions 1/8, 1/4, 1/2 that still gives at least
// the size wanted (of the picture as shown, as libheif turns it); 1 when
// none does or nothing smaller is wanted.  A thumbnail of a 12-megapixel
// photo then takes half a megabyte, not 36, from the decoder to the host.
int reductionFor(int width, int height, int wantWidth, int wantHeight)
{
    if (wantWidth <= 0 && wantHeight <= 0)
        return 1;
    for (int factor : {8, 4, 2}) {
        const std::int64_t w = (std::int64_t(width) + factor - 1) / factor;
        const std::int64_t h = (std::int64_t(height) + factor - 1) / factor;
        if (w >= wantWidth && h >= wantHeight)
            return factor;
    }
    return 1;
}

// libheif's interleaved rows into the picture's BGR(A) rows, each pixel the
// mean of a factor x factor block (the last ones of what the edges hold).
void copyReduced(const std::uint8_t* plane, int stride, int w, int h, int n, int factor, Picture& p)
{
    const int outW = p.width, outH = p.height;
    std::vector<std::uint32_t> sums(std::size_t(outW) * std::size_t(n));
    for (int oy = 0; oy < outH; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = oy * factor, y1 = std::min(h, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* s = plane + std::size_t(y) * std::size_t(stride);
            for (int x = 0; x < w; ++x, s += n) {
                std::uint32_t* sum = sums.data() + std::size_t(x / factor) * std::size_t(n);
                for (int c = 0; c < n; ++c)
                    sum[c] += s[c];
            }
        }
        std::uint8_t* d = p.Row(oy);
        const std::uint32_t rows = std::uint32_t(y1 - y0);
        for (int ox = 0; ox < outW; ++ox, d += n) {
            const std::uint32_t count = rows * std::uint32_t(std::min(w, (ox + 1) * factor) - ox * factor);
            const std::uint32_t* sum = sums.data() + std::size_t(ox) * std::size_t(n);
            d[0] = std::uint8_t((sum[2] + count / 2) / count);
            d[1] = std::uint8_t((sum[1] + count / 2) / count);
            d[2] = std::uint8_t((sum[0] + count / 2) / count);
            if (n == 4)
                d[3] = std::uint8_t((sum[3] + count / 2) / count);
        }
    }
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
    if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0)
        return kErrNotMine;
    const heif_filetype_result type = heif_check_filetype(data, int(std::min<std::uint64_t>(size, 1 << 20)));
    if (type == heif_filetype_no || type == heif_filetype_yes_unsupported)
        return kErrNotMine;
    auto image = std::make_unique<HeicImage>();
    image->context = heif_context_alloc();
    if (!image->context)
        return kErrNoMemory;
    // libheif checks every image it reads (grids, tiles, alpha) against its
    // limit before it allocates; it knows sides only, so the side is that of
    // the largest square within the one pixel limit.
    heif_context_set_maximum_image_size_limit(image->context, int(kMaxHeifSide) + 1);
    const heif_error read = heif_context_read_from_memory_without_copy(image->context, data, size_t(size), nullptr);
    if (read.code != heif_error_Ok)
        return read.subcode == heif_suberror_Security_limit_exceeded ? kErrOverLimit : kErrCorrupt;
    const int count = std::min(heif_context_get_number_of_top_level_images(image->context), kMaxPages);
    if (count <= 0)
        return kErrCorrupt;
    image->ids.resize(size_t(count));
    heif_context_get_list_of_top_level_image_IDs(image->context, image->ids.data(), count);
    image->grids = gridFacts(data, size);
    *handle = images().Add(std::move(image));
    return 0;
}

KPL_EXPORT std::int32_t IDP_CloseImage(std::uint64_t handle)
{
    return images().Remove(handle) ? 0 : kErrBadHandle;
}

KPL_EXPORT std::int32_t IDP_GetImageInfo(std::uint64_t handle, ImageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](HeicImage& image) {
        info->formatId = FourCC("HEIC");
        info->pageCount = std::uint32_t(image.ids.size());
        return 0;
    });
}

KPL_EXPORT std::int32_t IDP_GetPageInfo(std::uint64_t handle, std::uint32_t page, PageInfoRecord* info)
{
    if (!info)
        return kErrBadHandle;
    return withImage(handle, [&](HeicImage& image) -> std::int32_t {
        PageHandle h;
        if (!openPage(image, page, &h))
            return kErrBadPage;
        info->flags &= kPageHostBlock;
        info->width = heif_image_handle_get_width(h.handle);
        info->height = heif_image_handle_get_height(h.handle);
        info->samplesPerPixel = heif_image_handle_has_alpha_channel(h.handle) ? 4 : 3;
        info->bitsPerSample = std::max(8, heif_image_handle_get_luma_bits_per_pixel(h.handle));
        info->orientation = 1;
        if (const std::int32_t refusal = gridRefusal(image, page))
            return refusal;
        return SizeIsSane(info->width, info->height) ? 0 : kErrOverLimit;
    });
}

KPL_EXPORT std::int32_t IDP_PageDecode(std::uint64_t handle, const PageDecodeRequest* request, PageDecodeResult* result)
{
    if (!request || !result)
        return kErrBadHandle;
    return withImage(handle, [&](HeicImage& image) -> std::int32_t {
        PageHandle h;
        if (!openPage(image, request->page, &h))
            return kErrBadPage;
        // What a grid declares is decoded in one block: bound it before.
        if (const std::int32_t refusal = gridRefusal(image, request->page))
            return refusal;
        if (!SizeIsSane(heif_image_handle_get_width(h.handle), heif_image_handle_get_height(h.handle)))
            return kErrOverLimit;
        const bool alpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
        heif_image* decoded = nullptr;
        const heif_error decodedAs = heif_decode_image(h.handle, &decoded, heif_colorspace_RGB,
                                                       alpha ? heif_chroma_interleaved_RGBA
                                                             : heif_chroma_interleaved_RGB,
                                                       nullptr);
        if (decodedAs.code != heif_error_Ok)
            return decodedAs.subcode == heif_suberror_Security_limit_exceeded ? kErrOverLimit : kErrCorrupt;
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(decoded, heif_channel_interleaved);
        const int hgt = heif_image_get_height(decoded, heif_channel_interleaved);
        // Asked for less (a thumbnail), the page comes reduced; the host
        // reduces the rest of the way, as with a JPEG's own reduction.  A
        // page with alpha comes whole: a mean of colours behind different
        // opacities would need them weighted.
        const int factor = alpha ? 1 : reductionFor(w, hgt, request->width, request->height);
        Picture p;
        std::int32_t r = kErrCorrupt;
        if (plane && stride > 0 && factor > 1
            && p.Allocate((w + factor - 1) / factor, (hgt + factor - 1) / factor, PixelLayout::BGR24)) {
            try {
                copyReduced(plane, stride, w, hgt, 3, factor, p);
                result->packedDib = p.Release(&result->packedDibSize);
                r = result->packedDib ? 0 : kErrNoMemory;
            } catch (...) {
                r = kErrNoMemory;
            }
        } else if (plane && stride > 0 && factor == 1
                   && p.Allocate(w, hgt, alpha ? PixelLayout::BGRA32 : PixelLayout::BGR24)) {
            const int n = alpha ? 4 : 3;
            for (int y = 0; y < hgt; ++y) {
                const std::uint8_t* s = plane + std::size_t(y) * std::size_t(stride);
                std::uint8_t* d = p.Row(y);
                for (int x = 0; x < w; ++x, s += n, d += n) {
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                    if (alpha)
                        d[3] = s[3];
                }
            }
            result->packedDib = p.Release(&result->packedDibSize);
            r = result->packedDib ? 0 : kErrNoMemory;
        }
        heif_image_release(decoded);
        return r;
    });
}


KPL_EXPORT std::int32_t IDP_GetPageIccProfile(std::uint64_t handle, std::uint32_t page, void** bytes, std::uint64_t* size)
{
    if (!bytes || !size)
        return kErrBadHandle;
    *bytes = nullptr;
    *size = 0;
    return withImage(handle, [&](HeicImage& image) -> std::int32_t {
        PageHandle h;
        if (!openPage(image, page, &h))
            return kErrBadPage;
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h.handle);
        if (type == heif_color_profile_type_nclx)
            return HandOverProfile(nclxProfile(h.handle), bytes, size);
        if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
            return 0;
        ColourProfileBytes profile;
        profile.statedSize = heif_image_handle_get_raw_color_profile_size(h.handle);
        if (profile.statedSize > 0 && profile.statedSize <= kMaxColourProfileBytes) {
            try {
                profile.bytes.resize(std::size_t(profile.statedSize));
            } catch (...) {
                return kErrNoMemory;
            }
            if (heif_image_handle_get_raw_color_profile(h.handle, profile.bytes.data()).code != heif_error_Ok)
                return kErrCorrupt;
        }
        return HandOverProfile(profile, bytes, size);
    });
}
