// Drawing with 16-bit surfaces against the general float road: the same draw
// onto a float copy of the target, stored back in the target's format, must
// give the very same bytes.
#include "SurfaceFixtures.h"
#include "gfx/DeviceContext.h"
#include "gfx/Pixels.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>

using namespace gfx;

namespace {

constexpr DxgiFormat k16 = DxgiFormat::R16G16B16A16_UNorm;
constexpr DxgiFormat k8 = DxgiFormat::B8G8R8A8_UNorm;

using Draw = std::function<void(DeviceContext&)>;

// Draws on the target and, the general road, on a float copy of it; the
// float result stored in the target's format must equal the target.
void expectGeneralRoadBytes(const BitmapPtr& target, const Draw& draw, const std::string& what)
{
    // Copied before anything is drawn, so that both roads start from the same pixels.
    BitmapPtr road = copyAs(*target, DxgiFormat::R32G32B32A32_Float);
    DeviceContext dc(std::make_shared<Factory>());
    dc.SetTarget(target);
    // The callback runs twice on one context, so it must set every state it relies on itself; a
    // transform left by the first run is still there in the second.
    draw(dc);
    dc.SetTarget(road);
    draw(dc);
    const BitmapPtr expected = copyAs(*road, target->GetFormat());
    const int bytes = target->width() * int(BytesPerPixel(target->GetFormat()));
    for (int y = 0; y < target->height(); ++y) {
        if (std::memcmp(target->row(y), expected->row(y), std::size_t(bytes)) != 0) {
            int x = 0;
            // Needs no bound: memcmp has just found a difference in this row, so the loop stops
            // inside it. The count is in bytes; on a 16-bit target, with 8 bytes to a pixel, byte
            // 20 lies in pixel 2.
            while (std::memcmp(target->row(y) + x, expected->row(y) + x, 1) == 0)
                ++x;
            ADD_FAILURE() << what << ": first difference at row " << y << ", byte " << x << ": "
                          << int(target->row(y)[x]) << " against " << int(expected->row(y)[x]);
            // Only the first differing row is reported. ADD_FAILURE does not end the test, so the
            // caller's remaining cases still run.
            return;
        }
    }
}

const char* nameOf(DxgiFormat f)
{
    return f == k16 ? "16-bit" : "8-bit";
}

// The pairs the 16-bit drawing takes: source format, target format.
const std::pair<DxgiFormat, DxgiFormat> kPairs[] = {{k16, k16}, {k8, k16}, {k16, k8}};

} // namespace

TEST(WideDrawing, DrawImageGivesTheGeneralRoadsBytes)
{
    struct Offset {
        float x, y;
        RectF part; // empty: the whole image
    };
    // The 23 by 17 image is cut at the top by {3, -2}, at the left by {-5, 4}, and at the right
    // and bottom by {30, 20}, where it would reach 53 by 37 on a 40 by 30 target.
    const Offset offsets[] = {{0, 0, {}}, {3, -2, {}}, {-5, 4, {2, 1, 20, 14}}, {30, 20, {}}};
    for (auto [sf, tf] : kPairs) {
        const BitmapPtr source = picture(23, 17, sf, 1);
        for (const Offset& o : offsets) {
            const std::string what = std::string(nameOf(sf)) + " on " + nameOf(tf) + " at " + std::to_string(o.x)
                                     + ", " + std::to_string(o.y);
            // Each draw gets a newly made target, since the helper draws on the one it is given.
            expectGeneralRoadBytes(picture(40, 30, tf, 2), [&](DeviceContext& dc) {
                dc.DrawImage(Surface{source, false}, PointF{o.x, o.y}, o.part.width() > 0 ? &o.part : nullptr);
            }, what);
        }
    }
}

TEST(WideDrawing, DrawBitmapGivesTheGeneralRoadsBytes)
{
    struct DrawCase {
        const char* what;
        Matrix4x4F m;
        float opacity;
        RectF rect;
    };
    Matrix4x4F perspective = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(3.25f, -2.5f));
    // These entries make the divisor depend on the position: w = 1 + 0.01x - 0.004y, which is 1.14
    // at the corner (20, 15).
    perspective._14 = 0.01f;
    perspective._24 = -0.004f;
    // Far enough that corners pass behind the viewer: their pixels are left.
    Matrix4x4F behind = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(2, 1));
    // Here w = 1 - 0.06x reaches 0 near x = 16.7 and is -0.2 at the right side of the part, x =
    // 20.
    behind._14 = -0.06f;
    const RectF part{1, 2, 20, 15};
    const RectF ragged{1.5f, 0.25f, 19.75f, 16.5f}; // texels cut by the source rectangle
    // Whole shifts put texel centres on pixel centres, while the fractional ones make the linear
    // filter mix neighbours. At an opacity of 0.001 a source adds at most a quarter of an 8-bit
    // step, yet about 65 steps of a 16-bit channel.
    const DrawCase cases[] = {
        {"identity", Matrix4x4F{}, 1.0f, part},
        {"whole shift", Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(4, -3)), 0.7f, part},
        {"whole shift, ragged source", Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(-2, 5)), 1.0f, ragged},
        {"half shift", Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(0.5f, 0.25f)), 1.0f, part},
        {"turned and scaled", Matrix4x4FromMatrix3x2(Matrix3x2F{1.7f, 0.3f, -0.2f, 0.8f, 5.5f, 1.25f}), 0.45f, ragged},
        {"shrunk", Matrix4x4FromMatrix3x2(Matrix3x2F{0.4f, 0, 0, 0.55f, 7, 3}), 1.0f, part},
        {"perspective", perspective, 0.9f, part},
        {"behind the viewer", behind, 1.0f, part},
        {"nearly clear", Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(1.5f, 1)), 0.001f, part},
    };
    for (auto [sf, tf] : kPairs) {
        const BitmapPtr source = picture(23, 17, sf, 3);
        for (const DrawCase& c : cases) {
            expectGeneralRoadBytes(picture(40, 30, tf, 4), [&](DeviceContext& dc) {
                // The same rectangle serves as destination and source, so the bitmap is laid out
                // one to one and the matrix alone moves or bends it.
                dc.DrawBitmap(source, &c.rect, c.opacity, Interpolation::Linear, &c.rect, &c.m);
            }, std::string(c.what) + ", " + nameOf(sf) + " on " + nameOf(tf));
        }
        // The context's own transform takes part as well.
        expectGeneralRoadBytes(picture(40, 30, tf, 5), [&](DeviceContext& dc) {
            // A turn of about 24 degrees with a slight shrink. With no rectangles and no matrix
            // given, this transform alone places the bitmap.
            dc.SetTransform(Matrix3x2F{0.9f, -0.4f, 0.4f, 0.9f, 6, 9});
            dc.DrawBitmap(source, nullptr, 1.0f, Interpolation::Linear, nullptr, nullptr);
        }, std::string("context transform, ") + nameOf(sf) + " on " + nameOf(tf));
    }
}

TEST(WideDrawing, MaskAndRectangleFillsGiveTheGeneralRoadsBytes)
{
    const BitmapPtr masks[] = {picture(30, 22, DxgiFormat::A8_UNorm, 6), picture(30, 22, k8, 7),
                               picture(30, 22, k16, 8)};
    Brush solid;
    solid.color = ColorF{0.8f, 0.3f, 0.55f, 0.7f};
    solid.opacity = 0.85f;
    Brush tiled8, tiled16;
    tiled8.image = picture(9, 7, k8, 9);
    tiled16.image = picture(9, 7, k16, 10);
    // The tile is 7 by 5 texels and leaves out a rim one texel wide, so repeating the whole 9 by 7
    // image would give other bytes.
    tiled8.sourceRect = tiled16.sourceRect = RectF{1, 1, 8, 6}; // a tile inside the image
    tiled8.opacity = 0.6f;
    const std::pair<const char*, const Brush*> brushes[] = {
        {"solid", &solid}, {"8-bit tile", &tiled8}, {"16-bit tile", &tiled16}};
    // Both are 25 by 17, so the mask is moved but not scaled.
    const RectF dst{2, 3, 27, 20}, src{3, 1, 28, 18};
    for (auto [name, brush] : brushes) {
        for (const BitmapPtr& mask : masks) {
            const std::string what = std::string(name) + " through a mask of format "
                                     + std::to_string(int(mask->GetFormat()));
            expectGeneralRoadBytes(picture(40, 30, k16, 11), [&](DeviceContext& dc) {
                dc.SetTransform(Matrix3x2F::Translation(5, -1));
                dc.FillOpacityMask(mask, *brush, &dst, &src);
            }, what);
        }
        expectGeneralRoadBytes(picture(40, 30, k16, 12), [&](DeviceContext& dc) {
            dc.SetTransform(Matrix3x2F::Translation(-3, 4));
            // After the shift the rectangle covers -2..32 by 6..35 and is cut at the left and
            // bottom of the target.
            dc.FillRectangle(RectF{1, 2, 35, 31}, *brush);
        }, std::string(name) + " rectangle");
    }
}
