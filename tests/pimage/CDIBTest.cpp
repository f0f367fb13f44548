/*
 * Exercises the bitmap class, the factory that registers its images, and the block allocator
 * beneath them. Most tests get a picture from the fixture's make and read it through a counted
 * handle, CDIBRef. The factory's registry holds one further handle per image, and an entry goes
 * once only that handle is left, so the use counts here include it. Views and images laid over a
 * known block keep the block's owner registered as well. The order in which handles are dropped is
 * therefore part of what is tested.
 */
#include "ImageTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

using namespace pimage;

TEST_F(DIBTest, StrideAndPaddingFollowTheDepth)
{
    struct Case { int width, bpp, stride; bool padded; };
    // 32-bit rows are rounded up to 16 bytes, the others to 4: five 32-bit pixels need 20 bytes
    // and get 32, three 24-bit pixels need 9 and get 12. IsPadded reports only the extra bytes of
    // the 32-bit rows, which is why that 24-bit case says false.
    const Case cases[] = {{3, 32, 16, true}, {4, 32, 16, false}, {5, 32, 32, true}, {3, 24, 12, false},
                          {1, 1, 4, false}, {33, 1, 8, false}, {3, 8, 4, false}, {3, 64, 24, false}};
    for (const auto& c : cases) {
        CDIBRef d = make(c.width, 2, c.bpp);
        ASSERT_FALSE(d.IsEmpty()) << c.width << "x" << c.bpp;
        EXPECT_EQ(d->GetStride(), c.stride) << c.width << "x" << c.bpp;
        EXPECT_EQ(d->IsPadded(), c.padded) << c.width << "x" << c.bpp;
        EXPECT_EQ(d->GetImageSize(), 2 * c.stride);
        // The block itself must start on a 16-byte boundary, or the rounded stride would not keep
        // the rows aligned.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d->GetBits()) % 16, 0u);
    }
}

TEST_F(DIBTest, PixelFormatsAndCompressionCodes)
{
    CDIBRef grey8 = make(2, 2, 8);
    EXPECT_EQ(grey8->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(grey8->GetColorCount(), 256);
    EXPECT_EQ(grey8->GetColorTable()[200].rgbRed, 200);
    EXPECT_TRUE(grey8->IsGreyscale());
    // One changed entry breaks the grey ramp. The format has to follow the table as it stands now,
    // not as it was when the image was made.
    grey8->GetColorTable()[7].rgbRed = 1;
    EXPECT_EQ(grey8->GetPixelFormat(), PF_PAL8);
    EXPECT_FALSE(grey8->IsGreyscale());

    // The last argument of make asks for 16-bit grey; without it, 16 bits mean RGB555.
    EXPECT_EQ(make(2, 2, 16, true)->GetHeader()->biCompression, kCompressionGrey16);
    EXPECT_EQ(make(2, 2, 16, true)->GetPixelFormat(), PF_GREY16);
    EXPECT_EQ(make(2, 2, 16)->GetPixelFormat(), PF_RGB555);
    EXPECT_EQ(make(2, 2, 32)->GetHeader()->biCompression, kCompressionAligned32);
    EXPECT_EQ(make(2, 2, 64)->GetHeader()->biCompression, kCompressionSixteenBpc);
    EXPECT_EQ(make(2, 2, 64)->GetPixelFormat(), PF_RGBA64);
    EXPECT_EQ(make(2, 2, 24)->GetPixelFormat(), PF_BGR24);
    EXPECT_EQ(make(2, 2, 4)->GetPixelFormat(), PF_GREY4);
    EXPECT_EQ(make(2, 2, 1)->GetPixelFormat(), PF_GREY1);
    // Images of 2 and 48 bits can be made, yet have no pixel format. Code that switches on the
    // format must cope with PF_NONE.
    EXPECT_EQ(make(2, 2, 2)->GetPixelFormat(), PF_NONE);
    EXPECT_EQ(make(2, 2, 48)->GetPixelFormat(), PF_NONE);
    EXPECT_TRUE(make(2, 2, 32)->HasAlpha());
    EXPECT_TRUE(make(2, 2, 64)->IsSixteenBitsPerChannel());
    EXPECT_EQ(make(2, 2, 64)->GetChannelCount(), 4);
    EXPECT_EQ(make(2, 2, 24)->GetChannelCount(), 3);
    EXPECT_EQ(make(2, 2, 16, true)->GetChannelCount(), 1);
    EXPECT_DOUBLE_EQ(make(3, 4, 24)->GetDiagonal(), 5.0);
}

TEST_F(DIBTest, GreyRampOfFourBits)
{
    CDIBRef d = make(2, 2, 4);
    ASSERT_EQ(d->GetColorCount(), 16);
    // Sixteen levels spread over 0..255 in steps of 255 / 15 = 17.
    EXPECT_EQ(d->GetColorTable()[1].rgbGreen, 17);
    EXPECT_EQ(d->GetColorTable()[15].rgbBlue, 255);
}

TEST_F(DIBTest, RowsAndPixels)
{
    CDIBRef d = make(3, 2, 24);
    EXPECT_EQ(d->GetRow(-1), nullptr);
    EXPECT_EQ(d->GetRow(2), nullptr);
    std::uint8_t* bottom = d->GetRow(0);
    // Offset 3 is the second pixel of a 24-bit row, so this is x = 1 in the bottom row.
    bottom[3] = 10; bottom[4] = 20; bottom[5] = 30;
    std::uint8_t bgr[3];
    d->GetPixel(1, 1, bgr, nullptr, nullptr); // top-down y: row 0 is the bottom
    EXPECT_EQ(bgr[0], 10); EXPECT_EQ(bgr[1], 20); EXPECT_EQ(bgr[2], 30);
    // x = 3 is one past the right edge. The colour must be cleared, not left at the 10, 20, 30 of
    // the previous call.
    d->GetPixel(3, 0, bgr, nullptr, nullptr);
    EXPECT_EQ(bgr[0] | bgr[1] | bgr[2], 0);

    CDIBRef w = make(1, 1, 64);
    const std::uint16_t px[4] = {0x1234, 0x5678, 0x9ABC, 0xFFFF};
    std::memcpy(w->GetRow(0), px, 8);
    std::uint64_t raw = 0;
    w->GetPixel(0, 0, bgr, &raw, nullptr);
    // The image stores R, G, B, A but GetPixel returns B, G, R, taking the high byte of each: blue
    // 0x9ABC becomes 0x9A. The raw value keeps all the bits, with the first channel in the lowest
    // 16.
    EXPECT_EQ(bgr[0], 0x9A); EXPECT_EQ(bgr[1], 0x56); EXPECT_EQ(bgr[2], 0x12);
    EXPECT_EQ(raw, 0xFFFF9ABC56781234ull);

    // Nine pixels need two bytes. The leftmost pixel is the highest bit, so pixel 8 is 0x80 of the
    // second byte and pixel 7 is the lowest bit of the first.
    CDIBRef p = make(9, 1, 1);
    p->GetRow(0)[0] = 0x00; // new images are not cleared
    p->GetRow(0)[1] = 0x80; // pixel 8
    p->GetPixel(8, 0, bgr, nullptr, nullptr);
    EXPECT_EQ(bgr[0], 255);
    p->GetPixel(7, 0, bgr, nullptr, nullptr);
    EXPECT_EQ(bgr[0], 0);
}

TEST_F(DIBTest, RegistrationCountsAndRelease)
{
    CDIBRef d = make(4, 4, 32);
    EXPECT_EQ(d.UseCount(), 2); // the registry's and ours
    EXPECT_EQ(factory->RegistrationCount(), 1);
    {
        CDIBRef copy = d;
        EXPECT_EQ(d.UseCount(), 3);
    }
    EXPECT_EQ(factory->RegistrationCount(), 1);
    // This leaves only the registry's handle, which must not keep the image alive by itself.
    d.Reset();
    EXPECT_EQ(factory->RegistrationCount(), 0);
}

// Handing a picture on (copying a handle, dropping one of several) takes no
// lock, so workers that pass thumbnails around never wait for one another;
// the factory holds its lock only where the registry's handle is looked at.
// Here another thread holds it throughout.
TEST_F(DIBTest, HandlesAreCopiedAndDroppedWithoutTheFactorysLock)
{
    CDIBRef d = make(4, 4, 32);
    CDIBRef registryAndTwo = d;
    std::promise<int> counted;
    std::future<int> done = counted.get_future();
    std::thread passer;
    bool finishedWhileHeld = false;
    {
        // The mutex is recursive, so this thread could simply enter it again. Only a second thread
        // can show whether the copies need the lock.
        std::lock_guard<std::recursive_mutex> held(factory->Lock());
        passer = std::thread([&] {
            int most = 0;
            for (int i = 0; i < 1000; ++i) {
                CDIBRef copy = d;
                CDIBRef assigned;
                // Assigning to an empty handle is tried as well as copy construction, since it
                // takes another way to the count.
                assigned = copy;
                most = std::max(most, copy.UseCount());
            }
            counted.set_value(most);
        });
        // Blocked on the lock, the thread would never finish while it is held.
        finishedWhileHeld = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    // Joined only after the lock is released. If the copies did block, the worker could still
    // finish, and the test would fail instead of hanging.
    passer.join();
    EXPECT_TRUE(finishedWhileHeld);
    // The registry, d, registryAndTwo, copy and assigned make five.
    EXPECT_EQ(done.get(), 5);
    EXPECT_EQ(d.UseCount(), 3);
    // The last handles are still dropped in order: the registry lets go.
    registryAndTwo.Reset();
    EXPECT_EQ(d.UseCount(), 2);
    EXPECT_EQ(factory->RegistrationCount(), 1);
    d.Reset();
    EXPECT_EQ(factory->RegistrationCount(), 0);
}

// Only a picture whose one handle is the caller's may be changed in place.
TEST_F(DIBTest, SoleHandles)
{
    CDIBRef d = make(4, 4, 64);
    // The use count is 2 here, so the registry's own handle must be left out of the reckoning.
    EXPECT_TRUE(factory->IsSoleHandle(d));
    {
        CDIBRef copy = d;
        EXPECT_FALSE(factory->IsSoleHandle(d)) << "a second handle";
    }
    EXPECT_TRUE(factory->IsSoleHandle(d));
    {
        CDIBRef view = factory->GetDIBView(4, 1, 64, 0, nullptr, false, d, d->GetStride());
        ASSERT_FALSE(view.IsEmpty());
        EXPECT_FALSE(factory->IsSoleHandle(d)) << "a view of its rows";
        EXPECT_FALSE(factory->IsSoleHandle(view)) << "the view's rows are its parent's";
        // 8 x 2 and 4 x 4 pixels of 8 bytes are both 128 bytes, so the new image fits exactly over
        // the same block.
        CDIBRef wide = factory->GetDIB(8, 2, 64, 0, nullptr, d->GetBits());
        EXPECT_FALSE(factory->IsSoleHandle(d)) << "another image over its block";
    }
    EXPECT_TRUE(factory->IsSoleHandle(d));
    // Built without the factory, this image has no registry handle, and its count of 1 already
    // means sole.
    CDIBRef unregistered(new CDIB(4, 4, 64, 0, nullptr, nullptr, false, false, 0));
    EXPECT_TRUE(factory->IsSoleHandle(unregistered));
    CDIBRef second = unregistered;
    EXPECT_FALSE(factory->IsSoleHandle(unregistered));
    EXPECT_FALSE(factory->IsSoleHandle(CDIBRef()));
}

TEST_F(DIBTest, GetDIBOnKnownBitsMatchesGeometryNotJustBytes)
{
    CDIBRef root = make(4, 4, 32); // 64 bytes
    CDIBRef same = factory->GetDIB(4, 4, 32, 0, nullptr, root->GetBits());
    EXPECT_TRUE(same == root);

    // Same byte count, other geometry: a view of the root, never the root itself.
    CDIBRef other = factory->GetDIB(16, 1, 32, 0, nullptr, root->GetBits());
    ASSERT_FALSE(other.IsEmpty());
    EXPECT_FALSE(other == root);
    EXPECT_EQ(other->GetWidth(), 16);
    EXPECT_EQ(other->GetBits(), root->GetBits());
    EXPECT_TRUE(other->IsView());

    // A view larger than its parent's block is refused.
    EXPECT_TRUE(factory->GetDIB(64, 64, 32, 0, nullptr, root->GetBits()).IsEmpty());
}

TEST_F(DIBTest, ViewKeepsItsRootAlive)
{
    CDIBRef root = make(8, 8, 24);
    root->GetRow(7)[0] = 99;
    // The offset of seven strides makes the view's only row the root's row 7, where the 99 was
    // written.
    CDIBRef view = factory->GetDIBView(8, 1, 24, 0, nullptr, false, root, 7 * root->GetStride());
    ASSERT_FALSE(view.IsEmpty());
    root.Reset();
    EXPECT_EQ(view->GetRow(0)[0], 99); // still readable under ASan
    // The view holds the root, so both stay registered although the caller dropped the root. The
    // view's release must then take both away.
    EXPECT_EQ(factory->RegistrationCount(), 2);
    view.Reset();
    EXPECT_EQ(factory->RegistrationCount(), 0);

    CDIBRef r2 = make(8, 8, 24);
    CDIBRef v2 = factory->GetDIBView(8, 1, 24, 0, nullptr, false, r2, 0);
    // The opposite order: with the view gone first, the root is still held by its own handle until
    // the next line.
    v2.Reset();
    r2.Reset();
}

TEST_F(DIBTest, StripsForHugeSixteenBitImages)
{
    SetDIBBlockLimitForTests(8 << 20); // one 48 MB block cannot be had
    factory->SetStripsAllowed(true);
    CDIBRef d = make(2000, 3000, 64);
    CDIBRef flat = make(2000, 3000, 32); // below 48 bits: no strips, no image
    // Switched off before the first assertion, so that a failing one cannot leave strips allowed.
    factory->SetStripsAllowed(false);
    EXPECT_TRUE(flat.IsEmpty());
    ASSERT_FALSE(d.IsEmpty());
    ASSERT_TRUE(d->IsStriped());
    EXPECT_EQ(d->GetStride(), 16000);
    ASSERT_EQ(d->GetStrips().size(), 12u);
    // 262 rows of 16000 bytes are 4192000, the most that fits in 4 MiB. Eleven such strips hold
    // 2882 rows, which leaves 118 for the twelfth.
    EXPECT_EQ(d->GetStrips().front().rows, 262);
    EXPECT_EQ(d->GetStrips().back().rows, 118);
    // Row 263 is the second row of the second strip. Rows of a striped image must be reached
    // through GetRow, since one base address plus a stride does not cover them.
    EXPECT_EQ(d->GetRow(263), d->GetStrips()[1].bits + 16000);
    d->GetRow(2999)[0] = 7;

    // The block limit still stands, so the single 48 MB block is refused and the result is an
    // empty handle.
    CDIBRef contiguousFails = MakeContiguousDIB(d);
    EXPECT_TRUE(contiguousFails.IsEmpty());
    // Zero lifts the limit; now the copy can be made and must carry row 2999 over.
    SetDIBBlockLimitForTests(0);
    CDIBRef contiguous = MakeContiguousDIB(d);
    ASSERT_FALSE(contiguous.IsEmpty());
    EXPECT_FALSE(contiguous->IsStriped());
    EXPECT_EQ(contiguous->GetRow(2999)[0], 7);
    EXPECT_TRUE(MakeContiguousDIB(contiguous) == contiguous);
}

TEST_F(DIBTest, CopyIsIndependentAndKeepsFlags)
{
    for (int bpp : {8, 24, 32, 64}) {
        CDIBRef d = make(5, 3, bpp);
        d->AddUserFlags(4);
        // Fills the padding too, because the comparison below runs over the whole image size.
        std::memset(d->GetBits(), 0x5A, std::size_t(d->GetImageSize()));
        CDIBRef c = factory->CopyDIB(d);
        ASSERT_FALSE(c.IsEmpty()) << bpp;
        EXPECT_NE(c->GetBits(), d->GetBits());
        EXPECT_EQ(c->GetUserFlags(), 4);
        EXPECT_EQ(c->GetPixelFormat(), d->GetPixelFormat());
        EXPECT_EQ(std::memcmp(c->GetBits(), d->GetBits(), std::size_t(d->GetImageSize())), 0) << bpp;
    }
}

TEST_F(DIBTest, SizesOutOfRangeGiveEmptyHandles)
{
    EXPECT_TRUE(make(1 << 20, 4, 32).IsEmpty());
    EXPECT_TRUE(make(-4, 4, 32).IsEmpty());
    EXPECT_TRUE(make(100000, 100000, 64).IsEmpty()); // 80 GB: above the cap
    EXPECT_EQ(DIBStride(kMaxDIBSide + 1, 32, true), -1);
}

TEST_F(DIBTest, ReleasedLargeBlocksGoOnlyToImagesOfTheirSize)
{
    // The two sizes differ by only 64 bytes, so an allocator that matched kept blocks loosely
    // would be caught.
    const std::int64_t size = 3 << 20;
    void* first = AllocateDIBBits(size);
    ASSERT_NE(first, nullptr);
    FreeDIBBits(first);
    void* larger = AllocateDIBBits(size + 64);
    EXPECT_NE(larger, first) << "a kept block is never handed out for more bytes than it has";
    void* same = AllocateDIBBits(size);
    EXPECT_EQ(same, first) << "the next image of the size takes the kept block";
    std::memset(same, 1, std::size_t(size)); // the whole size is there
    FreeDIBBits(same);
    FreeDIBBits(larger);
}

TEST_F(DIBTest, HeaderAndBitsAreAdoptedOrMatched)
{
    std::vector<std::uint8_t> header(40, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    h->biSize = 40; h->biWidth = 4; h->biHeight = 2; h->biPlanes = 1; h->biBitCount = 24;
    // Four 24-bit pixels make a 12-byte row, and two rows need 24 bytes. The image takes this
    // block over, so the test does not free it.
    void* bits = AllocateDIBBits(24);
    CDIBRef d = factory->GetDIBFromHeaderAndBits(header, bits);
    ASSERT_FALSE(d.IsEmpty());
    EXPECT_EQ(d->GetBits(), bits);
    // The address is registered by now, so the same image must come back; a second owner would
    // free the block twice.
    CDIBRef again = factory->GetDIBFromHeaderAndBits(header, bits);
    EXPECT_TRUE(again == d);
    EXPECT_TRUE(factory->GetDIBFromHeaderAndBits(header, nullptr).IsEmpty());
}
