/*
 * Checks that numbers turn into text and back without loss or a decimal comma under another C
 * locale, and that text which is not wholly a number is refused.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>
#include <clocale>

TEST(NumberText, RoundTripsWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string the pointer refers to.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the test holds either way
    for (double v : {0.0, 1.5, -2.25, 29.97, 1e-7, 123456789.125}) {
        double back = 0;
        const QString text = platform::formatNumber(v);
        EXPECT_FALSE(text.contains(u',')) << text.toStdString();
        ASSERT_TRUE(platform::parseNumber(text, &back)) << text.toStdString();
        // Exact equality: the text must carry enough digits to restore the same double.
        EXPECT_EQ(back, v);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberText, RejectsPartialAndForeignText)
{
    double d = 7;
    std::int64_t i = 7;
    EXPECT_FALSE(platform::parseNumber(u"1,5", &d));
    EXPECT_FALSE(platform::parseNumber(u"", &d));
    EXPECT_FALSE(platform::parseNumber(u"12abc", &i));
    EXPECT_FALSE(platform::parseNumber(u"nan", &d));
    EXPECT_EQ(d, 7);
    EXPECT_TRUE(platform::parseNumber(u" +42 ", &i));
    EXPECT_EQ(i, 42);
}
