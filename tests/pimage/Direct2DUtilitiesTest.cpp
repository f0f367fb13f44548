/*
 * Checks the Direct2D helpers against the gfx layer: lookup textures, pattern brushes, colour and
 * matrix conversions, and the lifetime of the shared manager. The texture and brush tests work on
 * a slot passed by address, and look at whether a call fills it, updates the object in it or
 * leaves it alone. The manager tests expect a manager to be running when they start. One of them
 * destroys it while holding a handle and creates it again at the end, so that later tests find it.
 */
#include "ImageTestSupport.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/Direct2DUtilities.h"
#include "pimage/RunD2DEffectOnDIB.h"

#include <QFile>

using namespace pimage;

namespace {

// The callback is asked once per texel, row by row, with both coordinates running from 0 to 1. For
// 256 x 16 that is 4096 calls, and the last texel holds 1 + 10 x 1 = 11.
TEST(ResourceTextures, OneChannelGridCoordinatesAndInPlaceUpdate)
{
    std::vector<std::pair<float, float>> calls;
    gfx::ResourceTexturePtr texture;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D1(256, 16, [&](float x, float y) {
        calls.emplace_back(x, y);
        return x + 10 * y;
    }, &texture), gfx::S_OK);
    ASSERT_EQ(calls.size(), 4096u);
    EXPECT_EQ(calls.front(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(calls.back(), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(calls[1].first, 1.0f / 255.0f); // j x (1 / (w - 1)) in single precision
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetChannelCount(), 1);
    EXPECT_FLOAT_EQ(texture->Texel(255, 15).r, 11.0f);
    // A refresh of the same extents keeps the object.
    gfx::ResourceTexture* before = texture.get();
    // The pointer taken before must still match, so holders of the texture see the new values
    // without fetching it again.
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D1(256, 16, [](float, float) { return 0.5f; }, &texture), gfx::S_OK);
    EXPECT_EQ(texture.get(), before);
    EXPECT_FLOAT_EQ(texture->Texel(3, 3).r, 0.5f);
}

// With one column the step 1 / (w - 1) would divide by zero, and 0 times infinity is not a number.
// The x coordinate has to stay 0 while y still runs 0, 0.5, 1.
TEST(ResourceTextures, ASingleRowOrColumnUsesCoordinateZero)
{
    std::vector<std::pair<float, float>> calls;
    gfx::ResourceTexturePtr texture;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D1(1, 3, [&](float x, float y) {
        calls.emplace_back(x, y);
        return y;
    }, &texture), gfx::S_OK);
    ASSERT_EQ(calls.size(), 3u);
    for (auto [x, y] : calls) {
        EXPECT_EQ(x, 0.0f);
        EXPECT_TRUE(std::isfinite(y));
    }
    EXPECT_EQ(calls[2].second, 1.0f);
    // A zero extent is refused; the slot still holds the 1 x 3 texture from the call above.
    EXPECT_EQ(CreateOrUpdateResourceTextureLUT2D1(0, 3, [](float, float) { return 0.0f; }, &texture),
              gfx::E_INVALIDARG);
    EXPECT_TRUE(texture) << "a failed call keeps what the slot held";
}

TEST(ResourceTextures, FourChannelFormsSampleBilinearlyAndClamp)
{
    const std::uint8_t bytes[8] = {0, 0, 0, 255, 255, 102, 51, 255};
    gfx::ResourceTexturePtr texture;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D4(2, 1, bytes, &texture), gfx::S_OK);
    // Coordinate 0.5 on two texels lies halfway between their centres, so r is (0 + 1) / 2 and g
    // is (0 + 102 / 255) / 2 = 0.2.
    const gfx::F4 mid = texture->Sample(0.5f, 0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6);
    EXPECT_NEAR(mid.g, 0.2f, 1e-6);
    const gfx::F4 edge = texture->Sample(-3.0f, 0.5f); // clamped to texel 0
    EXPECT_EQ(edge.r, 0.0f);
    // Coordinate 1 lies half a texel beyond the last centre and clamps to texel 1.
    EXPECT_EQ(texture->Sample(1.0f, 0.5f).r, 1.0f);
    const float floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    gfx::ResourceTexturePtr f;
    ASSERT_EQ(CreateOrUpdateResourceTextureLUT2D4(1, 2, floats, &f), gfx::S_OK);
    EXPECT_FLOAT_EQ(f->Texel(0, 1).a, 8.0f);
    // Float input is stored unscaled: halfway between the two rows, b is (3 + 7) / 2 = 5.
    EXPECT_FLOAT_EQ(f->Sample(0.5f, 0.5f).b, 5.0f);
}

TEST(PatternBrush, CheckerboardAndPictures)
{
    auto context = CreateDirect2DDeviceContext()->GetDeviceContext();
    std::shared_ptr<gfx::Brush> brush;
    CreateD2DPatternBrush(context.get(), &brush, 0);
    ASSERT_TRUE(brush && brush->image);
    const gfx::Bitmap& b = *brush->image;
    ASSERT_EQ(b.GetPixelSize(), (gfx::SizeU{32, 32}));
    EXPECT_EQ(b.GetFormat(), gfx::DxgiFormat::B8G8R8A8_UNorm);
    EXPECT_EQ(b.GetAlphaMode(), gfx::AlphaMode::Premultiplied);
    struct Probe { int x, y, value; };
    // One probe falls in each 16 x 16 quarter of the tile: 100 for the two on the diagonal, 200
    // for the other two. Equal blue and red bytes fit a grey.
    for (const Probe& p : {Probe{0, 0, 100}, Probe{20, 20, 100}, Probe{20, 3, 200}, Probe{3, 31, 200}}) {
        const std::uint8_t* px = b.row(p.y) + 4 * p.x;
        EXPECT_EQ(px[0], p.value);
        EXPECT_EQ(px[2], p.value);
        EXPECT_EQ(px[3], 255);
    }
    EXPECT_EQ(brush->extendX, gfx::ExtendMode::Wrap);
    // A brush already in the slot stays; another kind leaves the slot empty.
    gfx::Brush* before = brush.get();
    CreateD2DPatternBrush(context.get(), &brush, 1);
    EXPECT_EQ(brush.get(), before);
    std::shared_ptr<gfx::Brush> none;
    CreateD2DPatternBrush(context.get(), &none, 3);
    EXPECT_FALSE(none);
    // A null context makes no brush, even for a kind that worked above.
    CreateD2DPatternBrush(nullptr, &none, 0);
    EXPECT_FALSE(none);
    // The two pictures the artwork program paints.
    const std::pair<int, gfx::SizeU> pictures[] = {{1, {200, 200}}, {2, {200, 50}}};
    for (const auto& [kind, size] : pictures) {
        // The file is checked first, so missing artwork is reported with its path and not as an
        // empty brush.
        ASSERT_TRUE(QFile::exists(PatternPicturePath(kind))) << PatternPicturePath(kind).toStdString();
        std::shared_ptr<gfx::Brush> made;
        CreateD2DPatternBrush(context.get(), &made, kind);
        ASSERT_TRUE(made && made->image) << kind;
        EXPECT_EQ(made->image->GetPixelSize(), size);
    }
}

TEST(Conversions, ColourRectAndMatrices)
{
    // The low byte of a COLORREF is red, and the second argument is an opacity in percent.
    const gfx::ColorF red = D2DColorFromCOLORREF(0x0000FF, 50);
    EXPECT_EQ(red.r, 255 * 0.003921569f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.a, 0.5f);
    // An opacity above 100 is passed on without clamping.
    EXPECT_EQ(D2DColorFromCOLORREF(0, 150).a, 1.5f);
    EXPECT_EQ(DXGIFormatFromPixelFormat(40), gfx::DxgiFormat::Unknown);
    const gfx::PointF p = gfx::TransformPoint4x4(gfx::Matrix4x4F::Identity(), gfx::PointF{3.5f, -2});
    EXPECT_EQ(p.x, 3.5f);
    EXPECT_EQ(p.y, -2.0f);
    // The translation (6, 7) moves from the third row of the 3 x 2 matrix to the fourth row of the
    // 4 x 4 one, and z keeps a scale of 1.
    const gfx::Matrix4x4F m = gfx::Matrix4x4FromMatrix3x2(gfx::Matrix3x2F{2, 3, 4, 5, 6, 7});
    EXPECT_EQ(m._11, 2);
    EXPECT_EQ(m._22, 5);
    EXPECT_EQ(m._41, 6);
    EXPECT_EQ(m._42, 7);
    EXPECT_EQ(m._33, 1);
}

class ManagerTest : public DIBTest {};

TEST_F(ManagerTest, HandleLivesFromStartUpToExitAndCopiesKeepItAlive)
{
    CDirect2DManagerHandle held = GetDirect2DManagerHandle();
    ASSERT_TRUE(held);
    // One reference is this handle, the other is the one the library keeps for itself.
    EXPECT_EQ(held.UseCount(), 2);
    {
        CDirect2DManagerHandle copy = held;
        EXPECT_EQ(held.UseCount(), 3);
    }
    EXPECT_EQ(held.UseCount(), 2);
    CreateDirect2DManager(); // a second start-up call changes nothing
    EXPECT_EQ(held.UseCount(), 2);
    DestroyDirect2DManager();
    EXPECT_FALSE(GetDirect2DManagerHandle());
    EXPECT_EQ(held.UseCount(), 1);
    // The manager outlives its destruction call as long as a handle is held, and can still make
    // contexts.
    EXPECT_TRUE(held->CreateDirect2DDeviceContext());
    held.Release();
    EXPECT_FALSE(held);
    // Without a manager the effect runner makes nothing and never asks for an effect.
    bool asked = false;
    CDIBRef out = RunD2DEffectOnDIB(nullptr, make(8, 8, 32), 8, 8,
                                    [&](const CDirect2DContextWrapperPtr&, const gfx::BitmapPtr&) {
                                        asked = true;
                                        return gfx::EffectPtr();
                                    });
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(asked);
    // Puts the manager back for the tests that follow.
    CreateDirect2DManager();
}

TEST_F(ManagerTest, WindowTargetIsAnOpaqueBitmapOfTheClientSize)
{
    CDirect2DManagerHandle manager = GetDirect2DManagerHandle();
    gfx::BitmapPtr target;
    CDirect2DContextWrapperPtr wrapper = manager->CreateDirect2DDeviceContextForWindow(QSize(64, 40), &target);
    ASSERT_TRUE(wrapper && target);
    EXPECT_EQ(target->GetPixelSize(), (gfx::SizeU{64, 40}));
    EXPECT_EQ(target->GetAlphaMode(), gfx::AlphaMode::Ignore);
    EXPECT_EQ(wrapper->GetDeviceContext()->GetTarget(), target);
    // A resize puts a new bitmap in the slot and also makes it the context's current target, so
    // drawing does not go on into the 64 x 40 one.
    ASSERT_TRUE(CreateSwapChainBitmap(wrapper, QSize(80, 50), &target));
    EXPECT_EQ(target->GetPixelSize(), (gfx::SizeU{80, 50}));
    EXPECT_EQ(wrapper->GetDeviceContext()->GetTarget(), target);
    EXPECT_FALSE(manager->CreateDirect2DDeviceContextForWindow(QSize(0, 10), &target));
    CDirect2DContextWrapperPtr off;
    std::shared_ptr<gfx::DeviceContext> dc;
    EXPECT_TRUE(CreateOffscreenDeviceContext(&off, &dc, 1));
    EXPECT_TRUE(dc && dc->IsBufferPrecisionSupported(gfx::BufferPrecision::UNorm16));
    EXPECT_EQ(ChooseDiscreteAdapter(1), -1);
}

} // namespace
