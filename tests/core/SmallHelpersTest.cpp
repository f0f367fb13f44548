/*
 * Checks a codec lookup by name and a set of parsers that read the number at the start of a text
 * and ignore what follows. Both answer 0 when they find nothing.
 */
#include "core/CodecNames.h"
#include "core/LeadingNumber.h"


#include <gtest/gtest.h>
#include <clocale>
#include <cmath>

TEST(CodecNames, LooksUpWithoutRegardToCase)
{
    EXPECT_EQ(LookupCodecId(QStringLiteral("H264")), 0x2007u);
    EXPECT_EQ(LookupCodecId(QStringLiteral("h264")), 0x2007u);
    EXPECT_EQ(LookupCodecId(QStringLiteral("vorbis")), 0x1008u);
    EXPECT_EQ(LookupCodecId(QStringLiteral("GIFV")), 0x4005u);
    EXPECT_EQ(LookupCodecId(QStringLiteral("webm")), 0x300Au);
    // The start of a known name is no match.
    EXPECT_EQ(LookupCodecId(QStringLiteral("H26")), 0u);
    EXPECT_EQ(LookupCodecId(QString()), 0u);
}

TEST(LeadingNumber, ReadsLikeTheCLibraryInAnyLocale)
{
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // before the locale changes.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the test holds either way
    EXPECT_EQ(LeadingInt(u"  42abc"), 42);
    EXPECT_EQ(LeadingInt(u"-7"), -7);
    EXPECT_EQ(LeadingInt(u"+3"), 3);
    EXPECT_EQ(LeadingInt(u"abc"), 0);
    // Values out of range stop at the limits of int instead of wrapping round.
    EXPECT_EQ(LeadingInt(u"99999999999"), 2147483647);
    EXPECT_EQ(LeadingInt(u"-99999999999"), -2147483647 - 1);
    EXPECT_EQ(LeadingDouble(u" 1.5e2x"), 150.0);
    EXPECT_EQ(LeadingDouble(u"-0.25"), -0.25);
    // With a German locale the C library would take the comma as the decimal sign and read 1.5.
    // The parser must stop at it.
    EXPECT_EQ(LeadingDouble(u"1,5"), 1.0);
    EXPECT_EQ(LeadingDouble(u".5"), 0.5);
    EXPECT_EQ(LeadingDouble(u"x"), 0.0);
    EXPECT_EQ(LeadingDouble(u"--1"), 0.0);
    EXPECT_TRUE(std::isinf(LeadingDouble(u"1e999")));
    EXPECT_EQ(LeadingDouble(u"1e-999"), 0.0);
    qsizetype end = -1;
    // end receives the index of the first character not read. An end of 0 tells a text without a
    // number from a real 0.
    EXPECT_EQ(LeadingUnsigned(u"12.3", &end), 12u);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(LeadingUnsigned(u"x", &end), 0u);
    EXPECT_EQ(end, 0);
    std::setlocale(LC_ALL, saved.c_str());
}
