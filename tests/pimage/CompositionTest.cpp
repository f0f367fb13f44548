/*
 * Checks bitmap pooling, DIB upload and readback, layer composition, masks and effect chains on
 * bitmaps of a few pixels, whose expected colours can be worked out by hand. Most composition
 * tests build inputs with fill, put them in a LayerCompositeParams together with a device context
 * wrapper, run one pimage function and read single pixels back through px. Colours are
 * premultiplied floats, while the bitmaps mostly hold 8-bit channels, so many comparisons allow an
 * error of one or two steps of 1/255. The fade test instead draws the same picture along two
 * routes and compares the bytes.
 */
#include "ImageTestSupport.h"

#include "gfx/Pixels.h"
#include "gfx/TransitionEffects.h"
#include "pimage/DIBOperations.h"
#include "pimage/LayerComposition.h"

#include <cmath>
#include <cstring>

using namespace pimage;
using namespace gfx;

namespace {
// Stores one prepared row of w equal pixels into each line. The bitmap is premultiplied, so c must
// already be: F4{0.5f, 0, 0, 0.5f} is pure red at half alpha, and no colour component should
// exceed the alpha.
BitmapPtr fill(int w, int h, F4 c, DxgiFormat f = DxgiFormat::B8G8R8A8_UNorm)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, gfx::AlphaMode::Premultiplied, 0);
    std::vector<F4> row(std::size_t(w), c);
    for (int y = 0; y < h; ++y)
        storeRow(*b, y, 0, w, row.data());
    return b;
}
// Loads a run of one pixel through loadRow, which gives floats whatever the stored format. There
// is no bounds check here, so x and y must lie inside the bitmap.
F4 px(const Bitmap& b, int x, int y)
{
    F4 p;
    loadRow(b, y, x, 1, &p);
    return p;
}
} // namespace

TEST_F(DIBTest, PoolReuseRulesAndEviction)
{
    auto w = CreateDirect2DDeviceContext();
    const SizeU s{4, 4};
    BitmapPtr a = w->GetBlankD2DBitmap(s, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, 1);
    // The second reference keeps the bitmap alive and identifiable after ReturnReusableBitmap
    // clears the first one; without it there would be nothing to compare the later bitmaps with.
    BitmapPtr a2 = a;
    w->ReturnReusableBitmap(a);
    EXPECT_FALSE(a);
    // Returned but not recycled: not handed out again.
    BitmapPtr b = w->GetBlankD2DBitmap(s, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, 1);
    EXPECT_NE(b, a2);
    // Reuse takes two steps: returning a bitmap only parks it, and this call makes the parked ones
    // available to the next matching request.
    w->RecycleReturnedBitmaps();
    BitmapPtr c = w->GetBlankD2DBitmap(s, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, 1);
    EXPECT_EQ(c, a2);
    // Other options never match.
    BitmapPtr d = w->GetBlankD2DBitmap(s, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_NONE, 1);
    EXPECT_NE(d, a2);
    // Bitmaps in use count as well: the first one, now held again through c, plus b and d make
    // three.
    EXPECT_EQ(w->PoolSize(), 3);
    // Without 16 bits a wide request becomes 8-bit.
    w->GetDeviceContext()->SetSixteenBitPrecisionForTests(false);
    EXPECT_EQ(w->GetBlankD2DBitmap(s, DxgiFormat::R16G16B16A16_UNorm, 0, 0)->GetFormat(), DxgiFormat::B8G8R8A8_UNorm);
    // Non-reused bitmaps never enter the pool.
    EXPECT_EQ(w->PoolSize(), 3);
}

TEST_F(DIBTest, UploadOutOfMemoryEvictsFreeEntriesOnly)
{
    auto w = CreateDirect2DDeviceContext();
    CDIBRef img = make(16, 16, 32);
    FillDIB(img, 0, 0xFFFF);
    std::vector<BitmapPtr> held;
    // Each upload is still held when the next is requested, so the same image gives seven separate
    // pool entries instead of one reused seven times.
    for (int i = 0; i < 7; ++i)
        held.push_back(w->GetD2DBitmapFromDIB(img, 1, 0, 1));
    // Five entries become free and two stay in use. Eviction may take only the five, which is why
    // 7 - 5 = 2 are left at the end even though the upload itself fails.
    for (int i = 0; i < 5; ++i)
        w->ReturnReusableBitmap(held[std::size_t(i)]);
    w->RecycleReturnedBitmaps();
    EXPECT_EQ(w->PoolSize(), 7);
    // Room for nothing more: the next distinct upload must evict.
    w->GetDeviceContext()->SetMemoryBudget(1);
    CDIBRef other = make(8, 8, 32);
    BitmapPtr fail = w->GetD2DBitmapFromDIB(other, 1, 0, 1);
    EXPECT_FALSE(fail); // the budget counts only new bitmaps, so the retry fails too
    EXPECT_EQ(w->PoolSize(), 2);
}

TEST_F(DIBTest, UploadAndReadbackWithAndWithoutAlpha)
{
    auto w = CreateDirect2DDeviceContext();
    CDIBRef c = make(2, 1, 32);
    // Bytes run blue, green, red, alpha: the first pixel is half transparent, the second opaque.
    const std::uint8_t pxs[8] = {200, 100, 50, 128, 10, 20, 30, 255};
    std::memcpy(c->GetRow(0), pxs, 8);
    BitmapPtr b = w->GetD2DBitmapFromDIB(c, 0, 0, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetFormat(), DxgiFormat::B8G8R8A8_UNorm);
    // The upload premultiplies by a scaled alpha and truncates: 200 x 128/255 is about 100.4 and
    // is stored as 100. Writing the factor as a product with 1/255 keeps the expected byte tied to
    // that arithmetic. The opaque pixel keeps its blue of 10.
    const float a = 128.0f * (1.0f / 255.0f);
    EXPECT_EQ(b->row(0)[0], std::uint8_t(200.0f * a));
    EXPECT_EQ(b->row(0)[4], 10);
    CDIBRef back = w->GetDIBFromD2DBitmap(b, 1);
    ASSERT_EQ(back->GetPixelFormat(), PF_BGRA32);
    // Dividing the alpha out again cannot restore what truncation dropped: 100 x 255/128 is about
    // 199.2, hence the tolerance of 2.
    EXPECT_NEAR(back->GetRow(0)[0], 200, 2);
    EXPECT_EQ(back->GetRow(0)[7], 255);

    CDIBRef rgb = make(3, 2, 24);
    EXPECT_EQ(w->GetD2DBitmapFromDIB(rgb, 0, 0, 1)->GetFormat(), DxgiFormat::B8G8R8A8_UNorm);
    CDIBRef grey = factory->GetGreyDIB(3, 2);
    // One marked pixel away from the first row shows both that grey goes into the single alpha
    // channel and that rows keep their order.
    grey->GetRow(1)[2] = 77;
    BitmapPtr g = w->GetD2DBitmapFromDIB(grey, 0, 0, 1);
    EXPECT_EQ(g->GetFormat(), DxgiFormat::A8_UNorm);
    EXPECT_EQ(g->row(1)[2], 77); // memory row 0 is the bitmap's top row, no flip
    CDIBRef g16 = make(3, 2, 16, true);
    EXPECT_EQ(w->GetD2DBitmapFromDIB(g16, 0, 0, 1)->GetFormat(), DxgiFormat::R16G16B16A16_UNorm);
    // The same 16-bit grey image becomes 8-bit alpha once the third argument is 1.
    EXPECT_EQ(w->GetD2DBitmapFromDIB(g16, 0, 1, 1)->GetFormat(), DxgiFormat::A8_UNorm);
    // Readback takes no bitmap in red-first channel order; it answers with an empty DIB, so
    // callers must test the result.
    BitmapPtr rgba = Bitmap::Create(SizeU{2, 2}, DxgiFormat::R8G8B8A8_UNorm, gfx::AlphaMode::Premultiplied, 0);
    EXPECT_TRUE(w->GetDIBFromD2DBitmap(rgba, 0).IsEmpty());
}

TEST_F(DIBTest, ComposeNormalIsSourceOverAndBlendIdsMap)
{
    auto w = CreateDirect2DDeviceContext();
    LayerCompositeParams p;
    p.wrapper = w;
    p.background = fill(6, 4, F4{0, 0, 1, 1});
    p.layer = fill(3, 2, F4{0.5f, 0, 0, 0.5f});
    p.destinationRect = RectF{0.4f, 0.4f, 3.4f, 2.4f}; // truncates to the layer's own rectangle
    p.opacity = 1;
    p.blendMode = 0;
    BitmapPtr out = ComposeLayerImage(p);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 6);
    // Source-over on premultiplied values adds the background times one minus the layer's alpha:
    // red 0.5 + 0 x 0.5 = 0.5, blue 0 + 1 x 0.5 = 0.5, alpha 0.5 + 1 x 0.5 = 1.
    const F4 c = px(*out, 1, 1);
    EXPECT_NEAR(c.r, 0.5f, 1.0f / 255);
    EXPECT_NEAR(c.b, 0.5f, 1.5f / 255);
    EXPECT_NEAR(c.a, 1.0f, 1.0f / 255);
    // This pixel lies outside the 3 x 2 layer and must keep the background's colour.
    EXPECT_NEAR(px(*out, 4, 3).b, 1.0f, 1e-6f);

    // Screen through id 1 and 28; opacity halves the layer.
    for (int id : {1, 28}) {
        p.blendMode = id;
        p.layer = fill(3, 2, F4{0.5f, 0.5f, 0.5f, 1});
        p.background = fill(6, 4, F4{0.5f, 0.5f, 0.5f, 1});
        BitmapPtr s = ComposeLayerImage(p);
        // Screen gives a + b - a x b, here 0.5 + 0.5 - 0.25 = 0.75.
        EXPECT_NEAR(px(*s, 0, 0).r, 0.75f, 2.0f / 255) << id;
    }
    EXPECT_EQ(D2DBlendModeFromBlendMode(3), BLEND_MODE_LINEAR_DODGE);
    EXPECT_EQ(D2DBlendModeFromBlendMode(4), BLEND_MODE_LINEAR_BURN);
    EXPECT_EQ(D2DBlendModeFromBlendMode(27), BLEND_MODE_DARKEN);
    EXPECT_EQ(D2DBlendModeFromBlendMode(99), BLEND_MODE_DARKEN);
    EXPECT_EQ(D2DBlendModeFromBlendMode(22), BLEND_MODE_DIVISION);

    // Scaled: a 960-wide result from a 1920-wide background.
    p.blendMode = 0;
    p.background = fill(40, 4, F4{0, 1, 0, 1});
    p.scaled = 1;
    p.targetRect = QRect(0, 0, 20, 2);
    BitmapPtr half = ComposeLayerImage(p);
    EXPECT_EQ(half->width(), 20);
    // The grey layer of the last loop pass is still set, so the sample is taken at x = 15, well
    // clear of it, where only the scaled background shows.
    EXPECT_NEAR(px(*half, 15, 1).g, 1.0f, 1.0f / 255);
}

TEST_F(DIBTest, MasksAndGeometry)
{
    auto w = CreateDirect2DDeviceContext();
    LayerCompositeParams p;
    p.wrapper = w;
    QPainterPath path;
    // The square covers pixels 1 and 2 on both axes, leaving a one-pixel rim of the 4 x 4 mask
    // empty.
    path.addRect(1, 1, 2, 2);
    EXPECT_FALSE(RenderGeometryMask(p, SizeF{0, 100}, path));
    EXPECT_FALSE(RenderGeometryMask(p, SizeF{-5, 100}, path));
    // A NaN width needs its own case, because comparing NaN with zero is false in either direction
    // and a plain "not positive" test lets it through.
    EXPECT_FALSE(RenderGeometryMask(p, SizeF{std::nanf(""), 100}, path));
    BitmapPtr mask = RenderGeometryMask(p, SizeF{4, 4}, path);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->row(1)[1], 255);
    EXPECT_EQ(mask->row(0)[0], 0);
    BitmapPtr layer = fill(4, 4, F4{1, 1, 1, 1});
    BitmapPtr cut = DrawImageThroughMask(layer, p, mask, SizeU{4, 4}, 1.0f, Matrix3x2F::Identity(), 1, 0);
    EXPECT_NEAR(px(*cut, 2, 2).a, 1.0f, 1e-6f);
    EXPECT_EQ(px(*cut, 0, 0).a, 0.0f);
    // With 0 as the last argument the very same bitmap comes back. With 1 the edge is softened, so
    // coverage spreads to the corner pixel that was 0.
    EXPECT_TRUE(PrepareLayerMask(mask, p, 0) == mask);
    BitmapPtr soft = PrepareLayerMask(mask, p, 1);
    EXPECT_GT(soft->row(0)[0], 0);
}

namespace {
// An effect whose kernel cannot run: its evaluation gives nothing.
class FailingEffect : public Effect {
public:
    FailingEffect() : Effect(1) {}

protected:
    // The empty Surface makes the chain's result unusable, and ApplyEffectChains must then hand
    // back the image it was given.
    Surface Render(const std::vector<Surface>&) override { return {}; }
};
} // namespace

TEST_F(DIBTest, ChainsThatCannotDrawPassTheImageThrough)
{
    auto w = CreateDirect2DDeviceContext();
    LayerCompositeParams p;
    p.wrapper = w;
    const BitmapPtr image = fill(4, 4, F4{0.2f, 0.4f, 0.6f, 1});
    // A chain with no entry that takes the image.
    auto idle = CAdjustmentLayerEffectChain::Create();
    auto entry = CAdjustmentLayerEffect::Create();
    entry->effect = CreateGaussianBlurEffect();
    // Index -1 connects the blur to no input, whereas index 0 in the second chain does take the
    // image.
    entry->inputIndex = -1;
    idle->entries.push_back(entry);
    // A chain whose effect fails.
    auto failing = CAdjustmentLayerEffectChain::Create();
    auto bad = CAdjustmentLayerEffect::Create();
    bad->effect = std::make_shared<FailingEffect>();
    bad->inputIndex = 0;
    failing->entries.push_back(bad);
    for (const auto& chain : {idle, failing}) {
        EffectChainList chains{chain};
        BitmapPtr out = ApplyEffectChains(image, p, &chains, nullptr, DxgiFormat::B8G8R8A8_UNorm);
        ASSERT_TRUE(out);
        EXPECT_NEAR(px(*out, 2, 2).g, 0.4f, 1.0f / 255);
        EXPECT_EQ(px(*out, 2, 2).a, 1.0f);
    }
}

// A dissolve's fade chain, drawn whole-pixel at full opacity, is drawn as
// an opacity in one pass: every byte as drawing the faded copy, for
// translucent and opaque pixels over progresses a dissolve runs through.
// A picture whose alpha is ignored is faded through its copy.
TEST_F(DIBTest, AFadeChainDrawnAsAnOpacityGivesTheFadedCopysBytes)
{
    auto w = CreateDirect2DDeviceContext();
    const int lw = 61, lh = 7, bw = 70, bh = 9;
    // A fixed seed repeats the same bytes on every run. The generator hands out the top byte,
    // since the low bits of such a sequence repeat after short periods.
    std::uint32_t seed = 99;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return std::uint8_t(seed >> 24);
    };
    std::vector<std::uint8_t> layerBytes(std::size_t(lw) * lh * 4), backBytes(std::size_t(bw) * bh * 4);
    for (std::size_t i = 0; i < layerBytes.size(); i += 4) {
        // Half the pixels opaque, the rest premultiplied under their alpha.
        const std::uint8_t a = (i / 4) % 2 ? 255 : next();
        // The remainder keeps each colour at or below its alpha, as premultiplied pixels require:
        // for alpha 99 a draw of 250 becomes 250 % 100 = 50. Alpha 255 leaves the draw unchanged,
        // and alpha 0 forces black.
        for (int c = 0; c < 3; ++c)
            layerBytes[i + c] = std::uint8_t(a ? next() % (a + 1) : 0);
        layerBytes[i + 3] = a;
    }
    for (auto& b : backBytes)
        b = next();
    for (std::size_t i = 3; i < backBytes.size(); i += 4)
        backBytes[i] = 255;
    const auto make = [](int width, int height, const std::vector<std::uint8_t>& bytes, gfx::AlphaMode mode) {
        return Bitmap::Create(SizeU{std::uint32_t(width), std::uint32_t(height)}, DxgiFormat::B8G8R8A8_UNorm, mode, 0,
                              bytes.data(), std::uint32_t(width * 4));
    };
    for (const gfx::AlphaMode mode : {gfx::AlphaMode::Premultiplied, gfx::AlphaMode::Ignore}) {
        const BitmapPtr layer = make(lw, lh, layerBytes, mode);
        for (int step = 0; step <= 40; ++step) {
            const float progress = step == 40 ? 0.999f : float(step) / 40.0f;
            SCOPED_TRACE(::testing::Message() << "progress " << progress << " alpha mode " << int(mode));
            auto entry = CAdjustmentLayerEffect::Create();
            entry->effect = gfx::CD2DEffectFade::CreateInstance();
            entry->inputIndex = 0;
            ASSERT_EQ(entry->effect->SetValue(0, progress), S_OK);
            auto chain = CAdjustmentLayerEffectChain::Create();
            chain->entries.push_back(entry);
            // A negative opacity says that the fade cannot be expressed as an opacity for this
            // bitmap; that is required here when its alpha is ignored.
            const float opacity = entry->effect->OpacityFor(*layer);
            if (mode == gfx::AlphaMode::Ignore) {
                EXPECT_LT(opacity, 0.0f);
            }

            LayerCompositeParams p;
            p.wrapper = w;
            p.opacity = 1;
            p.layer = layer;
            p.background = make(bw, bh, backBytes, gfx::AlphaMode::Premultiplied);
            // The whole-pixel shift keeps the layer inside the background (5 + 61 = 66 of 70
            // columns, 1 + 7 = 8 of 9 rows) and leaves a rim where the background must stay as it
            // was.
            p.layerTransform = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(5, 1));
            p.destinationRect = RectF{0, 0, float(lw), float(lh)};
            p.effectChains = std::make_shared<EffectChainList>(EffectChainList{chain});
            p.drawInPlace = 1;
            const BitmapPtr drawn = ComposeLayerImage(p);
            ASSERT_TRUE(drawn);

            EffectChainList chains{chain};
            LayerCompositeParams q = p;
            q.layer = ApplyEffectChains(layer, p, &chains, nullptr, DxgiFormat::B8G8R8A8_UNorm);
            ASSERT_TRUE(q.layer);
            // The fade is already contained in q.layer; keeping the chain would apply it a second
            // time.
            q.effectChains.reset();
            // Both draws start from their own bitmap with equal bytes, so that drawing in place
            // for the first cannot alter the starting point of the second.
            q.background = make(bw, bh, backBytes, gfx::AlphaMode::Premultiplied);
            const BitmapPtr expected = ComposeLayerImage(q);
            ASSERT_TRUE(expected);
            // Rows are compared one at a time over their visible bytes, because a bitmap's rows
            // may be padded.
            for (int y = 0; y < bh; ++y)
                ASSERT_EQ(std::memcmp(drawn->row(y), expected->row(y), std::size_t(bw) * 4), 0) << "row " << y;
        }
    }
}
