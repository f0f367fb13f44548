// Pixels of the blurs, the scale, morphology, the sampled transitions, the
// local tone map and the lighting correction held to fixed checksums, so
// that work on their speed cannot move a single byte unnoticed.
#include "SurfaceFixtures.h"
#include "gfx/Effect.h"
#include "gfx/Parallel.h"
#include "gfx/ToneMapEffects.h"
#include "gfx/TransitionEffects.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>

using namespace gfx;

namespace {

// Works in the manner of FNV-1a: each byte is xored in before the multiplication, so the order of
// the bytes counts as well as their values. Unsigned arithmetic wraps at 64 bits, which is well
// defined. The start value and the factor are part of every expected checksum below; changing
// either means renewing all of them.
std::uint64_t checksum(const Bitmap& b)
{
    std::uint64_t h = 1469598103934665603ull;
    // Covers the pixels of a row and leaves out any padding after them, whose content says nothing
    // about the picture.
    const std::size_t bytes = std::size_t(b.width()) * BytesPerPixel(b.GetFormat());
    for (int y = 0; y < b.height(); ++y)
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ b.row(y)[i]) * 1099511628211ull;
    return h;
}

// A smooth picture with an edge and a little texture, as tone maps meet.
BitmapPtr scene(int w, int h, DxgiFormat f)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The texture is a number from 0 to 16 over 170, so it adds at most about 0.094.
            const float ramp = float(x) / float(w), texture = float((x * 7 + y * 13) % 17) / 170.0f;
            // With w = 160, x = 80 gives 0.1 + 0.2 * 0.5 = 0.2 and x = 81 gives about 0.60, before
            // the texture: that is the edge. The brightest value stays below 0.9 + 0.095, so
            // nothing is clipped at 1.
            const float v = (x > w / 2 ? 0.3f + 0.6f * ramp : 0.1f + 0.2f * ramp) + texture;
            row[std::size_t(x)] = F4{v, v * 0.8f, 0.4f + texture, 1.0f};
        }
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// Any format read back through the render layer's rows, eight bits a
// channel, for a picture a person can look at.
QImage viewable(const Bitmap& b)
{
    // This format keeps its bytes in the order red, green, blue, alpha, which is the order in
    // which the loop below writes them.
    QImage image(b.width(), b.height(), QImage::Format_RGBA8888);
    std::vector<F4> row(static_cast<std::size_t>(b.width()));
    for (int y = 0; y < b.height(); ++y) {
        loadRow(b, y, 0, b.width(), row.data());
        uchar* out = image.scanLine(y);
        for (int x = 0; x < b.width(); ++x) {
            const F4& p = row[std::size_t(x)];
            const float c[4] = {p.r, p.g, p.b, p.a};
            // Clamping comes first because a value outside 0 to 1 would not fit a byte. Adding 0.5
            // rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
            for (int k = 0; k < 4; ++k)
                out[4 * x + k] = uchar(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return image;
}

// A checksum says only that a byte moved; the pictures show which.  Where
// the single worker met the checksum its picture stands for the expected one.
void keepFailedPicture(const char* what, int workers, const Bitmap& produced, const Bitmap* expected,
                       const Bitmap& input)
{
    // Needs a QCoreApplication to exist, since Qt takes the program's folder from it.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/gfx");
    QDir().mkpath(folder);
    QString stem = QString::fromUtf8(what);
    // A run of other characters becomes one underscore: "8-bit, 3 along the rows" turns into
    // "8-bit_3_along_the_rows". Descriptions that differ in nothing but such characters would
    // share their files.
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    // The second arg() also searches the text that the first put in. The stem can hold no percent
    // sign after the replacement, and the folder is added outside the calls, so neither can be
    // taken for a placeholder.
    stem = folder + QStringLiteral("/checksum-%1-workers%2").arg(stem).arg(workers);
    viewable(produced).save(stem + QStringLiteral("-produced.png"));
    viewable(input).save(stem + QStringLiteral("-input.png"));
    // Null as long as no run has met the checksum, for instance when the single worker itself
    // fails.
    if (expected)
        viewable(*expected).save(stem + QStringLiteral("-expected.png"));
}

// Runs the effect on one thread and on all cores; both give the checksum.
// With clamped edges a border effect in front makes the effect read edge
// pixels beyond the picture.
void expectChecksum(const std::function<EffectPtr()>& make, const BitmapPtr& input, std::uint64_t expected,
                    const char* what, bool clampEdges = false)
{
    // The first result that met the checksum, kept so that a later failing run can be saved next
    // to it.
    BitmapPtr matched;
    // One worker goes first, so that its picture is at hand if the run on all cores differs.
    for (int workers : {1, 0}) {
        setWorkerCount(workers);
        // A new effect for each run, so the second cannot be answered from anything the first one
        // left in it.
        const EffectPtr e = make();
        if (clampEdges) {
            EffectPtr border = CreateBorderEffect();
            // Properties 0 and 1 are the edge modes across and down, where 0 means clamp as in
            // Direct2D. The casts pass them as four-byte unsigned integers.
            border->SetValue(0, std::uint32_t(0));
            border->SetValue(1, std::uint32_t(0));
            border->SetInput(0, input);
            e->SetInputEffect(0, border);
        } else {
            e->SetInput(0, input);
        }
        const Surface out = e->Evaluate();
        // Leaves this function but not the test that called it, so the remaining rows of a table
        // still run.
        ASSERT_TRUE(out.bitmap) << what;
        const std::uint64_t sum = checksum(*out.bitmap);
        // Printed in hexadecimal, the form in which the tables hold the expected values.
        EXPECT_EQ(sum, expected) << what << ", workers " << workers << ": 0x" << std::hex << sum;
        if (sum == expected && !matched)
            matched = out.bitmap;
        else if (sum != expected)
            keepFailedPicture(what, workers, *out.bitmap, matched.get(), *input);
    }
    // The worker count outlives this call, so it is put back to all cores for whatever runs next.
    setWorkerCount(0);
}

// Gives an effect class the shape of a function without arguments, so that a table row can name
// it, as make<CD2DEffectRipple> does. Inside expectChecksum the parameter of the same name hides
// it.
template <typename T>
EffectPtr make()
{
    return std::make_shared<T>();
}

} // namespace

// Small pictures under long kernels and larger ones under short kernels,
// with transparent and clamped edges.
TEST(EffectChecksums, DirectionalBlur)
{
    struct Case {
        // Shown in failure messages and also used for the names of the saved pictures, so it
        // should differ from row to row.
        const char* what;
        int w, h;
        DxgiFormat format;
        float sigma, angle;
        bool clampEdges;
        std::uint64_t expected;
    };
    // The blur of 20 at 45 degrees comes three times: small, larger, and small with clamped edges.
    // Which of them fail helps to tell a fault in the kernel from one in the handling of size or
    // edges.
    const Case cases[] = {
        {"8-bit, 20 at 45 degrees", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 20, 45, false, 0x34632f4a775a344cull},
        {"8-bit, 3 along the rows", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 3, 0, false, 0xc627ad9ba0b75c03ull},
        {"8-bit, 7.5 at 100 degrees", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 7.5f, 100, false, 0xbd018ec3e36dbf63ull},
        {"8-bit, 20 at -30 degrees", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 20, -30, false, 0x53550acb450d2c39ull},
        {"16-bit, 5 at 60 degrees", 97, 61, DxgiFormat::R16G16B16A16_UNorm, 5, 60, false, 0x6b55c43995088027ull},
        {"8-bit, 20 at 45 degrees, larger", 403, 300, DxgiFormat::B8G8R8A8_UNorm, 20, 45, false, 0x01496048e6a43281ull},
        {"8-bit, 6 at 30 degrees, clamped", 201, 150, DxgiFormat::B8G8R8A8_UNorm, 6, 30, true, 0xa2c71d32eba0ff79ull},
        {"8-bit, 20 at 45 degrees, clamped", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 20, 45, true, 0x72a22b20dec3b3dbull},
        {"16-bit, 12 at 135 degrees, clamped", 256, 161, DxgiFormat::R16G16B16A16_UNorm, 12, 135, true, 0x079d6aa295d5d304ull},
        {"alpha only, 5 at 70 degrees", 150, 90, DxgiFormat::A8_UNorm, 5, 70, false, 0x863855891f35dda0ull},
        {"8-bit, 3 at 90 degrees, a narrow picture", 9, 120, DxgiFormat::B8G8R8A8_UNorm, 3, 90, true, 0xdde41833eb791a78ull},
    };
    // The lambda holds the row by reference, which is enough because expectChecksum calls it
    // before it returns. The last argument of picture is fixed for the test; the checksums belong
    // to the input made with it.
    for (const Case& c : cases)
        expectChecksum(
            [&] {
                EffectPtr e = CreateDirectionalBlurEffect();
                e->SetValue(0, c.sigma);
                e->SetValue(1, c.angle);
                return e;
            },
            picture(c.w, c.h, c.format, 3), c.expected, c.what, c.clampEdges);
}

// Both blur forms (direct taps below a deviation of 3, boxes from 3 up),
// with transparent and clamped edges, kernels wider than the picture and
// widths that leave lanes over.
TEST(EffectChecksums, GaussianBlur)
{
    struct Case {
        const char* what;
        int w, h;
        DxgiFormat format;
        float sigma;
        bool clampEdges;
        std::uint64_t expected;
    };
    // The deviations 1.024, 2.56, 2.9 and 2 take the direct form, the other five the boxes. 2.9
    // lies just under the change at 3, and on a picture of 7 by 5 its kernel reaches past both
    // sides.
    const Case cases[] = {
        {"8-bit, 1.024", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 1.024f, false, 0x58b6be90d35a2532ull},
        {"8-bit, 2.56, clamped", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 2.56f, true, 0x900c6937dfdc506bull},
        {"8-bit, 2.9, wider than the picture", 7, 5, DxgiFormat::B8G8R8A8_UNorm, 2.9f, false, 0xb059997bfd930cc6ull},
        {"8-bit, 6.4", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 6.4f, false, 0x3f0bf9122f629f9cull},
        {"8-bit, 16, clamped", 131, 70, DxgiFormat::B8G8R8A8_UNorm, 16, true, 0x4f50a6084e9bd8bcull},
        {"8-bit, 40, wider than the picture", 50, 30, DxgiFormat::B8G8R8A8_UNorm, 40, false, 0xc45a6907cf06e5e3ull},
        {"16-bit, 2", 33, 21, DxgiFormat::R16G16B16A16_UNorm, 2, false, 0x6d8e87a832f95ca6ull},
        {"16-bit, 9, clamped", 67, 45, DxgiFormat::R16G16B16A16_UNorm, 9, true, 0xaba0987f3340ac4dull},
        {"alpha only, 4", 45, 20, DxgiFormat::A8_UNorm, 4, false, 0x78e35310fec7ce9full},
    };
    for (const Case& c : cases)
        expectChecksum(
            [&] {
                EffectPtr blur = CreateGaussianBlurEffect();
                blur->SetValue(0, c.sigma);
                return blur;
            },
            picture(c.w, c.h, c.format, 7), c.expected, c.what, c.clampEdges);
}

// The scale effect down and up, in its cubic modes, in both depths.
TEST(EffectChecksums, Scale)
{
    struct Case {
        const char* what;
        DxgiFormat format;
        float sx, sy;
        Interpolation mode;
        std::uint64_t expected;
    };
    // On the 61 x 43 input 0.909 gives about 55.4 by 39.1, so the scaled size is not whole. 1.1 by
    // 0.5 enlarges across and reduces down in the same run.
    const Case cases[] = {
        {"8-bit, 0.909, high-quality cubic", DxgiFormat::B8G8R8A8_UNorm, 0.909f, 0.909f, Interpolation::HighQualityCubic, 0x62f1675707dbac7cull},
        {"8-bit, 1.1 by 0.5, high-quality cubic", DxgiFormat::B8G8R8A8_UNorm, 1.1f, 0.5f, Interpolation::HighQualityCubic, 0x732a8357b48a1cc1ull},
        {"8-bit, 2.5, cubic", DxgiFormat::B8G8R8A8_UNorm, 2.5f, 2.5f, Interpolation::Cubic, 0x21b0e5f0feaf12e9ull},
        {"16-bit, 0.75, high-quality cubic", DxgiFormat::R16G16B16A16_UNorm, 0.75f, 0.75f, Interpolation::HighQualityCubic, 0x5e746ee81934954cull},
    };
    for (const Case& c : cases)
        expectChecksum(
            [&] {
                EffectPtr e = CreateScaleEffect();
                const float scale[2] = {c.sx, c.sy};
                // Both factors form one property, so they are passed together as eight bytes,
                // across first.
                e->SetValue(SCALE_PROP_SCALE, scale, 8);
                // The enum is turned into the four-byte unsigned integer in which the mode is
                // passed.
                e->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(c.mode));
                return e;
            },
            picture(61, 43, c.format, 11), c.expected, c.what);
}

TEST(EffectChecksums, LocalToneMapAndLightingCorrection)
{
    struct Case {
        const char* what;
        float radius;
        std::int32_t luminance;
        std::uint64_t expected;
    };
    // A radius of 120 is larger than the height of the 160 x 90 scene, while 8 and 16 fit well
    // inside it.
    const Case cases[] = {
        {"radius 8, luminance", 8, 1, 0xd10295f6b19ab1e2ull},
        {"radius 16, colour", 16, 0, 0xa953ae5371622bd8ull},
        {"radius 120, reduced first", 120, 1, 0x4c3b6236fbbd834cull},
    };
    // Built once and shared by these runs and by the lighting correction at the end, so an effect
    // that wrote into its input would upset the later checksums.
    const BitmapPtr input = scene(160, 90, DxgiFormat::B8G8R8A8_UNorm);
    for (const Case& c : cases)
        expectChecksum(
            [&] {
                auto e = std::make_shared<CD2DEffectLocalToneMap>();
                e->SetValue(0, c.radius);
                // The field is an int32_t, so the switch goes in as an integer; a float 1 would
                // have other bits.
                e->SetValue(1, c.luminance);
                return e;
            },
            input, c.expected, c.what);
    // Levels whose radius passes the rows a worker takes, odd widths, 16
    // bits, and translucent and clear pixels.
    struct Picture {
        const char* what;
        BitmapPtr input;
        float radius;
        std::int32_t luminance;
        std::uint64_t expected;
    };
    // The first three rows use the opaque scene; the last two use picture for their translucent
    // pixels and differ from each other in the luminance switch alone.
    const Picture pictures[] = {
        {"300 x 170, radius 64", scene(300, 170, DxgiFormat::B8G8R8A8_UNorm), 64, 1, 0x8a1bc4e61e0aa508ull},
        {"301 x 97, radius 40, colour", scene(301, 97, DxgiFormat::B8G8R8A8_UNorm), 40, 0, 0xff6eb512c9dc5381ull},
        {"16-bit, radius 30", scene(123, 77, DxgiFormat::R16G16B16A16_UNorm), 30, 1, 0xa7d4772ee5d0f768ull},
        {"translucent, radius 20", picture(93, 71, DxgiFormat::B8G8R8A8_UNorm, 5), 20, 1, 0xceae1f34c635906bull},
        {"translucent, radius 20, colour", picture(93, 71, DxgiFormat::B8G8R8A8_UNorm, 5), 20, 0, 0x3d3447941264efaaull},
    };
    for (const Picture& c : pictures)
        expectChecksum(
            [&] {
                auto e = std::make_shared<CD2DEffectLocalToneMap>();
                e->SetValue(0, c.radius);
                e->SetValue(1, c.luminance);
                return e;
            },
            c.input, c.expected, c.what);
    expectChecksum(
        [] {
            auto e = std::make_shared<CD2DEffectLCE>();
            const float amounts[2] = {0.6f, 0.3f};
            e->SetValue(0, amounts[0]);
            e->SetValue(1, amounts[1]);
            // The same 160 x 90 as the scene above. The two have to be changed together, and the
            // checksum with them.
            const float size[2] = {160, 90};
            e->SetValue(7, size, 8);
            return e;
        },
        input, 0x14c821108644724cull, "lighting correction");
}

// Erode and dilate over windows wide, tall, both and neither, larger than
// the picture, in both depths.
TEST(EffectChecksums, Morphology)
{
    struct Case {
        const char* what;
        DxgiFormat format;
        std::uint32_t mode, width, height;
        std::uint64_t expected;
    };
    // Mode 0 erodes and 1 dilates. The even sizes 14 and 6 have no middle pixel, so these rows
    // also hold on which side the extra pixel lies. A window of 100 x 100 is larger than the 97 x
    // 61 picture both ways.
    const Case cases[] = {
        {"8-bit, erode 14 x 1", DxgiFormat::B8G8R8A8_UNorm, 0, 14, 1, 0x1bc1c3f89534d9a3ull},
        {"8-bit, erode 1 x 1", DxgiFormat::B8G8R8A8_UNorm, 0, 1, 1, 0x7fcac8e59cfe01b4ull},
        {"8-bit, dilate 5 x 9", DxgiFormat::B8G8R8A8_UNorm, 1, 5, 9, 0x503b95a9c588217ull},
        {"8-bit, erode 1 x 6", DxgiFormat::B8G8R8A8_UNorm, 0, 1, 6, 0x37474fad2798c239ull},
        {"8-bit, erode 100 x 100", DxgiFormat::B8G8R8A8_UNorm, 0, 100, 100, 0xb5d3826baa8f0273ull},
        {"16-bit, dilate 7 x 3", DxgiFormat::R16G16B16A16_UNorm, 1, 7, 3, 0x3af8596b416c5c3ull},
    };
    for (const Case& c : cases)
        expectChecksum(
            [&] {
                // The three properties are unsigned integers, as the fields of the row are, so
                // they go in without a cast.
                EffectPtr e = CreateMorphologyEffect();
                e->SetValue(0, c.mode);
                e->SetValue(1, c.width);
                e->SetValue(2, c.height);
                return e;
            },
            picture(97, 61, c.format, 13), c.expected, c.what);
}

// The transitions that sample their image bilinearly, part way and nearly
// through.
TEST(EffectChecksums, SampledTransitions)
{
    struct Case {
        const char* what;
        // A function and not an effect, because expectChecksum needs a new one for each worker
        // count.
        std::function<EffectPtr()> make;
        float progress;
        std::uint64_t expected;
    };
    // Progress runs from 0 to 1. Ripple, flip, circle stretch and cube are held at 0.3 and at 0.8,
    // round zoom and stretch at 0.3 alone.
    const Case cases[] = {
        {"ripple 0.3", make<CD2DEffectRipple>, 0.3f, 0x5225a4c06665ae0aull},
        {"ripple 0.8", make<CD2DEffectRipple>, 0.8f, 0xd61145d99a18a699ull},
        {"round zoom 0.3", make<CD2DEffectRoundZoom>, 0.3f, 0xac0e35174a401ee7ull},
        {"flip 0.3", make<CD2DEffectFlip>, 0.3f, 0x72733e937272d9caull},
        {"flip 0.8", make<CD2DEffectFlip>, 0.8f, 0x9065155707273039ull},
        {"stretch 0.3", make<CD2DEffectStretch>, 0.3f, 0xf0e8871da5175926ull},
        {"circle stretch 0.3", make<CD2DEffectCircleStretch>, 0.3f, 0x9b3f39122a679c40ull},
        {"circle stretch 0.8", make<CD2DEffectCircleStretch>, 0.8f, 0xa04223f328c7ab8full},
        {"cube 0.3", make<CD2DEffectCube>, 0.3f, 0xa140f876e6b143cdull},
        {"cube 0.8", make<CD2DEffectCube>, 0.8f, 0x334bf352c26f66aull},
    };
    for (const Case& c : cases)
        expectChecksum(
            [&] {
                // Calls the row's own function. Just property 0 is set afterwards, so an effect
                // with a second property, such as the cube, runs with the initial value of that
                // one.
                EffectPtr e = c.make();
                e->SetValue(0, c.progress);
                return e;
            },
            picture(97, 61, DxgiFormat::B8G8R8A8_UNorm, 17), c.expected, c.what);
}
