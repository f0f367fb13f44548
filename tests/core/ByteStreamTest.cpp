/*
 * Exercises a byte buffer that grows while being written and is then read back through a second
 * stream made over the written bytes. Reads must follow the order of the writes, since the bytes
 * carry no type tags. Failed reads report failure and leave the position where it was.
 */
#include "core/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteStream, GrowsAsTheWritesNeed)
{
    ByteStream s;
    s.Init(0);
    EXPECT_EQ(s.capacity(), 1u);
    const char five[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(s.Write(five, 5));
    EXPECT_EQ(s.capacity(), 6u) << "max(2, 1 + 5)";

    // Growth starts from the capacity, not from the bytes used: with 6 of 8 used, ten more need
    // 16, but max(16, 8 + 10) gives 18.
    ByteStream t;
    t.Init(8);
    ASSERT_TRUE(t.Write(five, 5));
    ASSERT_TRUE(t.Write(five, 1));
    const char ten[10] = {};
    ASSERT_TRUE(t.Write(ten, 10));
    EXPECT_EQ(t.capacity(), 18u);
    EXPECT_EQ(t.Written().size(), 16u);
    EXPECT_EQ(t.Written()[4], 5);
}

TEST(ByteStream, StringsAndListsRoundTrip)
{
    ByteStream w;
    w.Init(1024);
    w.WriteString("");
    w.WriteString("JPEG decoder");
    w.WriteStringList({"jpg", "jpeg", "jpe"});
    // A number right after the list shows that the list reader stops just behind its closing NUL:
    // 4 + 5 + 4 bytes of names and 1 to end the list.
    const std::uint32_t count = 7;
    w.Write(&count, sizeof count);
    const auto bytes = w.Written();
    EXPECT_EQ(bytes[0], 0) << "an empty string is one NUL";

    ByteStream r = ByteStream::ForReading(bytes.data(), bytes.size());
    EXPECT_EQ(r.ReadString(), std::string());
    EXPECT_EQ(r.position(), 1u);
    EXPECT_EQ(r.ReadString(), std::string("JPEG decoder"));
    std::vector<std::uint8_t> raw;
    EXPECT_EQ(r.ReadStringList(&raw), (std::vector<std::string>{"jpg", "jpeg", "jpe"}));
    EXPECT_EQ(raw.size(), 4u + 5u + 4u + 1u);
    std::uint32_t back = 0;
    ASSERT_TRUE(r.Read(&back, sizeof back));
    EXPECT_EQ(back, 7u);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteStream, TruncatedInputIsNeverReadPastItsEnd)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool listOk;
        std::size_t listBytes;
    };
    // A list ends with an empty string, so {0} is a valid empty list, while "a", "b" without the
    // extra NUL is refused although both names are complete.
    const Case cases[] = {
        {{'a', 0, 'b', 0, 0}, true, 5},
        {{'a', 0, 'b', 0}, false, 0},
        {{'a', 0, 'b'}, false, 0},
        {{0}, true, 1},
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        ByteStream r = ByteStream::ForReading(c.bytes.data(), c.bytes.size());
        std::vector<std::uint8_t> raw;
        const auto list = r.ReadStringList(&raw);
        EXPECT_EQ(list.has_value(), c.listOk) << c.bytes.size();
        if (c.listOk) {
            EXPECT_EQ(raw.size(), c.listBytes);
            EXPECT_EQ(r.position(), c.listBytes);
        } else {
            EXPECT_EQ(r.position(), 0u) << "a failed read leaves the position";
        }
    }
    const std::uint8_t three[3] = {'x', 'y', 'z'};
    ByteStream r = ByteStream::ForReading(three, 3);
    std::uint32_t v = 0;
    EXPECT_FALSE(r.Read(&v, 4));
    EXPECT_FALSE(r.Skip(4));
    EXPECT_EQ(r.position(), 0u);
    EXPECT_FALSE(r.ReadString().has_value()) << "no NUL left";
    EXPECT_TRUE(r.Skip(3));
    EXPECT_FALSE(r.Read(&v, 1));
}
