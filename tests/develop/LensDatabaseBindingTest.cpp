/*
 * Checks how the lens library is loaded and how its modifiers map coordinates, first on bare
 * numbers and then on pictures run through the geometry stage. knownLens picks a camera and lens
 * from the installed database, and the tests that need one skip when there is none. A modifier is
 * used in a fixed order: CreateModifier, a null check, Prepare with the picture's size,
 * SetPerChannel where the layout matters, then MapRow. The picture tests draw a grid through the
 * reverse modifier, have ApplyGeometry correct it and measure where the lines ended up.
 */
#include "DevelopImageTest.h"
#include "develop/CDevelopProcessor.h"
#include "develop/CLensDatabaseBinding.h"

#include <gtest/gtest.h>
#include <lensfun/lensfun.h>
#include <omp.h>

#include <QString>

#include <cstring>
#include <thread>
#include <vector>

using develop::AutoLensCorrectionParams;
using develop::CLensDatabaseBinding;

namespace {

// A camera and lens of the installed database with distortion and lateral
// colour calibrations, the one that bends lines most within reason.
bool knownLens(AutoLensCorrectionParams* out)
{
    lfDatabase db;
    if (db.Load() != LF_NO_ERROR)
        return false;
    const lfLens* const* lenses = db.GetLenses();
    const lfCamera* const* cameras = db.GetCameras();
    // Starting below zero lets a lens of strength 0 be taken and also marks "nothing found yet"
    // for the return value.
    double strongest = -1;
    for (int i = 0; lenses && lenses[i]; ++i) {
        const lfLens* lens = lenses[i];
        // The lists are arrays of pointers ended by null, so both the array and its first entry
        // are tested before use. The models are fixed because the strength below adds up three
        // terms, which compare between lenses only under one model.
        if (!lens->CalibDistortion || !lens->CalibDistortion[0] || !lens->CalibTCA || !lens->CalibTCA[0] ||
            !lens->Mounts || lens->CalibDistortion[0]->Model != LF_DIST_MODEL_PTLENS ||
            lens->CalibTCA[0]->Model != LF_TCA_MODEL_POLY3)
            continue;
        const float* t = lens->CalibDistortion[0]->Terms;
        // A rectilinear lens that bends lines visibly without throwing the
        // corners out of the frame.
        const double strength = std::abs(t[0]) + std::abs(t[1]) + std::abs(t[2]);
        // With strengths 0.03, 0.06, 0.02 and 0.04 in turn, the first is taken, the second is over
        // the 0.05 ceiling, the third is weaker than the best so far and the fourth replaces the
        // first.
        if (lens->Type != LF_RECTILINEAR || strength <= strongest || strength > 0.05)
            continue;
        for (int c = 0; cameras && cameras[c]; ++c) {
            const lfCamera* cam = cameras[c];
            // The camera has to share the lens's first mount. A lens without such a camera leaves
            // the earlier choice and its strength untouched.
            if (!cam->Mount || std::strcmp(cam->Mount, lens->Mounts[0]) != 0)
                continue;
            // fromUtf8 makes copies, so the names stay valid after db and its lenses are destroyed
            // on return.
            out->strCameraMaker = QString::fromUtf8(lf_mlstr_get(cam->Maker));
            out->m_strCameraModel = QString::fromUtf8(lf_mlstr_get(cam->Model));
            out->m_strLensMaker = QString::fromUtf8(lf_mlstr_get(lens->Maker));
            out->m_strLensModel = QString::fromUtf8(lf_mlstr_get(lens->Model));
            // The focal length comes from the calibration entry whose terms were judged above, so
            // the lens is used where its strength is known.
            out->m_dFocalLength = lens->CalibDistortion[0]->Focal;
            out->m_dAperture = 8.0;
            out->m_dFocalDistance = 1000.0;
            out->m_bDoTCA = true;
            strongest = strength;
            break;
        }
    }
    return strongest >= 0;
}

// Maps the whole picture row by row into one array. per must agree with the modifier's mode: 6
// floats a pixel when it works per channel, 2 when it does not.
std::vector<float> mapAll(pimage::CLensFunModWrapper& m, int w, int h, int per)
{
    std::vector<float> out(std::size_t(w) * std::size_t(h) * std::size_t(per));
#pragma omp parallel for schedule(dynamic)
    // The threads share one modifier but write to separate stretches of out: row y starts at y * w
    // * per, so no lock is needed.
    for (int y = 0; y < h; ++y)
        m.MapRow(0.0f, float(y), w, 1, out.data() + std::size_t(y) * std::size_t(w) * std::size_t(per));
    return out;
}

} // namespace

TEST(LensDatabaseBinding, IsMadeOnceFromSixteenThreadsFromTheProgramsFolder)
{
    // The slots exist before the threads start and each thread writes its own, so the vector is
    // not resized or shared slot by slot. The joins come before the first read.
    std::vector<CLensDatabaseBinding*> seen(16, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&seen, i] { seen[std::size_t(i)] = CLensDatabaseBinding::GetInstance(); });
    for (auto& t : threads)
        t.join();
    for (auto* b : seen)
        EXPECT_EQ(b, seen[0]);
    // Equal pointers alone would not show a second object that was made and then dropped; the
    // count does.
    EXPECT_EQ(CLensDatabaseBinding::InstancesMade(), 1);
    EXPECT_TRUE(seen[0]->IsLoaded()) << "the library is built beside the test programs";
}

TEST(LensDatabaseBinding, WithoutTheLibraryThereIsNoModifier)
{
    AutoLensCorrectionParams params;
    params.strCameraMaker = QStringLiteral("Canon");
    // A missing absolute path, a bare file name and a path relative to the working folder must all
    // fail to load, and a binding that is not loaded answers with null.
    for (const QString& path : {QStringLiteral("/nonexistent/libvistrel.so"), QString::fromLatin1(kLensLibraryFileName),
                                QStringLiteral("./libvistrel.so")}) {
        CLensDatabaseBinding binding(path);
        EXPECT_FALSE(binding.IsLoaded()) << path.toStdString();
        EXPECT_EQ(binding.CreateModifier(params), nullptr);
    }
    // A library without the entry is no lens library.
    CLensDatabaseBinding foreign(QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6"));
    EXPECT_EQ(foreign.CreateModifier(params), nullptr);
}

TEST(LensDatabaseBinding, AKnownLensMapsTheSameOnOneAndAllThreadsAndAnUnknownOneNotAtAll)
{
    CLensDatabaseBinding* binding = CLensDatabaseBinding::GetInstance();
    ASSERT_TRUE(binding->IsLoaded());
    AutoLensCorrectionParams params;
    if (!knownLens(&params))
        GTEST_SKIP() << "the installed lens database has no lens with both calibrations";
    auto modifier = binding->CreateModifier(params);
    ASSERT_NE(modifier, nullptr) << params.m_strLensModel.toStdString();
    const int w = 300, h = 200;
    // Prepare takes the height first and the width second, the reverse of the order in MapRow.
    ASSERT_NE(modifier->Prepare(h, w), 0);
    // knownLens asks for the colour correction, so the modifier starts per channel. That gives
    // three x, y pairs a pixel, with green in floats 2 and 3.
    EXPECT_EQ(modifier->IsPerChannel(), 1);
    const int all = omp_get_max_threads();
    omp_set_num_threads(1);
    const std::vector<float> one = mapAll(*modifier, w, h, 6);
    // At least four threads are asked for, so the comparison also means something on a machine
    // with one core. The old count is put back afterwards for later tests.
    omp_set_num_threads(std::max(all, 4));
    const std::vector<float> many = mapAll(*modifier, w, h, 6);
    omp_set_num_threads(all);
    EXPECT_EQ(one, many);
    // The corner moves, the centre stays; red and blue part from green.
    const std::size_t corner = 0, centre = (std::size_t(h / 2) * w + w / 2) * 6;
    // The corner is pixel 0, 0, so its green coordinates are themselves the shift. The centre
    // pixel 150, 100 starts at float (100 * 300 + 150) * 6 = 180900.
    EXPECT_GT(std::abs(one[corner + 2] - 0.0f) + std::abs(one[corner + 3] - 0.0f), 0.05f);
    EXPECT_NEAR(one[centre + 2], float(w / 2), 0.5f);
    EXPECT_NEAR(one[centre + 3], float(h / 2), 0.5f);

    // The reverse modifier undoes the forward one.
    auto reverse = binding->CreateModifier(params, true);
    ASSERT_NE(reverse, nullptr);
    ASSERT_NE(reverse->Prepare(h, w), 0);
    // Both modifiers drop to one x, y pair a pixel, which is what the buffers of w * 2 and of 2
    // floats below can hold.
    reverse->SetPerChannel(0);
    modifier->SetPerChannel(0);
    for (int y : {5, 60, 150}) {
        std::vector<float> back(std::size_t(w) * 2);
        reverse->MapRow(0.0f, float(y), w, 1, back.data());
        for (int x = 10; x < w - 10; x += 37) {
            float p[2];
            // The reverse map's answer for x, y is usually fractional and is fed to the forward
            // map as a block of one pixel, which should land on x, y again.
            modifier->MapRow(back[std::size_t(2 * x)], back[std::size_t(2 * x + 1)], 1, 1, p);
            EXPECT_NEAR(p[0], float(x), 0.5f) << x << "," << y;
            EXPECT_NEAR(p[1], float(y), 0.5f) << x << "," << y;
        }
    }
    // Made for these parameters and this size only.
    const LensCorrectionRecord record = develop::MakeLensCorrectionRecord(params, false);
    // The match still holds after SetPerChannel(0), so the channel mode is not part of what is
    // compared.
    EXPECT_EQ(modifier->Matches(&record, h, w), 1);
    EXPECT_EQ(modifier->Matches(&record, h, w + 1), 0);
    AutoLensCorrectionParams longer = params;
    longer.m_dFocalLength += 1;
    const LensCorrectionRecord other = develop::MakeLensCorrectionRecord(longer, false);
    EXPECT_EQ(modifier->Matches(&other, h, w), 0);

    AutoLensCorrectionParams unknown;
    unknown.strCameraMaker = QStringLiteral("Nobody");
    unknown.m_strCameraModel = QStringLiteral("No Such Camera 9000");
    unknown.m_strLensModel = QStringLiteral("No Such Lens");
    // A loaded library can still answer null, so callers must test each modifier and not just
    // IsLoaded.
    EXPECT_EQ(binding->CreateModifier(unknown), nullptr);
}

namespace {

using develop::CDevelopProcessor;
using pimage::CDIBRef;

// Draws a lens-distorted grid, runs the geometry stage on it and locates the lines in the result.
class LensCorrectionTest : public DevelopImageTest {
protected:
    static constexpr int kSpacing = 24;
    // A grid of soft lines 1.5 px wide each side, at kSpacing / 2 + k x kSpacing.
    static double grid(double u, double v)
    {
        // The distance is taken to the nearer line. At t = 12 it is 0 and gives 1, at 11 or 13 it
        // is 1 and gives 1/3, and from 1.5 on the result is 0. The added 1000 spacings keep fmod's
        // argument positive for places left of or above the frame.
        auto line = [](double t) {
            const double d = std::abs(std::fmod(t - kSpacing / 2.0 + 1000 * kSpacing, double(kSpacing)));
            return std::max(0.0, 1.0 - std::min(d, kSpacing - d) / 1.5);
        };
        // Taking the larger value keeps a crossing at 1 where a sum would reach 2, so the scaled
        // samples stay at or below 60000 and fit 16 bits.
        return std::max(line(u), line(v));
    }
    // The grid as the lens would have drawn it: every pixel samples the
    // straight grid where the reverse map sends it, per colour.
    CDIBRef distortedGrid(pimage::CLensFunModWrapper& reverse, int w, int h)
    {
        CDIBRef d = make(w, h, 64);
        std::vector<float> map(std::size_t(w) * 6);
        for (int i = 0; i < h; ++i) {
            // The map holds six floats a pixel, so the caller must have prepared the modifier for
            // this width and switched it to per channel.
            reverse.MapRow(0.0f, float(i), w, 1, map.data());
            auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(i));
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[4 * x + c] = std::uint16_t(
                        std::lround(60000 * grid(map[std::size_t(6 * x + 2 * c)], map[std::size_t(6 * x + 2 * c + 1)])));
        }
        return d;
    }
    // The geometry stage with automatic correction for the lens.
    static CDIBRef correctedByLens(const CDIBRef& picture, const AutoLensCorrectionParams& params)
    {
        develop::CDevelopParams settings;
        settings.m_pLensDistortion->bActive = 1;
        settings.m_pLensDistortion->bIsAutoCorrectionEnabled = 1;
        settings.m_pLensDistortion->AutoLensCorrection = params;
        CDevelopProcessor processor;
        processor.SetRenderRequest(develop::RawDevelopInput());
        return processor.ApplyGeometry(picture, settings, false, false, false, false, 0, nullptr, false);
    }
    // Where a vertical line near column u0 lies in memory row i, by centroid.
    static double lineAt(const CDIBRef& d, int i, int u0, int channel)
    {
        const auto* row = reinterpret_cast<const std::uint16_t*>(d->GetRow(i));
        double sum = 0, weighted = 0;
        // Eleven columns leave room for a displaced line, yet stay clear of the neighbours 24
        // columns away.
        for (int x = u0 - 5; x <= u0 + 5; ++x) {
            const double v = row[4 * x + channel];
            sum += v;
            weighted += v * x;
        }
        // A black window gives -1, which the callers see as a large error: for column 36 the line
        // counts as 37 pixels off.
        return sum > 0 ? weighted / sum : -1;
    }
};

} // namespace

// A grid drawn through a database lens (its distortion and colour fringes)
// comes out straight, each colour where green is.
TEST_F(LensCorrectionTest, TheDistortedGridComesOutStraightAndTheFringesGo)
{
    AutoLensCorrectionParams params;
    if (!knownLens(&params))
        GTEST_SKIP() << "the installed lens database has no lens with both calibrations";
    params.m_dScale = 1.0; // the frame as it is: no automatic zoom
    CLensDatabaseBinding* binding = CLensDatabaseBinding::GetInstance();
    // 960 x 648 holds 40 by 27 whole grid spacings.
    const int w = 24 * 40, h = 24 * 27;
    auto reverse = binding->CreateModifier(params, true);
    ASSERT_NE(reverse, nullptr);
    ASSERT_NE(reverse->Prepare(h, w), 0);
    reverse->SetPerChannel(1);
    const CDIBRef distorted = distortedGrid(*reverse, w, h);

    const CDIBRef out = correctedByLens(distorted, params);
    ASSERT_FALSE(out.IsEmpty());
    // The lines are looked for at the same columns before and after, which needs an unchanged
    // width.
    ASSERT_EQ(out->GetWidth(), w);

    double worstBefore = 0, worstAfter = 0, worstFringe = 0;
    // The outermost lines, at columns 12 and 948, are left out; the measured ones run from 36 to
    // 924.
    for (int u0 = kSpacing / 2 + kSpacing; u0 < w - kSpacing; u0 += kSpacing)
        for (int i : {30, h / 2, h - 30}) {
            const double before = lineAt(distorted, i, u0, 1);
            const double green = lineAt(out, i, u0, 1);
            worstBefore = std::max(worstBefore, std::abs(before - u0));
            worstAfter = std::max(worstAfter, std::abs(green - u0));
            // Red and blue are measured against green and not against u0, which keeps leftover
            // bending out of the fringe figure.
            for (int c : {0, 2})
                worstFringe = std::max(worstFringe, std::abs(lineAt(out, i, u0, c) - green));
        }
    // Together with the limit of 0.5 below, this makes the test fail if the stage passes the grid
    // through unchanged.
    EXPECT_GT(worstBefore, 0.6) << "the lens should bend the grid visibly";
    EXPECT_LE(worstAfter, 0.5);
    EXPECT_LE(worstFringe, 0.5);
}

// A lens the database does not know develops without correction.
TEST_F(LensCorrectionTest, AnUnknownLensLeavesThePicture)
{
    AutoLensCorrectionParams params;
    params.strCameraMaker = QStringLiteral("Nobody");
    params.m_strCameraModel = QStringLiteral("Nothing 1");
    CDIBRef picture = make(40, 30, 64);
    // 160 samples are 40 pixels of four. The largest value is 159 * 300 + 29 = 47729, so nothing
    // wraps, and a shift by one column changes each sample by 1200.
    for (int i = 0; i < 30; ++i)
        for (int x = 0; x < 160; ++x)
            reinterpret_cast<std::uint16_t*>(picture->GetRow(i))[x] = std::uint16_t(x * 300 + i);
    const CDIBRef out = correctedByLens(picture, params);
    EXPECT_TRUE(sameImage(out, picture));
}
