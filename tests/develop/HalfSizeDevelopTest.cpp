/*
 * Compares half-size develops of a synthetic mosaic with full ones. The mosaic is built from four
 * flat patches with a slight ramp, developed at both sizes through ApplyDevelopProcessing, and the
 * full result is averaged down for the comparison. HalveMosaic is also called directly, with one
 * colour cell worked out by hand and with sources it must refuse. The last test asks the entry for
 * a region and compares it with the same part of the whole picture.
 */
#include "DevelopImageTest.h"
#include "SensorFixtures.h"
#include "DevelopTestSupport.h"

#include "develop/ApplyDevelopProcessing.h"
#include "develop/CDevelopProcessor.h"
#include "develop/stages/HalfSizeMosaic.h"

#include <cstdint>
#include <string>

using develop::DevelopEntryArgs;
using develop::RawSensorInfo;
using pimage::CDIBRef;

namespace {

constexpr int kPatchColours[4][3] = {{9000, 3000, 2000}, {2500, 8000, 3500}, {3000, 4000, 11000}, {6000, 6000, 6000}};

// A mosaic of four flat camera-colour patches over a gentle ramp (stored
// rows): each site keeps its colour's sample.
CDIBRef patchMosaic(int w, int h, const RawSensorInfo& info)
{
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
        for (int x = 0; x < w; ++x) {
            // Stored rows run bottom up, so the first two patches fill the lower half of the
            // picture and the other two the upper half.
            const int* colour = kPatchColours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
            const int k = SiteChannel(info, y, x);
            // The other three samples of a site stay 0, as a sensor site records one colour. The
            // ramp adds at most 95 x 4 + 71 x 2 = 522, so the largest sample is below 11600 and
            // cannot overflow 16 bits.
            for (int j = 0; j < 4; ++j)
                row[4 * x + j] = j == k ? std::uint16_t(colour[k] + x * 4 + y * 2) : 0;
        }
    }
    return d;
}


std::uint16_t sample(const CDIBRef& d, int x, int y, int k)
{
    // Takes y from the top of the picture and turns it into a stored row; a pixel is four 16-bit
    // samples wide.
    return reinterpret_cast<const std::uint16_t*>(d->GetRow(d->GetHeight() - 1 - y))[4 * x + k];
}

} // namespace

class HalfSizeDevelopTest : public DevelopImageTest {};

// A half-size develop is the full develop halved: inside the patches
// (3 half-size pixels from every patch edge) every channel within 1 % of
// full scale of the 2 x 2 mean of the full develop.
TEST_F(HalfSizeDevelopTest, AHalfSizeDevelopIsTheFullOneHalved)
{
    // Both sides, and also their halves, are multiples of 6, so patches begin on whole cells in
    // the 2 x 2 and the 6 x 6 layout alike.
    const int W = 96, H = 72;
    struct Framing {
        const char* name;
        QString settings;
        bool swapped;
    };
    const Framing framings[] = {
        {"plain", SettingsDocument().i("Sharpening.Active", 0).text(), false},
        {"turned", SettingsDocument().i("Sharpening.Active", 0).i("Rotation.Active", 1).i("Rotation.Rotate90", 1).text(),
         true},
    };
    float camera[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const bool sixBySix : {false, true}) {
        const RawSensorInfo info = TestSensor(sixBySix);
        const CDIBRef raw = patchMosaic(W, H, info);
        const CDIBRef before = factory->CopyDIB(raw);
        for (const Framing& f : framings) {
            const std::string name = std::string(sixBySix ? "6x6 " : "2x2 ") + f.name;
            // Made anew for each framing, so that the halfSize set for the second develop does not
            // carry over into the next full one.
            DevelopEntryArgs args;
            args.source = raw;
            args.raw = true;
            args.rawInfo = &info;
            args.cameraValues = camera;
            args.settingsDocument = f.settings;
            const CDIBRef full = develop::ApplyDevelopProcessing(args);
            args.halfSize = true;
            const CDIBRef half = develop::ApplyDevelopProcessing(args);
            ASSERT_FALSE(full.IsEmpty()) << name;
            ASSERT_FALSE(half.IsEmpty()) << name;
            EXPECT_TRUE(sameImage(raw, before)) << name << ": the caller's mosaic changed";
            const int hw = (f.swapped ? H : W) / 2, hh = (f.swapped ? W : H) / 2;
            ASSERT_EQ(half->GetWidth(), hw) << name;
            ASSERT_EQ(half->GetHeight(), hh) << name;
            int worst = 0;
            for (int y = 3; y < hh - 3; ++y)
                for (int x = 3; x < hw - 3; ++x) {
                    // The seams between the patches cross at the middle of the picture. Near them
                    // the two sizes interpolate across different distances, so a difference there
                    // says nothing about the halving.
                    if (std::abs(x - hw / 2) < 3 || std::abs(y - hh / 2) < 3)
                        continue;
                    for (int k = 0; k < 3; ++k) {
                        // Half-size pixel (x, y) covers columns 2x and 2x + 1 and rows 2y and 2y +
                        // 1 of the full develop; the + 2 rounds the division by 4 to nearest.
                        const int mean = (sample(full, 2 * x, 2 * y, k) + sample(full, 2 * x + 1, 2 * y, k) +
                                          sample(full, 2 * x, 2 * y + 1, k) + sample(full, 2 * x + 1, 2 * y + 1, k) + 2) /
                                         4;
                        worst = std::max(worst, std::abs(mean - int(sample(half, x, y, k))));
                    }
                }
            EXPECT_LE(worst, 655) << name;
        }
    }
}

TEST_F(HalfSizeDevelopTest, CellsBinToTheirColoursMeansAndBadSourcesAreRefused)
{
    RawSensorInfo info = TestSensor(false);
    // One RGGB cell per pixel: red 100, greens 200 and 300, blue 400.
    CDIBRef raw = make(4, 2, 64);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(raw->GetRow(y));
        for (int x = 0; x < 4; ++x) {
            const int c = develop::CDemosaik::ColorAt(info.CfaLayout, y, x);
            // The layout may report the second green as colour 3, but its sample is stored in the
            // green channel, 1. The table of values below gives 300 for the second row's green
            // under either number.
            const int k = c == 3 ? 1 : c;
            const int value[4] = {100, y == 0 ? 200 : 300, 400, 300};
            for (int j = 0; j < 4; ++j)
                row[4 * x + j] = j == k ? std::uint16_t(value[c]) : 0;
        }
    }
    const CDIBRef half = develop::HalveMosaic(raw, info, nullptr);
    ASSERT_FALSE(half.IsEmpty());
    ASSERT_EQ(half->GetWidth(), 2);
    ASSERT_EQ(half->GetHeight(), 1);
    EXPECT_TRUE(half->GetUserFlags() & develop::kMarkDemosaiced);
    const auto* px = reinterpret_cast<const std::uint16_t*>(half->GetRow(0));
    EXPECT_EQ(px[0], 100);
    // The two greens are averaged, (200 + 300) / 2 = 250, while red and blue have one site in the
    // cell and pass unchanged.
    EXPECT_EQ(px[1], 250);
    EXPECT_EQ(px[2], 400);

    // Refused are an empty source, one only a pixel wide, which holds no whole cell, and one of 32
    // bits instead of 64.
    EXPECT_TRUE(develop::HalveMosaic(CDIBRef(), info, nullptr).IsEmpty());
    EXPECT_TRUE(develop::HalveMosaic(make(1, 8, 64), info, nullptr).IsEmpty());
    EXPECT_TRUE(develop::HalveMosaic(make(8, 8, 32), info, nullptr).IsEmpty());
    // A layout whose cells lack a colour needs the processor's demosaic.
    EXPECT_TRUE(develop::HalveMosaic(make(12, 12, 64), TestSensor(true), nullptr).IsEmpty());
}

// The entry's region: the part of the half-size or full develop asked for,
// and nothing for a part outside it.
TEST_F(HalfSizeDevelopTest, TheEntryDevelopsTheRegionItIsAskedFor)
{
    const RawSensorInfo info = TestSensor(false);
    const CDIBRef raw = patchMosaic(96, 72, info);
    float camera[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    DevelopEntryArgs args;
    args.source = raw;
    args.raw = true;
    args.rawInfo = &info;
    args.cameraValues = camera;
    args.settingsDocument = SettingsDocument().i("Sharpening.Active", 0).text();
    for (const bool half : {false, true}) {
        args.halfSize = half;
        // An empty rectangle asks for the whole picture. It must be set again on the second pass,
        // because args still holds the last region of the first.
        args.region = pimage::RECT{};
        const CDIBRef whole = develop::ApplyDevelopProcessing(args);
        ASSERT_FALSE(whole.IsEmpty());
        // The region is counted in pixels of the picture being made, so the same numbers cover a
        // larger part of the scene at half size.
        args.region = pimage::RECT{10, 6, 30, 20};
        const CDIBRef part = develop::ApplyDevelopProcessing(args);
        ASSERT_FALSE(part.IsEmpty()) << half;
        ASSERT_EQ(part->GetWidth(), 20);
        ASSERT_EQ(part->GetHeight(), 14);
        int worst = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int(sample(part, x, y, k)) - int(sample(whole, x + 10, y + 6, k))));
        EXPECT_LE(worst, 131) << half;
        // The half-size picture is 48 x 36, so this region starts inside it but ends outside. It
        // is refused whole, not clipped, while the 96 x 72 develop contains it; emptiness
        // therefore has to equal half.
        args.region = pimage::RECT{40, 30, 60, 50}; // past the half-size picture
        EXPECT_EQ(develop::ApplyDevelopProcessing(args).IsEmpty(), half) << half;
    }
}
