/*
 * Checks the text made for file sizes and the grouping of digits in exact byte counts.
 */
#include "core/FileSizeText.h"

#include <gtest/gtest.h>

TEST(FileSizeText, FormatsUnitsAndExactBytes)
{
    struct Case {
        std::uint64_t size;
        bool withBytes;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is still below 1 MB, so 1023.999 KB prints as
    // 1024.00 KB. Below 1 KB the exact count is not repeated, and GB is the largest unit, even for
    // 2^64 - 1.
    const Case cases[] = {
        {0, true, "0 bytes"},
        {512, false, "512 bytes"},
        {1023, true, "1023 bytes"},
        {1024, true, "1.00 KB (1,024 bytes)"},
        {1536, false, "1.50 KB"},
        {1048575, false, "1024.00 KB"},
        {1048576, true, "1.00 MB (1,048,576 bytes)"},
        {1073741824, false, "1.00 GB"},
        {5000000000ull, true, "4.66 GB (5,000,000,000 bytes)"},
        {999999999999ull, true, "931.32 GB (999,999,999,999 bytes)"},
        // From thirteen digits on the exact count has no separators.
        {1000000000000ull, true, "931.32 GB (1000000000000 bytes)"},
        {18446744073709551615ull, true, "17179869184.00 GB (18446744073709551615 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.size, c.withBytes).toStdString(), c.text) << c.size;
}

TEST(FileSizeText, GroupsEveryThreeDigits)
{
    // Groups are counted from the right, so 1234567 starts with a single digit and 999 gets no
    // comma.
    EXPECT_EQ(GroupThousands(0), u"0");
    EXPECT_EQ(GroupThousands(999), u"999");
    EXPECT_EQ(GroupThousands(1000), u"1,000");
    EXPECT_EQ(GroupThousands(1234567), u"1,234,567");
    EXPECT_EQ(GroupThousands(123456789012ull), u"123,456,789,012");
}
