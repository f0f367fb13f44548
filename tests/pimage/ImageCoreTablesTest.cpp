/*
 * Checks the image core's lookup tables, its start and stop, and the holder that pairs a picture
 * with a cached display copy and an owned object. The table and start tests run without a fixture.
 * The holder tests use DIBTest, so each picture they make must be released by the end of the test
 * body, before teardown counts the registrations.
 */
#include "ImageTestSupport.h"
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/CDIBAndCachedVersions.h"
#include "pimage/ImageCoreTables.h"

using namespace pimage;

namespace {

TEST(ImageCoreTables, OnlyTheAlphaSwitchIsOn)
{
    EXPECT_EQ(IsImageFeatureEnabled(98), 1);
    // Probes both neighbours of 98 as well as negative and large numbers, so an off-by-one or an
    // unchecked index would show.
    for (int i : {-1, 0, 1, 97, 99, 140, 141, 1000})
        EXPECT_EQ(IsImageFeatureEnabled(i), 0) << i;
}

TEST(ImageCoreTables, ElementNamesAreTheKindsOwn)
{
    for (const auto& [kind, name] : AdjustmentLayerElementNames()) {
        CAdjustmentLayerSettingsPtr s = CreateAdjustmentLayerSettings(kind);
        ASSERT_TRUE(s) << kind;
        XmlElement root(QStringLiteral("root"));
        ASSERT_TRUE(s->WriteXml(&root));
        EXPECT_EQ(root.children().front()->name(), QString::fromLatin1(name)) << kind;
    }
}

TEST(ImageCoreTables, QuarantineBucketsStartAtTwentySevenTwentyNine)
{
    EXPECT_EQ(QuarantineBucketPrimes().front(), 3u);
    EXPECT_EQ(QuarantineBucketPrimes().back(), 22458671u);
    EXPECT_EQ(QuarantineInitialBuckets(), 2729u);
}

TEST(ImageCoreTables, StartAndStopBringTheHandlesUpAndDown)
{
    ASSERT_TRUE(StartImageCore());
    EXPECT_TRUE(GetDIBFactoryHandle());
    EXPECT_TRUE(GetDirect2DManagerHandle());
    StopImageCore();
    EXPECT_FALSE(GetDIBFactoryHandle());
    EXPECT_FALSE(GetDirect2DManagerHandle());
}

class CachedVersions : public DIBTest {};

// Reports its own destruction through a flag the test owns. The destructor writes to that flag, so
// the flag has to be alive whenever the object is dropped.
struct Marker : CDIBOwnedObject {
    explicit Marker(bool* gone) : gone_(gone) {}
    ~Marker() override { *gone_ = true; }
    bool* gone_;
};

TEST_F(CachedVersions, DisplayCopyIsMadeOnceAndDroppedWhenThePictureIsSet)
{
    CDIBAndCachedVersions v;
    EXPECT_TRUE(v.GetDisplayDIB(1).IsEmpty());
    CDIBRef wide = make(8, 4, 64);
    v.SetDIB(wide, 0);
    EXPECT_EQ(v.GetDisplayDIB(0), wide) << "not wanted: the picture itself";
    CDIBRef shown = v.GetDisplayDIB(1);
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_EQ(shown->GetPixelFormat(), PF_BGRA32);
    EXPECT_EQ(v.GetDisplayDIB(1), shown);
    EXPECT_EQ(v.ConversionCount(), 1);
    // The variable shown still holds the first copy, so the inequality below can only come from a
    // second conversion, which the count of 2 confirms.
    v.SetDIB(wide, 0); // the same picture again still drops the copy
    EXPECT_NE(v.GetDisplayDIB(1), shown);
    EXPECT_EQ(v.ConversionCount(), 2);
    CDIBRef grey = make(8, 4, 16, true);
    v.SetDIB(grey, 0);
    CDIBRef g = v.GetDisplayDIB(1);
    ASSERT_FALSE(g.IsEmpty());
    EXPECT_EQ(g->GetPixelFormat(), PF_BGRA32);
    EXPECT_EQ(g->GetRow(0)[3], 255) << "grey becomes opaque BGRA";
    // 24 and 32 bits can be displayed as they are, so the very same picture comes back and no copy
    // is made.
    for (int bits : {24, 32}) {
        CDIBRef plain = make(4, 4, bits);
        v.SetDIB(plain, 0);
        EXPECT_EQ(v.GetDisplayDIB(1), plain);
    }
}

TEST_F(CachedVersions, TheOwnedObjectGoesWithAnotherPicture)
{
    CDIBAndCachedVersions v;
    CDIBRef a = make(4, 4, 24), b = make(4, 4, 24);
    v.SetDIB(a, 0);
    bool gone = false;
    v.SetOwnedObject(std::make_unique<Marker>(&gone));
    v.SetDIB(a, 0);
    EXPECT_FALSE(gone) << "the same picture keeps it";
    // A second argument of 1 drops the owned object even though the picture is unchanged.
    v.SetDIB(a, 1);
    EXPECT_TRUE(gone) << "drop set";
    gone = false;
    v.SetOwnedObject(std::make_unique<Marker>(&gone));
    v.SetDIB(b, 0);
    EXPECT_TRUE(gone);
    v.SetDIB(CDIBRef(), 0);
}

} // namespace
