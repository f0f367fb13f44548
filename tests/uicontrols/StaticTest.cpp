/*
 * Checks how the static labels choose their colours and text format, place and shorten their text,
 * and paint a background picture. Most tests set up a label, paint it into an image through
 * renderWidget() and then judge pixels: regionIs() for flat areas, inkColumns() for how far the
 * text reaches from left to right. Font-dependent positions are compared with a tolerance, while
 * flat colours are compared exactly. The format and elision rules are also tested directly,
 * without painting a label.
 */
#include "SkinTestSupport.h"

#include "uicontrols/CMoStatic.h"
#include "uicontrols/CMoTimerStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QPainter>

#include <gtest/gtest.h>

using platform::colorFromColorref;
namespace dt = uicontrols::dt;

namespace {

// A COLORREF keeps red in the lowest byte, so this is red 0x1E, green 0x25, blue 0x2B.
const platform::COLORREF kStaticBack = 0x2B251E;

// Horizontal extent of pixels that differ from the back colour.
std::pair<int, int> inkColumns(const QImage& img, const QColor& back)
{
    // Both stay -1 when no pixel stands out, so a caller can tell a blank picture from text at
    // column 0.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (channelDistance(img.pixel(x, y), back.rgba()) > 40) {
                // Columns run from left to right: the first hit fixes the left edge and each later
                // one moves the right edge on. One hit settles a column, so the rest of it is
                // skipped.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(MoStatic, ZeroColourKeepsTheCurrentOne)
{
    CMoStatic s;
    s.SetTextColors(0x112233, 0x445566);
    // A zero leaves that colour as it was while the other argument still takes effect.
    s.SetTextColors(0, 0x778899);
    EXPECT_EQ(s.textColor(), 0x112233u);
    EXPECT_EQ(s.secondTextColor(), 0x778899u);
}

TEST(MoStatic, FormatFollowsTheFlagsInOrder)
{
    struct Case {
        bool path, end, centre, left, right;
        unsigned format;
    };
    // The rows show the precedence. An alignment beats an ellipsis: path with centre gives 0x35,
    // without the 0x4000 that path alone sets. Path beats end when both are on (0x4030), and
    // centre beats left and right when all three are on (0x35).
    const Case cases[] = {
        {false, false, false, false, false, 0x2010}, {true, false, false, false, false, 0x4030},
        {false, true, false, false, false, 0x8030},  {true, true, false, false, false, 0x4030},
        {true, false, true, false, false, 0x35},      {false, true, false, true, false, 0x34},
        {false, false, false, false, true, 0x36},     {false, false, true, true, true, 0x35},
    };
    for (const Case& c : cases) {
        CMoStatic s;
        s.SetPathEllipsis(c.path);
        s.SetEndEllipsis(c.end);
        s.SetAlignCenter(c.centre);
        s.SetAlignLeft(c.left);
        s.SetAlignRight(c.right);
        EXPECT_EQ(s.textFormat(), c.format) << c.path << c.end << c.centre << c.left << c.right;
    }
    CMoStatic s;
    s.SetAlignCenter(true);
    // A format set outright replaces the one derived from the flags, here the centring.
    s.SetTextFormat(0x825);
    EXPECT_EQ(s.textFormat(), 0x825u);
}

TEST(MoStatic, WithoutTextOnlyTheBackIsPainted)
{
    SkinAtDpi skin;
    CMoStatic s;
    s.resize(80, 20);
    s.SetBackColor(kStaticBack);
    s.SetTextColors(0xFFFFFF, 0xFFFFFF);
    EXPECT_TRUE(regionIs(renderWidget(s), QRect(0, 0, 80, 20), colorFromColorref(kStaticBack), 0));
}

TEST(MoStatic, AlignmentPlacesTheText)
{
    SkinAtDpi skin;
    const QColor back = colorFromColorref(kStaticBack);
    auto render = [&](void (CMoStatic::*align)(bool)) {
        CMoStatic s;
        s.resize(200, 24);
        s.SetText(QStringLiteral("Label"));
        s.SetBackColor(kStaticBack);
        s.SetTextColors(0xFFFFFF, 0x6C665F);
        s.SetFont(&CSkinResources::FontArial15());
        (s.*align)(true);
        return inkColumns(renderWidget(s), back);
    };
    const auto left = render(&CMoStatic::SetAlignLeft);
    const auto centre = render(&CMoStatic::SetAlignCenter);
    const auto right = render(&CMoStatic::SetAlignRight);
    // A blank label would pass here with first = -1, but the comparison of the left and right text
    // widths below would then fail.
    EXPECT_LE(left.first, 2);
    // The label is 200 wide, so the middle of the ink belongs at 100; the 3 pixels allow for the
    // blank space glyphs carry at their sides.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100.0, 3.0);
    EXPECT_GE(right.second, 196);
    EXPECT_NEAR(left.second - left.first, right.second - right.first, 1);
}

TEST(MoStatic, DimmedTextUsesTheSecondColour)
{
    SkinAtDpi skin;
    CMoStatic s;
    s.resize(120, 24);
    s.SetText(QStringLiteral("MMMM"));
    s.SetBackColor(0x000001);
    s.SetTextColors(0xFFFFFF, 0x0000FF);
    s.SetFont(&CSkinResources::FontArial15());
    s.SetAlignLeft(true);
    s.SetTextEnabled(false);
    const QImage img = renderWidget(s);
    bool red = false, white = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Exact matches are wanted here: pixels wholly inside a stroke carry the pure text
            // colour, blended edge pixels match neither. The second colour 0x0000FF is red, as the
            // low byte is red.
            red = red || c == QColor(255, 0, 0);
            white = white || c == QColor(255, 255, 255);
        }
    EXPECT_TRUE(red);
    EXPECT_FALSE(white);
}

TEST(MoStatic, EllipsisShortensLongText)
{
    SkinAtDpi skin;
    // Nothing on this canvas is examined; it lets the painter carry the font that the text is
    // measured with.
    QImage canvas(10, 10, QImage::Format_ARGB32);
    QPainter p(&canvas);
    p.setFont(CSkinResources::FontArial15());
    const QString path = QStringLiteral("/home/user/Videos/holiday/long folder name/clip-0001.mp4");
    const QString pathShown = uicontrols::elideForFormat(p, path, 180, dt::PATH_ELLIPSIS);
    // A path ellipsis gives up the middle and keeps the file name, while an end ellipsis keeps the
    // start and gives up the tail.
    EXPECT_TRUE(pathShown.endsWith(QStringLiteral("/clip-0001.mp4"))) << pathShown.toStdString();
    EXPECT_TRUE(pathShown.contains(QChar(0x2026)));
    const QString endShown = uicontrols::elideForFormat(p, path, 120, dt::END_ELLIPSIS);
    EXPECT_TRUE(endShown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(endShown.startsWith(QStringLiteral("/home")));
    EXPECT_EQ(uicontrols::elideForFormat(p, QStringLiteral("short"), 180, dt::END_ELLIPSIS), QStringLiteral("short"));
    EXPECT_EQ(uicontrols::elideForFormat(p, path, 60, 0), path) << "no ellipsis flag, no change";
    p.end();

    // Drawn: an end-ellipsis label keeps to its width.
    CMoStatic s;
    s.resize(100, 20);
    s.SetText(path);
    s.SetBackColor(kStaticBack);
    s.SetTextColors(0xFFFFFF, 0xFFFFFF);
    s.SetFont(&CSkinResources::FontArial15());
    s.SetEndEllipsis(true);
    const auto ink = inkColumns(renderWidget(s), colorFromColorref(kStaticBack));
    EXPECT_GE(ink.second, 80) << "shortened text still fills the label";
}

TEST(MoStatic, BackgroundPictureIsCroppedOrStretched)
{
    // A picture whose left half is red and right half blue.
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The temporary painter ends with this statement, so the picture is no longer being painted on
    // when the labels use it.
    QPainter(&picture).fillRect(20, 0, 20, 10, Qt::blue);

    // Cropping static narrower than the source: unscaled from the top-left.
    CMoStatic crop;
    crop.resize(20, 10);
    crop.SetBackgroundPicture(&picture, QRect(0, 0, 40, 10), true);
    // The first 20 columns hold just the red half; a picture squeezed to fit would show blue from
    // column 10.
    EXPECT_TRUE(regionIs(renderWidget(crop), QRect(0, 0, 20, 10), Qt::red, 0));

    // Cropping static wider than the source: the source is stretched.
    CMoStatic wide;
    wide.resize(80, 10);
    wide.SetBackgroundPicture(&picture, QRect(0, 0, 40, 10), true);
    const QImage w = renderWidget(wide);
    // Stretched from 40 to 80 the colour border moves from 20 to 40, so column 70 is blue and
    // column 30 is red.
    EXPECT_EQ(w.pixelColor(70, 5), QColor(Qt::blue));
    EXPECT_EQ(w.pixelColor(30, 5), QColor(Qt::red));

    // Without cropping, an exact fit is copied, any other size stretched.
    CMoStatic exact;
    exact.resize(40, 10);
    exact.SetBackgroundPicture(&picture, QRect(0, 0, 40, 10), false);
    EXPECT_TRUE(regionIs(renderWidget(exact), QRect(20, 0, 20, 10), Qt::blue, 0));
    CMoStatic squeezed;
    squeezed.resize(20, 10);
    squeezed.SetBackgroundPicture(&picture, QRect(0, 0, 40, 10), false);
    // Squeezed to 20 the border falls at 10, so column 16 is blue; a cropped picture would be red
    // there.
    EXPECT_EQ(renderWidget(squeezed).pixelColor(16, 5), QColor(Qt::blue));
}

TEST(MoTimerStatic, CentresItsText)
{
    SkinAtDpi skin;
    CMoTimerStatic t;
    t.resize(120, 24);
    t.SetBackColor(kStaticBack);
    t.SetTextColor(0xFFFFFF);
    t.SetFont(&CSkinResources::FontTahoma14());
    t.SetText(QStringLiteral("00:01:02"));
    EXPECT_EQ(t.GetText(), QStringLiteral("00:01:02"));
    const auto ink = inkColumns(renderWidget(t), colorFromColorref(kStaticBack));
    // Without this check a blank label would fail below with a misleading centre of -1.
    ASSERT_GE(ink.first, 0);
    EXPECT_NEAR((ink.first + ink.second) / 2.0, 60.0, 3.0);
}

} // namespace
