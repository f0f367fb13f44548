#include "core/CodecNames.h"
#include "core/D2DHelpers.h"
#include "core/FeatureTable.h"
#include "core/LeadingNumber.h"
#include "core/QuadHitTest.h"

#include "platform/Trace.h"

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
    EXPECT_EQ(LookupCodecId(QStringLiteral("H26")), 0u);
    EXPECT_EQ(LookupCodecId(QString()), 0u);
}

TEST(FeatureTable, FixedFlags)
{
    EXPECT_EQ(IsFeatureAvailable(kFeatureGpuBlurAndResample), 1);
    for (int off : {32, 51, 55, 56, 91, 122})
        EXPECT_EQ(IsFeatureAvailable(off), 0) << off;
    EXPECT_EQ(IsFeatureAvailable(0), 1);
    EXPECT_EQ(IsFeatureAvailable(129), 1);
    EXPECT_EQ(IsFeatureAvailable(130), 0);
    EXPECT_EQ(IsFeatureAvailable(-1), 0);
}

TEST(QuadHitTest, InsideEdgeAndOutside)
{
    const Quad square{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    const Quad reversed{{{0, 100}, {100, 100}, {100, 0}, {0, 0}}};
    for (const Quad& q : {square, reversed}) {
        EXPECT_TRUE(IsPointInQuad(q, 50, 50));
        EXPECT_FALSE(IsPointInQuad(q, 0, 50));      // on an edge
        EXPECT_FALSE(IsPointInQuad(q, 100.5f, 50));
        EXPECT_FALSE(IsPointInQuad(q, 0.005f, 50)); // cross product below 1
        EXPECT_TRUE(IsPointInQuad(q, 0.02f, 50));   // 100 x 0.02 = 2
    }
    const Quad rotated{{{50, 0}, {100, 50}, {50, 100}, {0, 50}}};
    EXPECT_TRUE(IsPointInQuad(rotated, 50, 50));
    EXPECT_FALSE(IsPointInQuad(rotated, 5, 5));
    // Huge coordinates and NaN are answered, not undefined.
    const Quad huge{{{-1e30f, -1e30f}, {1e30f, -1e30f}, {1e30f, 1e30f}, {-1e30f, 1e30f}}};
    EXPECT_TRUE(IsPointInQuad(huge, 0, 0));
    EXPECT_FALSE(IsPointInQuad(square, NAN, 50));
}

TEST(D2DHelpers, ColoursRectsAndErrors)
{
    const ColorF c = D2DColorFromCOLORREF(0x00FF8000, 50);
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_NEAR(c.g, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(c.b, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    const QRectF r = D2DRectFromRect(QRect(QPoint(10, 20), QPoint(29, 59)));
    EXPECT_EQ(r.left(), 10);
    EXPECT_EQ(r.top(), 20);
    EXPECT_EQ(r.right(), 30);
    EXPECT_EQ(r.bottom(), 60);

    static QString lastLine;
    platform::setTraceSink([](const QString& line) { lastLine = line; });
    ReportD2DError(std::int32_t(0x80004002u), "Canvas.cpp", 42, "DrawLayer");
    platform::setTraceSink(nullptr);
    EXPECT_EQ(lastLine, QStringLiteral("   *** D2D ERROR *** 0x80004002 occurred in Canvas.cpp at line 42 in function DrawLayer\n"));
}

TEST(LeadingNumber, ReadsLikeTheCLibraryInAnyLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the test holds either way
    EXPECT_EQ(LeadingInt(u"  42abc"), 42);
    EXPECT_EQ(LeadingInt(u"-7"), -7);
    EXPECT_EQ(LeadingInt(u"+3"), 3);
    EXPECT_EQ(LeadingInt(u"abc"), 0);
    EXPECT_EQ(LeadingInt(u"99999999999"), 2147483647);
    EXPECT_EQ(LeadingInt(u"-99999999999"), -2147483647 - 1);
    EXPECT_EQ(LeadingDouble(u" 1.5e2x"), 150.0);
    EXPECT_EQ(LeadingDouble(u"-0.25"), -0.25);
    EXPECT_EQ(LeadingDouble(u"1,5"), 1.0);
    EXPECT_EQ(LeadingDouble(u".5"), 0.5);
    EXPECT_EQ(LeadingDouble(u"x"), 0.0);
    EXPECT_EQ(LeadingDouble(u"--1"), 0.0);
    EXPECT_TRUE(std::isinf(LeadingDouble(u"1e999")));
    EXPECT_EQ(LeadingDouble(u"1e-999"), 0.0);
    qsizetype end = -1;
    EXPECT_EQ(LeadingUnsigned(u"12.3", &end), 12u);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(LeadingUnsigned(u"x", &end), 0u);
    EXPECT_EQ(end, 0);
    std::setlocale(LC_ALL, saved.c_str());
}
