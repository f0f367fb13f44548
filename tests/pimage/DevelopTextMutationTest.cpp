// Damaged develop texts, made by mutating good ones with a fixed seed: the
// readers must stay inside their arrays and allocate no more than the text
// holds, whatever the text says.
#include "pimage/CAirbrushInstructions.h"
#include "pimage/CEITCCXMLParser.h"

#include <gtest/gtest.h>

#include <random>

using pimage::CAirbrushInstructions;
using pimage::CEITCCXMLParser;

namespace {

// Pieces for the insert edit. Among them, 9999999999 does not fit a 32-bit int, -2147483648 is the
// lowest one, and 1e308 fits a double but not a float; the rest are separators, markup characters,
// an entity and a stray closing tag.
const char16_t* const kInserts[] = {u"9999999999", u"-", u" ", u",", u"<", u">", u"\"", u"1e308", u"-2147483648",
                                    u"&amp;", u"0.5", u"</int-array>", u"nan"};

// Makes one to four random edits in a copy of the text. The generator gives the same sequence for
// the same seed, so a failing round comes back on the next run.
QString mutate(const QString& text, std::mt19937& random)
{
    QString out = text;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !out.isEmpty(); ++e) {
        // A removal can empty the string; the loop condition then ends the edits, which keeps this
        // modulus from being zero.
        const qsizetype at = qsizetype(random() % std::uint32_t(out.size()));
        switch (random() % 4) {
        case 0:
            out.remove(at, 1 + qsizetype(random() % 8));
            break;
        case 1:
            out.insert(at, QString::fromUtf16(kInserts[random() % std::size(kInserts)]));
            break;
        case 2:
            // 32 plus 0 to 94 gives codes 32 to 126, the printable ASCII range.
            out[at] = QChar(char16_t(u' ' + random() % 95));
            break;
        default:
            // mid copies up to 15 characters before the insert, so a stretch of the text is
            // doubled in place.
            out.insert(at, out.mid(at, qsizetype(random() % 16)));
            break;
        }
    }
    return out;
}

} // namespace

TEST(DevelopTextMutation, ParameterReaderStaysInsideItsArrays)
{
    const QString seed = QStringLiteral(
        "<command><parameters><int id=\"A\">7</int><float id=\"B\">0.5</float><string id=\"C\">x</string>"
        "<int-array id=\"D\">3 1 2 3</int-array><float-array id=\"E\">2 0.25 0.75</float-array>"
        "<floatingPoint-array id=\"F\">4 1 2 3 4</floatingPoint-array></parameters></command>");
    std::mt19937 random(20261219);
    constexpr int kRoom = 4;
    for (int round = 0; round < 3000; ++round) {
        const QString text = mutate(seed, random);
        CEITCCXMLParser d;
        // Rejected text ends the round; the array checks concern damage that still parses, such as
        // a changed count.
        if (!d.Parse(text))
            continue;
        int i = 0;
        double f = 0;
        d.GetIntParameter(QStringLiteral("A"), &i);
        d.GetFloatParameter(QStringLiteral("B"), &f);
        d.GetStringParameter(QStringLiteral("C"));
        d.DupStringParameter(QStringLiteral("C"));
        // One guard entry past the room of each array.
        int ints[kRoom + 1] = {0, 0, 0, 0, -777};
        double doubles[kRoom + 1] = {0, 0, 0, 0, -777};
        float floats[kRoom + 1] = {0, 0, 0, 0, -777};
        for (const char* key : {"D", "E", "F"}) {
            // The count goes in as the room of the array and comes back as the number of entries,
            // so it is set again for each key. Crossing three keys with three getters also reads
            // arrays through getters of another element type.
            int c1 = kRoom, c2 = kRoom, c3 = kRoom;
            d.GetIntArrayParameter(QString::fromLatin1(key), ints, &c1);
            d.GetFloatArrayParameter(QString::fromLatin1(key), doubles, &c2);
            d.GetFloatingPointArrayParameter(QString::fromLatin1(key), floats, &c3);
            for (int c : {c1, c2, c3})
                ASSERT_TRUE(c >= 0 && c <= kRoom) << c << " from " << text.toStdString();
        }
        ASSERT_EQ(ints[kRoom], -777) << text.toStdString();
        ASSERT_EQ(doubles[kRoom], -777) << text.toStdString();
        ASSERT_EQ(floats[kRoom], -777) << text.toStdString();
    }
}

TEST(DevelopTextMutation, StrokeReaderIsBoundedAndRereadsItsOwnText)
{
    CAirbrushInstructions good;
    good.Points = {{1.5f, 2.25f}, {-3, 4}, {100.125f, 0.001f}};
    good.Value3 = 12;
    good.BlendMode = 3;
    // The seed is the class's own output, so the mutations start from the format its writer
    // produces.
    const QString seed = good.ToString();
    std::mt19937 random(8211);
    for (int round = 0; round < 3000; ++round) {
        const QString text = mutate(seed, random);
        CAirbrushInstructions a;
        const bool read = a.FromString(text);
        // Each point takes at least one token of its own.
        ASSERT_LE(a.Points.size(), size_t(text.size() / 2 + 1)) << text.toStdString();
        if (!read || a.Invert)
            continue;
        CAirbrushInstructions b;
        const QString once = a.ToString();
        ASSERT_TRUE(b.FromString(once)) << once.toStdString();
        ASSERT_EQ(b.Points.size(), a.Points.size()) << once.toStdString();
        // The first rewrite has to keep the point count; exact text is compared one trip later,
        // between b and c.
        CAirbrushInstructions c;
        ASSERT_TRUE(c.FromString(b.ToString()));
        ASSERT_EQ(c.ToString(), b.ToString()) << text.toStdString();
    }
}
