// Engine frames become layer pictures in place when their rows lie as an
// image's, and by a copy otherwise; either way the layer sees the same
// picture, the frame stays alive while anything reads it, and only a frame
// known to be opaque skips the premultiplication of its upload.
#include "composition/SamplePictures.h"

#include "engine/KerboVEMediaSample.h"
#include "gfx/Bitmap.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DContextWrapper.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/LoadImageAsDib.h"

#include <gtest/gtest.h>

#include <cstring>

using KerboVE::KerboVEMediaSample;
using KerboVE::KerboVERef;

namespace {

// A picture whose every byte tells its place, with the alpha given.
KerboVERef<KerboVEMediaSample> patterned(int w, int h, int bits, bool bottomUp, int alpha = 255)
{
    auto s = KerboVERef<KerboVEMediaSample>::adopt(KerboVEMediaSample::makePicture(w, h, bits, bottomUp));
    if (!s)
        return s;
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * bpp; ++x)
            s->Row(y)[x] = (bits == 32 && x % 4 == 3) ? std::uint8_t(alpha) : std::uint8_t((y * 37 + x * 11) & 0x7f);
    return s;
}

// Every pixel row of two images alike, the bottom row first in both.
void expectSamePicture(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
{
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    ASSERT_EQ(a->GetSize(), b->GetSize());
    ASSERT_EQ(a->GetBitCount(), b->GetBitCount());
    const std::size_t bytes = std::size_t(a->GetWidth()) * std::size_t(a->GetBitCount() / 8);
    for (int y = 0; y < a->GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(a->GetRow(y), b->GetRow(y), bytes), 0) << "row " << y;
}

pimage::CDIBRef copied(KerboVEMediaSample* s)
{
    pimage::CDIBRef dib;
    LoadImageAsDib(s, &dib);
    return dib;
}

// Images are made through the program's one image factory.
struct SamplePictures : ::testing::Test {
    SamplePictures() { pimage::CreateDIBFactory(); }
};

} // namespace

TEST_F(SamplePictures, ABottomUpFrameLendsItsRowsAndLivesWhileThePictureDoes)
{
    auto frame = patterned(64, 6, 32, true);
    ASSERT_TRUE(frame);
    frame->SetOpaque(true);
    const pimage::CDIBRef reference = copied(frame.get());
    pimage::CDIBRef picture = LayerPictureOfSample(frame.get());
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture->GetBits(), frame->GetBuffer());
    EXPECT_TRUE(picture->IsKnownOpaque());
    EXPECT_TRUE(frame->IsShared());
    expectSamePicture(picture, reference);

    // The upload reads the same rows: no copy, and marked opaque.
    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    gfx::BitmapPtr bitmap = wrapper->GetD2DBitmapFromDIB(picture, 1, 0, 1);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->row(0), frame->GetBuffer());
    EXPECT_TRUE(bitmap->IsKnownOpaque());

    // The engine lets go first, then the picture, then the bitmap (the
    // sanitizer build sees any read of freed rows).
    frame = KerboVERef<KerboVEMediaSample>();
    picture = pimage::CDIBRef();
    for (int y = 0; y < 6; ++y)
        ASSERT_EQ(std::memcmp(bitmap->row(y), reference->GetRow(y), 64 * 4), 0) << "row " << y;
    bitmap.reset();
}

TEST_F(SamplePictures, FramesThatCannotLendTheirRowsAreCopiedAsTheyShow)
{
    struct Case {
        const char* what;
        int width, bits;
        bool bottomUp;
    };
    const Case cases[] = {
        {"top-down", 64, 32, false},
        {"24-bit", 64, 24, true},
        {"rows padded in an image but packed in the frame", 3, 32, true},
        {"grey colour, lent and then widened", 10, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = patterned(c.width, 5, c.bits, c.bottomUp);
        ASSERT_TRUE(frame);
        const pimage::CDIBRef picture = LayerPictureOfSample(frame.get());
        ASSERT_FALSE(picture.IsEmpty());
        EXPECT_NE(picture->GetBits(), frame->GetBuffer());
        EXPECT_FALSE(frame->IsShared());
        pimage::CDIBRef reference = copied(frame.get());
        if (reference->GetBitCount() != 32 && reference->GetBitCount() != 64)
            reference = pimage::ConvertDIBToNearestFormat(reference);
        expectSamePicture(picture, reference);
    }
}

TEST_F(SamplePictures, OnlyAFrameKnownOpaqueSkipsThePremultiplication)
{
    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    // Half-covered pixels of a frame nobody vouched for: the upload is
    // premultiplied, into a bitmap of its own.
    auto translucent = patterned(32, 2, 32, true, 128);
    const pimage::CDIBRef picture = LayerPictureOfSample(translucent.get());
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_FALSE(picture->IsKnownOpaque());
    const gfx::BitmapPtr bitmap = wrapper->GetD2DBitmapFromDIB(picture, 0, 0, 1);
    ASSERT_TRUE(bitmap);
    EXPECT_NE(bitmap->row(0), translucent->GetBuffer());
    EXPECT_FALSE(bitmap->IsKnownOpaque());
    const std::uint8_t* in = translucent->Row(1);
    const std::uint8_t* out = bitmap->row(1);
    for (int x = 0; x < 32 * 4; ++x)
        ASSERT_NEAR(out[x], x % 4 == 3 ? 128 : (in[x] * 128 + 127) / 255, 1) << "byte " << x;
}

// A picture nobody vouched for is scanned once, at its upload, and the
// bitmap carries the answer.
TEST_F(SamplePictures, AnUploadScannedOpaqueIsMarkedSo)
{
    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    for (int alpha : {255, 254}) {
        auto frame = patterned(16, 4, 32, false, alpha);
        const pimage::CDIBRef picture = LayerPictureOfSample(frame.get());
        ASSERT_FALSE(picture.IsEmpty());
        ASSERT_FALSE(picture->IsBorrowed());
        for (int pooled : {0, 1}) {
            const gfx::BitmapPtr bitmap = wrapper->GetD2DBitmapFromDIB(picture, pooled, 0, 1);
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(bitmap->IsKnownOpaque(), alpha == 255) << alpha << " pooled " << pooled;
        }
    }
}

TEST_F(SamplePictures, AGreyMaskFrameIsLentAsAGreyPicture)
{
    auto mask = patterned(12, 3, 8, true);
    ASSERT_TRUE(mask);
    const pimage::CDIBRef picture = LayerMaskOfSample(mask.get());
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture->GetPixelFormat(), pimage::PF_GREY8);
    EXPECT_EQ(picture->GetBits(), mask->GetBuffer());
    expectSamePicture(picture, copied(mask.get()));
    EXPECT_TRUE(LayerMaskOfSample(nullptr).IsEmpty());
    EXPECT_TRUE(LayerPictureOfSample(nullptr).IsEmpty());
}
