/*
 * Turns picture files into CDIBs, scales CDIBs and writes them back to files. A load passes
 * IsSupportedImageFile, then DecodeImageToDib and RunImageDecode, which leaves its pixels in the
 * IImage for GetPageDIB to hand out. ReduceDIB and FitDibToSize do not enlarge, while
 * ScaleDibToBgra fills exactly the size asked. Saving packs the picture into one memory block, has
 * an encoder turn it into file bytes and writes those. Failures come back as false or an empty
 * CDIBRef, so callers must test the result.
 */
#include "plugins/ImageLoading.h"

#include "engine/PictureScaling.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/ScaleDIB.h"
#include "platform/AtomicFile.h"
#include "platform/Trace.h"
#include "plugins/CPlugInManager.h"
#include "pimage/CRowScaler.h"
#include "plugins/ID_PlugIn.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

using namespace pimage;

bool LoadImageFile(const QString& path, CDIBRef* out, CPlugInManager* managerIn, const DecodeRequest& request)
{
    out->Reset();
    CPlugInManager* manager = managerIn ? managerIn : &CPlugInManager::Instance();
    // The probe and the decode each open the decoder: one journal entry
    // covers both, and it outlives the image.
    std::optional<DecodeJournal::LoadScope> journal;
    auto image = std::make_shared<IImage>(path, 0, manager);
    if (FileQuarantine::IsFilePath(image->Name()))
        journal.emplace(manager->Journal(), image->Name());
    if (!IsSupportedImageFile(image->Name(), manager))
        return false;
    return DecodeImageToDib(image, out, request);
}

// Refusals come first: the pdf extension, then a format whose decoder entry carries a
// not-for-import flag. Only after them is the file accepted, by a probe of the file or by its
// format id.
bool IsSupportedImageFile(const QString& path, CPlugInManager* managerIn)
{
    CPlugInManager* manager = managerIn ? managerIn : &CPlugInManager::Instance();
    // The dot is looked for in the last path component only, so "/a.pdf/scan" counts as having no
    // extension. Without a slash, lastIndexOf gives -1 and the whole path is the name.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot >= 0 && name.mid(dot + 1).compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0)
        return false;
    const std::uint32_t formatId = manager->GetFormatIdForPath(path);
    int entry = -1;
    if (ID_PlugIn* decoder = manager->FindDecoderForFormat(formatId, &entry)) {
        // The index is checked against the table before use. A format for which no decoder is
        // found is not refused here; the tests below decide on it.
        const auto info = decoder->Info();
        if (info && entry >= 0 && entry < int(info->formats.size()) &&
            (info->formats[size_t(entry)].flags & (kFormatNotForImport4 | kFormatNotForImport8)))
            return false;
    }
    // When extensions are ignored the probe's answer is final, so even a path with kNoFormat can
    // be accepted.
    if (manager->GetIgnoreFileExtension()) {
        IImage probe(path, 0, manager);
        return probe.CheckReadable();
    }
    return formatId != kNoFormat;
}

bool DecodeImageToDib(const IImageRef& image, CDIBRef* out, const DecodeRequest& request)
{
    out->Reset();
    // The format probe and the decode open the decoder each: one journal
    // entry covers both (inside a LoadImageFile, its own entry).
    std::optional<DecodeJournal::LoadScope> journal;
    if (image && image->Manager() && FileQuarantine::IsFilePath(image->Name()))
        journal.emplace(image->Manager()->Journal(), image->Name());
    int exception = 0;
    // A caught exception also returns 1, so a nonzero result does not prove there is a picture;
    // the emptiness test on the page's DIB settles it.
    if (RunImageDecode(image, request, &exception) == 0)
        return false;
    *out = image->GetPageDIB(-1);
    return !out->IsEmpty();
}

// Returns 0 for a failed decode and 1 otherwise, including after an exception, which is told apart
// only by exceptionFlag. TIFF pages are decoded in steps of rows, other formats in one DecodePage
// call.
int RunImageDecode(const IImageRef& image, const DecodeRequest& request, int* exceptionFlag)
{
    try {
        if (image->GetFormatId() == FourCC("TIFF")) {
            if (!image->BeginProgressiveDecode(request))
                return 0;
            const int h = image->GetPageHeight(-1);
            // Rounds up to whole steps of 100 rows: a height of 250 gives 2 + 1 = 3 calls, 300
            // gives exactly 3.
            const int calls = h / 100 + (h % 100 ? 1 : 0);
            bool damaged = false;
            // A false from DecodeRows stops the loop only together with a negative LastError;
            // without one the remaining steps still run.
            for (int i = 0; i < calls && !damaged; ++i)
                damaged = !image->DecodeRows(100) && image->LastError() < 0;
            // A page whose rows stop decoding part way is damaged, not a
            // picture: the rows it could not read would show black.  The
            // step's reason stays in LastError for the caller.
            const bool anyRow = image->GetDecodeProgress() > 0;
            // Reached for damaged pages too, so that the decode begun above is ended. The progress
            // is read before it because GetDecodeProgress speaks of a decode under way.
            image->EndProgressiveDecode(true);
            return anyRow && !damaged ? 1 : 0;
        }
        return image->DecodePage(request) ? 1 : 0;
    } catch (...) {
        platform::traceException(QStringLiteral("image decode of %1").arg(image ? image->Name() : QString()));
        if (exceptionFlag)
            *exceptionFlag = 1;
        return 1;
    }
}

// Each side is clamped on its own and the aspect ratio is not kept: 4000x3000 with a size of
// 1000x5000 gives 1000x3000.
CDIBRef ReduceDIB(const CDIBRef& imageIn, QSize size, bool sharpen)
{
    if (imageIn.IsEmpty() || size.width() <= 0 || size.height() <= 0)
        return CDIBRef();
    CDIBRef image = imageIn;
    const int f = image->GetPixelFormat();
    const bool grey = image->IsGreyscale();
    const int bits = image->GetBitCount();
    // The row scaler is fed 1, 4, 8 or 24 bits only. Deeper grey drops to 8 bits, and other
    // formats become BGR24, which has no alpha. The grey test is made on the source, before this
    // conversion.
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 24))
        image = ConvertDIBPixelFormat(image, grey ? PF_GREY8 : PF_BGR24);
    if (image.IsEmpty())
        return CDIBRef();
    (void)f;
    // A grey picture stored with 24 bits is not converted above, so it stays 24-bit on output.
    const bool greyOut = grey && image->GetBitCount() <= 8;
    const QSize target(std::min(size.width(), image->GetWidth()), std::min(size.height(), image->GetHeight()));
    CRowScaler scaler;
    scaler.Init(image->GetWidth(), image->GetHeight(), target.width(), target.height(), image->GetBitCount(), greyOut,
                image->GetBitCount() <= 8 ? image->GetColorTable() : nullptr, sharpen);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    // An 8-bit result needs a table in which index i is level i. For colour output the ramp stays
    // empty and no table is passed.
    std::vector<RGBQUAD> ramp;
    for (int i = 0; greyOut && i < 256; ++i)
        ramp.push_back(RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    CDIBRef out = factory->GetDIB(target.width(), target.height(), greyOut ? 8 : 24, int(ramp.size()),
                                  ramp.empty() ? nullptr : ramp.data());
    if (out.IsEmpty())
        return out;
    std::vector<std::uint8_t> row(std::size_t(scaler.DstStride()) + 16);
    // The smaller of the two lengths is copied, so neither the scratch row nor the destination row
    // is overrun.
    const std::size_t copy = std::min<std::size_t>(row.size(), std::size_t(out->GetStride()));
    int written = 0;
    const int h = image->GetHeight();
    // PushRow returns true when a destination row is ready, so y and written advance separately.
    // Once the source is used up its last row is pushed again to bring out the remaining rows. The
    // guard bounds the pushes: 416 for 100 source rows.
    for (int y = 0, guard = 0; written < target.height() && guard < 4 * h + 16; ++guard) {
        if (scaler.PushRow(image->GetRow(std::min(y, h - 1)), row.data())) {
            std::memcpy(out->GetRow(written), row.data(), copy);
            ++written;
        }
        if (y < h - 1)
            ++y;
    }
    return out;
}

bool FitDibToSize(CDIBRef image, CDIBRef* out, QSize* size)
{
    out->Reset();
    if (image.IsEmpty() || !size || size->width() <= 0 || size->height() <= 0)
        return false;
    const int w = image->GetWidth(), h = image->GetHeight();
    // A picture smaller than the box on both sides is handed on unscaled. Otherwise at least one
    // side reaches the box, which keeps the scale below at 1 or less.
    if (w < size->width() && h < size->height()) {
        *out = image;
        return true;
    }
    // The tighter side decides: 4000x3000 in 1000x1000 takes min(0.25, 0.333) and becomes
    // 1000x750. The floor of 1 keeps very thin pictures: 5000x2 in 100x100 would otherwise round
    // to a height of 0.
    const float scale = std::min(float(size->width()) / float(w), float(size->height()) / float(h));
    *size = QSize(std::max(1, int(float(w) * scale + 0.5f)), std::max(1, int(float(h) * scale + 0.5f)));
    // BGRA is resampled (its alpha kept); every other format becomes 24-bit.
    // A picture of 16 bits a channel with alpha would lose its alpha that
    // way: it is resampled as BGRA.
    if (image->HasAlpha() && image->GetPixelFormat() != PF_BGRA32) {
        image = ConvertDIBPixelFormat(image, PF_BGRA32);
        if (image.IsEmpty())
            return false;
    }
    return ScaleDIB(image, *out, size->width(), size->height(), 1) != 0 && !out->IsEmpty();
}

namespace {

// The distance from one row to the next in picture order (negative for a
// bottom-up block).
std::ptrdiff_t rowStep(const CDIBRef& dib)
{
    // A single row has no neighbour to measure against, so the stride stands in.
    return dib->GetHeight() > 1 ? std::ptrdiff_t(dib->GetRow(1) - dib->GetRow(0)) : std::ptrdiff_t(dib->GetStride());
}

// Whether an 8-bit picture's table is the grey ramp, each index its own
// level.
bool isGreyRamp(const CDIBRef& dib)
{
    // Shorter tables and inverted greys fail here, and ScaleDibToBgra then widens them to BGR24.
    const RGBQUAD* table = dib->GetColorTable();
    if (!table || dib->GetColorCount() != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (table[i].rgbRed != i || table[i].rgbGreen != i || table[i].rgbBlue != i)
            return false;
    return true;
}

} // namespace

CDIBRef ScaleDibToBgra(const CDIBRef& imageIn, QSize size)
{
    if (imageIn.IsEmpty() || size.isEmpty())
        return CDIBRef();
    using KerboVE::PictureRowLayout;
    CDIBRef image = imageIn;
    PictureRowLayout layout = PictureRowLayout::Bgr24;
    switch (image->GetPixelFormat()) {
    case PF_BGR24: layout = PictureRowLayout::Bgr24; break;
    case PF_BGRA32: layout = PictureRowLayout::Bgra32; break;
    case PF_GREY16: layout = PictureRowLayout::Grey16; break;
    case PF_RGBA64: layout = PictureRowLayout::Rgba64; break;
    default:
        if (image->GetBitCount() == 8 && isGreyRamp(image)) {
            layout = PictureRowLayout::Grey8;
            break;
        }
        // The scaler takes a colour table's entries to 8-bit luma and
        // chroma before it scales (a palette picture came out 39 dB from
        // the same pixels in colour): tables and packed low depths are
        // widened first.
        image = ConvertDIBPixelFormat(image, PF_BGR24);
        if (image.IsEmpty())
            return CDIBRef();
        break;
    }
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    CDIBRef scaled = factory ? factory->GetDIB(size.width(), size.height(), 32) : CDIBRef();
    if (scaled.IsEmpty())
        return CDIBRef();
    // These rows point into image, which must stay alive until the scaler returns. The signed
    // steps let source and destination run in either direction.
    const KerboVE::PictureRows rows{image->GetRow(0), rowStep(image), image->GetWidth(), image->GetHeight(), layout};
    if (!KerboVE::scalePictureToBgra(rows, scaled->GetRow(0), rowStep(scaled), size.width(), size.height()))
        return CDIBRef();
    return scaled;
}

namespace {

// Lays out a 40-byte header, 4 bytes per table entry and then the rows: with 256 colours the rows
// start at 40 + 1024 = 1064. Depths above 8 bits carry no table.
QByteArray packedFromDIB(const CDIBRef& dib)
{
    const int bpp = dib->GetBitCount(), w = dib->GetWidth(), h = dib->GetHeight();
    const std::int64_t stride = DIBStride(w, bpp, false);
    const int colors = bpp <= 8 ? dib->GetColorCount() : 0;
    QByteArray out(qsizetype(40 + 4 * colors + stride * h), '\0');
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = std::uint16_t(bpp);
    header.biCompression = dib->GetPixelFormat() == PF_GREY16 ? kCompressionGrey16 : 0;
    header.biClrUsed = std::uint32_t(colors);
    std::memcpy(out.data(), &header, 40);
    if (colors)
        std::memcpy(out.data() + 40, dib->GetColorTable(), std::size_t(4 * colors));
    char* rows = out.data() + 40 + 4 * colors;
    // Only the bytes holding pixels are copied, leaving the row padding at the zeros of the fill:
    // 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes.
    const std::size_t length = std::size_t((std::int64_t(w) * bpp + 7) / 8);
    for (int y = 0; y < h; ++y)
        std::memcpy(rows + stride * y, dib->GetRow(y), length);
    return out;
}

} // namespace

bool SaveImageFile(const QString& path, const CDIBRef& image, const QString& shortName, int quality, QString* error,
                   CPlugInManager* managerIn)
{
    CPlugInManager* manager = managerIn ? managerIn : &CPlugInManager::Instance();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (image.IsEmpty())
        return fail(QStringLiteral("There is no picture to save."));
    std::uint32_t formatId = 0;
    IE_PlugIn* encoder = manager->FindEncoderForShortName(shortName, &formatId);
    if (!encoder)
        return fail(QStringLiteral("No encoder writes %1 files.").arg(shortName));
    CDIBRef dib = image;
    const int f = dib->GetPixelFormat();
    // RGB555 and 4-bit pictures are widened to 24 bits; other formats reach the encoder at their
    // own depth.
    if (f == PF_RGB555 || (dib->GetBitCount() == 4))
        dib = ConvertDIBPixelFormat(dib, PF_BGR24);
    if (dib.IsEmpty())
        return fail(QStringLiteral("The picture could not be converted."));
    const QByteArray packed = packedFromDIB(dib);
    EncodeRequest request{};
    request.size = sizeof request;
    request.formatId = formatId;
    // The request only points at the packed bytes, so packed must live until the encoder returns.
    request.packedDib = packed.constData();
    request.packedDibSize = std::uint64_t(packed.size());
    request.quality = quality;
    std::vector<std::uint8_t> bytes;
    const std::int32_t r = encoder->ImageEncodeToBuffer(request, &bytes);
    // Encoding finishes in memory before the path is touched, so a failed encode leaves an
    // existing file as it was.
    if (r != 0)
        return fail(QStringLiteral("The picture could not be encoded (%1).").arg(r));
    return platform::writeFileAtomically(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                                         error);
}
