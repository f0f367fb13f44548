/*
 * Checks what the filter base class does around a filter's own work: converting to a listed
 * format, running the filter, restoring the format and alpha, and turning faults into empty
 * images. A small recording filter that inverts bytes stands in the middle, so a test can tell
 * what reached it and what was changed afterwards. The table of filter classes, the real blur and
 * resample filters, the blur cache and the HSL buffer are checked as well. Both caches must follow
 * the image content and not just its size.
 */
#include "FilterTestSupport.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/CResample.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/DIBOperations.h"
#include "pimage/PixelFormatConversion.h"
#include "platform/Trace.h"

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

using namespace pimage;

namespace {

// Parameters for the recording filter. The fields choose how Run behaves and are not part of the
// comparison, so IsEqual accepts two objects of this class whatever they hold.
struct NoteParams : CFilterParams {
    int throwInRun = 0;
    int returnInput = 0;
    bool IsEqual(const CFilterParams* o) const override { return dynamic_cast<const NoteParams*>(o) != nullptr; }
    CFilterParams* Clone() const override { return CloneFilterParams(*this); }
};

// Records what it was given and returns an inverted copy; the alpha channel
// of a 32-bit input is set to 10 so that a repair shows.
class NoteFilter : public CImageFilter {
public:
    // The format list decides what Apply converts to, and the mode decides how alpha is restored
    // afterwards.
    explicit NoteFilter(std::vector<int> formats, int mode = 0)
    {
        supportedFormats = std::move(formats);
        alphaMode = mode;
    }
    void SetFormats(std::vector<int> formats) { supportedFormats = std::move(formats); }
    // Written by Run, so a test reads them after Apply to see what the filter was given.
    int seenFormat = 0;
    bool sawInput = false;
    CDIBRef lastBlur;

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override
    {
        // Parameters of another class, or none, give null here and end in an empty result.
        const auto* p = ParamsAs<NoteParams>(params);
        if (!p)
            return CDIBRef();
        if (p->throwInRun)
            throw std::runtime_error("fault");
        seenFormat = source->GetPixelFormat();
        // Compares the base class's record of its current input with the image handed to Run, by
        // identity and not by content.
        sawInput = currentInput == source.Get();
        if (p->returnInput)
            return source;
        CDIBRef out = GetDIBFactoryHandle()->CopyDIB(source);
        // Covers the pixels of a row but not the padding behind them.
        const int bytes = source->GetWidth() * source->GetBitCount() / 8;
        for (int y = 0; y < out->GetHeight(); ++y)
            for (int i = 0; i < bytes; ++i)
                out->GetRow(y)[i] = std::uint8_t(255 - out->GetRow(y)[i]);
        // Reached when the filter itself gets 32 bits. After a conversion to 24 bits there is no
        // alpha to set, so a 10 in the result means that the filter's own alpha was kept.
        if (out->GetBitCount() == 32)
            for (int y = 0; y < out->GetHeight(); ++y)
                for (int x = 0; x < out->GetWidth(); ++x)
                    out->GetRow(y)[4 * x + 3] = 10;
        return out;
    }
};

class FilterApplyTest : public FilterTest {};

} // namespace

// Guards the rules between table entries. A non-zero type belongs to one class, except type 9,
// which two noise filters share, and a class with shared output must also support bands.
TEST(FilterClassTable, TypesAndNamesAreConsistent)
{
    std::map<int, std::vector<std::string>> byType;
    std::map<int, int> byName;
    for (const FilterClassInfo& c : FilterClasses()) {
        // Type 0 may occur more than once, so it stays out of the uniqueness check.
        if (c.type)
            byType[c.type].push_back(c.className);
        ++byName[c.nameStringId];
        EXPECT_FALSE(c.formats.empty()) << c.className;
        EXPECT_FALSE(c.sharedOutput && !c.bands) << c.className;
    }
    for (const auto& [type, names] : byType)
        EXPECT_EQ(names.size(), type == 9 ? 2u : 1u) << "type " << type;
    EXPECT_EQ(byType[9], (std::vector<std::string>{"CHybridNoiseRemoval", "CPyramidNoiseRemoval"}));
    // Two classes may share a display name; these two string ids are each used twice.
    EXPECT_EQ(byName[8152], 2);
    EXPECT_EQ(byName[8159], 2);
    EXPECT_STREQ(FilterNameText(8152), "Gaussian Blur");
    EXPECT_STREQ(FilterNameText(1), "Unknown");
    const FilterClassInfo* crop = FindFilterClass("CCrop");
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->formats, (std::vector<int>{65, 129, 68, 132, 72, 136, 37, 40, 296, 48, 80}));
    EXPECT_EQ(crop->alphaMode, 2);
    EXPECT_EQ(FindFilterClass("CResample")->threadLimit, 2);
    EXPECT_EQ(FindFilterClass("COilPaint")->overlap, kOverlapFromParams);
    // Every band filter the workers build by type supports bands.
    const std::set<int> bandTypes{1, 2, 9, 11, 12, 13, 17, 18, 19, 20, 24, 29, 30, 31, 32, 33, 39};
    // A band filter without a type fails here too, because 0 is not in the set.
    for (const FilterClassInfo& c : FilterClasses())
        if (c.bands) {
            EXPECT_TRUE(bandTypes.count(c.type)) << c.className;
        }
}

// The thread count is the smaller of the limit and the processor count, and -1 means no limit:
// with 8 processors, 2 stays 2 and 16 becomes 8.
TEST_F(FilterApplyTest, ThreadCountFollowsTheLimit)
{
    CImageFilter::SetProcessorCountForTests(8);
    struct Limited : NoteFilter {
        // threadLimit is set from inside a subclass, as a concrete filter would do it.
        explicit Limited(int limit)
            : NoteFilter({40})
        {
            threadLimit = limit;
        }
    };
    EXPECT_EQ(Limited(-1).GetThreadCount(), 8);
    EXPECT_EQ(Limited(2).GetThreadCount(), 2);
    EXPECT_EQ(Limited(16).GetThreadCount(), 8);
}

TEST_F(FilterApplyTest, ConversionGoesToTheNearestListedFormat)
{
    NoteFilter filter({72, 40});
    CDIBRef wide = noise(4, 4, 64);
    const int formats[] = {72, 40};
    CDIBRef converted = filter.ConvertToSupportedFormat(wide, nullptr);
    ASSERT_FALSE(converted.IsEmpty());
    // The expected format comes from the chooser itself, so this checks that the conversion
    // follows the chooser, not which format it picks.
    EXPECT_EQ(converted->GetPixelFormat(), ChooseNearestPixelFormat(PF_RGBA64, formats, 2));
    filter.SetFormats({});
    // With an empty list there is nothing to convert to, and the result is empty.
    EXPECT_TRUE(filter.ConvertToSupportedFormat(wide, nullptr).IsEmpty());
}

// Listing 296 or 48 is enough to count as handling alpha; 40 and 72 do not count.
TEST_F(FilterApplyTest, HandlesAlphaFromTheList)
{
    EXPECT_TRUE(NoteFilter({40, 296}).HandlesAlpha(nullptr));
    EXPECT_TRUE(NoteFilter({48}).HandlesAlpha(nullptr));
    EXPECT_FALSE(NoteFilter({40, 72}).HandlesAlpha(nullptr));
}

// The filter lists just a 24-bit format, so the 32-bit image loses its alpha on the way in and
// gets it back by mode: mode 0 copies the source's alpha and mode 3 makes the image opaque. For
// mode 1 the test pins the colours and the format but not the alpha.
TEST_F(FilterApplyTest, AlphaIsRepairedByTheFiltersMode)
{
    CDIBRef image = noise(5, 4, 32);
    const std::uint64_t before = ImageChecksum(image);
    for (int mode : {0, 1, 3}) {
        NoteFilter filter({40}, mode);
        NoteParams params;
        CDIBRef out = filter.Apply(image, &params);
        ASSERT_FALSE(out.IsEmpty()) << mode;
        EXPECT_EQ(filter.seenFormat, PF_BGR24);
        EXPECT_EQ(out->GetPixelFormat(), PF_BGRA32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint8_t a = out->GetRow(y)[4 * x + 3];
                if (mode == 0) {
                    ASSERT_EQ(a, image->GetRow(y)[4 * x + 3]);
                }
                if (mode == 3) {
                    ASSERT_EQ(a, 255);
                }
                ASSERT_EQ(out->GetRow(y)[4 * x], 255 - image->GetRow(y)[4 * x]);
            }
    }
    // A filter that lists 296 gets the image as it is and keeps its alpha.
    NoteFilter keeps({296});
    NoteParams params;
    CDIBRef out = keeps.Apply(image, &params);
    EXPECT_EQ(keeps.seenFormat, PF_BGRA32);
    // The 10 written by Run survives, so no repair took place.
    EXPECT_EQ(out->GetRow(0)[3], 10);
    // The checksum covers the four runs above; none of them may write into the input.
    EXPECT_EQ(ImageChecksum(image), before);
}

// Mode 2 sends the alpha channel through the filter as well. As this filter inverts, an alpha of
// 200 must come out as 55.
TEST_F(FilterApplyTest, AlphaModeTwoRunsTheFilterOverTheAlphaChannel)
{
    CDIBRef image = noise(5, 4, 32);
    NoteFilter filter({40, 72}, 2);
    NoteParams params;
    CDIBRef out = filter.Apply(image, &params);
    ASSERT_FALSE(out.IsEmpty());
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(out->GetRow(1)[4 * x + 3], 255 - image->GetRow(1)[4 * x + 3]);
}

TEST_F(FilterApplyTest, AnImageWhoseAlphaCannotBeFilteredIsNoResult)
{
    // The colour channels are done, the alpha channel fails: the half-made
    // image is not handed out as the filtered one, and the reason is traced.
    struct NoAlpha : NoteFilter {
        using NoteFilter::NoteFilter;
        bool throws = false;
        // Replaces the alpha step so that it fails in two ways: by returning false or by throwing.
        // Both must end in the same empty result.
        bool FilterAlphaChannel(const CDIBRef&, const CDIBRef&, const CFilterParams*) override
        {
            if (throws)
                throw std::runtime_error("alpha fault");
            return false;
        }
    };
    // The trace sink captures nothing, so the list it appends to has to be static. It is cleared
    // first because it would survive a repeated run of the test.
    static QStringList traced;
    traced.clear();
    platform::setTraceSink([](const QString& line) { traced << line; });
    CDIBRef image = noise(5, 4, 32);
    NoteParams params;
    for (const bool throws : {false, true}) {
        NoAlpha filter({40, 72}, 2);
        filter.throws = throws;
        EXPECT_TRUE(filter.Apply(image, &params).IsEmpty()) << throws;
        // A thrown message is passed through to the error text; a plain false gets a text naming
        // the alpha channel.
        const QString expected = throws ? QStringLiteral("alpha fault") : QStringLiteral("alpha channel");
        EXPECT_TRUE(filter.LastError().contains(expected)) << filter.LastError().toStdString();
        EXPECT_TRUE(!traced.isEmpty() && traced.back().contains(expected)) << throws;
    }
    // Takes the sink out again, so later tests do not go on adding to the list.
    platform::setTraceSink(nullptr);
    NoteFilter fine({40, 72}, 2);
    EXPECT_FALSE(fine.Apply(image, &params).IsEmpty());
    EXPECT_TRUE(fine.LastError().isEmpty());
}

// A grey image is widened for a filter that lists just 24 bits, and the result is narrowed again.
// The probe is the last pixel of the last row.
TEST_F(FilterApplyTest, GreyImagesGoThroughTwentyFourBitsAndBack)
{
    CDIBRef image = noise(6, 3, 8);
    NoteFilter filter({40});
    NoteParams params;
    CDIBRef out = filter.Apply(image, &params);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(filter.seenFormat, PF_BGR24);
    EXPECT_EQ(out->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(out->GetRow(2)[5], 255 - image->GetRow(2)[5]);
}

TEST_F(FilterApplyTest, WithoutConversionTheFilterGetsTheImageAsItIs)
{
    CDIBRef image = noise(6, 3, 8);
    NoteFilter filter({40});
    NoteParams params;
    // With conversion off, the filter is run on 8 bits even though its list holds no such format.
    params.convertFormat = 0;
    CDIBRef out = filter.Apply(image, &params);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(filter.seenFormat, PF_GREY8);
    EXPECT_EQ(out->GetBitCount(), 8);
}

TEST_F(FilterApplyTest, UserFlagsOfTheSourceAreAdded)
{
    CDIBRef image = noise(4, 4, 24);
    image->AddUserFlags(0x50);
    NoteFilter filter({40});
    NoteParams params;
    CDIBRef out = filter.Apply(image, &params);
    // The mask lets other flags be present; the two bits of 0x50 have to arrive with the result.
    EXPECT_EQ(out->GetUserFlags() & 0x50, 0x50);
    EXPECT_TRUE(filter.sawInput) << "Run sees its input as the current input";
}

// Apply reports a fault through an empty image and lets no exception out, so callers test the
// result instead of catching.
TEST_F(FilterApplyTest, FaultsGiveEmptyImages)
{
    CDIBRef image = noise(4, 4, 24);
    NoteFilter filter({40});
    NoteParams params;
    EXPECT_TRUE(filter.Apply(CDIBRef(), &params).IsEmpty());
    EXPECT_TRUE(filter.Apply(image, nullptr).IsEmpty());
    CGaussianBlurParams wrongClass;
    EXPECT_TRUE(filter.Apply(image, &wrongClass).IsEmpty()) << "parameters of another class";
    params.throwInRun = 1;
    EXPECT_TRUE(filter.Apply(image, &params).IsEmpty()) << "a throwing filter";
}

// ---------------------------------------------------------------- blur, resample

TEST_F(FilterApplyTest, BlurKeepsFlatImagesAndTheInput)
{
    // A flat image must stay flat whatever the kernel and edge handling. The 8-bit and 24-bit
    // results are compared exactly, the deeper ones near the centre and within one step.
    for (int bpp : {8, 24, 32, 64}) {
        CDIBRef image = make(23, 17, bpp);
        for (int y = 0; y < 17; ++y)
            std::memset(image->GetRow(y), 0x5A, std::size_t(image->GetStride()));
        // Opaque, so that premultiplied colour loses nothing on the way.
        for (int y = 0; bpp == 32 && y < 17; ++y)
            for (int x = 0; x < 23; ++x)
                image->GetRow(y)[4 * x + 3] = 0xFF;
        // For 64 bits the alpha is the fourth 16-bit sample, so it is set through a 16-bit
        // pointer.
        for (int y = 0; bpp == 64 && y < 17; ++y)
            for (int x = 0; x < 23; ++x)
                reinterpret_cast<std::uint16_t*>(image->GetRow(y))[4 * x + 3] = 0xFFFF;
        const std::uint64_t before = ImageChecksum(image);
        for (int normalize : {0, 1})
            for (int integer : {0, 1}) {
                CGaussianBlur blur;
                CGaussianBlurParams params;
                params.radius = 3.0f;
                params.normalizeEdges = normalize;
                params.alternateKernel = integer;
                CDIBRef out = blur.Apply(image, &params);
                ASSERT_FALSE(out.IsEmpty()) << bpp;
                EXPECT_EQ(out->GetPixelFormat(), image->GetPixelFormat());
                if (bpp <= 24) {
                    EXPECT_EQ(maxDifference(out, image), 0) << bpp << " normalize " << normalize;
                } else {
                    // The render layer's blur sees transparency beyond the
                    // border: only the inside stays as it was.
                    const int bytes = bpp / 8;
                    // Reads the three colour samples of pixel (11, 8) and picks the high byte of
                    // each: offsets 0, 1, 2 for 32 bits and 1, 3, 5 for 64 bits, where samples are
                    // stored low byte first.
                    for (int i = 0; i < bytes - bytes / 4; i += bytes / 4)
                        EXPECT_NEAR(out->GetRow(8)[11 * bytes + i + bytes / 4 - 1], 0x5A, 1) << bpp;
                }
            }
        EXPECT_EQ(ImageChecksum(image), before);
    }
    CGaussianBlur blur;
    CGaussianBlurParams negative;
    negative.radius = -1.0f;
    // A negative radius is refused with an empty result.
    EXPECT_TRUE(blur.Apply(make(4, 4, 24), &negative).IsEmpty());
}

TEST_F(FilterApplyTest, BlurSpreadsAnImpulseAsATent)
{
    // Radius 1: the float tent weighs 1.25, 0.25, 0.25 (sum 1.75), the
    // integer tent 2, 1, 1 (sum 4); each pass truncates or rounds its own.
    struct Case { int integer; int centre, side, corner; };
    // For the float tent, 255 x 1.25 / 1.75 gives 182 after one pass and 130 after two; the corner
    // goes 36, then 5. For the integer tent, the centre goes 128, then 64, and the corner 64, then
    // 16.
    for (const Case c : {Case{0, 130, 26, 5}, Case{1, 64, 32, 16}}) {
        CDIBRef image = make(41, 41, 8);
        for (int y = 0; y < 41; ++y)
            std::memset(image->GetRow(y), 0, std::size_t(image->GetStride()));
        image->GetRow(20)[20] = 255;
        CGaussianBlur blur;
        CGaussianBlurParams params;
        params.radius = 1.0f;
        params.alternateKernel = c.integer;
        CDIBRef out = blur.Apply(image, &params);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetRow(20)[20], c.centre) << c.integer;
        EXPECT_EQ(out->GetRow(20)[21], c.side) << c.integer;
        // The float result differs between the two directions, 26 sideways and 25 here, so
        // swapping the passes or their rounding would show.
        EXPECT_EQ(out->GetRow(21)[20], c.integer ? 32 : 25) << "each pass rounds its own";
        EXPECT_EQ(out->GetRow(21)[21], c.corner) << c.integer;
        EXPECT_EQ(out->GetRow(20)[22], 0) << "nothing beyond the tent";
    }
}

TEST_F(FilterApplyTest, ResampleGivesTheRequestedSize)
{
    struct Case { int bpp, w, h, tw, th; };
    // The cases cover shrinking, widening while lowering, an unchanged size and a 64-bit image.
    const Case cases[] = {{24, 40, 30, 13, 7}, {8, 10, 10, 25, 3}, {32, 9, 9, 9, 9}, {64, 16, 8, 4, 4}};
    for (const Case& c : cases) {
        CDIBRef image = make(c.w, c.h, c.bpp);
        for (int y = 0; y < c.h; ++y)
            std::memset(image->GetRow(y), 0x33, std::size_t(image->GetStride()));
        CResample resample;
        CResampleParams params;
        params.width = c.tw;
        params.height = c.th;
        CDIBRef out = resample.Apply(image, &params);
        ASSERT_FALSE(out.IsEmpty()) << c.bpp;
        EXPECT_EQ(out->GetSize(), QSize(c.tw, c.th));
        EXPECT_EQ(out->GetPixelFormat(), image->GetPixelFormat());
        for (int y = 0; y < c.th; ++y)
            EXPECT_EQ(out->GetRow(y)[0], 0x33) << "a flat image stays flat";
    }
    CResample resample;
    CResampleParams zero;
    // Parameters left at their defaults name no usable target size, so no image is made.
    EXPECT_TRUE(resample.Apply(make(4, 4, 24), &zero).IsEmpty());
}

// ---------------------------------------------------------------- caches

TEST_F(FilterApplyTest, BlurCacheIsKeyedByRadiusAndImage)
{
    NoteFilter filter({40});
    CDIBRef image = noise(16, 16, 24);
    // The returned handles are compared, not the pixels: an equal handle means the cached image
    // was served again.
    CDIBRef first = filter.GetBlurredImage(image, 4.0f, 0, nullptr, nullptr, 0, 1);
    ASSERT_FALSE(first.IsEmpty());
    EXPECT_EQ(filter.GetBlurredImage(image, 4.0f, 0, nullptr, nullptr, 0, 1), first) << "blurred once";
    // The radius is matched with a small tolerance: a difference of about 0.000001 still finds the
    // entry, while 4.1 makes a new one.
    EXPECT_EQ(filter.GetBlurredImage(image, 4.000001f, 0, nullptr, nullptr, 0, 1), first);
    CDIBRef other = filter.GetBlurredImage(image, 4.1f, 0, nullptr, nullptr, 0, 1);
    EXPECT_NE(other, first);

    // Another image of the same size, and the same image changed in place.
    CDIBRef second = noise(16, 16, 24, 2);
    // The radius equals that of the last cached blur, so just the image can tell the two requests
    // apart.
    CDIBRef blurredSecond = filter.GetBlurredImage(second, 4.1f, 0, nullptr, nullptr, 0, 1);
    EXPECT_NE(blurredSecond, other);
    // Flips one byte in place. The object, size and radius stay the same, so the cache has to
    // notice the changed content.
    second->GetRow(3)[5] ^= 0xFF;
    EXPECT_NE(filter.GetBlurredImage(second, 4.1f, 0, nullptr, nullptr, 0, 1), blurredSecond);

    filter.ClearCaches();
    first.Reset();
    other.Reset();
    blurredSecond.Reset();
}

// Pins the conventions of the triples: a grey has hue -1, and pure red has hue 1 and not 0. One
// step of green beside red gives 1/255 of a sixth, 1/1530, so hue jumps from 1 to almost 0 there.
TEST_F(FilterApplyTest, HslTriplesOfKnownColours)
{
    struct Case { float r, g, b, hue, sat, light; };
    const Case cases[] = {
        {100, 100, 100, -1.0f, 0.0f, 100 / 255.0f},
        {255, 0, 0, 1.0f, 1.0f, 0.5f},
        {255, 1, 0, 1.0f / 1530, 1.0f, 0.5f},
        {0, 0, 255, 2.0f / 3, 1.0f, 0.5f},
        {255, 255, 0, 1.0f / 6, 1.0f, 0.5f},
        {0, 255, 255, 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // The last argument is the full-scale value of a channel; lightness is the mean of the
        // largest and smallest channel divided by it.
        const HSLTriple t = RgbToHslTriple(c.r, c.g, c.b, 255.0f);
        EXPECT_NEAR(t.hue, c.hue, 1e-5) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(t.saturation, c.sat, 1e-5);
        EXPECT_NEAR(t.lightness, c.light, 1e-5);
    }
}

TEST_F(FilterApplyTest, HslBufferFollowsTheImageAndCanBeCancelled)
{
    // One buffer serves the whole test, so each request meets whatever the one before left in it.
    CHSLBuffer buffer;
    CDIBRef red = make(3, 2, 24), blue = make(3, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* r = red->GetRow(y) + 3 * x;
            std::uint8_t* b = blue->GetRow(y) + 3 * x;
            // Pixels are stored as blue, green, red, so the 255 for red goes into byte 2.
            r[0] = 0, r[1] = 0, r[2] = 255;
            b[0] = 255, b[1] = 0, b[2] = 0;
        }
    auto stop = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    // The callback returns 0 and stops the build, which then yields no pointer.
    EXPECT_EQ(buffer.GetOrBuild(red, stop, nullptr), nullptr);
    EXPECT_EQ(buffer.Data(), nullptr) << "a cancelled build keeps nothing";
    HSLTriple* t = buffer.GetOrBuild(red, nullptr, nullptr);
    ASSERT_TRUE(t);
    // Index 5 is the last of the 3 x 2 pixels, so the whole buffer must have been filled.
    EXPECT_FLOAT_EQ(t[5].hue, 1.0f);
    // The pointer is fetched again after the change of image; red's hue of 1 must have given way
    // to blue's 2/3.
    t = buffer.GetOrBuild(blue, nullptr, nullptr);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t[0].hue, 2.0f / 3, 1e-6) << "another image of the same size is not served the old buffer";
    EXPECT_EQ(buffer.GetOrBuild(make(2, 2, 8), nullptr, nullptr), nullptr) << "no three channels to read";
}
