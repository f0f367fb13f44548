/*
 * Checks the value semantics of the filter parameter classes without running a filter: default
 * values, Reset, Clone and IsEqual. The tests build parameter objects on the stack, change single
 * fields and watch how the comparison answers. Ownership is observed from outside, through the use
 * count of image handles and through a counter that a lens object keeps. Together they fix a
 * split: destinations and masks are shared by a clone, vectors are copied, and the lens model
 * stays with its owner.
 */
#include "FilterTestSupport.h"
#include "pimage/ClassicFilterParams.h"

#include <memory>

using namespace pimage;

namespace {

// Serves only as a non-null callback value to store and compare; nothing in these tests calls it.
int keepGoing(void*, std::uint32_t, std::uint32_t)
{
    return 1;
}

// Counts its live instances in an int that the test owns, so that int must outlive every lens. The
// destructor overrides a virtual one, so deleting through a base pointer still lowers the count.
struct CountedLens : CLensFunModWrapper {
    explicit CountedLens(int* alive)
        : alive_(alive)
    {
        ++*alive_;
    }
    ~CountedLens() override { --*alive_; }
    int* alive_;
};

// Compares in both directions because IsEqual is virtual and each side runs its own override. The
// dynamic_cast catches a Clone that returns some other class. A failed ASSERT leaves only this
// helper, so the caller goes on with the next class.
template <typename P>
void expectCloneEqual()
{
    P a;
    std::unique_ptr<CFilterParams> b(a.Clone());
    ASSERT_TRUE(b);
    EXPECT_TRUE(dynamic_cast<P*>(b.get()));
    EXPECT_TRUE(a.IsEqual(b.get()));
    EXPECT_TRUE(b->IsEqual(&a));
}

class FilterParamsTest : public FilterTest {};

} // namespace

TEST_F(FilterParamsTest, BaseDefaultsAndReset)
{
    CRippleParams p;
    // One lambda checks both the fresh and the reset object, so the two states are held to the
    // same list of values.
    auto expectDefaults = [](const CFilterParams& d) {
        EXPECT_EQ(d.multithreaded, 1);
        EXPECT_EQ(d.convertFormat, 1);
        EXPECT_TRUE(d.destination.IsEmpty());
        EXPECT_EQ(d.bandFirstRow, 0);
        EXPECT_EQ(d.bandEndRow, 0);
        EXPECT_EQ(d.progressCallback, nullptr);
        EXPECT_EQ(d.progressContext, nullptr);
        EXPECT_EQ(d.progressStart, 0.0);
        EXPECT_EQ(d.progressEnd, 1.0);
        EXPECT_EQ(d.reservedFlag, 0);
        EXPECT_EQ(d.inPlace, 0);
        EXPECT_EQ(d.scale, 1.0f);
        EXPECT_EQ(d.reservedValue, 0);
    };
    expectDefaults(p);
    CDIBRef image = make(2, 2, 24);
    // Taken before the assignment below, so it counts every holder except p; Reset has to bring
    // the count back to it.
    const int held = image.UseCount();
    p.multithreaded = 0;
    p.convertFormat = 0;
    p.destination = image;
    p.bandFirstRow = 3;
    p.bandEndRow = 9;
    p.progressCallback = keepGoing;
    p.progressContext = &p;
    p.progressStart = 0.25;
    p.progressEnd = 0.5;
    p.reservedFlag = p.inPlace = p.reservedValue = 1;
    p.scale = 0.5f;
    p.amplitude = 77;
    p.Reset();
    expectDefaults(p);
    EXPECT_EQ(image.UseCount(), held) << "Reset releases the destination";
    EXPECT_EQ(p.amplitude, 77) << "subclass fields survive Reset";
}

TEST_F(FilterParamsTest, BaseComparisonIsExactAndByImageIdentity)
{
    // Forwards to the base comparison by qualified name, so the result depends on the base fields
    // alone.
    struct Plain : CFilterParams {
        bool IsEqual(const CFilterParams* o) const override { return CFilterParams::IsEqual(o); }
        CFilterParams* Clone() const override { return CloneFilterParams(*this); }
    };
    Plain a, b;
    EXPECT_TRUE(a.IsEqual(&b));
    // The context is compared as an address: null in one object and non-null in the other is
    // enough to differ.
    b.progressContext = &b;
    EXPECT_FALSE(a.IsEqual(&b));
    b.progressContext = nullptr;
    CDIBRef one = make(2, 2, 24), two = make(2, 2, 24);
    // Both images get the same bytes, which leaves the handle's identity as the only difference
    // between a and b.
    std::memset(one->GetBits(), 7, std::size_t(one->GetImageSize()));
    std::memset(two->GetBits(), 7, std::size_t(two->GetImageSize()));
    a.destination = one;
    b.destination = two;
    EXPECT_FALSE(a.IsEqual(&b)) << "equal pixels, different images";
    b.destination = one;
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));
}

TEST_F(FilterParamsTest, CloneSharesTheDestination)
{
    auto p = std::make_unique<CGaussianBlurParams>();
    p->destination = make(4, 4, 24);
    CDIB* image = p->destination.Get();
    // A relative count avoids assuming that p is the sole holder. The clone must raise it by one,
    // and destroying p must lower it again while the image stays alive.
    const int held = p->destination.UseCount();
    std::unique_ptr<CFilterParams> clone(p->Clone());
    EXPECT_EQ(clone->destination.UseCount(), held + 1);
    p.reset();
    ASSERT_FALSE(clone->destination.IsEmpty());
    EXPECT_EQ(clone->destination.Get(), image);
    EXPECT_EQ(clone->destination.UseCount(), held);
}

TEST_F(FilterParamsTest, EveryClassClonesAndComparesEqualByDefault)
{
    // The list is kept by hand, so a new parameter class is covered only once it is added here.
    expectCloneEqual<CConvolveParams>();
    expectCloneEqual<CCropParams>();
    expectCloneEqual<CUnsharpMaskParams>();
    expectCloneEqual<CGammaParams>();
    expectCloneEqual<CRippleParams>();
    expectCloneEqual<CRadialWavesParams>();
    expectCloneEqual<CFreeAngleRotateParams>();
    expectCloneEqual<CDistortionCorrectionParams>();
    expectCloneEqual<CPerspectiveCorrectionParams>();
    expectCloneEqual<CResampleParams>();
    expectCloneEqual<CGaussianBlurParams>();
}

TEST_F(FilterParamsTest, ClassesNeverCompareEqualAcrossClasses)
{
    // Same fields, same values, different classes.
    CRippleParams ripple;
    CRadialWavesParams waves;
    // The defaults differ (8 and 20 against 200 and 400), so they are levelled first; otherwise
    // unequal values could explain the result instead of the class.
    waves.amplitude = ripple.amplitude;
    waves.wavelength = ripple.wavelength;
    EXPECT_FALSE(ripple.IsEqual(&waves));
    EXPECT_FALSE(waves.IsEqual(&ripple));
    CCropParams crop;
    CGaussianBlurParams blur;
    EXPECT_FALSE(crop.IsEqual(&blur));
    EXPECT_FALSE(blur.IsEqual(&crop));
}

TEST_F(FilterParamsTest, BaseFieldsDoNotTakePartInSubclassComparison)
{
    CConvolveParams a, b;
    // Callback, band and destination all differ, yet the objects count as equal. Code that uses
    // this comparison to detect changes will not notice those fields. The bias step then shows
    // that the subclass's own field does count.
    b.progressCallback = keepGoing;
    b.bandEndRow = 12;
    b.destination = make(2, 2, 8);
    EXPECT_TRUE(a.IsEqual(&b));
    b.bias = 1;
    EXPECT_FALSE(a.IsEqual(&b));
}

TEST_F(FilterParamsTest, DefaultsOfTheClassTables)
{
    CConvolveParams convolve;
    // Nine weights, read as three rows of three: centre 4 and four direct neighbours of -1, which
    // sum to 0.
    EXPECT_EQ(convolve.kernel, (std::vector<int>{0, -1, 0, -1, 4, -1, 0, -1, 0}));
    CRippleParams ripple;
    CRadialWavesParams waves;
    EXPECT_EQ(ripple.amplitude, 8);
    EXPECT_EQ(ripple.wavelength, 20);
    EXPECT_EQ(waves.amplitude, 200);
    EXPECT_EQ(waves.wavelength, 400);
    CDistortionCorrectionParams lens;
    EXPECT_EQ(lens.channelMultipliers, std::vector<double>(4, 0.0));
    EXPECT_EQ(lens.scalePercent, 100);
    CResampleParams resample;
    EXPECT_EQ(resample.method, 5);
    CGaussianBlurParams blur;
    EXPECT_EQ(blur.radius, 30.0f);
    EXPECT_EQ(blur.normalizeEdges, 1);
    CUnsharpMaskParams usm;
    EXPECT_EQ(usm.amount, 200);
    EXPECT_EQ(usm.radius, 4.0f);
    EXPECT_EQ(usm.detail, 50);
}

TEST_F(FilterParamsTest, VectorsAreCopiedImagesShared)
{
    CConvolveParams a;
    std::unique_ptr<CFilterParams> b(a.Clone());
    // Index 4 is the centre weight. Writing 8 through the clone must leave the 4 in the original,
    // which fails if both share one buffer.
    static_cast<CConvolveParams*>(b.get())->kernel[4] = 8;
    EXPECT_EQ(a.kernel[4], 4);
    EXPECT_FALSE(a.IsEqual(b.get()));

    CUnsharpMaskParams m1, m2;
    EXPECT_TRUE(m1.IsEqual(&m2)) << "two empty masks";
    m1.mask = make(3, 3, 8);
    m2.mask = make(3, 3, 8);
    // Filling both masks makes their pixels equal for certain, so inequality can only come from
    // the handles.
    std::memset(m1.mask->GetBits(), 0, std::size_t(m1.mask->GetImageSize()));
    std::memset(m2.mask->GetBits(), 0, std::size_t(m2.mask->GetImageSize()));
    EXPECT_FALSE(m1.IsEqual(&m2)) << "same pixels, different images";
    const int held = m1.mask.UseCount();
    std::unique_ptr<CFilterParams> m3(m1.Clone());
    EXPECT_TRUE(m1.IsEqual(m3.get()));
    EXPECT_EQ(m1.mask.UseCount(), held + 1);

    CGammaParams g1, g2;
    // The two entries differ only in the fourth byte, rgbReserved (4 against 5), so a comparison
    // of the colour bytes alone would wrongly call them equal.
    g1.palette = {RGBQUAD{1, 2, 3, 4}};
    g2.palette = {RGBQUAD{1, 2, 3, 5}};
    EXPECT_FALSE(g1.IsEqual(&g2)) << "palettes compare all four bytes";
    g2.palette[0].rgbReserved = 4;
    EXPECT_TRUE(g1.IsEqual(&g2));
}

TEST_F(FilterParamsTest, TheLensModelHasOneOwner)
{
    int alive = 0;
    {
        // The inner scope destroys the clone and then the original before the last check, while
        // the counter is still alive.
        CDistortionCorrectionParams a;
        a.lensModel = std::make_unique<CountedLens>(&alive);
        a.amount = 30;
        std::unique_ptr<CFilterParams> b(a.Clone());
        auto* copy = dynamic_cast<CDistortionCorrectionParams*>(b.get());
        ASSERT_TRUE(copy);
        // The clone starts without a lens model but still compares equal, so equality says nothing
        // about whether a lens is present. The count of 1 shows that the original kept its
        // instance and no second one was made.
        EXPECT_EQ(copy->lensModel, nullptr);
        EXPECT_EQ(copy->amount, 30);
        EXPECT_TRUE(a.IsEqual(copy));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0) << "the destructor frees the lens model";
}

TEST_F(FilterParamsTest, ResetLeavesSubclassFields)
{
    CRippleParams p;
    // Here no base field is touched first, so the survival of the value does not depend on Reset
    // having anything to restore.
    p.amplitude = 55;
    p.Reset();
    EXPECT_EQ(p.amplitude, 55);
}
