// Reference pictures of every transition and adjustment kernel, and the
// properties they must keep.  The references were made once from the
// kernels, looked at (the contact sheet lands in
// bin/test-artifacts/gfx/), and guard against regressions; run with
// VELMORA_UPDATE_GFX_REFERENCES=1 to write them again after a deliberate
// change of a kernel.

#include "gfx/AdjustmentEffects.h"
#include "gfx/ColorLookupEffects.h"
#include "gfx/DetailEffects.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "gfx/ToneMapEffects.h"
#include "gfx/TextEffects.h"
#include "gfx/TransitionEffects.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace gfx;

namespace {

// The size of both frames and so of the reference pictures. The place of the disk and of the
// corner in frameA is written for 64 x 40, so another size means new references and new numbers
// there.
constexpr int kW = 64, kH = 40;

// Frame A: a colour ramp with a ripple of blue, a white disk in the middle
// and a half-transparent corner.  Frame B: an opaque blue and orange
// checkerboard of 8-pixel squares.
F4 frameA(int x, int y)
{
    // Pixel columns run from 0 to 63 and rows from 0 to 39, so the centre lies between pixels at
    // 31.5 and 19.5 and the disk comes out symmetric. Its radius is 8, compared as the square 64.
    const float dx = float(x) - 31.5f, dy = float(y) - 19.5f;
    // Dividing by the size less one brings the last column and row to exactly 1. Past the default
    // size the ramps would exceed 1: x = 64 gives 64/63.
    float r = float(x) / (kW - 1), g = float(y) / (kH - 1), b = 0.5f + 0.5f * std::sin(float(x) / 5);
    if (dx * dx + dy * dy < 64)
        r = g = b = 1;
    // The corner is 12 x 10 pixels. Colour is multiplied by the alpha on return because the
    // bitmaps are premultiplied.
    const float a = x >= 52 && y >= 30 ? 0.5f : 1.0f;
    return {r * a, g * a, b * a, a};
}

F4 frameB(int x, int y)
{
    // Whole-number division gives the square's column and row, and an odd sum picks blue: pixel
    // (0, 0) is orange, (8, 0) blue and (8, 8) orange again. It holds at any size, which lets
    // run() use it for inputs of other sizes.
    return (x / 8 + y / 8) % 2 ? F4{0.1f, 0.2f, 0.8f, 1} : F4{0.95f, 0.6f, 0.1f, 1};
}

// Fills a bitmap by calling fn for each pixel, left to right and top to bottom. What fn returns
// must already be premultiplied, as nothing here multiplies it. Storing by way of F4 rows lets one
// function fill 8-bit and 16-bit surfaces alike.
template <typename Fn>
BitmapPtr picture(DxgiFormat f, Fn&& fn, int w = kW, int h = kH)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[std::size_t(x)] = fn(x, y);
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// One run of one effect. The name becomes the reference's file name, the id is what the factory
// looks up, and transition decides whether shown() lays the result over frame B.
struct Case {
    std::string name;
    std::string id;
    // Pairs of property index and value, set in this order. A later pair with the same index
    // overrides an earlier one, and allCases() relies on that.
    std::vector<std::pair<std::uint32_t, float>> values;
    bool transition;
    // This and the next field are integers, so they cannot travel in the float pairs above. They
    // are read for Mirror and for LocalToneMap and ignored for other ids.
    std::int32_t mirrorHorizontal = 1;
    // Initialisers go by position, so a case that sets this has to give the field before it too,
    // as LocalToneMap_rgb does with 1, 0.
    std::int32_t luminanceMode = 1;
};

const char* kWithLeft[] = {"CircleStretch", "Cube", "Fold", "GradientWipe", "PuzzleIn", "Stretch"};
// Tells whether property 1 of a transition picks a side. An id missing from the list is run
// without that property being set.
bool hasLeft(const std::string& id)
{
    for (const char* s : kWithLeft)
        if (id == s)
            return true;
    return false;
}

// Property ranges of the adjustments: (index, low, high).
const std::map<std::string, std::vector<std::tuple<std::uint32_t, float, float>>> kRanges = {
    {"PortionMosaic", {{4, 0, 1}}},
    {"ColorPass", {{3, 0, 1}, {4, 0, 1}}},
    {"RGB", {{0, -1, 1}, {1, -1, 1}, {2, -1, 1}}},
    {"BlackAndWhite", {{3, -1, 1}, {4, -1, 1}}},
    {"Exposure", {{0, -2, 2}, {1, -1, 1}}},
    {"Vibrance", {{0, -1, 1}, {1, -1, 1}, {2, -1, 1}, {3, -1, 1}}},
    {"Vignette", {{0, -1, 1}, {1, -1.43f, 1.43f}, {2, -0.5f, 1.5f}}},
    {"Reflection", {{0, 0.01f, 0.99f}}},
    {"TVWall", {{0, 0, 5}}},
    {"VerticalDivide", {{0, 0, 9}}},
    {"PartialMosaic", {{2, 0, 1}}},
    {"HueShift", {{0, 0, 0.5f}}},
    {"Mirror", {{0, -1, 1}}},
    {"ColorFence", {{0, 1, 100}}},
    {"Season", {{0, 0, 1}}},
    {"Shake", {{0, 0, 0.3f}}},
    {"Pane", {{0, 0, 1}}},
    {"RemoveColor", {{3, 0, 1}, {4, 0, 1}, {5, 0, 1}}},
};

// Settings that make the range ends show something: a mosaic region, a
// key colour, and a vignette of some strength.
const std::map<std::string, std::vector<std::pair<std::uint32_t, float>>> kBase = {
    {"PortionMosaic", {{0, 0.2f}, {1, 0.2f}, {2, 0.5f}, {3, 0.6f}, {4, 0.2f}}},
    {"PartialMosaic", {{0, 0.3f}, {1, 0.3f}, {2, 0.2f}}},
    {"ColorPass", {{0, 1}, {1, 1}, {2, 1}, {3, 0.2f}}},
    {"RemoveColor", {{0, 1}, {1, 1}, {2, 1}, {3, 0.1f}, {4, 0.05f}}},
    {"Vignette", {{0, 0.5f}, {1, 0.5f}, {2, 0.5f}}},
    {"Shake", {{1, 5}}},
};

// Builds the cases from the two lists of effect ids and adds by hand those that need special
// settings. The names must differ, since two cases of one name would share a reference file.
std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const char* id : kTransitionEffectIds) {
        // The -1 stands for no side and gives a single pass, so a kind without sides gets three
        // cases and one with sides gets six.
        const std::vector<float> lefts = hasLeft(id) ? std::vector<float>{0, 1} : std::vector<float>{-1};
        for (float left : lefts)
            for (float p : {0.0f, 0.5f, 1.0f}) {
                // The values 0, 0.5 and 1 are exact in a float, so cutting to a whole number gives
                // 0, 50 and 100. With a side the name reads, for example, Cube_p50_left1.
                Case c{std::string(id) + "_p" + std::to_string(int(p * 100)), id, {{0, p}}, true};
                if (left >= 0) {
                    c.name += "_left" + std::to_string(int(left));
                    c.values.push_back({1, left});
                }
                cases.push_back(c);
            }
    }
    for (const char* id : kAdjustmentEffectIds) {
        std::vector<std::pair<std::uint32_t, float>> base;
        // An entry in kBase is optional, and without one the range cases start from the effect's
        // defaults.
        if (auto it = kBase.find(id); it != kBase.end())
            base = it->second;
        cases.push_back(Case{std::string(id) + "_defaults", id, {}, false});
        if (!base.empty())
            cases.push_back(Case{std::string(id) + "_base", id, base, false});
        // Unlike kBase, kRanges must have an entry for each adjustment: at() throws when the id is
        // missing, and no case would run. Exposure, with two ranges and no base, gives five cases:
        // its defaults and two ends for each range.
        for (const auto& [index, lo, hi] : kRanges.at(id))
            for (float v : {lo, hi}) {
                Case c{std::string(id) + "_" + std::to_string(index) + (v == lo ? "_low" : "_high"), id, base, false};
                // Added after the base so that it wins. For PortionMosaic_4_high the base sets
                // property 4 to 0.2 and this pair then sets it to 1.
                c.values.push_back({index, v});
                cases.push_back(c);
            }
    }
    // The loop above leaves Mirror horizontal throughout, so the other direction needs this case
    // of its own.
    Case vertical{"Mirror_vertical", "Mirror", {{0, 0.3f}}, false, 0};
    cases.push_back(vertical);
    const Case text[] = {
        {"AdjustAlpha_half", "AdjustAlpha", {{0, 0.5f}}, false},
        {"AlphaThreshold_cut", "AlphaThreshold", {{0, 0.6f}, {1, 0.8f}}, false},
        {"Emboss_defaults", "Emboss", {}, false},
        {"Emboss_lit", "Emboss", {{0, 0.25f}, {1, 0.3f}, {2, 0.8f}}, false},
        {"Emboss_low", "Emboss", {{0, -1.0f}, {1, -1.0f}, {2, -1.0f}}, false},
        {"BumpMapBlend_defaults", "BumpMapBlend", {}, false},
        {"BumpMapBlend_high", "BumpMapBlend", {{0, 1.0f}}, false},
    };
    cases.insert(cases.end(), std::begin(text), std::end(text));
    // The kinds with graphs, textures or computed constants.
    const Case graphs[] = {
        {"UnsharpMask_defaults", "UnsharpMask", {}, false},
        {"UnsharpMask_strong", "UnsharpMask", {{0, 1.0f}, {1, 4.0f}, {3, 100.0f}}, false},
        {"UnsharpMask_soften", "UnsharpMask", {{0, -1.0f}, {1, 6.0f}}, false},
        {"WhiteBalance_defaults", "WhiteBalance", {}, false},
        {"WhiteBalance_warm", "WhiteBalance", {{0, -1.0f}, {1, 1.0f}}, false},
        {"WhiteBalance_cool", "WhiteBalance", {{0, 1.0f}, {1, -1.0f}}, false},
        {"LocalToneMap_defaults", "LocalToneMap", {{0, 8.0f}}, false},
        {"LocalToneMap_rgb", "LocalToneMap", {{0, 16.0f}}, false, 1, 0},
        {"LCE_defaults", "LCE", {}, false},
        {"LCE_high", "LCE", {{0, 1.0f}, {1, 1.0f}}, false},
        {"3DLUT_table", "3DLUT", {}, false},
    };
    cases.insert(cases.end(), std::begin(graphs), std::end(graphs));
    return cases;
}

class EffectPictures : public ::testing::Test {
protected:
    // The factory is a member, so each test starts with a new one and registers all the kinds it
    // may ask for by id.
    void SetUp() override
    {
        RegisterTransitionEffects(factory);
        RegisterAdjustmentEffects(factory);
        RegisterTextEffects(factory);
        CD2DEffectUnsharpMask::Register(factory);
        CD2DEffectWhiteBalance::Register(factory);
        CD2DEffectLCE::Register(factory);
        CD2DEffect3DLUT::Register(factory);
    }
    // Creates the effect by id, applies the case's values, adds the inputs and sizes some kinds
    // need, and evaluates it. The result is null when the factory does not know the id.
    BitmapPtr run(const Case& c, const BitmapPtr& input)
    {
        EffectPtr e;
        if (factory.CreateEffect(c.id, &e) != S_OK)
            return nullptr;
        for (const auto& [index, value] : c.values)
            EXPECT_EQ(e->SetValue(index, value), S_OK) << c.name;
        // Set from the integer field after the float values, as property 1 here is a whole number.
        if (c.id == "Mirror")
            e->SetValue(1, c.mirrorHorizontal);
        e->SetInput(0, input);
        // The second input is made in the format and size of the first, so the 16-bit test gives
        // this effect two 16-bit inputs.
        if (c.id == "BumpMapBlend")
            e->SetInput(1, picture(input->GetFormat(), frameB, input->width(), input->height()));
        if (c.id == "LocalToneMap")
            e->SetValue(1, c.luminanceMode);
        if (c.id == "LCE") {
            // The size is that of the frames and not read from the input, so LCE cases belong with
            // 64 x 40 pictures.
            const float size[2] = {float(kW), float(kH)};
            e->SetValue(7, size, 8);
        }
        if (c.id == "3DLUT") {
            // A 4-entry table that swaps red and blue and lifts the shadows.
            const int n = 4;
            // The table is a strip 16 texels wide and 4 high: green picks the row, blue the block
            // of four columns, and red the column within it. Full red with no green or blue is
            // column 3 of row 0 and holds (0.1, 0.1, 1), which is blue.
            std::vector<float> texels;
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b)
                    for (int r = 0; r < n; ++r)
                        texels.insert(texels.end(), {0.1f + 0.9f * b / 3.0f, 0.1f + 0.9f * g / 3.0f, 0.1f + 0.9f * r / 3.0f, 1});
            // The last argument is the row pitch: 16 texels of four floats, 16 bytes each.
            e->SetInput(1, Bitmap::Create(SizeU{16, 4}, DxgiFormat::R32G32B32A32_Float, AlphaMode::Ignore, 0,
                                          texels.data(), 16 * 16));
            const float dims[2] = {4, 1};
            e->SetValue(0, dims, 8);
        }
        return e->Evaluate().bitmap;
    }
    // What a reference shows: a transition's image over frame B, an
    // adjustment's output as it is.
    BitmapPtr shown(const Case& c, const BitmapPtr& out)
    {
        // A null result is passed on, so that the calling test can report it under the case's
        // name.
        if (!c.transition || !out)
            return out;
        EffectPtr over = CreateCompositeEffect();
        // Input 0 is the lower layer and input 1 goes on top, so frame B shows through wherever
        // the transition has cleared the image.
        over->SetInput(0, picture(DxgiFormat::B8G8R8A8_UNorm, frameB));
        over->SetInput(1, out);
        return over->Evaluate().bitmap;
    }
    Factory factory;
};

// Reads through F4, so 16-bit surfaces come down to 8 bits here and can be compared with 8-bit
// ones. The values stay premultiplied: qRgba merely packs four bytes, and the image's format says
// how to take them.
QImage toImage(const Bitmap& b)
{
    QImage img(b.width(), b.height(), QImage::Format_ARGB32_Premultiplied);
    std::vector<F4> row(std::size_t(b.width()));
    for (int y = 0; y < b.height(); ++y) {
        loadRow(b, y, 0, b.width(), row.data());
        auto* q = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            const F4& p = row[std::size_t(x)];
            q[x] = qRgba(to8(p.r), to8(p.g), to8(p.b), to8(p.a));
        }
    }
    return img;
}

struct Difference {
    // The largest gap found in any channel, in 8-bit levels from 0 to 255.
    int maxLevels = 0;
    // A fraction from 0 to 1 of the pixels, not a percentage.
    double shareOver = 0;
};

// A pixel counts once, by its worst channel, and only when the gap is above the tolerance: with 3,
// a gap of 3 passes and 4 counts.
Difference compare(const QImage& a, const QImage& b, int tolerance)
{
    Difference d;
    if (a.size() != b.size())
        return {255, 1.0};
    int over = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int m = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.maxLevels = std::max(d.maxLevels, m);
            over += m > tolerance;
        }
    d.shareOver = double(over) / (a.width() * a.height());
    return d;
}

// Creates the folder on the way, which does no harm when it is there already, so callers can save
// into the path at once. It lies beside the test program.
QString artifacts()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/gfx");
    QDir().mkpath(folder);
    return folder;
}

TEST_F(EffectPictures, MatchTheirReferences)
{
    // The variable need only be set: its value is not read, so setting it to 0 also rewrites the
    // references.
    const bool update = qEnvironmentVariableIsSet("VELMORA_UPDATE_GFX_REFERENCES");
    const QString refDir = QStringLiteral(VELMORA_GFX_REFERENCE_DIR);
    const BitmapPtr a = picture(DxgiFormat::B8G8R8A8_UNorm, frameA);
    const std::vector<Case> cases = allCases();
    std::vector<std::pair<QString, QImage>> sheet;
    for (const Case& c : cases) {
        const BitmapPtr out = shown(c, run(c, a));
        ASSERT_TRUE(out) << c.name;
        const QImage got = toImage(*out);
        const QString name = QString::fromStdString(c.name);
        // Kept before the comparison, so pictures that fail or have no reference still appear on
        // the contact sheet.
        sheet.emplace_back(name, got);
        const QString path = refDir + "/" + name + ".png";
        // An updating run writes the file and skips the comparison, so its passing says nothing
        // about the pictures.
        if (update) {
            QDir().mkpath(refDir);
            ASSERT_TRUE(got.save(path)) << path.toStdString();
            continue;
        }
        QImage want(path);
        // A missing reference fails the test but does not end it, so one run lists all that are
        // missing and leaves their pictures in the artifacts folder.
        if (want.isNull()) {
            got.save(artifacts() + "/" + name + ".png");
            ADD_FAILURE() << "no reference " << path.toStdString();
            continue;
        }
        // A PNG may load in another pixel format, and compare() should meet both pictures in the
        // same one.
        want = want.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const Difference d = compare(got, want, 3);
        // A picture has 64 x 40 = 2560 pixels, so the limit of 0.005 lets 12 of them differ by
        // more than 3 levels and fails at 13.
        EXPECT_LE(d.shareOver, 0.005) << c.name << ": " << d.shareOver * 100 << "% of pixels differ by more than 3 "
                                      << "levels (at most " << d.maxLevels << ")";
        if (d.shareOver > 0.005)
            got.save(artifacts() + "/" + name + ".failed.png");
    }
    // The contact sheet: every case at three times its size with its name.
    const int cols = 9, cellW = kW * 3 + 8, cellH = kH * 3 + 22;
    // Rounds up, so a last row that is not full still gets its space: 10 pictures in 9 columns
    // make 2 rows.
    const int rows = int((sheet.size() + cols - 1) / cols);
    QImage contact(cols * cellW, rows * cellH, QImage::Format_ARGB32_Premultiplied);
    contact.fill(QColor(40, 40, 40));
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved.
        QPainter painter(&contact);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(Qt::white);
        for (std::size_t i = 0; i < sheet.size(); ++i) {
            // A cell is 200 x 142 pixels with a margin of 4. Picture 10 is in column 1 of row 1
            // and starts at (204, 146).
            const int x = int(i % cols) * cellW + 4, y = int(i / cols) * cellH + 4;
            painter.drawImage(QRect(x, y, kW * 3, kH * 3), sheet[i].second);
            painter.drawText(QRect(x, y + kH * 3, kW * 3, 16), Qt::AlignLeft, sheet[i].first);
        }
    }
    contact.save(artifacts() + "/contact-sheet.png");
}

TEST_F(EffectPictures, SixteenBitSurfacesGiveTheSamePictureWithinRounding)
{
    const BitmapPtr a8 = picture(DxgiFormat::B8G8R8A8_UNorm, frameA);
    const BitmapPtr a16 = picture(DxgiFormat::R16G16B16A16_UNorm, frameA);
    for (const Case& c : allCases()) {
        const BitmapPtr o8 = run(c, a8), o16 = run(c, a16);
        ASSERT_TRUE(o8 && o16) << c.name;
        // A 16-bit input must give a 16-bit output. Without this check an effect that fell back to
        // 8 bits would pass the comparison below, which is made in 8 bits anyway.
        EXPECT_EQ(o16->GetFormat(), DxgiFormat::R16G16B16A16_UNorm) << c.name;
        const Difference d = compare(toImage(*o8), toImage(*o16), 2);
        // Thresholds on colour (posterising, keying) may fall the other way
        // for a few pixels whose 16-bit value lies just across a step.
        EXPECT_LE(d.shareOver, 0.02) << c.name << " differs by up to " << d.maxLevels << " levels";
    }
}

// The largest gap in any channel on a scale where 1 is full, so one 8-bit level is 1/255. Width
// and height come from the first bitmap, and the second must be at least as large.
float maxDiff(const Bitmap& a, const Bitmap& b)
{
    float m = 0;
    std::vector<F4> ra(std::size_t(a.width())), rb(std::size_t(a.width()));
    for (int y = 0; y < a.height(); ++y) {
        loadRow(a, y, 0, a.width(), ra.data());
        loadRow(b, y, 0, a.width(), rb.data());
        for (int x = 0; x < a.width(); ++x) {
            const F4 &p = ra[std::size_t(x)], &q = rb[std::size_t(x)];
            m = std::max({m, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b), std::fabs(p.a - q.a)});
        }
    }
    return m;
}

TEST_F(EffectPictures, TransitionsLeaveTheImageAtTheStartAndRemoveItAtTheEnd)
{
    const BitmapPtr a = picture(DxgiFormat::B8G8R8A8_UNorm, frameA);
    // The kinds drawn on the outgoing image alone, with Fade and Ripple.
    const char* gone[] = {"Barn", "Insert", "DepositUp", "Blinds", "Checkerboard", "Skew", "RoundZoom", "ZigZag",
                          "Iris", "RadialWipe", "Wheel", "Strips", "PuzzleOut", "Spiral", "RandomDissolve",
                          "RandomBars", "Fade", "Ripple", "PuzzleIn"};
    for (const char* id : gone) {
        const BitmapPtr start = run(Case{id, id, {{0, 0.0f}}, true}, a);
        // Half a level is less than the smallest step between two 8-bit values, so this asks for
        // equal pixels and leaves room just for float error.
        EXPECT_LE(maxDiff(*start, *a), 0.5f / 255) << id << " at 0";
        const BitmapPtr end = run(Case{id, id, {{0, 1.0f}}, true}, a);
        const BitmapPtr clear = picture(DxgiFormat::B8G8R8A8_UNorm, [](int, int) { return F4{0, 0, 0, 0}; });
        // Colour must be zero as well as alpha, since colour left under a zero alpha would still
        // add light in a premultiplied blend.
        EXPECT_EQ(maxDiff(*end, *clear), 0.0f) << id << " at 1";
    }
    // The kinds with a side: the image shows whole where its side's run
    // leaves it (outgoing at 0, incoming at 1) and not at the other end.
    struct Side { const char* id; float left; float whole; float none; };
    // A row gives the id, the side, the progress at which the image is whole and the one at which
    // it is gone. {"Stretch", 0, 1, 0} is whole at 1 and gone at 0, while GradientWipe starts
    // whole on either side.
    const Side sides[] = {{"Stretch", 1, 0, 1}, {"Stretch", 0, 1, 0}, {"CircleStretch", 0, 0, 1},
                          {"CircleStretch", 1, 1, 0}, {"Cube", 1, 0, 1}, {"Cube", 0, 1, 0},
                          {"GradientWipe", 1, 0, 1}, {"GradientWipe", 0, 0, 1}};
    for (const Side& s : sides) {
        const BitmapPtr whole = run(Case{s.id, s.id, {{0, s.whole}, {1, s.left}}, true}, a);
        EXPECT_LE(maxDiff(*whole, *a), 0.5f / 255) << s.id << " left " << s.left;
        const BitmapPtr none = run(Case{s.id, s.id, {{0, s.none}, {1, s.left}}, true}, a);
        const BitmapPtr clear = picture(DxgiFormat::B8G8R8A8_UNorm, [](int, int) { return F4{0, 0, 0, 0}; });
        EXPECT_EQ(maxDiff(*none, *clear), 0.0f) << s.id << " left " << s.left;
    }
    // Unchanged at their rest values.
    const Case still[] = {{"", "Flip", {{0, 0.0f}}, true},          {"", "Flip", {{0, 1.0f}}, true},
                          {"", "Pixelate", {{0, 0.0f}}, true},      {"", "FadeThroughBlack", {{0, 0.0f}}, true},
                          {"", "FadeThroughWhite", {{0, 0.0f}}, true}, {"", "Fold", {{0, 0.0f}, {1, 1.0f}}, true},
                          {"", "Fold", {{0, 1.0f}, {1, 0.0f}}, true}};
    // These cases have no name, so a failure is reported by id.
    for (const Case& c : still)
        EXPECT_LE(maxDiff(*run(c, a), *a), 0.5f / 255) << c.id;
}

// Fade on 8-bit pixels gives, byte for byte, what the pixel loop gives:
// each channel read, scaled by 1 - progress and stored, the alpha of a
// picture without alpha read as full; every byte value in every channel,
// over progresses a dissolve runs through.
TEST_F(EffectPictures, FadeOnEightBitPixelsIsThePixelLoopsResult)
{
    const int w = 67, h = 5;
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. The
    // multiplication wraps round at 32 bits, and the top byte is the one taken.
    std::uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = std::uint8_t(seed >> 24);
    }
    // The first 256 of the 335 pixels are overwritten so that pixel n holds n + 64c in channel c,
    // cut to a byte. Pixel 200 holds 200, 8, 72 and 136. Colour may thus exceed alpha, which does
    // not matter here as the channels are worked out separately.
    for (std::size_t i = 0; i < 4 * 256; ++i)
        bytes[i] = std::uint8_t(i / 4 + (i % 4) * 64);
    std::vector<float> progresses{0.0f, 0.3f, 0.5f, 0.77f, 1.0f, 1e-6f, 0.999999f};
    // Adds 299 even steps to the seven values above, which include both ends and a value very
    // close to each.
    for (int i = 1; i < 300; ++i)
        progresses.push_back(float(i) / 300.0f);
    for (const AlphaMode mode : {AlphaMode::Premultiplied, AlphaMode::Ignore}) {
        const BitmapPtr in = Bitmap::Create({std::uint32_t(w), std::uint32_t(h)}, DxgiFormat::B8G8R8A8_UNorm, mode,
                                            0, bytes.data(), std::uint32_t(w * 4));
        ASSERT_TRUE(in);
        for (const float p : progresses) {
            SCOPED_TRACE(p);
            const BitmapPtr out = run(Case{"Fade", "Fade", {{0, p}}, true}, in);
            ASSERT_TRUE(out);
            ASSERT_EQ(out->GetFormat(), DxgiFormat::B8G8R8A8_UNorm);
            const float k = 1 - p;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const std::uint8_t v = in->row(y)[4 * x + c];
                        // The form of this sum matters, because multiplying by 1.0f / 255 does not
                        // always give the same float as dividing by 255, and the result is
                        // compared byte for byte. With alpha ignored, the output's alpha is that
                        // of an opaque pixel: to8(1 - p).
                        const float u = c == 3 && mode == AlphaMode::Ignore ? 1.0f : v * (1.0f / 255);
                        ASSERT_EQ(int(out->row(y)[4 * x + c]), int(to8(u * k))) << x << "," << y << " channel " << c;
                    }
        }
    }
}

TEST_F(EffectPictures, AdjustmentsAtRestChangeNothing)
{
    const BitmapPtr a = picture(DxgiFormat::B8G8R8A8_UNorm, frameA);
    // An empty list means the effect's own defaults are its rest state. The others need a value,
    // such as a strength of 0 for Vignette, and HueShift is tried at 1 as well, a full turn that
    // ends where it began.
    const Case rest[] = {
        {"", "RGB", {}, false},          {"", "Exposure", {}, false},       {"", "Vibrance", {}, false},
        {"", "Vignette", {{0, 0.0f}}, false}, {"", "TVWall", {}, false},   {"", "VerticalDivide", {}, false},
        {"", "PartialMosaic", {}, false}, {"", "PortionMosaic", {}, false}, {"", "HueShift", {}, false},
        {"", "HueShift", {{0, 1.0f}}, false}, {"", "Shake", {}, false},     {"", "Pane", {}, false},
        {"", "BlackAndWhite", {{4, 0.0f}}, false}, {"", "ColorPass", {{3, 1.0f}}, false},
        {"", "RemoveColor", {{0, 1}, {1, 0}, {2, 1}, {3, 0.0f}}, false}, {"", "Mirror", {{0, 1.0f}}, false},
    };
    for (const Case& c : rest)
        EXPECT_LE(maxDiff(*run(c, a), *a), 1.5f / 255) << c.id;
}

TEST_F(EffectPictures, ColourKernelsKeepAlphaAndEveryKernelKeepsTheRange)
{
    const BitmapPtr a = picture(DxgiFormat::B8G8R8A8_UNorm, frameA);
    const std::set<std::string> keepsAlpha = {"RGB", "BlackAndWhite", "Exposure", "Vibrance", "Vignette", "HueShift",
                                              "ColorFence", "Season", "ColorPass", "FadeThroughBlack",
                                              "FadeThroughWhite", "Fold", "Emboss", "BumpMapBlend"};
    for (const Case& c : allCases()) {
        const BitmapPtr out = run(c, a);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = out->row(y) + 4 * x;
                // In a premultiplied pixel no colour may exceed the alpha. The extra level allows
                // for colour and alpha being rounded separately.
                ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3] + 1) << c.name << " at " << x << "," << y;
                // Alpha must be exactly the input's, and the half-transparent corner of frame A
                // makes sure that this is tried on more than opaque pixels.
                if (keepsAlpha.count(c.id)) {
                    ASSERT_EQ(p[3], a->row(y)[4 * x + 3]) << c.name << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(EffectPictures, AFlatImageStaysFlat)
{
    const BitmapPtr flat = picture(DxgiFormat::B8G8R8A8_UNorm, [](int, int) { return F4{0.6f, 0.3f, 0.2f, 1}; });
    const std::set<std::string> flatKinds = {"RGB", "BlackAndWhite", "Exposure", "Vibrance", "HueShift", "ColorFence",
                                             "ColorPass", "RemoveColor", "Fade", "FadeThroughBlack",
                                             "FadeThroughWhite", "Fold", "Pixelate", "TVWall", "VerticalDivide",
                                             "Mirror", "Shake", "PortionMosaic", "PartialMosaic"};
    for (const Case& c : allCases()) {
        if (!flatKinds.count(c.id))
            continue;
        const BitmapPtr out = run(c, flat);
        // Pixels are compared whole, as 32-bit numbers, with the first one. The test asks for one
        // colour throughout and not for the input's colour, so Fade or Exposure may change it.
        const std::uint32_t first = *reinterpret_cast<const std::uint32_t*>(out->row(0));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(out->row(y))[x], first) << c.name;
    }
}

TEST_F(EffectPictures, SymmetricKindsKeepAMirroredPictureMirrored)
{
    // Left-right symmetric input.
    const BitmapPtr sym = picture(DxgiFormat::B8G8R8A8_UNorm, [](int x, int y) {
        // The distance to the nearer side: columns 0 and 63 both give 0, and 31 and 32 both give
        // 31.
        const int m = std::min(x, kW - 1 - x);
        return F4{float(m) / 32, float(y) / kH, 0.5f, 1};
    });
    for (const char* id : {"Barn", "Iris", "RoundZoom", "Flip", "Ripple", "Fade", "Blinds"}) {
        // A progress of 0.4 is part way, where the shapes are visible; at the ends an image that
        // is whole or gone would be symmetric anyway.
        const BitmapPtr out = run(Case{id, id, {{0, 0.4f}}, true}, sym);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x) {
                const std::uint8_t* l = out->row(y) + 4 * x;
                // The partner of column x is 63 - x, so the loop needs just the left half.
                const std::uint8_t* r = out->row(y) + 4 * (kW - 1 - x);
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(l[k], r[k], 1) << id << " at " << x << "," << y;
            }
    }
}

TEST_F(EffectPictures, RandomPatternsAreTheSameForAnyThreadSplit)
{
    // The remainder keeps the ramps within 0 to 1 on a picture wider and higher than 256. The
    // alpha of 1 matters for the count at the end, where an alpha of 0 has to mean a removed
    // pixel.
    const BitmapPtr big = picture(DxgiFormat::B8G8R8A8_UNorm, [](int x, int y) {
        return F4{float(x % 256) / 255, float(y % 256) / 255, 0.5f, 1};
    }, 640, 360);
    for (const char* id : {"RandomDissolve", "RandomBars", "PuzzleOut", "PuzzleIn"}) {
        setWorkerCount(1);
        const BitmapPtr one = run(Case{id, id, {{0, 0.45f}}, true}, big);
        // Zero stands for all cores, and the setting is left there for whatever runs next.
        setWorkerCount(0);
        const BitmapPtr all = run(Case{id, id, {{0, 0.45f}}, true}, big);
        EXPECT_EQ(maxDiff(*one, *all), 0.0f) << id;
        // The repeat on the same number of workers catches a pattern that changes from run to run,
        // which the first comparison might blame on the split.
        const BitmapPtr again = run(Case{id, id, {{0, 0.45f}}, true}, big);
        EXPECT_EQ(maxDiff(*again, *all), 0.0f) << id;
    }
    // About the progress's share of the dissolve's pixels is gone.
    const BitmapPtr half = run(Case{"", "RandomDissolve", {{0, 0.3f}}, true}, big);
    int goneCount = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x)
            goneCount += half->row(y)[4 * x + 3] == 0;
    // Of 230400 pixels about 69120 should be gone, and the margin of 0.01 allows 2304 either way.
    EXPECT_NEAR(double(goneCount) / (640 * 360), 0.3, 0.01);
}

} // namespace
