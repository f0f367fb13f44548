/*
 * Checks the picture operations against hand-computed pixel values: filling, alpha handling, row
 * copies, flattening, averaging, and conversion to QImage and packed DIB data. A test builds small
 * pictures through the DIBTest fixture, writes known bytes straight into their rows, runs one
 * operation and reads single bytes or 16-bit words back. Results that depend on rounding are
 * computed in the test with the same float steps, because the operations truncate rather than
 * round. Depths an operation does not support are passed too, to pin down how it refuses them.
 */
#include "ImageTestSupport.h"

#include "pimage/DIBInterchange.h"
#include "pimage/DIBOperations.h"

#include <QPainter>
#include <cstring>

using namespace pimage;
using platform::makeColorref;

namespace {
// Reads one 16-bit channel; i counts channels along the row, not pixels, so in a 64-bit picture
// the alpha of pixel 1 is index 1 * 4 + 3 = 7. The memcpy avoids reading a byte buffer through a
// pointer of another type.
std::uint16_t word(const CDIBRef& d, int y, int i)
{
    std::uint16_t v;
    std::memcpy(&v, d->GetRow(y) + 2 * i, 2);
    return v;
}
} // namespace

TEST_F(DIBTest, FillsByDepth)
{
    // An 8-bit colour channel widens by 257, so 255 becomes 65535 and 1 becomes 257. The words run
    // red, green, blue, alpha, while the 32-bit case below runs blue, green, red, alpha.
    CDIBRef w = make(3, 2, 64);
    ASSERT_EQ(FillDIB(w, makeColorref(255, 1, 0), 0xFFFF), 1);
    EXPECT_EQ(word(w, 1, 0), 65535);
    EXPECT_EQ(word(w, 1, 1), 257);
    EXPECT_EQ(word(w, 1, 3), 65535);
    CDIBRef c = make(3, 2, 32);
    // Alpha is given at 16 bits for either depth and a 32-bit picture keeps its high byte: 0x8000
    // becomes 128. Bytes 8 to 11 are pixel 2.
    ASSERT_EQ(FillDIB(c, makeColorref(10, 20, 30), 0x8000), 1);
    EXPECT_EQ(c->GetRow(1)[8], 30);
    EXPECT_EQ(c->GetRow(1)[11], 128);
    // Grey takes the red channel unweighted: red 2 with no green or blue gives 2 * 257 = 514,
    // where a luminance mix would give less.
    CDIBRef g = make(3, 2, 16, true);
    FillDIB(g, makeColorref(2, 0, 0), 0);
    EXPECT_EQ(word(g, 1, 2), 514);
    EXPECT_EQ(FillDIB(CDIBRef(), 0, 0), 0);
}

TEST_F(DIBTest, AlphaLevelsAreClamped)
{
    struct Case { float level; int a8; int a16; };
    // Levels outside 0 to 1 are clamped before scaling, and the product is truncated: 0.5 * 255 =
    // 127.5 gives 127 and 0.5 * 65535 = 32767.5 gives 32767.
    const Case cases[] = {{1.5f, 255, 65535}, {-1.0f, 0, 0}, {0.5f, 127, 32767}};
    for (const auto& k : cases) {
        CDIBRef c = make(2, 1, 32), w = make(2, 1, 64);
        EXPECT_TRUE(SetDIBAlpha(c, k.level));
        EXPECT_TRUE(SetDIBAlpha(w, k.level));
        EXPECT_EQ(c->GetRow(0)[7], k.a8) << k.level;
        EXPECT_EQ(word(w, 0, 7), k.a16) << k.level;
    }
    EXPECT_FALSE(SetDIBAlpha(make(2, 1, 24), 1.0f));
}

TEST_F(DIBTest, PremultiplyAndUnpremultiplyRounding)
{
    // 8 bits: trunc(c * A * (1/255 as float)); reverse trunc(min(c * 255/A, 255)).
    CDIBRef c = make(256, 1, 32);
    // Column a carries alpha a, so one row of 256 pixels covers the whole 8-bit alpha range.
    for (int a = 0; a < 256; ++a) {
        std::uint8_t* p = c->GetRow(0) + 4 * a;
        p[0] = 200; p[1] = 255; p[2] = std::uint8_t(a); p[3] = std::uint8_t(a);
    }
    // Both results come from the same source, so the premultiply must return a new picture and
    // leave c alone; otherwise the second call would start from scaled colours.
    CDIBRef pm = PremultiplyDIBAlpha(c);
    CDIBRef um = UnpremultiplyDIBAlpha(c);
    for (int a = 0; a < 256; ++a) {
        // The factor is a product with the float reciprocal, not a / 255.0f. The two can differ in
        // the last bit, and truncation would turn that into a whole level.
        const float f = float(a) * (1.0f / 255.0f);
        EXPECT_EQ(pm->GetRow(0)[4 * a], std::uint8_t(200.0f * f)) << a;
        EXPECT_EQ(pm->GetRow(0)[4 * a + 1], std::uint8_t(255.0f * f)) << a;
        EXPECT_EQ(pm->GetRow(0)[4 * a + 3], a);
        const float u = a ? 255.0f / float(a) : 0.0f;
        EXPECT_EQ(um->GetRow(0)[4 * a], std::uint8_t(std::min(200.0f * u, 255.0f))) << a;
    }
    EXPECT_EQ(um->GetRow(0)[0], 0);         // A = 0 gives 0
    EXPECT_EQ(um->GetRow(0)[4 * 100], 255); // 200 over A 100 is 510, kept at 255

    CDIBRef w = make(1, 1, 64);
    const std::uint16_t px[4] = {65535, 1000, 0, 32768};
    std::memcpy(w->GetRow(0), px, 8);
    CDIBRef wpm = PremultiplyDIBAlpha(w);
    EXPECT_EQ(word(wpm, 0, 0), std::uint16_t(65535.0f * (32768.0f * (1.0f / 65535.0f))));
    EXPECT_EQ(word(wpm, 0, 1), std::uint16_t(1000.0f * (32768.0f * (1.0f / 65535.0f))));
    // Red 65535 over alpha 32768 comes to about 131068, so the 16-bit reverse needs its own clamp
    // at 65535.
    CDIBRef wum = UnpremultiplyDIBAlpha(w);
    EXPECT_EQ(word(wum, 0, 0), 65535);
    EXPECT_TRUE(PremultiplyDIBAlpha(make(1, 1, 24)).IsEmpty());
}

TEST_F(DIBTest, OpacityTest)
{
    // A depth without an alpha channel reports 0 here, so 0 does not by itself mean that some
    // pixel is see-through.
    EXPECT_EQ(IsDIBOpaque(make(4, 4, 24)), 0);
    CDIBRef c = make(40, 40, 32);
    SetDIBAlpha(c, 1.0f);
    EXPECT_EQ(IsDIBOpaque(c), 1);
    // The one pixel that is not opaque is the last of the last row, and only one level short, so a
    // scan that stops early or tolerates near-opaque values fails.
    c->GetRow(39)[4 * 39 + 3] = 254;
    EXPECT_EQ(IsDIBOpaque(c), 0);
}

// An opaque picture is made in place only where no other holder sees it.
TEST_F(DIBTest, OpaqueDIBChangesNoPictureAnotherHolds)
{
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        // Returns a half-transparent picture whose only handle is the one given to the caller.
        auto seeThrough = [&] {
            CDIBRef d = make(5, 3, bits);
            SetDIBAlpha(d, 0.5f);
            return d;
        };
        CDIBRef alone = seeThrough();
        // A raw pointer is kept on purpose: a second CDIBRef would count as another holder and
        // force the copy this case must not see.
        const CDIB* address = alone.Get();
        alone = OpaqueDIB(alone);
        EXPECT_EQ(alone.Get(), address);
        EXPECT_EQ(IsDIBOpaque(alone), 1);

        const CDIBRef held = seeThrough();
        // This handle is never read; it exists so that the picture has two holders during the
        // call.
        const CDIBRef callersHandle = held;
        const CDIBRef copy = OpaqueDIB(held);
        ASSERT_FALSE(copy.IsEmpty());
        EXPECT_NE(copy.Get(), held.Get());
        EXPECT_EQ(IsDIBOpaque(copy), 1);
        EXPECT_EQ(IsDIBOpaque(held), 0);

        const CDIBRef secondHandle = copy;
        EXPECT_EQ(OpaqueDIB(copy).Get(), copy.Get()); // opaque already: nothing to copy
    }
    // The 24-bit picture comes back as it is, although IsDIBOpaque answers 0 for that depth.
    const CDIBRef plain = make(3, 3, 24);
    EXPECT_EQ(OpaqueDIB(plain).Get(), plain.Get());
}

TEST_F(DIBTest, AlphaChannelCopyExtractAndMask)
{
    CDIBRef c = make(2, 1, 32);
    c->GetRow(0)[3] = 17;
    c->GetRow(0)[7] = 200;
    CDIBRef a = ExtractAlphaChannel(c);
    ASSERT_EQ(a->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(a->GetRow(0)[1], 200);
    CDIBRef d = make(2, 1, 32);
    EXPECT_EQ(CopyAlphaChannel(c, d), 1);
    EXPECT_EQ(d->GetRow(0)[3], 17);
    // Alpha is copied only between equal depths here; 32 to 64 bits is refused rather than
    // converted.
    EXPECT_EQ(CopyAlphaChannel(c, make(2, 1, 64)), 0);

    // A mask may differ in depth from its target. A 16-bit mask is narrowed for 8-bit alpha, 65535
    // to 255 and 514 to 2, and below an 8-bit mask is widened by 257, 200 to 51400.
    CDIBRef m16 = make(2, 1, 16, true);
    const std::uint16_t m[2] = {65535, 514};
    std::memcpy(m16->GetRow(0), m, 4);
    EXPECT_TRUE(SetAlphaFromMask(m16, d));
    EXPECT_EQ(d->GetRow(0)[3], 255);
    EXPECT_EQ(d->GetRow(0)[7], 2);
    CDIBRef w = make(2, 1, 64);
    EXPECT_TRUE(SetAlphaFromMask(a, w));
    EXPECT_EQ(word(w, 0, 7), 200 * 257);
    EXPECT_FALSE(SetAlphaFromMask(make(2, 1, 24), w));
}

TEST_F(DIBTest, AverageGreyWithAndWithoutMask)
{
    CDIBRef c = make(4, 2, 24);
    FillDIB(c, makeColorref(255, 255, 255), 0);
    EXPECT_EQ(GetAverageGrey24(c), 255);
    // One pixel is black among seven white ones, and the mask then selects just that pixel, so an
    // average of 0 proves the white ones were left out.
    c->GetRow(0)[0] = c->GetRow(0)[1] = c->GetRow(0)[2] = 0;
    CDIBRef mask = factory->GetGreyDIB(4, 2);
    FillDIB(mask, 0, 0);
    mask->GetRow(0)[0] = 1;
    EXPECT_EQ(GetAverageGrey24(c, mask), 0);
    EXPECT_EQ(GetAverageGrey24(make(4, 2, 32)), -1);
    CDIBRef w = make(4, 2, 64);
    FillDIB(w, makeColorref(255, 255, 255), 0);
    EXPECT_EQ(GetAverageGrey64(w), 65535);
    // With nothing selected there is no pixel to divide by, and the answer is 0 rather than the -1
    // that marks an unsupported depth.
    FillDIB(mask, 0, 0);
    EXPECT_EQ(GetAverageGrey64(w, mask), 0);
}

TEST_F(DIBTest, CopyRowsAndCheckerboard)
{
    CDIBRef s = make(2, 4, 24), d = make(2, 4, 24);
    for (int y = 0; y < 4; ++y)
        s->GetRow(y)[0] = std::uint8_t(10 + y);
    // Destination rows from 1 on take source rows from 0 on, so row 1 receives 10 and row 2
    // receives 11. An end beyond the height fails outright instead of being clamped, while a start
    // past the end is an empty range and succeeds.
    EXPECT_EQ(CopyDIBRows(s, d, 1, 3, 0), 1);
    EXPECT_EQ(d->GetRow(1)[0], 10);
    EXPECT_EQ(d->GetRow(2)[0], 11);
    EXPECT_EQ(CopyDIBRows(s, d, 0, 5, 0), 0);
    EXPECT_EQ(CopyDIBRows(s, d, 2, 1, 0), 1);

    CDIBRef board = MakeCheckerboardDIB(8, makeColorref(1, 2, 3), makeColorref(4, 5, 6));
    ASSERT_EQ(board->GetPixelFormat(), PF_BGRA32);
    EXPECT_EQ(board->GetRow(0)[2], 1);
    // Column 7 of row 0 shows the second colour and the far corner shows the first again, so the
    // squares alternate along both axes.
    EXPECT_EQ(board->GetRow(0)[4 * 7 + 2], 4);
    EXPECT_EQ(board->GetRow(7)[4 * 7 + 2], 1);
    EXPECT_EQ(board->GetRow(0)[3], 255);
}

TEST_F(DIBTest, FlattenOnColour)
{
    CDIBRef c = make(3, 1, 32);
    const std::uint8_t px[12] = {10, 20, 30, 0, 10, 20, 30, 255, 100, 100, 100, 128};
    std::memcpy(c->GetRow(0), px, 12);
    // The result has three bytes per pixel, so r[3] already starts pixel 1. The colour is given as
    // red, green, blue but stored as blue, green, red.
    CDIBRef flat = FlattenDIBOnColor(c, makeColorref(200, 150, 50));
    const std::uint8_t* r = flat->GetRow(0);
    EXPECT_EQ(r[0], 50); EXPECT_EQ(r[1], 150); EXPECT_EQ(r[2], 200); // transparent: background
    EXPECT_EQ(r[3], 10); EXPECT_EQ(r[4], 20); EXPECT_EQ(r[5], 30);   // opaque: itself
    const float a = 128.0f * (1.0f / 255.0f);
    // Blue at alpha 128: 100 * 0.50196 + 0.49804 * 50 is about 75.1, truncated to 75.
    EXPECT_EQ(r[6], std::uint8_t(100.0f * a + (1.0f - a) * 50.0f));
    EXPECT_TRUE(FlattenDIBOnColor(make(3, 1, 24), 0).IsEmpty());
}

TEST_F(DIBTest, QImageInterchangeKeepsRowsAndChannels)
{
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 40));
    argb.setPixel(2, 1, qRgba(1, 2, 3, 4));
    CDIBRef d = GetDIBFromQImage(argb);
    ASSERT_EQ(d->GetPixelFormat(), PF_BGRA32);
    EXPECT_EQ(d->GetRow(1)[8], 3); // memory row 1 is scan line 1
    EXPECT_EQ(d->GetRow(1)[11], 4);
    QImage back = QImageFromDIB(d);
    EXPECT_EQ(back.constBits(), d->GetBits()); // wrapped, not copied
    EXPECT_EQ(back.pixel(2, 1), qRgba(1, 2, 3, 4));

    QImage wide(2, 2, QImage::Format_RGBA64);
    wide.fill(QColor::fromRgba64(1000, 2000, 3000, 65535));
    CDIBRef w = GetDIBFromQImage(wide);
    ASSERT_EQ(w->GetPixelFormat(), PF_RGBA64);
    EXPECT_EQ(word(w, 0, 0), 1000);
    EXPECT_EQ(word(w, 0, 2), 3000);
    EXPECT_EQ(QImageFromDIB(w).pixelColor(1, 1).rgba64().blue(), 3000);

    QImage g(2, 2, QImage::Format_Grayscale8);
    g.fill(77);
    EXPECT_EQ(GetDIBFromQImage(g)->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(QImageFromDIB(GetDIBFromQImage(g)).format(), QImage::Format_Grayscale8);
    // Four-bit pictures have no matching target here and are widened to 8-bit grey.
    EXPECT_EQ(QImageFromDIB(make(3, 3, 4)).format(), QImage::Format_Grayscale8);
}

TEST_F(DIBTest, PackedDIBRoundTripAndBounds)
{
    CDIBRef c = make(3, 2, 32);
    for (int i = 0; i < 24; ++i)
        (c->GetRow(i / 12))[i % 12] = std::uint8_t(i);
    const QByteArray packed = PackedDIBFromDIB(c);
    // A 40-byte header plus two rows of 3 * 4 = 12 bytes.
    ASSERT_EQ(packed.size(), 40 + 24);
    BITMAPINFOHEADER h;
    std::memcpy(&h, packed.constData(), 40);
    EXPECT_EQ(h.biCompression, 0u); // our row code never leaves the program
    CDIBRef back = GetDIBFromPackedDIB(packed);
    ASSERT_FALSE(back.IsEmpty());
    // Rows in memory are padded to 16 bytes while packed rows take 12, so the data has to be moved
    // row by row and only 12 bytes are comparable.
    EXPECT_EQ(back->GetStride(), 16);
    EXPECT_EQ(std::memcmp(back->GetRow(1), c->GetRow(1), 12), 0);

    CDIBRef pal = make(5, 3, 8);
    pal->GetRow(2)[4] = 9;
    CDIBRef pal2 = GetDIBFromPackedDIB(PackedDIBFromDIB(pal));
    ASSERT_EQ(pal2->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(pal2->GetRow(2)[4], 9);

    // Fifty bytes hold the whole header but only 10 of the 24 pixel bytes.
    QByteArray truncated = packed.left(50);
    EXPECT_TRUE(GetDIBFromPackedDIB(truncated).IsEmpty());
    QByteArray huge = packed;
    // Calling data() detaches huge from packed, so the edits below leave packed alone. Each field
    // is put back before the next is spoiled, so a refusal can be traced to one field.
    auto* hh = reinterpret_cast<BITMAPINFOHEADER*>(huge.data());
    // The row size, 0x7FFFFFFF * 4 bytes, does not fit in 32 bits, so a size check done in int
    // could be passed by a wrapped value.
    hh->biWidth = 0x7FFFFFFF;
    EXPECT_TRUE(GetDIBFromPackedDIB(huge).IsEmpty());
    hh->biWidth = 3;
    hh->biClrUsed = 0xFFFFFFFF;
    EXPECT_TRUE(GetDIBFromPackedDIB(huge).IsEmpty());
    hh->biClrUsed = 0;
    hh->biSize = 0xFFFFFF00;
    EXPECT_TRUE(GetDIBFromPackedDIB(huge).IsEmpty());
    EXPECT_TRUE(GetDIBFromPackedDIB(QByteArray(10, 0)).IsEmpty());
}

TEST_F(DIBTest, PaletteAndDrawing)
{
    EXPECT_TRUE(CreateDIBPalette(make(2, 2, 24), 1.0).isEmpty());
    const QVector<QRgb> pal = CreateDIBPalette(make(2, 2, 8), 1.0);
    ASSERT_EQ(pal.size(), 256);
    EXPECT_EQ(qRed(pal[100]), 100);
    // Gamma 1.0 leaves entry 100 at 100; a gamma above 1 must brighten it.
    EXPECT_GT(qRed(CreateDIBPalette(make(2, 2, 8), 2.2)[100]), 100);

    CDIBRef c = make(2, 2, 32);
    FillDIB(c, makeColorref(255, 0, 0), 0); // fully transparent red
    QImage target(4, 4, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        // The inner block ends the painter before the target's pixels are read.
        QPainter p(&target);
        const platform::COLORREF bg = makeColorref(0, 0, 255);
        EXPECT_TRUE(DrawDIB(c, p, QRect(0, 0, 2, 2), false, &bg));
        EXPECT_TRUE(DrawDIB(make(1, 1, 64), p, QRect(2, 2, 2, 2), false, nullptr));
        EXPECT_FALSE(DrawDIB(CDIBRef(), p, QRect(0, 0, 1, 1), false, nullptr));
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 0, 255));
}

TEST_F(DIBTest, DrawingShowsTheBottomUpRowsUpright)
{
    CDIBRef d = make(1, 2, 24);
    std::uint8_t* bottom = d->GetRow(0); // memory row 0 is the picture's bottom row
    bottom[0] = 0; bottom[1] = 0; bottom[2] = 255;   // red (B, G, R)
    std::uint8_t* top = d->GetRow(1);
    top[0] = 255; top[1] = 0; top[2] = 0;            // blue
    // Drawn once at its own size and once doubled, since scaling must not lose the vertical flip.
    for (const QSize size : {QSize(1, 2), QSize(2, 4)}) {
        QImage target(size, QImage::Format_RGB32);
        target.fill(Qt::black);
        {
            QPainter p(&target);
            EXPECT_TRUE(DrawDIB(d, p, QRect(QPoint(0, 0), size), false, nullptr));
        }
        EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 255)) << size.height();
        EXPECT_EQ(target.pixel(0, size.height() - 1), qRgb(255, 0, 0)) << size.height();
    }
}

// Making a run of rows' pages present leaves every byte as it was, for any
// range (clamped to the picture, empty ones included), and alpha copied onto
// itself is a success that changes nothing.
TEST_F(DIBTest, PopulatedRowsAndSelfCopiedAlphaKeepTheirBytes)
{
    // A row takes 700 * 8 = 5600 bytes, so the picture spans many memory pages and partial ranges
    // begin and end inside a page.
    CDIBRef d = make(700, 300, 64);
    for (int y = 0; y < 300; ++y)
        for (int i = 0; i < d->GetStride(); ++i)
            d->GetRow(y)[i] = std::uint8_t(y * 7 + i);
    // A separate copy, since comparing with another handle to the same picture would succeed
    // whatever happened to it.
    const CDIBRef before = factory->CopyDIB(d);
    for (auto [first, end] : {std::pair{0, 300}, std::pair{37, 211}, std::pair{299, 300}, std::pair{-5, 9},
                              std::pair{250, 999}, std::pair{120, 120}, std::pair{200, 100}})
        PopulateDIBRows(*d, first, end);
    EXPECT_EQ(CopyAlphaChannel(d, d), 1);
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(std::memcmp(d->GetRow(y), before->GetRow(y), std::size_t(d->GetStride())), 0) << y;
}
