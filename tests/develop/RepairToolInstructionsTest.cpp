/*
 * Checks the text form of a repair stroke: writing it, reading it back and refusing damaged input.
 * The text lists the point count, the points, size, feather, mode, source, target and percentage,
 * separated by commas. Because the comma separates values, numbers need a decimal point whatever
 * the process locale is, so the same round trips run again under a German locale. A refused text
 * must leave the record as it was.
 */
#include "develop/filters/CRepairToolInstructions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using develop::CRepairToolInstructions;
using Point = pimage::CAirbrushInstructions::Point;

namespace {

// Floats are compared exactly, so the values used must survive being written with six decimals, as
// 0.015625 does.
bool sameRecord(const CRepairToolInstructions& a, const CRepairToolInstructions& b)
{
    return a.Points == b.Points && a.Size() == b.Size() && a.Feather() == b.Feather() && a.Mode() == b.Mode()
           && a.Source == b.Source && a.Target == b.Target && a.Percent() == b.Percent();
}

// Each stroke of the table written, read back into a fresh record and
// written again gives the same record and the same text.
void expectRoundTrips()
{
    struct Stroke {
        std::vector<Point> points;
        float size, feather;
        int mode;
        Point source, target;
        int percent;
    };
    // Besides ordinary strokes there is an empty one, and one with coordinates outside 0..1, a
    // negative mode and a negative percentage: the text form carries such values without limiting
    // them.
    const Stroke strokes[] = {
        {{}, 1.0f, 0.0f, 9, {0, 0}, {0, 0}, 100},
        {{{0.5f, 0.25f}}, 0.02f, 0.5f, 11, {0.3f, 0.25f}, {0.5f, 0.25f}, 100},
        {{{0.125f, 0.875f}, {0.25f, 0.75f}, {0.375f, 0.625f}}, 0.015625f, 0.25f, 9, {0.0625f, 0.5f}, {1, 1}, 40},
        {{{-0.5f, 1.5f}}, 0.5f, 1.0f, -3, {-1, 2}, {0.75f, -0.25f}, -7},
    };
    for (const Stroke& s : strokes) {
        CRepairToolInstructions a;
        a.Points = s.points;
        // The accessors return references, so they serve for setting as well as reading.
        a.Size() = s.size, a.Feather() = s.feather, a.Mode() = s.mode, a.Percent() = s.percent;
        a.Source = s.source, a.Target = s.target;
        const QString text = a.ToString();
        // A fresh record is needed because reading appends to the points already there.
        CRepairToolInstructions b;
        ASSERT_TRUE(b.FromString(text)) << text.toStdString();
        EXPECT_TRUE(sameRecord(a, b)) << text.toStdString();
        EXPECT_EQ(b.ToString(), text);
        // Numbers must come out in plain decimal notation, without an exponent, and the comma is
        // the only separator.
        EXPECT_FALSE(text.contains(u'e') || text.contains(u';')) << text.toStdString();
    }
}

} // namespace

TEST(RepairToolInstructions, TextFormOfTheExampleAndAFreshRecord)
{
    CRepairToolInstructions fresh;
    EXPECT_EQ(fresh.GetName(), QStringLiteral("Repair"));
    EXPECT_EQ(fresh.ToString(), QStringLiteral("0, 1.000000, 0.000000, 9, 0.000000,0.000000, 0.000000,0.000000, 100"));
    // A fresh record has mode 9, which doesn't heal, while mode 11 in the example below does.
    EXPECT_FALSE(fresh.Heals());

    const QString example =
        QStringLiteral("1, 0.500000,0.250000, 0.020000, 0.500000, 11, 0.300000,0.250000, 0.500000,0.250000, 100");
    CRepairToolInstructions r;
    ASSERT_TRUE(r.FromString(example));
    EXPECT_EQ(r.Points, (std::vector<Point>{{0.5f, 0.25f}}));
    EXPECT_FLOAT_EQ(r.Size(), 0.02f);
    EXPECT_FLOAT_EQ(r.Feather(), 0.5f);
    EXPECT_TRUE(r.Heals());
    EXPECT_EQ(r.Source, (Point{0.3f, 0.25f}));
    EXPECT_EQ(r.Target, (Point{0.5f, 0.25f}));
    EXPECT_EQ(r.ToString(), example);

    // Without the percentage it reads as 100; reading again appends points.
    CRepairToolInstructions noPercent;
    // Set to something other than 100 first, so that the 100 found afterwards must come from the
    // reading.
    noPercent.Percent() = 55;
    // Cutting at the last comma removes just the percentage.
    ASSERT_TRUE(noPercent.FromString(example.left(example.lastIndexOf(u','))));
    EXPECT_EQ(noPercent.Percent(), 100);
    ASSERT_TRUE(noPercent.FromString(example));
    // One point from each of the two readings.
    EXPECT_EQ(noPercent.Points.size(), 2u);

    const auto copy = r.Clone();
    EXPECT_EQ(copy->ToString(), example);
}

TEST(RepairToolInstructions, StrokesRoundTrip)
{
    expectRoundTrips();
}

TEST(RepairToolInstructions, StrokesRoundTripUnderADecimalCommaLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    // Makes sure the locale really uses a comma, otherwise the round trips would prove nothing.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    expectRoundTrips();
    CRepairToolInstructions r;
    r.Size() = 0.25f;
    const QString text = r.ToString();
    // The locale belongs to the whole process, so it is put back before the text is checked. The
    // text itself was written while the comma was in force.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(text.contains(QStringLiteral("0.250000"))) << text.toStdString();
}

TEST(RepairToolInstructions, DamagedTextsAreRefusedAndKeepTheRecord)
{
    // The unmarked rows fail on a negative count, a word among the numbers, a fractional mode, a
    // nan size and trailing characters after the percentage. With decimal commas the row splits
    // into 19 values where a one-point stroke has 11.
    const QString texts[] = {
        QString(),
        QStringLiteral("garbage"),
        QStringLiteral("1, 0.5,0.25, 0.02, 0.5, 11, 0.3,0.25, 0.5"),         // ends inside the target
        QStringLiteral("1, 0.5,0.25, 0.02"),                                   // truncated after the size
        QStringLiteral("1000000000000, 0.5,0.25, 0.02, 0.5, 11, 0.3,0.25, 0.5,0.25, 100"), // count past the values
        QStringLiteral("-1, 0.02, 0.5, 11, 0.3,0.25, 0.5,0.25, 100"),
        QStringLiteral("1, 0.5,abc, 0.02, 0.5, 11, 0.3,0.25, 0.5,0.25, 100"),
        QStringLiteral("1, 0.5,0.25, 0.02, 0.5, 11.5, 0.3,0.25, 0.5,0.25, 100"),
        QStringLiteral("1, 0,5,0,25, 0,02, 0,5, 11, 0,3,0,25, 0,5,0,25, 100"), // decimal commas
        QStringLiteral("1, 0.5,0.25, nan, 0.5, 11, 0.3,0.25, 0.5,0.25, 100"),
        QStringLiteral("0, 1.0, 0.0, 9, 0,0, 0,0, 100x"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        CRepairToolInstructions r;
        // The record starts with a point, so losing it or appending to it before the error is
        // found would show. The last text goes wrong only at its final value.
        r.Points = {{0.1f, 0.2f}};
        const CRepairToolInstructions before = r;
        EXPECT_FALSE(r.FromString(text));
        EXPECT_TRUE(sameRecord(r, before));
    }
}

TEST(RepairToolInstructions, DisplayNameIsTheRepairText)
{
    EXPECT_EQ(CRepairToolInstructions().GetDisplayName(), QStringLiteral("Repair"));
    // The airbrush class gives its own name, so the repair record must not answer with that one.
    EXPECT_EQ(pimage::CAirbrushInstructions().GetDisplayName(), QStringLiteral("Airbrush"));
}
