/*
 * Runs one fixed list of filter type numbers through the same series of checks, in a single test.
 * The number picks both the filter, through CreateFilterOfType, and its parameters, through
 * paramsFor. Each type then runs on a shared picture under different thread counts, on small noise
 * images in its supported formats, and once more with a callback that stops it. One parameter
 * object serves all these runs of a type, so the stop has to come after the ordinary ones.
 */
#include "FilterTestSupport.h"
#include "pimage/CUnsharpMask.h"
#include "pimage/CHybridNoiseRemoval.h"
#include "pimage/CMedian.h"
#include "pimage/ColourFilters.h"
#include "pimage/ConvolutionFilters.h"
#include "pimage/LevelFilters.h"
#include "pimage/TileFilters.h"
#include "pimage/WarpFilters.h"

#include <map>

using namespace pimage;

namespace {

// Parameters of every filter the band worker builds by type, with settings
// that make each of them do something.
std::unique_ptr<CFilterParams> paramsFor(int type)
{
    // The cases must cover the numbers in kTypes. A type listed there without a case here gets a
    // null pointer, and the test ends at its assertion on params.
    switch (type) {
    case 1: { auto p = std::make_unique<CHSLParams>(); p->hueShift = 10; return p; }
    // These three types share one parameter class, so only the type number given to
    // CreateFilterOfType tells their runs apart.
    case 2: case 4: case 12: return std::make_unique<CConvolveParams>();
    case 6: return std::make_unique<CRippleParams>();
    case 9: return std::make_unique<CHybridNoiseRemovalParams>();
    case 11: return std::make_unique<CSolarizeParams>();
    case 13: return std::make_unique<CEmbossParams>();
    case 14: return std::make_unique<CThresholdParams>();
    case 17: return std::make_unique<COilPaintParams>();
    case 18: return std::make_unique<CColorizeParams>();
    case 19: return std::make_unique<CSwirlParams>();
    case 20: return std::make_unique<CBulgeParams>();
    case 23: return std::make_unique<CRadialWavesParams>();
    case 24: return std::make_unique<CShearParams>();
    case 26: return std::make_unique<CChannelMixerParams>();
    case 29: { auto p = std::make_unique<CSaturationParams>(); p->amount = 30; return p; }
    case 30: return std::make_unique<CAddNoiseParams>();
    case 31: return std::make_unique<CMedianParams>();
    case 32: return std::make_unique<CAntialiasAroundCircleParams>();
    case 33: return std::make_unique<CPosterizeParams>();
    case 34: return std::make_unique<CScatteredTilesParams>();
    case 35: return std::make_unique<CWeaveParams>();
    case 39: { auto p = std::make_unique<CRGBParams>(); p->redPercent = 20; return p; }
    case 40: return std::make_unique<CUnsharpMaskParams>();
    case 43: { auto p = std::make_unique<CSplitToneParams>(); p->shadowStrength = 40; return p; }
    default: return nullptr;
    }
}

const int kTypes[] = {1, 2, 4, 6, 9, 11, 12, 13, 14, 17, 18, 19, 20, 23, 24, 26, 29, 30, 31, 32, 33, 34, 35, 39, 40, 43};

// Gives the depth to ask noise for. Depth 16 stands for both PF_GREY16 and PF_RGB555, so grey16
// carries the difference.
int bitsOf(int format, bool* grey16)
{
    *grey16 = format == PF_GREY16;
    switch (format) {
    case PF_GREY1: case PF_PAL1: return 1;
    case PF_GREY4: case PF_PAL4: return 4;
    case PF_GREY8: case PF_PAL8: return 8;
    case PF_GREY16: case PF_RGB555: return 16;
    case PF_BGR24: return 24;
    case PF_BGRA32: return 32;
    case PF_RGBA64: return 64;
    // Zero marks a format this table does not know. The caller asserts on it, so a filter that
    // starts to list a new format fails here instead of going untested.
    default: return 0;
    }
}

int stopAtOnce(void*, std::uint32_t, std::uint32_t) { return 0; }

class ClassicFilterSetTest : public FilterTest {};

TEST_F(ClassicFilterSetTest, EveryBuiltFilterRunsInEachFormatTheSameForAnyThreadCount)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 96, 72);
    ASSERT_FALSE(picture.IsEmpty());
    // The copy has to be made before the first filter runs, as it is the reference for the check
    // after the loop.
    const CDIBRef before = factory->CopyDIB(picture);
    for (int type : kTypes) {
        // The probe only answers questions about type, name and formats. The runs below build
        // filters of their own, so no state passes from one to the next.
        std::unique_ptr<CImageFilter> probe = CreateFilterOfType(type);
        ASSERT_TRUE(probe) << type;
        EXPECT_EQ(probe->GetFilterType(), type);
        std::unique_ptr<CFilterParams> params = paramsFor(type);
        ASSERT_TRUE(params) << type;
        CDIBRef out = ExpectSameForAnyThreadCount(
            [&] {
                std::unique_ptr<CImageFilter> f = CreateFilterOfType(type);
                return f->Apply(picture, params.get());
            },
            FilterNameText(probe->GetNameStringID()));
        ASSERT_FALSE(out.IsEmpty()) << type;
        EXPECT_EQ(out->GetSize(), picture->GetSize()) << type;
        // Each listed format, and a 32-bit picture converted on the way.
        std::vector<int> formats = probe->GetSupportedFormats();
        // A filter that already lists PF_BGRA32 just runs on it twice.
        formats.push_back(PF_BGRA32);
        for (int format : formats) {
            bool grey16 = false;
            const int bits = bitsOf(format, &grey16);
            ASSERT_NE(bits, 0) << format;
            CDIBRef image = noise(40, 30, bits, 5, grey16);
            // PF_GREY8 and PF_PAL8, for example, lead to the same noise call with 8 bits, so the
            // image can match only one of them and the other is skipped.
            if (image->GetPixelFormat() != format)
                continue; // a palette of colours noise cannot make grey
            std::unique_ptr<CImageFilter> f = CreateFilterOfType(type);
            CDIBRef result = f->Apply(image, params.get());
            ASSERT_FALSE(result.IsEmpty()) << "type " << type << " format " << format;
            if (type != 18) { // colorize answers in 24 bits
                EXPECT_EQ(result->GetPixelFormat(), format) << "type " << type;
            }
        }
        // A stop asked at the first report gives nothing.
        params->progressCallback = stopAtOnce;
        // Must be undone before the next type. The check in between is an EXPECT, which does not
        // leave the test, so the reset to 0 is reached even when it fails.
        CImageFilter::SetProcessorCountForTests(1);
        std::unique_ptr<CImageFilter> f = CreateFilterOfType(type);
        EXPECT_TRUE(f->Apply(picture, params.get()).IsEmpty()) << "type " << type << " stopped";
        CImageFilter::SetProcessorCountForTests(0);
        // Parameters compare and clone.
        std::unique_ptr<CFilterParams> clone(params->Clone());
        // The clone is made while progressCallback is still set, so the two must compare equal
        // with a callback in place.
        EXPECT_TRUE(params->IsEqual(clone.get())) << type;
    }
    EXPECT_TRUE(samePixels(picture, before)) << "no filter changed its input";
}

} // namespace
