#include "gfx/Parallel.h"
#include "media/MediaPictures.h"
#include "pimage/CDIBFactory.h"
#include "plugins/LoadImageAsDib.h"
#include "uicontrols/CColorWnd.h"
#include <QSize>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kUntouched = 0x5A5A5A5Au;
constexpr int kThreadCounts[] = {1, 2, 3, 16};

// A field of `width` × `height` in rows of `stride` bytes, every byte first
// set to a marker so that unwritten bytes show.
std::vector<std::uint32_t> fill(int width, int height, int strideWords, double hue, int threads)
{
    std::vector<std::uint32_t> field(std::size_t(std::max(1, strideWords * std::max(1, height))), kUntouched);
    FillSaturationValueField(field.data(), strideWords * 4, width, height, hue, threads);
    return field;
}

std::uint32_t bgra(int b, int g, int r)
{
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

struct RestoreWorkers {
    ~RestoreWorkers() { gfx::setWorkerCount(0); }
};

} // namespace

// The picker's field at its corners and edges, for several hues, with the
// bytes it must not touch (the padding of a wide stride) left alone.
TEST(SaturationValueField, CornersEdgesAndPadding)
{
    // The top-left pixel is white whatever the hue.
    for (double hue : {0.0, 120.0, 240.0, 359.5, 360.0})
        EXPECT_EQ(fill(10, 10, 10, hue, 0)[0], 0xFFFFFFFFu) << hue;

    // Hue 0 at width 100: the right column has s = 0.99, so red 255 and
    // green and blue 3; the bottom row at height 100 has v = 0.01.
    const int w = 100, h = 100, stride = 104;
    const std::vector<std::uint32_t> red = fill(w, h, stride, 0.0, 0);
    EXPECT_EQ(red[w - 1], bgra(3, 3, 255));
    for (int j = 0; j < w; ++j) {
        const std::uint32_t px = red[std::size_t((h - 1) * stride + j)];
        EXPECT_LE(px >> 16 & 0xFF, 3u) << j;
        EXPECT_LE(px >> 8 & 0xFF, 3u) << j;
        EXPECT_LE(px & 0xFF, 3u) << j;
        EXPECT_EQ(px >> 24, 0xFFu) << j;
    }
    // No pixel reaches saturation 1 or value 0, and every row's padding is
    // as it was.
    for (int i = 0; i < h; ++i)
        for (int j = w; j < stride; ++j)
            ASSERT_EQ(red[std::size_t(i * stride + j)], kUntouched) << i << "," << j;

    // Hue 360 is hue 0.
    EXPECT_EQ(fill(w, h, stride, 360.0, 0), red);

    // An empty field writes nothing.
    for (auto [fw, fh] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
        const std::vector<std::uint32_t> none = fill(fw, fh, 8, 30.0, 0);
        for (std::uint32_t px : none)
            EXPECT_EQ(px, kUntouched) << fw << "x" << fh;
    }
}

// A bottom-up bitmap reports a negative stride from its top row: the field
// then lands upside down in memory, the same pixels row for row.
TEST(SaturationValueField, NegativeStrideWalksUpwards)
{
    const int w = 7, h = 5;
    const std::vector<std::uint32_t> down = fill(w, h, w, 200.0, 0);
    std::vector<std::uint32_t> up(std::size_t(w * h), kUntouched);
    FillSaturationValueField(up.data() + (h - 1) * w, -w * 4, w, h, 200.0, 0);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            EXPECT_EQ(up[std::size_t((h - 1 - i) * w + j)], down[std::size_t(i * w + j)]) << i << "," << j;
}

// The same field on one, two, three and sixteen threads, also for fields
// with fewer rows than threads.
TEST(SaturationValueField, TheSameOnAnyThreadCount)
{
    for (auto [w, h] : {std::pair{61, 47}, std::pair{9, 2}, std::pair{1, 1}}) {
        const std::vector<std::uint32_t> one = fill(w, h, w + 3, 77.0, 1);
        for (int threads : kThreadCounts)
            EXPECT_EQ(fill(w, h, w + 3, 77.0, threads), one) << w << "x" << h << " on " << threads;
    }
}

// The copy of an engine picture's rows into an image: only the byte count
// of each row, the rest of a wider image row untouched; nothing for a count
// of 0; zeros for a missing picture; a negative pitch walks the picture
// upwards; and the same on any number of row workers, for a small picture
// (copied on the calling thread) and one large enough for the workers.
TEST(CopyFrameRowsToImage, RowsBytesAndThreadCounts)
{
    pimage::CreateDIBFactory();
    RestoreWorkers restore;
    for (const QSize size : {QSize(6, 37), QSize(512, 520)}) {
        SCOPED_TRACE(size.width());
        const int w = size.width(), h = size.height();
        // Picture row r, byte k holds r * 3 + k (mod 256).
        auto picture = [&](int pitch) {
            std::vector<std::uint8_t> bytes(std::size_t(pitch) * h);
            for (int r = 0; r < h; ++r)
                for (int k = 0; k < pitch; ++k)
                    bytes[std::size_t(r * pitch + k)] = std::uint8_t(r * 3 + k);
            return bytes;
        };
        auto image = [&] {
            pimage::CDIBRef dib = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 32);
            for (int r = 0; r < h; ++r)
                std::memset(dib->GetRow(r), 0x5A, std::size_t(dib->GetStride()));
            return dib;
        };
        auto rowsOf = [&](const pimage::CDIBRef& dib) {
            std::vector<std::uint8_t> all;
            for (int r = 0; r < h; ++r)
                all.insert(all.end(), dib->GetRow(r), dib->GetRow(r) + dib->GetStride());
            return all;
        };
        const int stride = image()->GetStride();
        struct Case {
            const char* name;
            int pitch;     // of the picture
            int bytes;     // copied per row
            bool upwards;  // walk from the last row with a negative pitch
            bool missing;  // no picture at all
        };
        const Case cases[] = {
            {"pitch above the stride", stride + 8, stride, false, false},
            {"pitch below the stride", w * 4 - 4, w * 4 - 4, false, false},
            {"no bytes", stride, 0, false, false},
            {"upwards", stride, stride, true, false},
            {"missing picture", stride, stride, false, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<std::uint8_t> source = picture(c.pitch);
            const std::uint8_t* first = c.missing ? nullptr
                                      : c.upwards ? source.data() + std::size_t(c.pitch) * (h - 1)
                                                  : source.data();
            std::vector<std::uint8_t> reference;
            for (int threads : kThreadCounts) {
                gfx::setWorkerCount(threads);
                const pimage::CDIBRef dib = image();
                CopyFrameRowsToImage(c.bytes, dib, first, c.upwards ? -c.pitch : c.pitch);
                if (threads == 1) {
                    reference = rowsOf(dib);
                    for (int r = 0; r < h; ++r) {
                        const int from = c.upwards ? h - 1 - r : r;
                        for (int k = 0; k < stride; ++k) {
                            const int expected = k >= c.bytes ? 0x5A : c.missing ? 0 : std::uint8_t(from * 3 + k);
                            ASSERT_EQ(dib->GetRow(r)[k], expected) << "row " << r << " byte " << k;
                        }
                    }
                } else {
                    EXPECT_EQ(rowsOf(dib), reference) << threads << " workers";
                }
            }
        }
    }
}

// The media bin's frame copy goes through that loop: a top-down frame and
// a bottom-up one become the same image, the picture's top at the image's
// last row, whatever padding the frame's rows carry.
TEST(CopyFrameRowsToImage, TheMediaFrameCopyKeepsRowOrder)
{
    pimage::CreateDIBFactory();
    const int w = 4, h = 9, stride = w * 4 + 12;
    std::vector<std::uint8_t> topDown(std::size_t(stride) * h, 0xEE), bottomUp(std::size_t(stride) * h, 0xEE);
    for (int row = 0; row < h; ++row) { // picture row, 0 the top
        std::memset(topDown.data() + row * stride, 10 + row, std::size_t(w) * 4);
        std::memset(bottomUp.data() + (h - 1 - row) * stride, 10 + row, std::size_t(w) * 4);
    }
    const pimage::CDIBRef a = MediaPictures::FromFrame(topDown.data(), w, h, stride, 32, false);
    const pimage::CDIBRef b = MediaPictures::FromFrame(bottomUp.data(), w, h, stride, 32, true);
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < w * 4; ++k) {
            ASSERT_EQ(a->GetRow(r)[k], 10 + h - 1 - r) << r << "," << k;
            ASSERT_EQ(b->GetRow(r)[k], 10 + h - 1 - r) << r << "," << k;
        }
}
