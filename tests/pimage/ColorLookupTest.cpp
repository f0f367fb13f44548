/*
 * Checks colour lookup from table to picture. A cube of N slices is laid out as tiles in one flat
 * bitmap, filled with an identity or a given table, and then read by the 3DLUT effect to recolour
 * a frame. The tile tests read single texels back to pin the order of channels and slices; the
 * effect tests need the same layout for building the table and for the effect's dims. The later
 * tests cover the photo looks: the list tying keys to name and picture ids, the conversion of a
 * DIB to texture bytes, and the PhotoEffect that keeps a look's texture between evaluations.
 */
#include "ImageTestSupport.h"
#include "gfx/ColorLookupEffects.h"
#include "gfx/Pixels.h"
#include "pimage/CPhotoEffectResourceSource.h"
#include "pimage/LUTTexture.h"

using namespace pimage;

namespace {

// Reads one pixel as floats, whichever of the tested formats the bitmap has. loadRow takes the row
// before the column, the reverse of this helper's x, y order.
gfx::F4 texel(const gfx::Bitmap& b, int x, int y)
{
    gfx::F4 p;
    gfx::loadRow(b, y, x, 1, &p);
    return p;
}

TEST(LUTTiles, LayoutIsAsSquareAsTheDivisorsAllow)
{
    // A layout is {columns, rows}. Apart from N = 0, which answers like 32, the product is N, so
    // the prime 17 becomes one long strip. Unequal factors do not follow one orientation: 32 is
    // wider than tall, while 8 and 2 are taller than wide.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {8, {2, 4}}, {16, {4, 4}}, {17, {17, 1}}, {32, {8, 4}}, {33, {11, 3}}, {64, {8, 8}}, {65, {13, 5}},
        {0, {8, 4}}, {2, {1, 2}}, {1, {1, 1}}};
    for (const auto& [n, layout] : cases)
        EXPECT_EQ(GetLUTTileLayout(n), layout) << n;
}

TEST(LUTTiles, IdentityAndGivenTablesPutEachTexelWhereTheLayoutSays)
{
    auto wrapper = CreateDirect2DDeviceContext();
    gfx::BitmapPtr identity = CreateIdentityLUTTexture(wrapper, 2, GetLUTTileLayout(2));
    ASSERT_TRUE(identity);
    // One column and two rows of 2 x 2 tiles give 2 x 4 texels, so slice 1 starts at y = 2.
    EXPECT_EQ(identity->GetPixelSize(), (gfx::SizeU{2, 4}));
    EXPECT_EQ(identity->GetFormat(), gfx::DxgiFormat::R32G32B32A32_Float);
    const gfx::F4 t = texel(*identity, 1, 2); // r = 1, g = 0, slice 1
    EXPECT_EQ(t.r, 1.0f);
    EXPECT_EQ(t.g, 0.0f);
    EXPECT_EQ(t.b, 1.0f);
    EXPECT_EQ(t.a, 1.0f);
    gfx::BitmapPtr eight = CreateIdentityLUTTexture(wrapper, 8, GetLUTTileLayout(8));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->GetPixelSize(), (gfx::SizeU{16, 32}));
    // Slice 5 sits at tile column 1, tile row 2: texel (8 + 3, 16 + 6) is r 3, g 6, b 5.
    const gfx::F4 s = texel(*eight, 11, 22);
    EXPECT_EQ(s.r, 3 * (1.0f / 7));
    EXPECT_EQ(s.g, 6 * (1.0f / 7));
    EXPECT_EQ(s.b, 5 * (1.0f / 7));

    // A cube of edge 2 has 8 triples, hence 24 floats. Blue runs fastest in the table but selects
    // the tile in the bitmap, so the texels are reordered: triple 1 lands at (0, 2), the first
    // texel of slice 1, and not beside triple 0.
    std::vector<float> table(24, 0.0f);
    table[3] = 0.1f, table[4] = 0.2f, table[5] = 0.3f; // triple 1: r 0, g 0, b 1
    gfx::BitmapPtr given = CreateLUTTexture(wrapper, table, 2, {1, 2});
    ASSERT_TRUE(given);
    const gfx::F4 g = texel(*given, 0, 2);
    EXPECT_EQ(g.r, 0.1f);
    EXPECT_EQ(g.g, 0.2f);
    EXPECT_EQ(g.b, 0.3f);
    // The table holds only three values per entry, so the texture has to supply the opaque alpha
    // itself.
    EXPECT_EQ(g.a, 1.0f);
}

TEST(LUTTiles, DamagedSizesGiveNoTable)
{
    auto wrapper = CreateDirect2DDeviceContext();
    // An edge of 1 is refused although GetLUTTileLayout(1) gives a matching {1, 1}: having a
    // layout does not mean that a table can be made.
    EXPECT_FALSE(CreateIdentityLUTTexture(wrapper, 1, {1, 1}));
    EXPECT_FALSE(CreateIdentityLUTTexture(wrapper, 257, GetLUTTileLayout(257)));
    EXPECT_FALSE(CreateIdentityLUTTexture(wrapper, 8, {3, 3})) << "a layout that does not tile N";
    // An edge of 2 needs 3 x 8 = 24 floats, so 23 is the largest size that must still fail.
    EXPECT_FALSE(CreateLUTTexture(wrapper, std::vector<float>(23, 0.0f), 2, {1, 2})) << "shorter than 3 N³";
    EXPECT_FALSE(CreateIdentityLUTTexture(nullptr, 8, GetLUTTileLayout(8)));
}

// Supplies the source frame, the run through the 3DLUT effect and the comparison, so a test only
// has to bring a table and its layout.
class LookUpEffects : public DIBTest {
protected:
    gfx::BitmapPtr frame(gfx::DxgiFormat f = gfx::DxgiFormat::B8G8R8A8_UNorm)
    {
        gfx::BitmapPtr b = gfx::Bitmap::Create(gfx::SizeU{32, 16}, f, gfx::AlphaMode::Premultiplied, 0);
        std::vector<gfx::F4> row(32);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Four columns are half transparent, and the colours are multiplied by alpha
                // because the bitmap is premultiplied. The divisor 46 is the largest x + y (31 +
                // 15), which keeps blue within 0 to 1.
                const float a = x < 4 ? 0.5f : 1.0f;
                row[std::size_t(x)] = {x / 31.0f * a, y / 15.0f * a, (x + y) / 46.0f * a, a};
            }
            gfx::storeRow(*b, y, 0, 32, row.data());
        }
        return b;
    }
    // Runs input through a fresh effect: input 0 is the picture, input 1 the tiled table, and
    // property 0 the tile columns and rows as two floats. The layout must be the one the table was
    // built with.
    gfx::BitmapPtr lut(const gfx::BitmapPtr& input, const gfx::BitmapPtr& table, std::pair<int, int> layout)
    {
        gfx::Factory f;
        EXPECT_EQ(gfx::CD2DEffect3DLUT::Register(f), gfx::S_OK);
        gfx::EffectPtr e;
        EXPECT_EQ(f.CreateEffect("3DLUT", &e), gfx::S_OK);
        const float dims[2] = {float(layout.first), float(layout.second)};
        EXPECT_EQ(e->SetValue(0, dims, 8), gfx::S_OK);
        // A write of the wrong size is refused and must leave the earlier dims standing, because
        // the evaluation below depends on them.
        EXPECT_EQ(e->SetValue(0, dims, 4), gfx::E_INVALIDARG);
        e->SetInput(0, input);
        e->SetInput(1, table);
        return e->Evaluate().bitmap;
    }
    // Returns the largest difference in any channel, alpha included. The loops follow the size of
    // a, so b must be at least as large.
    static float maxDiff(const gfx::Bitmap& a, const gfx::Bitmap& b)
    {
        float m = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const gfx::F4 p = texel(a, x, y), q = texel(b, x, y);
                m = std::max({m, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b), std::fabs(p.a - q.a)});
            }
        return m;
    }
};

TEST_F(LookUpEffects, ThreeDTableAppliesTheTableAndKeepsAlpha)
{
    auto wrapper = CreateDirect2DDeviceContext();
    const gfx::BitmapPtr in = frame();
    const auto layout = GetLUTTileLayout(17);
    EXPECT_LE(maxDiff(*lut(in, CreateIdentityLUTTexture(wrapper, 17, layout), layout), *in), 1.0f / 255)
        << "the identity table changes nothing";
    // A table that inverts every channel.
    const int n = 9;
    // Red is the outer loop and blue the inner one because CreateLUTTexture reads blue as the
    // fastest index. Exchanging two loops would exchange those channels in the result.
    std::vector<float> table;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                table.insert(table.end(), {1 - r / 8.0f, 1 - g / 8.0f, 1 - b / 8.0f});
    const gfx::BitmapPtr inverted = lut(in, CreateLUTTexture(wrapper, table, n, GetLUTTileLayout(n)), GetLUTTileLayout(n));
    for (int x : {0, 10, 31}) {
        // The table must see colours with alpha divided out. At x = 0, alpha is 0.5 and green
        // about 0.233, so the true green is 0.467, its inverse 0.533, and the stored result about
        // 0.267. Inverting the stored value directly would give 0.767, more than alpha allows.
        const gfx::F4 p = texel(*in, x, 7), q = texel(*inverted, x, 7);
        EXPECT_NEAR(q.a, p.a, 1e-6);
        EXPECT_NEAR(q.r, (1 - p.r / p.a) * p.a, 2.0f / 255) << x;
        EXPECT_NEAR(q.g, (1 - p.g / p.a) * p.a, 2.0f / 255) << x;
    }
    // Dims that do not describe the bitmap leave the picture alone.
    EXPECT_LE(maxDiff(*lut(in, CreateIdentityLUTTexture(wrapper, 8, {2, 4}), {3, 4}), *in), 0.5f / 255);
    // 16-bit frames agree with 8-bit ones.
    const gfx::BitmapPtr wide = lut(frame(gfx::DxgiFormat::R16G16B16A16_UNorm),
                                    CreateLUTTexture(wrapper, table, n, GetLUTTileLayout(n)), GetLUTTileLayout(n));
    EXPECT_LE(maxDiff(*wide, *inverted), 1.0f / 255);
}

TEST(PhotoLooks, TableOrderAndTerminator)
{
    CPhotoEffectResourceSource source;
    // Position does not follow key order: entry 17 has key 100 while entry 0 has key 110.
    const CPhotoEffectResourceSource::Entry mono = source.GetEntry(17);
    EXPECT_EQ(std::wstring(mono.key), L"100");
    EXPECT_EQ(mono.name, 8865);
    EXPECT_EQ(mono.picture, 8844);
    EXPECT_EQ(std::wstring(source.GetEntry(0).key), L"110");
    EXPECT_EQ(source.GetEntry(0).picture, 8852);
    // One past the 21 looks comes an entry with a null key and zero ids, which marks the end.
    EXPECT_EQ(source.GetEntry(21), (CPhotoEffectResourceSource::Entry{nullptr, 0, 0}));
    EXPECT_EQ(CPhotoEffectResourceSource::LookName(source.GetEntry(0).name), u"Sophia");
    EXPECT_EQ(CPhotoEffectResourceSource::LookName(source.GetEntry(11).name), u"Blue Steel");
    EXPECT_EQ(CPhotoEffectResourceSource::LookName(source.GetEntry(18).name), u"Mono Pro");
    EXPECT_EQ(CPhotoEffectResourceSource::LookName(source.GetEntry(20).name), u"Noir");
    EXPECT_TRUE(CPhotoEffectResourceSource::LookName(0).isEmpty());
    // Sorted by key, the looks take names 8865.. and pictures 8844.. in step.
    for (int i = 0; i < 21; ++i) {
        const auto e = source.GetEntry(i);
        const int key = std::stoi(std::wstring(e.key));
        // Ranks skip the gap in the keys before 110. Key 100 has rank 0, and key 110 has rank 8,
        // which gives picture 8852 as checked above for entry 0.
        const int rank = key < 110 ? key - 100 : key - 102;
        EXPECT_EQ(e.name, 8865 + rank) << key;
        EXPECT_EQ(e.picture, 8844 + rank) << key;
    }
}

class PhotoTexture : public DIBTest {};

TEST_F(PhotoTexture, ChannelOrderAndRowFlip)
{
    for (int bits : {24, 32}) {
        // Every byte spells out its own place: 100 per row, 10 per pixel and 1 per channel. The
        // largest value is 123, so nothing wraps and a misplaced byte can be traced by its value.
        CDIBRef img = make(3, 2, bits);
        for (int i = 0; i < 2; ++i)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < bits / 8; ++k)
                    img->GetRow(i)[x * (bits / 8) + k] = std::uint8_t(100 * i + 10 * x + k);
        gfx::SizeU size;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(PhotoTextureFromDIB(*img, &size, &bytes));
        EXPECT_EQ(size, (gfx::SizeU{3, 2}));
        // Stored row 0 becomes texture row 1; pixel 2 of it has bytes 20, 21, 22 (, 23).
        const std::uint8_t* t = bytes.data() + (1 * 3 + 2) * 4;
        EXPECT_EQ(t[0], 22);
        EXPECT_EQ(t[1], 21);
        EXPECT_EQ(t[2], 20);
        // A 32-bit image keeps its fourth byte as alpha; a 24-bit one has none and becomes opaque.
        EXPECT_EQ(t[3], bits == 32 ? 23 : 255);
        EXPECT_EQ(bytes[0 * 4 + 2], 100) << "stored row 1 is texture row 0";
    }
    // An image of 8 bits per pixel is refused rather than expanded through a palette.
    CDIBRef eight = make(2, 2, 8);
    gfx::SizeU size;
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(PhotoTextureFromDIB(*eight, &size, &bytes));
}

TEST_F(PhotoTexture, LooksComeFromThePaintedPicturesOnce)
{
    gfx::Factory f;
    ASSERT_EQ(RegisterPhotoEffect(f), gfx::S_OK);
    gfx::EffectPtr e;
    ASSERT_EQ(f.CreateEffect("PhotoEffect", &e), gfx::S_OK);
    auto photo = std::dynamic_pointer_cast<gfx::CustomEffect>(e);
    gfx::BitmapPtr in = gfx::Bitmap::Create(gfx::SizeU{16, 8}, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                            gfx::AlphaMode::Premultiplied, 0);
    // Red varies across, blue varies down and green is constant, so the row read back is not grey
    // before the look is applied.
    std::vector<gfx::F4> row(16);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x)
            row[std::size_t(x)] = {x / 15.0f, 0.3f, y / 7.0f, 1};
        gfx::storeRow(*in, y, 0, 16, row.data());
    }
    e->SetInput(0, in);
    // Mono (8844) turns everything grey.
    ASSERT_EQ(e->SetValue(0, std::uint32_t(8844)), gfx::S_OK);
    gfx::BitmapPtr mono = e->Evaluate().bitmap;
    ASSERT_TRUE(mono);
    // The texture is asked for only after Evaluate, with the picture id already set.
    const gfx::ResourceTexturePtr texture = photo->GetResourceTexture(1);
    ASSERT_TRUE(texture) << CPhotoEffectResourceSource::PicturePath(8844).toStdString();
    EXPECT_EQ(texture->GetSize(), (gfx::SizeU{512, 512}));
    for (int x = 0; x < 16; x += 5) {
        const gfx::F4 p = texel(*mono, x, 4);
        EXPECT_NEAR(p.r, p.g, 2.0f / 255);
        EXPECT_NEAR(p.g, p.b, 2.0f / 255);
    }
    e->Evaluate();
    EXPECT_EQ(photo->GetResourceTexture(1), texture) << "the texture is made once per look";
    // No such look: the picture passes unchanged.
    for (std::uint32_t bad : {0u, 8843u}) {
        // 8843 is just below the first picture id, 8844. An unknown id must also drop the texture
        // of the previous look, or Mono would go on being applied.
        e->SetValue(0, bad);
        gfx::BitmapPtr out = e->Evaluate().bitmap;
        ASSERT_TRUE(out);
        EXPECT_FALSE(photo->GetResourceTexture(1));
        // 64 bytes are the full row: 16 pixels of 4 bytes.
        EXPECT_EQ(std::memcmp(out->row(3), in->row(3), 64), 0);
    }
}

} // namespace
