#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "develop/RawDevelopInput.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using pimage::CDIBRef;

// A 6 x 6 pattern raw file written by the test is opened through the host
// like any camera file: the raw decoder hands its mosaic and layout to the
// develop engine, which must demosaic it with the 6 x 6 road and give back
// the scene the mosaic was sampled from.

namespace {

struct XTransPlugIns : PlugInHost {
    XTransPlugIns() { StartImagePlugIns(*manager); }
};

double xtransSampleAt(const CDIBRef& d, int x, int yFromTop, int channel)
{
    std::uint16_t v;
    std::memcpy(&v, d->GetRow(d->GetHeight() - 1 - yFromTop) + 8 * x + 2 * channel, 2);
    return v / 65535.0;
}

double srgb(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The camera sees linear sRGB under D65: its colour matrix is the
// XYZ-to-linear-sRGB matrix and the shot is neutral, so the developed
// picture should be the scene in sRGB.
void sRGBCamera(DngFixture* f)
{
    const double toSRGB[9] = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
    std::copy(toSRGB, toSRGB + 9, f->colorMatrix1);
    std::copy(toSRGB, toSRGB + 9, f->colorMatrix2);
    f->illuminant1 = f->illuminant2 = develop::kIlluminantD65;
    f->asShotNeutral[0] = f->asShotNeutral[1] = f->asShotNeutral[2] = 1.0;
    f->cfaRows = f->cfaColumns = 6;
    f->cfa = XTransLayout();
}

// Linear scene value of colour c at (x, y) from the top: three ramps in
// different directions, kept away from black and white.
double gradientScene(int x, int y, int c, int width, int height)
{
    const double u = double(x) / (width - 1), v = double(y) / (height - 1);
    const double t = c == 0 ? u : c == 1 ? v : 0.5 * (1 - u + v);
    return 0.06 + 0.8 * t;
}

constexpr int kXTransPatch = 64;

// Flat patches of eight colours, saturated and pale.
double patchScene(int x, int y, int c)
{
    static const double kColours[8][3] = {{0.7, 0.1, 0.1}, {0.1, 0.6, 0.15}, {0.1, 0.15, 0.7}, {0.5, 0.5, 0.5},
                                          {0.8, 0.7, 0.2}, {0.2, 0.6, 0.7}, {0.6, 0.2, 0.6}, {0.05, 0.05, 0.05}};
    return kColours[((y / kXTransPatch) * 3 + x / kXTransPatch) % 8][c];
}

template <typename Scene>
CDIBRef developedXTrans(XTransPlugIns& host, int width, int height, Scene scene)
{
    DngFixture f;
    f.width = width;
    f.height = height;
    f.black = 128;
    sRGBCamera(&f);
    const double range = f.white - f.black;
    FillMosaic(&f, [&](int y, int x, int colour) { return f.black + int(std::lround(scene(x, y, colour) * range)); });
    const QString path = host.home.file(QStringLiteral("xtrans.dng"));
    CDIBRef dib;
    if (!WriteDng(path, f) || !LoadImageFile(path, &dib, host.manager.get()))
        return {};
    return dib;
}

// PSNR of the developed picture's colour against the scene in sRGB, over
// the part of the frame at least `margin` pixels inside.
template <typename Scene>
double psnr(const CDIBRef& d, int margin, Scene scene)
{
    double squares = 0;
    long count = 0;
    for (int y = margin; y < d->GetHeight() - margin; ++y)
        for (int x = margin; x < d->GetWidth() - margin; ++x)
            for (int c = 0; c < 3; ++c) {
                const double e = xtransSampleAt(d, x, y, c) - srgb(scene(x, y, c));
                squares += e * e;
                ++count;
            }
    return 10 * std::log10(1.0 / std::max(squares / double(count), 1e-20));
}

} // namespace

TEST(RawDevelopXTrans, SmoothGradientComesBackAsTheScene)
{
    XTransPlugIns host;
    // Taller than the 6 x 6 road's band height and of a width that is no
    // multiple of six, so the pattern meets the frame's edges out of step.
    const int w = 203, h = 290;
    auto scene = [&](int x, int y, int c) { return gradientScene(x, y, c, w, h); };
    const CDIBRef dib = developedXTrans(host, w, h, scene);
    ASSERT_FALSE(dib.IsEmpty());
    ASSERT_EQ(dib->GetBitCount(), 64);
    ASSERT_EQ(dib->GetWidth(), w);
    ASSERT_EQ(dib->GetHeight(), h);
    EXPECT_TRUE(dib->GetUserFlags() & develop::kMarkDemosaiced);
    const double db = psnr(dib, 8, scene);
    EXPECT_GE(db, 38.0);
    RecordProperty("psnr", std::to_string(db));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(xtransSampleAt(dib, x, y, 3), 1.0) << x << "," << y;
}

TEST(RawDevelopXTrans, FlatPatchesAreFlatAndOfTheirColour)
{
    XTransPlugIns host;
    const int w = 3 * kXTransPatch, h = 5 * kXTransPatch;
    const CDIBRef dib = developedXTrans(host, w, h, patchScene);
    ASSERT_FALSE(dib.IsEmpty());
    ASSERT_EQ(dib->GetWidth(), w);
    ASSERT_EQ(dib->GetHeight(), h);
    // Beyond the demosaic's reach from the patch edges the 6 x 6 pattern must
    // leave no trace: every pixel of a patch equal to the patch's colour.
    const int inset = 16;
    double worstSpread = 0, worstColour = 0;
    for (int py = 0; py < h / kXTransPatch; ++py)
        for (int px = 0; px < w / kXTransPatch; ++px)
            for (int c = 0; c < 3; ++c) {
                double lo = 1, hi = 0;
                for (int y = py * kXTransPatch + inset; y < (py + 1) * kXTransPatch - inset; ++y)
                    for (int x = px * kXTransPatch + inset; x < (px + 1) * kXTransPatch - inset; ++x) {
                        const double v = xtransSampleAt(dib, x, y, c);
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                        worstColour = std::max(worstColour, std::abs(v - srgb(patchScene(x, y, c))));
                    }
                worstSpread = std::max(worstSpread, hi - lo);
            }
    EXPECT_LE(worstSpread, 2.0 / 65535);
    EXPECT_LE(worstColour, 0.002);
}
