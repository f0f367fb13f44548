/*
 * Runs three style filters, the gradient map, the added colour and the photo effect looks, over
 * small pictures built in memory and compares the pixels with worked values or properties such as
 * kept luminance. The channel order depends on the depth: 24 and 32-bit rows hold B G R, 64-bit
 * rows hold R G B A in 16-bit words, and the tests convert between the two by hand. The added
 * colour's effect is also tested alone through its property and constant block calls. The looks
 * are tested by index, by their effect on a chart, and by the table pictures behind them, with an
 * identity table as the check on how such a picture is read.
 */
#include "DevelopRenderImageTest.h"

#include "develop/filters/StyleFilters.h"
#include "pimage/CPhotoEffectResourceSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>
#include <cstring>

using develop::CAddColor;
using develop::CAddSolidColorParams;
using develop::CGradientMap;
using develop::CGradientMapParams;
using develop::CPhotoEffect;
using develop::CPhotoEffectParams;
using pimage::CDIBRef;

namespace {

class StyleFiltersTest : public DevelopRenderImageTest {
protected:
    // A colour chart: a grey ramp across, hues down (B G R).
    CDIBRef chart(int bpp)
    {
        CDIBRef d = make(64, 32, bpp);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // c is in B G R order. At x = 10, y = 1 it gives blue 37, green 40 and red 255 -
                // 40 + 11 = 226; the remainders keep blue and red within a byte as y grows.
                const int v = x * 4, c[3] = {(y * 37) % 256, v, (255 - v + y * 11) % 256};
                std::uint8_t* row = d->GetRow(y);
                if (bpp == 64) {
                    auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                    // The indices run backwards here because the 64-bit layout starts with red.
                    // The factor 257 takes 255 to exactly 65535.
                    p[0] = std::uint16_t(c[2] * 257), p[1] = std::uint16_t(c[1] * 257), p[2] = std::uint16_t(c[0] * 257);
                    // Alpha climbs from 0 to 63000, so the first column is fully transparent and
                    // no column is fully opaque.
                    p[3] = std::uint16_t(x * 1000);
                } else {
                    const int n = bpp / 8;
                    for (int k = 0; k < 3; ++k)
                        row[n * x + k] = std::uint8_t(c[k]);
                    if (n == 4)
                        row[n * x + 3] = std::uint8_t(x * 4);
                }
            }
        return d;
    }
    static double luminance(int r, int g, int b) { return 0.3 * r + 0.59 * g + 0.11 * b; }
};

} // namespace

TEST_F(StyleFiltersTest, GradientMapSendsBlackAndWhiteToItsColoursAndIsMonotone)
{
    CDIBRef src = make(256, 1, 24);
    // Equal bytes in all three channels make pixel x the grey of level x, one pixel for each 8-bit
    // level.
    for (int x = 0; x < 256; ++x)
        std::memset(src->GetRow(0) + 3 * x, x, 3);
    CGradientMap filter;
    CGradientMapParams p;
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    const std::uint8_t* row = out->GetRow(0);
    // Black gives the dark colour (blue); white one below the light colour
    // (255, 124, 0), the weights summing just short of 1.
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3 * 255 + 2], 254);
    EXPECT_EQ(row[3 * 255 + 1], 123);
    EXPECT_EQ(row[3 * 255 + 0], 0);
    for (int x = 1; x < 256; ++x) {
        // Red climbs from the dark colour's 0 and blue falls from its 255, so the two are held to
        // opposite directions.
        EXPECT_GE(row[3 * x + 2], row[3 * (x - 1) + 2]);
        EXPECT_LE(row[3 * x + 0], row[3 * (x - 1) + 0]);
    }
    // 16 bits per channel, alpha kept.
    CDIBRef wide = make(2, 1, 64);
    auto* w = reinterpret_cast<std::uint16_t*>(wide->GetRow(0));
    // A black pixel with an alpha of only 17, then an opaque white one. The black must still give
    // a full 65535 blue, which shows that the colour is not scaled down by alpha.
    const std::uint16_t pixels[8] = {0, 0, 0, 17, 65535, 65535, 65535, 65535};
    std::memcpy(w, pixels, sizeof pixels);
    const CDIBRef wideOut = filter.Apply(wide, &p);
    ASSERT_FALSE(wideOut.IsEmpty());
    const auto* o = reinterpret_cast<const std::uint16_t*>(wideOut->GetRow(0));
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(o[2], 65535);
    EXPECT_EQ(o[3], 17);
    EXPECT_EQ(o[4], 65534);
    // The light colour's green is 124 * 257 = 31868, and white lands one step below it, as it does
    // in 8 bits.
    EXPECT_EQ(o[5], 31867);
    EXPECT_EQ(o[6], 0);
    EXPECT_EQ(o[7], 65535);
}

TEST_F(StyleFiltersTest, AddColourKeepsLuminanceAndAlpha)
{
    for (int bpp : {24, 32, 64}) {
        SCOPED_TRACE(bpp);
        const CDIBRef src = chart(bpp);
        CAddColor filter;
        CAddSolidColorParams p;
        p.color = 0x2080E0; // red 224, green 128, blue 32: an orange
        const CDIBRef out = filter.Apply(src, &p);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetBitCount(), bpp);
        int worst = 0, moved = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                int s[4], d[4];
                for (int c = 0; c < 4; ++c) {
                    if (bpp == 64) {
                        // Both pictures are brought to 8-bit R G B A before they are compared, so
                        // one luminance formula and one tolerance scale serve every depth.
                        s[c] = reinterpret_cast<const std::uint16_t*>(src->GetRow(y))[4 * x + c] / 257;
                        d[c] = reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * x + c] / 257;
                    } else {
                        const int n = bpp / 8;
                        // 2 - c turns the stored B G R into R G B. A 24-bit picture has no alpha
                        // byte, so 255 takes its place and its pixels pass the faint pixel test
                        // below.
                        s[c] = c < 3 ? src->GetRow(y)[n * x + 2 - c] : n == 4 ? src->GetRow(y)[n * x + 3] : 255;
                        d[c] = c < 3 ? out->GetRow(y)[n * x + 2 - c] : n == 4 ? out->GetRow(y)[n * x + 3] : 255;
                    }
                }
                // The render layer holds 32-bit pixels premultiplied in 8
                // bits: a faint pixel keeps little of its colour.
                if (s[3] < (bpp == 64 ? 1 : 128))
                    continue;
                worst = std::max(worst, int(std::lround(std::abs(luminance(s[0], s[1], s[2]) - luminance(d[0], d[1], d[2])))));
                EXPECT_EQ(d[3], s[3]);
                moved += d[0] != s[0] || d[1] != s[1] || d[2] != s[2];
            }
        // The 32-bit case gets one more level of tolerance because its colours go through
        // premultiplied 8-bit values.
        EXPECT_LE(worst, bpp == 32 ? 3 : 2);
        // Kept luminance alone would also pass on an unchanged copy, so a good share of the pixels
        // must differ. The 32-bit chart compares 1024 pixels, those with x from 32 up.
        EXPECT_GT(moved, 500);
    }
}

// A grey of the colour's own luminance takes the colour in the colour
// blend unchanged, so the kernel's fixed strength shows alone: three
// tenths of the way from the grey to the colour, whose bytes count / 256.
TEST_F(StyleFiltersTest, AddColourMovesThreeTenthsTowardTheColourItsBytesOver256)
{
    const double colour[3] = {192 / 256.0, 128 / 256.0, 64 / 256.0};
    // This comes to 0.5475. Red is then expected at 0.5475 + 0.3 * (0.75 - 0.5475) = 0.60825, and
    // blue, which lies below the grey, at 0.45825.
    const double grey = 0.3 * colour[0] + 0.59 * colour[1] + 0.11 * colour[2];
    CDIBRef src = make(4, 2, 64);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            auto* px = reinterpret_cast<std::uint16_t*>(src->GetRow(y)) + 4 * x;
            px[0] = px[1] = px[2] = std::uint16_t(std::lround(grey * 65535));
            px[3] = 65535;
        }
    CAddColor filter;
    CAddSolidColorParams p;
    // Red is the low byte: 0xC0 is the 192 in colour[0], 0x80 the 128 and 0x40 the 64.
    p.color = 0x4080C0;
    const CDIBRef out = filter.Apply(src, &p);
    ASSERT_FALSE(out.IsEmpty());
    ASSERT_EQ(out->GetBitCount(), 64);
    const auto* px = reinterpret_cast<const std::uint16_t*>(out->GetRow(1)) + 4 * 2;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(px[c], (grey + 0.3 * (colour[c] - grey)) * 65535, 8) << c;
    EXPECT_EQ(px[3], 65535);
}

// The kernel's four properties are the constant block, each held to 0..1
// whatever it is given; other sizes are refused.
TEST(AddSolidColorEffect, PropertiesAreClampedFractionsOfFourBytes)
{
    develop::CD2DEffectAddSolidColor effect;
    struct Case {
        float given, stored;
    };
    // 0.99609375 is 255 / 256, the largest value a colour byte over 256 can give. NaN has to come
    // out as 0, which a clamp made of plain comparisons can miss, as every ordered comparison with
    // NaN is false.
    const Case cases[] = {{0.99609375f, 0.99609375f}, {5, 1}, {-1, 0}, {std::nanf(""), 0}, {0.3f, 0.3f}};
    for (std::uint32_t index = 0; index < 4; ++index)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "property " << index << " given " << c.given);
            ASSERT_EQ(effect.SetValue(index, c.given), gfx::S_OK);
            // Starts outside 0..1, so a GetValue that reports success without writing is noticed.
            float back = -5;
            ASSERT_EQ(effect.GetValue(index, &back, 4), gfx::S_OK);
            EXPECT_EQ(back, c.stored);
            const std::vector<std::uint8_t> block = effect.GetConstantBuffer();
            ASSERT_EQ(block.size(), 16u);
            float inBlock;
            // Property n sits at byte 4 * n, so property 2 is bytes 8 to 11 of the 16.
            std::memcpy(&inBlock, block.data() + 4 * index, 4);
            EXPECT_EQ(inBlock, c.stored);
        }
    const double wide = 0.5;
    // A size of 8 is refused on writing and a buffer of 2 on reading, each with its own error
    // code; index 4 is the first past the four properties.
    EXPECT_EQ(effect.SetValue(0, &wide, 8), gfx::E_INVALIDARG);
    std::uint16_t small = 0;
    EXPECT_EQ(effect.GetValue(0, &small, 2), gfx::E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(effect.SetValue(4, 0.5f), gfx::E_INVALIDARG);
}

TEST_F(StyleFiltersTest, PhotoEffectIndexSelectsItsLookOrSkips)
{
    pimage::CPhotoEffectResourceSource table;
    // The filter's own index to picture mapping must agree with the resource table entry by entry,
    // or an index would show one look under another's name.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(CPhotoEffect::LookPictureOf(i), table.GetEntry(i).picture) << i;
    EXPECT_EQ(CPhotoEffect::LookPictureOf(17), 8844); // Mono
    EXPECT_EQ(CPhotoEffect::LookPictureOf(0), 8852);  // Sophia
    EXPECT_EQ(pimage::CPhotoEffectResourceSource::LookName(table.GetEntry(20).name), QStringLiteral("Noir"));
    const CDIBRef src = chart(64);
    CPhotoEffect filter;
    CPhotoEffectParams p;
    // 21 is the first index past the table. An index outside it yields an empty picture, not an
    // unchanged copy, so a caller has to test for that.
    for (int bad : {21, -1, 1000}) {
        p.effect = bad;
        EXPECT_TRUE(filter.Apply(src, &p).IsEmpty()) << bad;
    }
}

// The looks through the image core's photo effect: the grey looks give
// R = G = B, Sepia a warm grey, Fade lifted blacks.  Each look is saved
// beside the test for a look by eye.
TEST_F(StyleFiltersTest, LooksChangeAChartInTheirRecipesDirection)
{
    const CDIBRef src = chart(64);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/develop");
    QDir().mkpath(folder);
    pimage::CPhotoEffectResourceSource table;
    CPhotoEffect filter;
    CPhotoEffectParams p;
    // Reads one channel of a 64-bit picture as an 8-bit level, with c = 0 for red; the division
    // drops the remainder.
    auto px = [](const CDIBRef& d, int x, int y, int c) {
        return reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + c] / 257;
    };
    for (int i = 0; i < 21; ++i) {
        p.effect = i;
        const CDIBRef out = filter.Apply(src, &p);
        const QString name = pimage::CPhotoEffectResourceSource::LookName(table.GetEntry(i).name);
        ASSERT_FALSE(out.IsEmpty()) << name.toStdString();
        QImage shot(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                shot.setPixel(x, 31 - y, qRgb(px(out, x, y, 0), px(out, x, y, 1), px(out, x, y, 2)));
        shot.save(folder + QStringLiteral("/look-%1.png").arg(name));
        // The looks are told apart by the table's names, so a renamed entry would skip its check
        // without failing. Looks not named here are only required to give a picture.
        if (name == u"Mono" || name == u"Noir") {
            for (int y = 0; y < 32; y += 3)
                for (int x = 0; x < 64; x += 3) {
                    EXPECT_LE(std::abs(px(out, x, y, 0) - px(out, x, y, 1)), 1) << name.toStdString();
                    EXPECT_LE(std::abs(px(out, x, y, 1) - px(out, x, y, 2)), 1) << name.toStdString();
                }
        }
        if (name == u"Sepia") {
            // The chart's pixel here is red 47, green 128, blue 80, so the order red over green
            // over blue has to come from the look.
            EXPECT_GT(px(out, 32, 16, 0), px(out, 32, 16, 1));
            EXPECT_GT(px(out, 32, 16, 1), px(out, 32, 16, 2));
        }
        if (name == u"Fade") {
            // The darkest corner of the chart comes out lifted.
            CDIBRef black = make(1, 1, 64);
            // A separate opaque pixel is used because the chart has no black one that is also
            // opaque.
            auto* b = reinterpret_cast<std::uint16_t*>(black->GetRow(0));
            b[0] = b[1] = b[2] = 0, b[3] = 65535;
            const CDIBRef lifted = filter.Apply(black, &p);
            ASSERT_FALSE(lifted.IsEmpty());
            EXPECT_GT(px(lifted, 0, 0, 0) + px(lifted, 0, 0, 1) + px(lifted, 0, 0, 2), 30);
        }
    }
}

// The 21 look pictures are the tiled tables the effect reads (8 x 8 tiles
// of 64 x 64, red across a tile, green down, blue by tile), and a table of
// the identity painted the same way gives the picture back.
TEST_F(StyleFiltersTest, LookPicturesAreTiledTablesAndTheIdentityReturnsThePicture)
{
    pimage::CPhotoEffectResourceSource table;
    for (int i = 0; i < 21; ++i) {
        const QImage look(pimage::CPhotoEffectResourceSource::PicturePath(table.GetEntry(i).picture));
        ASSERT_FALSE(look.isNull()) << i;
        EXPECT_EQ(look.size(), QSize(512, 512)) << i;
        if (table.GetEntry(i).picture == 8844) { // Mono: grey in every tile
            // Steps of 37 and 41 do not divide the tile size of 64, so the samples fall at varying
            // places within the tiles.
            for (int y = 0; y < 512; y += 37)
                for (int x = 0; x < 512; x += 41) {
                    const QRgb c = look.pixel(x, y);
                    EXPECT_EQ(qRed(c), qGreen(c));
                    EXPECT_EQ(qGreen(c), qBlue(c));
                }
        }
    }
    QImage identity(512, 512, QImage::Format_RGB888);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Pixel (70, 130) is in tile 2 * 8 + 1 = 17, at column 6 and row 2: red 6, green 2,
            // blue 17 of 63, painted as (24, 8, 69).
            const int r = x % 64, g = y % 64, b = (y / 64) * 8 + x / 64;
            identity.setPixel(x, y, qRgb(int(std::lround(r * 255 / 63.0)), int(std::lround(g * 255 / 63.0)),
                                         int(std::lround(b * 255 / 63.0))));
        }
    const std::uint32_t id = 9999;
    // ApplyLookPicture is given only the id, so the table has to be saved at the path that belongs
    // to it and stay there until the call returns.
    const QString path = pimage::CPhotoEffectResourceSource::PicturePath(int(id));
    ASSERT_TRUE(identity.save(path));
    const CDIBRef src = chart(64);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<std::uint16_t*>(src->GetRow(y))[4 * x + 3] = 65535; // opaque: colour survives
    CPhotoEffect filter;
    const CDIBRef out = filter.ApplyLookPicture(src, id);
    // Removed before the result is asserted, so a failed ASSERT does not leave the file behind
    // among the look pictures.
    QFile::remove(path);
    ASSERT_FALSE(out.IsEmpty());
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(reinterpret_cast<const std::uint16_t*>(out->GetRow(y))[4 * x + c] / 257
                                                 - reinterpret_cast<const std::uint16_t*>(src->GetRow(y))[4 * x + c] / 257));
    // The table has 64 steps a channel against the chart's 256 levels, so a match within one level
    // also needs values between the steps to be interpolated.
    EXPECT_LE(worst, 1);
}
