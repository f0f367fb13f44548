// Pictures scaled by the video scaler, whatever memory follows them.
#include "engine/PictureScaling.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace KerboVE;

namespace {

// A picture whose last byte is the last of its mapping, an unreadable page
// right after it: a read past the picture ends the program.
class GuardedPicture {
public:
    explicit GuardedPicture(std::size_t bytes)
    {
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        mapped_ = (bytes + page - 1) / page * page + page;
        void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        base_ = static_cast<std::uint8_t*>(p);
        ::mprotect(base_ + mapped_ - page, page, PROT_NONE);
        data_ = base_ + mapped_ - page - bytes;
        std::memset(data_, 0x80, bytes);
    }
    ~GuardedPicture()
    {
        if (base_)
            ::munmap(base_, mapped_);
    }
    std::uint8_t* data() const { return data_; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t mapped_ = 0;
};

} // namespace

// Every layout a picture file decodes to, top-down and bottom-up, with its
// rows packed so the row at the highest address ends the mapping.
TEST(PictureScaling, TheRowAtTheEndOfItsMemoryIsReadNoFurther)
{
    const struct {
        PictureRowLayout layout;
        int bytesPerPixel;
    } layouts[] = {{PictureRowLayout::Bgr24, 3},  {PictureRowLayout::Bgra32, 4}, {PictureRowLayout::Grey8, 1},
                   {PictureRowLayout::Grey16, 2}, {PictureRowLayout::Rgba64, 8}};
    for (const auto& l : layouts)
        for (const bool bottomUp : {false, true})
            for (const int width : {2560, 1001, 33}) {
                SCOPED_TRACE(testing::Message() << int(l.layout) << (bottomUp ? " bottom-up " : " ") << width);
                const int height = 40;
                const std::size_t rowBytes = std::size_t(width) * l.bytesPerPixel;
                GuardedPicture picture(rowBytes * height);
                ASSERT_TRUE(picture.data());
                PictureRows rows;
                rows.width = width;
                rows.height = height;
                rows.layout = l.layout;
                rows.stride = bottomUp ? -std::ptrdiff_t(rowBytes) : std::ptrdiff_t(rowBytes);
                rows.rows = bottomUp ? picture.data() + rowBytes * (height - 1) : picture.data();
                const int w = width / 2 + 1, h = height / 2;
                std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
                ASSERT_TRUE(scalePictureToBgra(rows, out.data(), w * 4, w, h));
                // A flat grey stays flat grey to the last row.
                const std::uint8_t* lastRow = out.data() + std::size_t(h - 1) * w * 4;
                EXPECT_NEAR(lastRow[0], out[0], 2);
                EXPECT_NEAR(lastRow[4 * (w - 1)], out[0], 2);
            }
}
