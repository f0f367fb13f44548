#include "pimage/CEITCCXMLParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using pimage::CEITCCXMLParser;

namespace {

QString document(const char* items)
{
    return QStringLiteral("<?xml version=\"1.0\"?><command><parameters>") + QString::fromUtf8(items)
        + QStringLiteral("</parameters></command>");
}

const char* const kItems =
    "<int id=\"I\">  12abc</int><int id=\"Letters\">abc</int><int id=\"Empty\"></int>"
    "<int id=\"Twice\">1</int><int id=\"Twice\">2</int><float id=\"Twice\">2.5</float>"
    "<float id=\"F\">0.5</float><float id=\"Neg\">-1.25e2</float>"
    "<string id=\"S\">a &amp; b</string><string id=\"NoText\"></string>"
    "<int-array id=\"IA\">3 -1 0 7</int-array>"
    "<float-array id=\"FA\">3 0.25 0.5 1</float-array>"
    "<floatingPoint-array id=\"FPA\">2 0.1 1e40</floatingPoint-array>"
    "<float-array id=\"Short\">2 1.5</float-array>"
    "<int-array id=\"Zero\">0</int-array>"
    "<int-array id=\"Negative\">-5 1 2</int-array>"
    "<int-array id=\"NoValues\"></int-array>"
    "<float-array id=\"Garbage\">2 x,y 3.5</float-array>";

// Every scalar lookup: the type decides what is seen, and a miss leaves the
// out value as it was.
struct ScalarCase {
    const char* key;
    const char* type; // "int" or "float"
    bool found;
    double value;
};
const ScalarCase kScalars[] = {
    {"I", "int", true, 12},         {"Letters", "int", true, 0},   {"Empty", "int", true, 0},
    {"Twice", "int", true, 1},      {"Twice", "float", true, 2.5}, {"F", "float", true, 0.5},
    {"Neg", "float", true, -125},   {"F", "int", false, -99},      {"I", "float", false, -99},
    {"Missing", "int", false, -99}, {"i", "int", false, -99},      {"S", "int", false, -99},
};

} // namespace

TEST(DevelopSettingsDocument, ScalarsByIdAndType)
{
    CEITCCXMLParser d;
    ASSERT_TRUE(d.Parse(document(kItems)));
    for (const auto& c : kScalars) {
        if (std::string(c.type) == "int") {
            int v = -99;
            EXPECT_EQ(d.GetIntParameter(QString::fromUtf8(c.key), &v), c.found) << c.key;
            EXPECT_EQ(v, int(c.value)) << c.key;
        } else {
            double v = -99;
            EXPECT_EQ(d.GetFloatParameter(QString::fromUtf8(c.key), &v), c.found) << c.key;
            EXPECT_EQ(v, c.value) << c.key;
        }
    }
}

TEST(DevelopSettingsDocument, Strings)
{
    CEITCCXMLParser d;
    ASSERT_TRUE(d.Parse(document(kItems)));
    EXPECT_EQ(d.GetStringParameter(QStringLiteral("S")), QStringLiteral("a & b"));
    EXPECT_EQ(d.DupStringParameter(QStringLiteral("S")), QStringLiteral("a & b"));
    EXPECT_EQ(d.GetStringParameter(QStringLiteral("NoText")), QString());
    EXPECT_FALSE(d.DupStringParameter(QStringLiteral("NoText")).has_value());
    EXPECT_FALSE(d.GetStringParameter(QStringLiteral("I")).has_value()); // an int, not a string
    EXPECT_FALSE(d.DupStringParameter(QStringLiteral("Missing")).has_value());
}

TEST(DevelopSettingsDocument, Arrays)
{
    CEITCCXMLParser d;
    ASSERT_TRUE(d.Parse(document(kItems)));

    int ints[4] = {9, 9, 9, 9};
    int count = 4;
    EXPECT_TRUE(d.GetIntArrayParameter(QStringLiteral("IA"), ints, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<int>(ints, ints + 4), (std::vector<int>{-1, 0, 7, 9}));

    double doubles[4] = {9, 9, 9, 9};
    count = 4;
    EXPECT_TRUE(d.GetFloatArrayParameter(QStringLiteral("FA"), doubles, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<double>(doubles, doubles + 3), (std::vector<double>{0.25, 0.5, 1.0}));

    // Doubles for float-array, 32-bit floats (saturated) for floatingPoint-array.
    float floats[2] = {};
    count = 2;
    EXPECT_TRUE(d.GetFloatingPointArrayParameter(QStringLiteral("FPA"), floats, &count));
    EXPECT_EQ(floats[0], 0.1f);
    EXPECT_EQ(floats[1], FLT_MAX);

    // Fewer values than stated: false, the count and what was read stay.
    doubles[0] = doubles[1] = 9;
    count = 4;
    EXPECT_FALSE(d.GetFloatArrayParameter(QStringLiteral("Short"), doubles, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(doubles[0], 1.5);
    EXPECT_EQ(doubles[1], 9.0);

    // Count 0, a negative count and no text at all: true with nothing read.
    for (const char* key : {"Zero", "Negative", "NoValues"}) {
        ints[0] = 9;
        count = 4;
        EXPECT_TRUE(d.GetIntArrayParameter(QString::fromUtf8(key), ints, &count)) << key;
        EXPECT_EQ(count, 0) << key;
        EXPECT_EQ(ints[0], 9) << key;
    }

    // Garbage between the values reads as 0 where no number begins.
    count = 4;
    EXPECT_TRUE(d.GetFloatArrayParameter(QStringLiteral("Garbage"), doubles, &count));
    EXPECT_EQ(doubles[0], 0.0);
    EXPECT_EQ(doubles[1], 3.5);

    // Missing or of another type: false, count and values untouched.
    count = 4;
    ints[0] = 9;
    EXPECT_FALSE(d.GetIntArrayParameter(QStringLiteral("FA"), ints, &count));
    EXPECT_FALSE(d.GetFloatArrayParameter(QStringLiteral("Missing"), doubles, &count));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(ints[0], 9);
}

TEST(DevelopSettingsDocument, CountsBeyondTheRoomAreClamped)
{
    // A curve of 300 nodes into a 256-entry array: the first 256 are stored
    // and the count handed back never lets the caller index past them.
    QString text = QStringLiteral("300");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral(" %1").arg(i);
    CEITCCXMLParser d;
    ASSERT_TRUE(d.Parse(document(("<int-array id=\"Nodes\">" + text.toStdString() + "</int-array>"
                                  "<int-array id=\"Huge\">2147483647 1 2</int-array>")
                                     .c_str())));
    std::vector<int> nodes(257, -1);
    int count = 256;
    EXPECT_TRUE(d.GetIntArrayParameter(QStringLiteral("Nodes"), nodes.data(), &count));
    EXPECT_EQ(count, 256);
    EXPECT_EQ(nodes[255], 255);
    EXPECT_EQ(nodes[256], -1);

    // A stated count far beyond the text costs no more than the text.
    count = 256;
    EXPECT_FALSE(d.GetIntArrayParameter(QStringLiteral("Huge"), nodes.data(), &count));
    EXPECT_EQ(count, 256);
    EXPECT_EQ(nodes[1], 2);
}

TEST(DevelopSettingsDocument, DocumentsWithoutItems)
{
    // Each finds nothing, so every default stays.
    const char* const texts[] = {
        "<command></command>",
        "<other><parameters><int id=\"I\">5</int></parameters></other>",
        "<root><parameters><int id=\"I\">5</int></parameters></root>",
    };
    for (const char* t : texts) {
        CEITCCXMLParser d;
        ASSERT_TRUE(d.Parse(QString::fromUtf8(t))) << t;
        int v = 3;
        EXPECT_FALSE(d.GetIntParameter(QStringLiteral("I"), &v)) << t;
        EXPECT_EQ(v, 3);
    }
    // "command" as the root's child is found.
    CEITCCXMLParser nested;
    ASSERT_TRUE(nested.Parse(QStringLiteral("<root><command><parameters><int id=\"I\">5</int></parameters></command></root>")));
    int v = 3;
    EXPECT_TRUE(nested.GetIntParameter(QStringLiteral("I"), &v));
    EXPECT_EQ(v, 5);

    // Text that does not parse: the parser says so and finds nothing.
    CEITCCXMLParser broken;
    EXPECT_FALSE(broken.Parse(QStringLiteral("<command><parameters")));
    v = 3;
    EXPECT_FALSE(broken.GetIntParameter(QStringLiteral("I"), &v));
    EXPECT_EQ(v, 3);
}

TEST(DevelopSettingsDocument, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here (scripts/setup.sh makes it)";
    CEITCCXMLParser d;
    const bool parsed = d.Parse(document("<float id=\"F\">0.5</float><float-array id=\"A\">2 0.5 1,5</float-array>"
                                         "<floatingPoint-array id=\"P\">1 0.25</floatingPoint-array>"));
    double f = 0;
    double a[2] = {};
    int count = 2;
    float p[1] = {};
    int pCount = 1;
    const bool gotF = d.GetFloatParameter(QStringLiteral("F"), &f);
    const bool gotA = d.GetFloatArrayParameter(QStringLiteral("A"), a, &count);
    const bool gotP = d.GetFloatingPointArrayParameter(QStringLiteral("P"), p, &pCount);
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(parsed && gotF && gotA && gotP);
    EXPECT_EQ(f, 0.5);
    EXPECT_EQ(a[0], 0.5);
    EXPECT_EQ(a[1], 1.0); // a comma ends the number, as in the C locale
    EXPECT_EQ(p[0], 0.25f);
}
