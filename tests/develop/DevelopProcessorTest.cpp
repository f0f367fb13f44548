#include "DevelopImageTest.h"
#include "DevelopTestSupport.h"

#include "develop/ApplyDevelopProcessing.h"
#include "develop/CDevelopProcessor.h"

#include <omp.h>

#include <string>
#include <vector>

using develop::ApplyDevelopProcessing;
using develop::CDevelopProcessor;
using develop::DevelopEntryArgs;
using develop::RawDevelopInput;
using develop::RawSensorInfo;
using pimage::CDIBRef;

namespace {

// The RGGB word in stored rows of an image of even height.
std::uint32_t rggbStored()
{
    std::uint32_t word = 0;
    for (int m = 0; m < 8; ++m)
        for (int c = 0; c < 2; ++c) {
            const int top = 7 - m; // picture row of memory row m when the height is a multiple of 8
            const int colour = (top & 1) ? (c ? 2 : 1) : (c ? 1 : 0);
            word |= std::uint32_t(colour) << ((((m << 1) & 14) + c) << 1);
        }
    return word;
}

class DevelopProcessorTest : public DevelopImageTest {
protected:
    // A flat mosaic: each site its colour's value, the other channels 0.
    CDIBRef mosaic(int w, int h, const int values[3])
    {
        CDIBRef d = make(w, h, 64);
        const std::uint32_t word = info.CfaLayout;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(d->GetRow(y));
            for (int x = 0; x < w; ++x) {
                const int c = develop::CDemosaik::ColorAt(word, y, x);
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = k == c ? std::uint16_t(values[c] + (x * 7 + y * 3) % 11) : 0;
            }
        }
        return d;
    }
    DevelopEntryArgs rawArgs(const CDIBRef& source)
    {
        DevelopEntryArgs a;
        a.source = source;
        a.raw = true;
        a.rawInfo = &info;
        a.cameraValues = cameraValues;
        return a;
    }
    void SetUp() override
    {
        DevelopImageTest::SetUp();
        info.CfaLayout = rggbStored();
        info.WhiteLevel = 16383;
        info.DemosaicGainsA[0] = 2.0;
        info.DemosaicGainsA[1] = 1.0;
        info.DemosaicGainsB[0] = 1.5;
        info.DemosaicGainsB[1] = 1.0;
    }
    RawSensorInfo info;
    float cameraValues[4] = {2.0f, 1.0f, 1.5f, 1.0f};
};

struct StopAt {
    double fraction;
    int calls = 0;
    static int Callback(void* context, std::uint32_t done, std::uint32_t total)
    {
        auto* s = static_cast<StopAt*>(context);
        ++s->calls;
        return total && double(done) / double(total) >= s->fraction ? 0 : 1;
    }
};

} // namespace

// A mosaic handed over with no other handle to it is developed in its own
// rows, to the picture a mosaic the caller keeps gives, with and without a
// change of exposure; a mosaic the caller keeps is left as it was.
TEST_F(DevelopProcessorTest, HandedOverMosaicDevelopsInItsOwnRowsAsAKeptOne)
{
    info.Pattern = 3; // three colours: the rows take the fused tone road
    const int values[3] = {9000, 16000, 15000};
    const QString documents[] = {QString(),
                                 SettingsDocument().i("Exposure.Active", 1).f("Exposure.Exposure", -1.5).text()};
    for (const QString& document : documents) {
        const std::string name = document.isEmpty() ? "defaults" : "less exposure";
        const CDIBRef kept = mosaic(64, 48, values);
        const CDIBRef copy = factory->CopyDIB(kept);
        DevelopEntryArgs args = rawArgs(kept);
        args.settingsDocument = document;
        const CDIBRef expected = ApplyDevelopProcessing(args);
        ASSERT_FALSE(expected.IsEmpty()) << name;
        EXPECT_TRUE(sameImage(kept, copy)) << "a mosaic the caller keeps was changed " << name;
        args.source = factory->CopyDIB(kept);
        const CDIBRef out = ApplyDevelopProcessing(std::move(args));
        ASSERT_FALSE(out.IsEmpty()) << name;
        EXPECT_TRUE(sameImage(out, expected)) << name;
    }
}

TEST_F(DevelopProcessorTest, RawInputIsDemosaicedOnceMarkedAndOpaque)
{
    const int values[3] = {3000, 6000, 9000};
    const CDIBRef raw = mosaic(64, 48, values);
    const CDIBRef copy = factory->CopyDIB(raw);
    const CDIBRef out = ApplyDevelopProcessing(rawArgs(raw));
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 64);
    EXPECT_EQ(out->GetUserFlags() & develop::kMarkDemosaiced, develop::kMarkDemosaiced);
    EXPECT_TRUE(sameImage(raw, copy)) << "the caller's mosaic was changed";
    // The flat camera picture the mosaic was sampled from, marked as
    // demosaiced, develops without the demosaic: the mosaic's develop
    // matches it inside.
    CDIBRef flat = make(64, 48, 64);
    for (int y = 0; y < 48; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(flat->GetRow(y));
        for (int x = 0; x < 64; ++x) {
            for (int k = 0; k < 3; ++k)
                row[4 * x + k] = std::uint16_t(values[k] + 5);
            row[4 * x + 3] = 65535;
        }
    }
    flat->AddUserFlags(develop::kMarkDemosaiced);
    const CDIBRef expected = ApplyDevelopProcessing(rawArgs(flat));
    ASSERT_FALSE(expected.IsEmpty());
    const auto* reference = reinterpret_cast<const std::uint16_t*>(expected->GetRow(24)) + 4 * 32;
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(reference[k], values[k] + 5) << "the tone stage left channel " << k << " in camera space";
    for (int y = 4; y < 44; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(out->GetRow(y));
        for (int x = 4; x < 60; ++x) {
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(row[4 * x + k], reference[k], 0.01 * 65535) << x << "," << y << " " << k;
            ASSERT_EQ(row[4 * x + 3], 65535);
        }
    }
    // A demosaiced image is not demosaiced a second time by the stage.
    CDevelopProcessor processor;
    EXPECT_TRUE(sameImage(processor.DemosaicRegion(out, pimage::RECT{0, 0, 64, 48}, develop::CDevelopParams(true), 1,
                                                   true),
                          out));
    // Nothing in the processor holds on to the picture the stage made: it
    // goes as soon as the chain is done with it.
    processor.SetRenderRequest([&] {
        develop::RawDevelopInput r;
        r.IsRaw = 1;
        r.DemosaicEnabled = 1;
        r.RawInfo = info;
        return r;
    }());
    const CDIBRef made = processor.DemosaicRegion(raw, pimage::RECT{0, 0, 64, 48}, develop::CDevelopParams(true), 1,
                                                  false);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_TRUE(factory->IsSoleHandle(made));
}

TEST_F(DevelopProcessorTest, SettingsThatAreMissingOrBrokenDevelopWithTheDefaults)
{
    const int values[3] = {2000, 4000, 1000};
    const CDIBRef raw = mosaic(40, 32, values);
    DevelopEntryArgs a = rawArgs(raw);
    const CDIBRef plain = ApplyDevelopProcessing(a);
    ASSERT_FALSE(plain.IsEmpty());
    for (const char* document : {"<command><parameters/></command>", "<command><parameters>", "not xml at all",
                                 "<other/>"}) {
        a.settingsDocument = QString::fromLatin1(document);
        EXPECT_TRUE(sameImage(ApplyDevelopProcessing(a), plain)) << document;
    }
    // No source at all is a failure, not a crash.
    a.source = CDIBRef();
    EXPECT_TRUE(ApplyDevelopProcessing(a).IsEmpty());
}

TEST_F(DevelopProcessorTest, AStopFromTheProgressCallbackGivesNothingAndLeavesTheMosaic)
{
    const int values[3] = {3000, 5000, 7000};
    const CDIBRef raw = mosaic(256, 200, values);
    const CDIBRef copy = factory->CopyDIB(raw);
    for (double fraction : {0.1, 0.5, 0.9}) {
        StopAt stop{fraction};
        DevelopEntryArgs a = rawArgs(raw);
        a.progressCallback = &StopAt::Callback;
        a.progressContext = &stop;
        EXPECT_TRUE(ApplyDevelopProcessing(a).IsEmpty()) << fraction;
        EXPECT_GT(stop.calls, 0);
        EXPECT_TRUE(sameImage(raw, copy)) << fraction;
    }
    // A callback that never stops lets it finish.
    StopAt never{2.0};
    DevelopEntryArgs a = rawArgs(raw);
    a.progressCallback = &StopAt::Callback;
    a.progressContext = &never;
    EXPECT_FALSE(ApplyDevelopProcessing(a).IsEmpty());
}

TEST_F(DevelopProcessorTest, OneAndAllThreadsGiveTheSamePicture)
{
    const int values[3] = {1234, 8000, 4321};
    const CDIBRef raw = mosaic(160, 120, values);
    const int all = omp_get_max_threads();
    omp_set_num_threads(1);
    const CDIBRef one = ApplyDevelopProcessing(rawArgs(raw));
    omp_set_num_threads(std::max(all, 4));
    const CDIBRef many = ApplyDevelopProcessing(rawArgs(raw));
    omp_set_num_threads(all);
    EXPECT_TRUE(sameImage(one, many));
}

TEST_F(DevelopProcessorTest, RequestsTheChainsCannotServeAreRefused)
{
    const int values[3] = {1000, 2000, 3000};
    const CDIBRef picture = make(32, 24, 64);
    develop::CDevelopParams settings;
    // Lens colour fix and lighting both active: a final mode 2 render wants
    // ImageA as its input; without one there is nothing to render.
    settings.m_pChromaticAberration->bActive = 1;
    settings.m_pChromaticAberration->nRedCyan = 5;
    settings.m_pLighting->Active = 1;
    settings.m_pLighting->Mode = 2;
    CDevelopProcessor processor;
    RawDevelopInput request;
    request.Mode = 2;
    request.FinalRender = 1;
    processor.SetRenderRequest(request);
    EXPECT_TRUE(processor.Apply(picture, &settings).IsEmpty());
    request.ImageA = mosaic(32, 24, values);
    processor.SetRenderRequest(request);
    EXPECT_FALSE(processor.Apply(picture, &settings).IsEmpty());
    // A mode outside the chains renders nothing.
    request.Mode = 7;
    processor.SetRenderRequest(request);
    EXPECT_TRUE(processor.Apply(picture, &settings).IsEmpty());
}

TEST_F(DevelopProcessorTest, EightBitOutputKeepsTheMarks)
{
    const int values[3] = {16000, 8000, 4000};
    DevelopEntryArgs a = rawArgs(mosaic(48, 32, values));
    a.eightBitOutput = true;
    const CDIBRef out = ApplyDevelopProcessing(a);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 24);
    EXPECT_TRUE(out->GetUserFlags() & develop::kMarkDemosaiced);
}

TEST_F(DevelopProcessorTest, AnOrdinaryPictureWithNothingActiveComesBackAsItIs)
{
    CDIBRef picture = make(20, 10, 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 60; ++x)
            picture->GetRow(y)[x] = std::uint8_t(x * 4 + y);
    DevelopEntryArgs a;
    a.source = picture;
    const CDIBRef out = ApplyDevelopProcessing(a);
    EXPECT_TRUE(sameImage(out, picture));
    EXPECT_EQ(out->GetUserFlags() & develop::kMarkDemosaiced, 0);
}

// A develop hands back an opaque picture, but never by changing the
// caller's own: a 64-bit picture with see-through pixels keeps them.
TEST_F(DevelopProcessorTest, TheCallersPictureKeepsItsAlpha)
{
    const int w = 24, h = 12;
    CDIBRef picture = make(w, h, 64);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(picture->GetRow(y));
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                row[4 * x + k] = std::uint16_t(k == 3 ? 20000 + x : 1000 * k + 37 * x + 11 * y);
    }
    const CDIBRef before = pimage::GetDIBFactoryHandle()->CopyDIB(picture);
    auto opaque = [&](const CDIBRef& d) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (reinterpret_cast<const std::uint16_t*>(d->GetRow(y))[4 * x + 3] != 65535)
                    return false;
        return true;
    };
    {
        SCOPED_TRACE("the processor");
        develop::CDevelopParams settings(false);
        CDevelopProcessor processor;
        processor.SetRenderRequest(RawDevelopInput());
        const CDIBRef out = processor.Apply(picture, &settings);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(opaque(out));
        EXPECT_TRUE(sameImage(picture, before));
    }
    {
        SCOPED_TRACE("the entry");
        DevelopEntryArgs a;
        a.source = picture;
        const CDIBRef out = ApplyDevelopProcessing(a);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(sameImage(picture, before));
    }
}
