/*
 * Checks that an airbrush stroke written by ToString reads back through FromString with the same
 * values, and fixes what the reader makes of damaged text. The text is a point count, that many
 * x,y pairs and a fixed run of values, or the single word Invert. Reading appends points but
 * overwrites values, so tests use a fresh object unless they check exactly that. The last test
 * switches the process locale to show that the text form does not depend on it.
 */
#include "pimage/CAirbrushInstructions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using pimage::CAirbrushInstructions;
using Point = CAirbrushInstructions::Point;

TEST(AirbrushInstructions, Defaults)
{
    const CAirbrushInstructions a;
    EXPECT_EQ(a.GetName(), u"Airbrush");
    EXPECT_EQ(a.GetDisplayName(), u"Airbrush");
    EXPECT_EQ(a.BlendMode, 0);
    EXPECT_TRUE(a.Points.empty());
    EXPECT_EQ(a.Value1, 1.0f);
    // The default matters to the reader tests: Value5 and Value6 read as 0 when the text ends
    // early, while Value9 to Value11 come out as 100, 4 and 30.
    EXPECT_EQ(a.Value5, 15);
    EXPECT_EQ(a.Value6, 3);
    EXPECT_EQ(a.Value9, 100);
    EXPECT_EQ(a.Value10, 4);
    EXPECT_EQ(a.Value11, 30);
    EXPECT_EQ(a.Invert, 0);
    // The base class has no text form: it writes nothing and refuses what it is given.
    EXPECT_TRUE(pimage::DrawingInstruction().ToString().isEmpty());
    EXPECT_FALSE(pimage::DrawingInstruction().FromString(QStringLiteral("1, 2,3")));
}

TEST(AirbrushInstructions, TextFormAndRoundTrip)
{
    CAirbrushInstructions a;
    a.Points.push_back({2, 3});
    // The order is count, x,y, Value1 to Value4, BlendMode, Value5, Value6, then Value8 to
    // Value11. Value7 is left out, so the 0 after "15, 3" is Value8.
    EXPECT_EQ(a.ToString(), u"1, 2.000000000000,3.000000000000, 1.000000000000, 0.000000000000, 0, 0, 0, 15, 3, 0,100,4,30");

    CAirbrushInstructions b;
    // The points mix a fraction with no exact binary form, a very small number and a large one.
    // Twelve decimals still leave enough digits of 1e-7 to read back the same float.
    b.Points = {{0.1f, -1234.5678f}, {1e-7f, 3.0e6f}, {0, 0}};
    b.Value1 = 0.3f;
    b.Value2 = -2.5f;
    // Above 2147483647, so reading it as a signed 32-bit number would lose it.
    b.Value3 = 4000000000u;
    b.Value4 = -9;
    // The highest blend mode the reader accepts; 25 is refused below.
    b.BlendMode = 24;
    b.Value5 = 7;
    b.Value6 = -1;
    b.Value7 = 55;
    b.Value8 = 8;
    b.Value9 = 9;
    b.Value10 = 10;
    b.Value11 = 11;
    const QString text = b.ToString();
    CAirbrushInstructions c;
    ASSERT_TRUE(c.FromString(text)) << text.toStdString();
    EXPECT_EQ(c.Points, b.Points);
    EXPECT_EQ(c.Value1, b.Value1);
    EXPECT_EQ(c.Value2, b.Value2);
    EXPECT_EQ(c.Value3, b.Value3);
    EXPECT_EQ(c.Value4, b.Value4);
    EXPECT_EQ(c.BlendMode, b.BlendMode);
    EXPECT_EQ(c.Value5, b.Value5);
    EXPECT_EQ(c.Value6, b.Value6);
    EXPECT_EQ(c.Value7, 0); // not part of the text
    EXPECT_EQ(c.Value8, b.Value8);
    EXPECT_EQ(c.Value9, b.Value9);
    EXPECT_EQ(c.Value10, b.Value10);
    EXPECT_EQ(c.Value11, b.Value11);
    EXPECT_EQ(c.ToString(), text);

    // Reading again appends; a clone is a deep, equal copy.
    ASSERT_TRUE(c.FromString(text));
    // Three points were there and three more were read. A caller that wants to replace the points
    // must clear them first.
    EXPECT_EQ(c.Points.size(), 6u);
    b.Value7 = 55;
    b.Invert = 0;
    auto clone = std::dynamic_pointer_cast<CAirbrushInstructions>(b.Clone());
    ASSERT_TRUE(clone);
    // The text form drops Value7, so a clone made by way of the text would fail here.
    EXPECT_EQ(clone->Value7, 55);
    EXPECT_EQ(clone->ToString(), text);
    clone->Points.clear();
    EXPECT_EQ(b.Points.size(), 3u);
}

TEST(AirbrushInstructions, Invert)
{
    CAirbrushInstructions a;
    a.Points.push_back({1, 1});
    a.Invert = 1;
    // The word replaces the whole text, so the point held by the object is not written.
    EXPECT_EQ(a.ToString(), u"Invert");

    CAirbrushInstructions b;
    b.Points.push_back({5, 6});
    ASSERT_TRUE(b.FromString(QStringLiteral("Invert")));
    EXPECT_EQ(b.Invert, 1);
    // Reading the word clears Value5 from its default of 15 but leaves existing points in place.
    EXPECT_EQ(b.Value5, 0);
    EXPECT_EQ(b.Points.size(), 1u);

    // Only the exact word: otherwise a point list of no points.
    for (const char* t : {"invert", "Invert ", " Invert"}) {
        CAirbrushInstructions c;
        ASSERT_TRUE(c.FromString(QString::fromUtf8(t))) << t;
        EXPECT_EQ(c.Invert, 0) << t;
        EXPECT_TRUE(c.Points.empty()) << t;
        // The word is taken as a count of 0 and the text then ends, so the first values read as 0
        // while Value9 and Value11 come out at their defaults.
        EXPECT_EQ(c.Value1, 0.0f) << t;
        EXPECT_EQ(c.Value5, 0) << t;
        EXPECT_EQ(c.Value9, 100) << t;
        EXPECT_EQ(c.Value11, 30) << t;
    }
}

// Damaged and hostile texts: what is read, and that a promised count never
// costs more than the text holds.
struct DamagedCase {
    const char* text;
    bool ok;
    size_t points;
    // Compared only when points were read.
    float lastY;
    int blendMode;
    // Compared only when the text is accepted.
    int value9;
};
// For "-5, 1,2, 3,4, 6" no points are read, so 1 to 4 go to Value1 to Value4 and 6 becomes the
// blend mode. A count of 2^40 followed by four numbers yields two points, because reading stops
// with the text.
const DamagedCase kDamaged[] = {
    {"2, 1,2, 3", true, 2, 0.0f, 0, 100},               // missing coordinate reads 0
    {"1099511627776, 1,2, 3,4", true, 2, 4.0f, 0, 100}, // a count of 2^40
    {"9223372036854775807999, 1,2", true, 1, 2.0f, 0, 100},
    {"-5, 1,2, 3,4, 6", true, 0, 0.0f, 6, 100},          // negative count: the rest are values
    {"2, x,y, 1;2,zz", true, 2, 0.0f, 0, 100},           // garbage reads as 0
    {",,,1,,, 5,,6", true, 1, 6.0f, 0, 100},             // runs of commas separate one token
    {"0, 1, 0, 0, 0, 25, 1, 2", false, 0, 0.0f, 25, 100}, // blend mode above 24
    {"0, 1, 0, 0, 0, -3", true, 0, 0.0f, -3, 100},       // a negative blend mode passes
    {"0, 1, 0, 0, 0, 2, 1, 2, 3, 5", true, 0, 0.0f, 2, 5},
    {"", true, 0, 0.0f, 0, 100},
};

TEST(AirbrushInstructions, DamagedTexts)
{
    for (const auto& c : kDamaged) {
        CAirbrushInstructions a;
        EXPECT_EQ(a.FromString(QString::fromUtf8(c.text)), c.ok) << c.text;
        EXPECT_EQ(a.Points.size(), c.points) << c.text;
        if (!a.Points.empty()) {
            EXPECT_EQ(a.Points.back().y, c.lastY) << c.text;
        }
        // Checked for refused text too: the blend mode of 25 is stored even though the call
        // returns false.
        EXPECT_EQ(a.BlendMode, c.blendMode) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.Value9, c.value9) << c.text;
        }
    }
    // Refused after the values before the blend mode were read.
    CAirbrushInstructions a;
    // One point, then 0.5, 0.25, 7 and 8 are stored before 30 is refused as a blend mode. A false
    // result therefore does not mean the object is unchanged.
    EXPECT_FALSE(a.FromString(QStringLiteral("1, 1,2, 0.5, 0.25, 7, 8, 30, 1, 1")));
    EXPECT_EQ(a.Points.size(), 1u);
    EXPECT_EQ(a.Value1, 0.5f);
    EXPECT_EQ(a.Value2, 0.25f);
    EXPECT_EQ(a.Value3, 7u);
    EXPECT_EQ(a.Value4, 8);
    EXPECT_EQ(a.Value5, 15); // not reached

    // A text ending right after the blend mode.
    CAirbrushInstructions b;
    ASSERT_TRUE(b.FromString(QStringLiteral("0, 1, 0, 0, 0, 3")));
    EXPECT_EQ(b.Value5, 0);
    EXPECT_EQ(b.Value6, 0);
    EXPECT_EQ(b.Value8, 0);
    EXPECT_EQ(b.Value9, 100);
    EXPECT_EQ(b.Value10, 4);
    EXPECT_EQ(b.Value11, 30);
}

TEST(AirbrushInstructions, TextIgnoresTheProcessLocale)
{
    CAirbrushInstructions a;
    a.Points = {{0.5f, 1.25f}, {-3.75f, 100.125f}};
    a.Value1 = 0.5f;
    const QString inC = a.ToString();

    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string it returned, so the name is copied.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, and the comma also separates tokens here: 0.5 written as
    // "0,5" would read as two numbers. A failed setlocale changes nothing, so skipping needs no
    // restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    const QString inGerman = a.ToString();
    CAirbrushInstructions b;
    const bool read = b.FromString(inC);
    // Restored before the checks, because a failing ASSERT leaves the function and later tests
    // would run in German.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(inGerman, inC);
    ASSERT_TRUE(read);
    EXPECT_EQ(b.Points, a.Points);
    EXPECT_EQ(b.Value1, 0.5f);
}
