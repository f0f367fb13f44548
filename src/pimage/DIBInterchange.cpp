/*
 * Converts images between the library's own DIBs, Qt images and the packed form of header, colour
 * table and rows, and draws them through a painter. Towards Qt, a contiguous DIB whose layout Qt
 * knows is wrapped without copying, and other layouts pass through a conversion first. From Qt and
 * from packed data, rows are copied into a DIB newly obtained from the factory. Drawing builds on
 * the same path: it reduces the picture to a format without alpha, wraps it as a QImage and paints
 * that. Failures come back as an empty reference, a null image, an empty array or false.
 */
#include "pimage/DIBInterchange.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"

#include <QPainter>
#include <cmath>
#include <cstring>

namespace pimage {

namespace {

// Copies row by row because the strides of the two sides may differ. The length covers only pixel
// bits, rounded up to whole bytes: 3 pixels at 24 bits give (72 + 7) / 8 = 9 bytes, 5 pixels at 1
// bit give 1. The product is taken in 64 bits so that a wide image can't overflow it.
CDIBRef fromRows(const QImage& image, int bpp, bool grey16, const RGBQUAD* table, int colors)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    if (!f)
        return CDIBRef();
    CDIBRef dib = f->GetDIB(image.width(), image.height(), bpp, colors, table, nullptr, grey16);
    if (dib.IsEmpty())
        return dib;
    const std::size_t len = std::size_t((std::int64_t(image.width()) * bpp + 7) / 8);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(dib->GetRow(y), image.constScanLine(y), len);
    return dib;
}

// Cleanup callback that Qt runs when the last QImage sharing the buffer goes; deleting the
// reference releases the hold on the pixels.
void keepAlive(void* info)
{
    delete static_cast<CDIBRef*>(info);
}

// The QImage doesn't own the memory it is given, so a reference on the heap travels with it and
// keeps the DIB's rows valid after the caller has dropped its own. The DIB has to be one
// contiguous block, since Qt finds each row from the base pointer and the stride.
QImage wrap(const CDIBRef& dib, QImage::Format format)
{
    auto* hold = new CDIBRef(dib);
    return QImage(dib->GetBits(), dib->GetWidth(), dib->GetHeight(), dib->GetStride(), format, keepAlive, hold);
}

} // namespace

// Formats with a matching DIB layout are copied directly. The rest are converted by Qt to a format
// that the switch handles, so the function calls itself once at most. A conversion that fails
// yields a null image, which the first test turns into an empty reference.
CDIBRef GetDIBFromQImage(const QImage& image)
{
    if (image.isNull())
        return CDIBRef();
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return fromRows(image, 32, false, nullptr, 0);
    case QImage::Format_RGB32: {
        CDIBRef dib = fromRows(image, 32, false, nullptr, 0);
        // Qt does not use the fourth byte of RGB32, but in a 32-bit DIB it is alpha. It is set to
        // 255 so that the picture counts as opaque whatever the byte held.
        if (!dib.IsEmpty())
            for (int y = 0; y < dib->GetHeight(); ++y)
                for (int x = 0; x < dib->GetWidth(); ++x)
                    dib->GetRow(y)[4 * x + 3] = 255;
        return dib;
    }
    case QImage::Format_BGR888:
        return fromRows(image, 24, false, nullptr, 0);
    case QImage::Format_RGB555:
        return fromRows(image, 16, false, nullptr, 0);
    case QImage::Format_Grayscale8:
        return fromRows(image, 8, false, nullptr, 0);
    case QImage::Format_Grayscale16:
        return fromRows(image, 16, true, nullptr, 0);
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return fromRows(image, 64, false, nullptr, 0);
    case QImage::Format_RGBX64:
        return GetDIBFromQImage(image.convertToFormat(QImage::Format_RGBA64));
    case QImage::Format_Mono:
    case QImage::Format_Indexed8: {
        // Without a colour table of 1 to 256 entries the indices can't be carried over, so such an
        // image leaves the switch and is converted to true colour below.
        const QVector<QRgb> colors = image.colorTable();
        if (colors.isEmpty() || colors.size() > 256)
            break;
        RGBQUAD table[256];
        for (int i = 0; i < colors.size(); ++i)
            table[i] = RGBQUAD{std::uint8_t(qBlue(colors[i])), std::uint8_t(qGreen(colors[i])),
                               std::uint8_t(qRed(colors[i])), 0};
        return fromRows(image, image.format() == QImage::Format_Mono ? 1 : 8, false, table, int(colors.size()));
    }
    default:
        break;
    }
    // Deeper formats go to 16 bits per channel to keep their precision; the others go to 8 bits,
    // with alpha only where the image has it.
    if (image.depth() > 32)
        return GetDIBFromQImage(image.convertToFormat(QImage::Format_RGBA64));
    return GetDIBFromQImage(image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
}

QImage QImageFromDIB(const CDIBRef& dib)
{
    if (dib.IsEmpty() || !dib->GetHeader())
        return QImage();
    // A QImage needs a single base address and stride, so a picture in strips is first gathered
    // into one block.
    if (dib->IsStriped())
        return QImageFromDIB(MakeContiguousDIB(dib));
    switch (dib->GetPixelFormat()) {
    case PF_BGRA32: return wrap(dib, QImage::Format_ARGB32);
    case PF_BGR24: return wrap(dib, QImage::Format_BGR888);
    case PF_RGB555: return wrap(dib, QImage::Format_RGB555);
    case PF_RGBA64: return wrap(dib, QImage::Format_RGBA64);
    case PF_GREY16: return wrap(dib, QImage::Format_Grayscale16);
    case PF_GREY8:
    case PF_PAL8: {
        // Only a full table in which entry i is the grey (i, i, i) may be shown as Grayscale8.
        // With any other table, such as an inverted ramp, the stored bytes are indices and need
        // the palette.
        bool ramp = dib->GetColorCount() == 256;
        for (int i = 0; ramp && i < 256; ++i)
            ramp = dib->GetColorTable()[i].rgbRed == i && dib->GetColorTable()[i].rgbGreen == i && dib->GetColorTable()[i].rgbBlue == i;
        if (ramp)
            return wrap(dib, QImage::Format_Grayscale8);
        QImage image = wrap(dib, QImage::Format_Indexed8);
        // Sized to 256 whatever the DIB's own count, so every byte value has a colour; indices
        // past the DIB's table show as black.
        QVector<QRgb> colors(256, qRgb(0, 0, 0));
        for (int i = 0; i < dib->GetColorCount(); ++i)
            colors[i] = qRgb(dib->GetColorTable()[i].rgbRed, dib->GetColorTable()[i].rgbGreen, dib->GetColorTable()[i].rgbBlue);
        image.setColorTable(colors);
        return image;
    }
    case PF_GREY1:
    case PF_PAL1:
    case PF_GREY4:
    case PF_PAL4:
        // Expanded to one byte per pixel, as Qt has no 4-bit format, and then wrapped by the 8-bit
        // case. The result views the converted copy, not the rows of the DIB passed in.
        return QImageFromDIB(ConvertDIBPixelFormat(dib, dib->IsGreyscale() ? PF_GREY8 : PF_PAL8));
    default:
        return QImage();
    }
}

CDIBRef GetDIBFromPackedDIB(const QByteArray& packed)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    if (!f || packed.size() < 40)
        return CDIBRef();
    BITMAPINFOHEADER h;
    // Copied out because the bytes of the array need not be aligned for the structure.
    std::memcpy(&h, packed.constData(), 40);
    const std::int64_t size = packed.size();
    // Widened before abs, since the most negative 32-bit height has no positive counterpart in 32
    // bits.
    const std::int64_t width = h.biWidth, height = std::abs(std::int64_t(h.biHeight));
    const int bpp = h.biBitCount;
    if (h.biSize < 40 || h.biSize > size || width <= 0 || width > kMaxDIBSide || height == 0 || height > kMaxDIBSide)
        return CDIBRef();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64)
        return CDIBRef();
    const bool ours = h.biCompression == kCompressionGrey16 || h.biCompression == kCompressionSixteenBpc
        || h.biCompression == kCompressionAligned32;
    if (h.biCompression != 0 && !ours)
        return CDIBRef(); // run-length and bit-field forms are not read
    // A zero count means the full table for up to 8 bits, so 4 bits give 16 entries and the rows
    // start at 40 + 16 * 4 = 104 after a plain header. For deeper images, entries that are present
    // are skipped over but not kept.
    std::int64_t colors = h.biClrUsed ? std::min<std::int64_t>(h.biClrUsed, 256) : (bpp <= 8 ? (1 << bpp) : 0);
    const std::int64_t entryBytes = bpp >= 48 ? 8 : 4;
    const std::int64_t rowsOffset = std::int64_t(h.biSize) + colors * entryBytes;
    const std::int64_t srcStride = h.biCompression == kCompressionAligned32 ? DIBStride(width, bpp, true)
                                                                             : DIBStride(width, bpp, false);
    // This bounds the table as well as the rows, because the rows start where the table ends. Both
    // copies below rely on it.
    if (srcStride < 0 || rowsOffset + srcStride * height > size)
        return CDIBRef();
    std::vector<RGBQUAD> table(std::size_t(bpp <= 8 ? colors : 0));
    if (!table.empty())
        std::memcpy(table.data(), packed.constData() + h.biSize, table.size() * 4);
    CDIBRef dib = f->GetDIB(int(width), int(height), bpp, int(table.size()), table.empty() ? nullptr : table.data(),
                            nullptr, h.biCompression == kCompressionGrey16);
    if (dib.IsEmpty())
        return dib;
    const bool topDown = h.biHeight < 0;
    const std::size_t len = std::size_t((width * bpp + 7) / 8);
    for (int y = 0; y < height; ++y) {
        // A negative height marks rows stored from the top down, while DIB row 0 is the bottom
        // one. With 4 rows, row 0 is then read from stored row 3.
        const int from = topDown ? int(height) - 1 - y : y;
        std::memcpy(dib->GetRow(y), packed.constData() + rowsOffset + srcStride * from, len);
    }
    return dib;
}

// Produces a 40-byte header, 4 bytes per colour and then rows at the plain stride, bottom row
// first as the positive height says. A table of 256 colours puts the rows at 40 + 1024 = 1064. The
// header starts zeroed, so its compression field stays 0, the plain form that the reader accepts.
QByteArray PackedDIBFromDIB(const CDIBRef& dibIn)
{
    if (dibIn.IsEmpty() || !dibIn->GetHeader())
        return QByteArray();
    CDIBRef dib = dibIn;
    const int f = dib->GetPixelFormat();
    if (f == PF_RGBA64 || f == PF_GREY16)
        dib = ConvertDIBPixelFormat(dib, PF_BGR24);
    if (dib.IsEmpty())
        return QByteArray();
    const int bpp = dib->GetBitCount(), w = dib->GetWidth(), h = dib->GetHeight();
    const std::int64_t stride = DIBStride(w, bpp, false);
    const int colors = dib->GetColorCount();
    QByteArray out;
    out.resize(qsizetype(40 + 4 * colors + stride * h));
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = std::uint16_t(bpp);
    header.biSizeImage = std::uint32_t(stride * h);
    header.biClrUsed = header.biClrImportant = std::uint32_t(colors);
    std::memcpy(out.data(), &header, 40);
    if (colors)
        std::memcpy(out.data() + 40, dib->GetColorTable(), std::size_t(4 * colors));
    char* rows = out.data() + 40 + 4 * colors;
    for (int y = 0; y < h; ++y)
        std::memcpy(rows + stride * y, dib->GetRow(y), std::size_t(stride));
    return out;
}

// Each channel goes through 255 * (i / 255) ^ (1 / gamma), rounded. With gamma 2.0, level 64
// becomes 128. A gamma of zero or less leaves the colours unchanged, which also keeps the division
// away from zero.
QVector<QRgb> CreateDIBPalette(const CDIBRef& dib, double gamma)
{
    QVector<QRgb> palette;
    if (dib.IsEmpty() || dib->GetBitCount() > 8)
        return palette;
    std::uint8_t curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = gamma == 1.0 || gamma <= 0 ? std::uint8_t(i)
                                              : std::uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
    for (int i = 0; i < dib->GetColorCount(); ++i) {
        const RGBQUAD& e = dib->GetColorTable()[i];
        palette.push_back(qRgb(curve[e.rgbRed], curve[e.rgbGreen], curve[e.rgbBlue]));
    }
    return palette;
}

CDIBRef FlattenDIBOnColor(const CDIBRef& dib, COLORREF color)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    if (!f || dib.IsEmpty() || dib->GetPixelFormat() != PF_BGRA32)
        return CDIBRef();
    CDIBRef out = f->GetDIB(dib->GetWidth(), dib->GetHeight(), 24);
    if (out.IsEmpty())
        return out;
    // A COLORREF holds red in its low byte, while pixels are stored blue first, so the background
    // is laid out in pixel order and one channel index serves both.
    const float bg[3] = {float((color >> 16) & 0xFF), float((color >> 8) & 0xFF), float(color & 0xFF)};
    const int w = dib->GetWidth();
    gfx::parallelRows(dib->GetHeight(), [&](int y) {
        const std::uint8_t* s = dib->GetRow(y);
        std::uint8_t* d = out->GetRow(y);
        for (int x = 0; x < w; ++x) {
            const float a = float(s[4 * x + 3]) * (1.0f / 255.0f);
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = std::uint8_t(float(s[4 * x + c]) * a + (1.0f - a) * bg[c]);
        }
    });
    return out;
}

bool DrawDIB(const CDIBRef& dib, QPainter& painter, const QRect& destination, bool smooth, const COLORREF* background)
{
    if (dib.IsEmpty() || !dib->GetHeader())
        return false;
    CDIBRef shown = dib;
    const int f = dib->GetPixelFormat();
    // Without a background colour the picture is flattened on black. If the reduction fails, the
    // empty reference becomes a null image below and nothing is drawn.
    if (f == PF_BGRA32)
        shown = FlattenDIBOnColor(dib, background ? *background : 0);
    else if (f == PF_RGBA64 || f == PF_GREY16)
        shown = ConvertDIBPixelFormat(dib, PF_BGR24); // the high byte of each channel
    const QImage image = QImageFromDIB(shown);
    if (image.isNull())
        return false;
    // The image's first memory row is the picture's bottom row; the painter
    // draws top-down, so draw through a vertical flip to show it upright.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // The origin moves to the edge just below the rectangle, top + height, because QRect's
    // bottom() is one less. For top 10 and height 20 it lies at 30, and the flipped axis then runs
    // up from there to 10.
    painter.translate(destination.left(), destination.top() + destination.height());
    painter.scale(1.0, -1.0);
    painter.drawImage(QRect(0, 0, destination.width(), destination.height()), image);
    painter.restore();
    return true;
}

} // namespace pimage
