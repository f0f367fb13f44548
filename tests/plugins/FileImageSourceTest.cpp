#include "plugins/ImageSource.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> pattern(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t v = 12345;
    for (std::uint8_t& b : bytes) {
        v = v * 1103515245u + 12345u;
        b = std::uint8_t(v >> 23);
    }
    return bytes;
}

bool writeFile(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    // An empty vector's data() may be null, which fwrite must not get.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A file (small, or large enough to be read in many pieces) is read whole or
// from an offset for a count, byte for byte, opened again after a close and
// from the beginning again; what lies past its end is not there.
TEST(FileImageSource, ReadsEveryByteOfTheAskedRange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::size_t large = (std::size_t(21) << 20) + 4097;
    struct Case {
        std::size_t fileBytes;
        std::uint64_t offset, count;
        std::size_t expected;
    };
    const Case cases[] = {
        {10, 0, 0, 10},
        {10, 3, 0, 7},
        {10, 3, 4, 4},
        {10, 3, 100, 7},
        {large, 0, 0, large},
        {large, 5, 0, large - 5},
        {large, (std::uint64_t(9) << 20) + 1, std::uint64_t(7) << 20, std::size_t(7) << 20},
        {large, 1000, std::uint64_t(64) << 20, large - 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileBytes << " bytes from " << c.offset << " for " << c.count);
        const std::vector<std::uint8_t> bytes = pattern(c.fileBytes);
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        ASSERT_TRUE(writeFile(path, bytes));
        FileImageSource source(path, c.offset, c.count);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(source.Open());
            ASSERT_EQ(source.Size(), c.expected);
            EXPECT_EQ(std::memcmp(source.Data(), bytes.data() + c.offset, c.expected), 0);
            source.Close();
            EXPECT_EQ(source.Data(), nullptr);
        }
    }
    // Nothing to read: past the end, an empty file, no file.
    const QString path = dir.filePath(QStringLiteral("g.bin"));
    ASSERT_TRUE(writeFile(path, pattern(10)));
    EXPECT_FALSE(FileImageSource(path, 10, 0).Open());
    ASSERT_TRUE(writeFile(path, {}));
    EXPECT_FALSE(FileImageSource(path, 0, 0).Open());
    EXPECT_FALSE(FileImageSource(dir.filePath(QStringLiteral("none")), 0, 0).Open());
}

// A file that changed between two opens is read afresh.
TEST(FileImageSource, AReopenReadsTheFileAsItIsNow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    std::vector<std::uint8_t> bytes = pattern(std::size_t(9) << 20);
    ASSERT_TRUE(writeFile(path, bytes));
    FileImageSource source(path, 0, 0);
    ASSERT_TRUE(source.Open());
    source.Close();
    for (std::size_t i = 0; i < bytes.size(); i += 4093)
        bytes[i] ^= 0x5A;
    ASSERT_TRUE(writeFile(path, bytes));
    ASSERT_TRUE(source.Open());
    ASSERT_EQ(source.Size(), bytes.size());
    EXPECT_EQ(std::memcmp(source.Data(), bytes.data(), bytes.size()), 0);
}

} // namespace
