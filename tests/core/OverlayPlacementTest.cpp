#include "outside/FontRecord.h"
#include "core/OverlayPlacement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase { int code; QPoint at; };

TEST(OverlayPlacement, NineCodesInAnOddSizedFrame)
{
    // A 41 x 21 overlay in a 641 x 481 frame: integer halves on both sides.
    const PlacementCase cases[] = {
        {1, {5, 5}},     {2, {300, 5}},   {3, {595, 5}},   {4, {5, 230}},   {5, {300, 230}},
        {6, {595, 230}}, {7, {5, 455}},   {8, {300, 455}}, {9, {595, 455}}, {0, {0, 0}},
        {10, {0, 0}},    {-1, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayTopLeft(c.code, 41, 21, 641, 481), c.at) << c.code;
}

// Overlays sharing a code are stacked in drawing order, 5 pixels apart,
// the stack placed by the code; one alone stays where its code puts it.
TEST(OverlayPlacement, OverlaysSharingACodeAreStacked)
{
    struct Case {
        const char* name;
        std::vector<OverlayBox> boxes;
        std::vector<QPoint> at;
    };
    const Case cases[] = {
        {"three at the centre", {{5, 100, 20}, {5, 60, 10}, {5, 40, 30}}, {{270, 205}, {290, 230}, {300, 245}}},
        {"each at its own code", {{1, 100, 20}, {5, 60, 10}, {9, 40, 30}}, {{5, 5}, {290, 235}, {595, 445}}},
        {"two at the bottom right, one at the top", {{9, 100, 20}, {2, 60, 10}, {9, 40, 30}},
         {{535, 420}, {290, 5}, {595, 445}}},
        {"an empty one takes no room", {{4, 100, 20}, {4, 0, 0}, {4, 40, 30}}, {{5, 213}, {5, 240}, {5, 238}}},
        {"an unknown code puts all at the origin", {{0, 100, 20}, {0, 40, 30}}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackedOverlayOrigins(c.boxes, 640, 480), c.at) << c.name;
}

// A stack the frame cannot hold at its code keeps its first overlays in
// the frame: flush with the edge when that holds it, else from the top edge
// down; one overlay taller than the frame is placed as one alone.
TEST(OverlayPlacement, AStackTallerThanTheFrameStaysBelowItsTopEdge)
{
    struct Case {
        const char* name;
        std::vector<OverlayBox> boxes;
        std::vector<QPoint> at;
    };
    const Case cases[] = {
        {"held without its margins, flush with the bottom", {{9, 100, 20}, {9, 60, 20}, {9, 40, 24}},
         {{55, 0}, {95, 25}, {115, 50}}},
        {"taller than the frame, from the top down", {{9, 100, 20}, {9, 60, 20}, {9, 40, 40}},
         {{55, 0}, {95, 25}, {115, 50}}},
        {"at the middle", {{5, 100, 40}, {5, 60, 40}}, {{30, 0}, {50, 45}}},
        {"at the top, its margin given up", {{2, 100, 20}, {2, 60, 20}, {2, 40, 30}}, {{30, 0}, {50, 25}, {60, 50}}},
        {"at the top, held with its margin", {{2, 100, 20}, {2, 60, 20}, {2, 40, 19}}, {{30, 5}, {50, 30}, {60, 55}}},
        {"one taller than the frame is placed alone", {{9, 100, 20}, {9, 200, 100}}, {{55, 49}, {-45, -31}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackedOverlayOrigins(c.boxes, 160, 74), c.at) << c.name;
}

TEST(OverlayPlacement, TimeStampTextHasTwoDigitFieldsWhateverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(FormatTimeStampText(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))), QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(FormatTimeStampText(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))), QStringLiteral("1999-12-31 23:59:59"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(OverlayTextBoxSize(120, 30, 11), QSize(131, 30));
}

TEST(FontRecord, FaceNameIsCutAtAWholeCharacter)
{
    FontRecord r;
    r.setFaceName(QString(40, QLatin1Char('x')));
    EXPECT_EQ(r.faceNameText(), QString(31, QLatin1Char('x')));
    EXPECT_EQ(r.faceName[31], u'\0');
    // A pair that would straddle the last unit is left out whole.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    r.setFaceName(QString(30, QLatin1Char('a')) + pair + QStringLiteral("b"));
    EXPECT_EQ(r.faceNameText(), QString(30, QLatin1Char('a')));
    r.setFaceName(QStringLiteral("Arial"));
    EXPECT_EQ(r.faceNameText(), QStringLiteral("Arial"));
    EXPECT_EQ(r.faceName[5], u'\0');
}

TEST(FontRecord, StyleCodesAndWeights)
{
    const int styles[] = {0, 1, 2, 3, 7, -1};
    const int weights[] = {300, 400, 700, 900, 400, 400};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(FontWeightForStyle(styles[i]), weights[i]) << styles[i];
    EXPECT_EQ(FontStyleForWeight(300), 0);
    EXPECT_EQ(FontStyleForWeight(700), 2);
    EXPECT_EQ(FontStyleForWeight(900), 3);
    EXPECT_EQ(FontStyleForWeight(500), 1);
    EXPECT_EQ(FontStyleForWeight(400), 1);
}

} // namespace
