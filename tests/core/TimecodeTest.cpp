#include "core/Timecode.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

struct FormatCase {
    double seconds;
    double fps;
    const char* text;
};

const FormatCase kFormats[] = {
    {3661.5, 30, "1:01:01;15"},
    {0, 25, "0:00:00;00"},
    {36000, 30, "10:00:00;00"},
    {0.5, 30, "0:00:00;15"},
    {3725.1, 30, "1:02:05;03"},
    {59.999, 29.97, "0:00:59;29"},
    {3600.5, 25, "1:00:00;12"},
    // A hair below a whole second carries into the seconds instead of
    // showing the frame rate in the frame field.
    {0.9999, 30, "0:00:01;00"},
    {59.9999, 60, "0:01:00;00"},
    {0.99999, 25, "0:00:01;00"},
    // Without a frame rate, or with a time that is no time, nothing is
    // divided and nothing undefined is shown.
    {1.5, 0, "0:00:01;00"},
    {1.5, -30, "0:00:01;00"},
    {1.5, std::numeric_limits<double>::quiet_NaN(), "0:00:01;00"},
    {-2.5, 30, "0:00:00;00"},
    {std::numeric_limits<double>::quiet_NaN(), 30, "0:00:00;00"},
};

} // namespace

TEST(Timecode, FormatsAtCommonRatesAndOddInput)
{
    for (const auto& c : kFormats)
        EXPECT_EQ(FormatTimecode(c.seconds, c.fps).toStdString(), c.text) << c.seconds << " @ " << c.fps;
    // Huge times saturate instead of overflowing the seconds.
    EXPECT_FALSE(FormatTimecode(std::numeric_limits<double>::infinity(), 30).isEmpty());
    EXPECT_FALSE(FormatTimecode(1e300, 1e300).contains(u'-'));
}

TEST(Timecode, TextRoundTripsAtCommonRates)
{
    for (double fps : {23.976, 25.0, 29.97, 30.0, 60.0}) {
        const int lastFrame = int(std::ceil(fps)) - 1;
        for (int h : {0, 1, 9})
            for (int m : {0, 7, 59})
                for (int s : {0, 1, 30, 59})
                    for (int f : {0, 1, lastFrame / 2, lastFrame}) {
                        const QString text = QStringLiteral("%1:%2:%3;%4")
                                                 .arg(h)
                                                 .arg(m, 2, 10, QLatin1Char('0'))
                                                 .arg(s, 2, 10, QLatin1Char('0'))
                                                 .arg(f, 2, 10, QLatin1Char('0'));
                        double seconds = -1;
                        ASSERT_TRUE(ParseTimecode(text, fps, &seconds)) << text.toStdString();
                        EXPECT_EQ(FormatTimecode(seconds, fps), text) << fps;
                    }
    }
}

TEST(Timecode, TimesRoundTripToTheirFrame)
{
    for (double fps : {23.976, 25.0, 29.97, 30.0, 60.0}) {
        for (int frame = 0; frame < 5000; frame += 37) {
            const double t = frame / fps;
            double back = -1;
            ASSERT_TRUE(ParseTimecode(FormatTimecode(t, fps), fps, &back));
            // Frames are counted from each whole second, so at fractional
            // rates the time read back lies within one frame below (or a
            // hundredth of a frame above, where the display rounds up).
            EXPECT_LE(back, t + 0.011 / fps) << fps << " frame " << frame;
            EXPECT_GT(back, t - 1.0 / fps - 1e-6) << fps << " frame " << frame;
        }
    }
}

TEST(Timecode, ParsesLooselyTypedText)
{
    struct ParseCase {
        const char16_t* text;
        double seconds;
    };
    const double fps = 30;
    const ParseCase cases[] = {
        {u"90", 3.0},
        {u"5", 5 / 30.0},
        {u"123", 1 + 23 / 30.0},
        {u"10203", 62 + 3 / 30.0},
        {u"12345678", 12 * 3600 + 34 * 60 + 56 + 78 / 30.0},
        {u"1234", 12 + 34 / 30.0},
        {u"123456789", 21600},
        {u"1:30", 2.0},
        {u"0:00:00;45", 1.5},
        {u"2.5.10", 2 * 60 + 5 + 10 / 30.0},
        {u" 1 h 2 m 3 s 4 f", 3600 + 120 + 3 + 4 / 30.0},
        {u"10:00:00;00", 36000},
    };
    for (const auto& c : cases) {
        double seconds = -1;
        ASSERT_TRUE(ParseTimecode(QString::fromUtf16(c.text), fps, &seconds))
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_NEAR(seconds, c.seconds, 1e-9) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(Timecode, RefusesTextWithoutUsableDigitsOrRate)
{
    double seconds = 7;
    EXPECT_FALSE(ParseTimecode(QStringLiteral("abc"), 30, &seconds));
    EXPECT_FALSE(ParseTimecode(QString(), 30, &seconds));
    EXPECT_FALSE(ParseTimecode(QStringLiteral("1:2:3:4:5"), 30, &seconds));
    EXPECT_FALSE(ParseTimecode(QStringLiteral("0:00:01;00"), 0, &seconds));
    EXPECT_FALSE(ParseTimecode(QStringLiteral("15"), std::numeric_limits<double>::quiet_NaN(), &seconds));
    EXPECT_FALSE(ParseTimecode(QString(400, u'9') + QStringLiteral(":1"), 30, &seconds)); // grows to infinity
    EXPECT_EQ(seconds, 7);
}
