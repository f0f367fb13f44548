/*
 * Checks the XML parser and the element tree it builds. Text goes through the parser, which owns
 * the resulting tree, and the tests then read names, text, attributes and typed children from its
 * root. Other tests build elements by hand, to check version attributes, sparse float arrays,
 * selections and teardown. The grammar is looser than standard XML, and the tables of cases pin
 * down what is accepted and what is refused. Damaged input has to end in a false result, with
 * stated effects on the output arguments.
 */
#include "core/CXMLParser.h"
#include "core/XmlElement.h"

#include <gtest/gtest.h>
#include <cmath>

using kerbo::CXMLParser;

namespace {

// The returned root belongs to the parser, so the parser must outlive it. Tests that parse again
// fetch the root anew, because a successful parse replaces the tree.
XmlElement* parse(CXMLParser& parser, const QString& text)
{
    return parser.Parse(text) ? parser.GetRoot() : nullptr;
}

QString attribute(const XmlElement* element, int i)
{
    // The checked at() turns a missing attribute into an exception instead of an invalid read.
    const auto& a = element->attributes().at(size_t(i));
    return a->name + u'=' + a->value;
}

} // namespace

TEST(XmlParser, ReadsElementsTextAndDeclaration)
{
    CXMLParser parser;
    XmlElement* a = parse(parser, QStringLiteral("<a><b>x</b></a>"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), u"a");
    ASSERT_EQ(a->children().size(), 1u);
    EXPECT_EQ(a->children()[0]->text(), QStringLiteral("x"));

    XmlElement* xml = parse(parser, QStringLiteral("<?xml version=\"1.0\"?><r><v>1</v></r>"));
    ASSERT_TRUE(xml);
    // A declaration becomes the root itself and the document element its child, so readers of
    // files with a declaration have to go one level down.
    EXPECT_EQ(xml->name(), u"xml");
    EXPECT_TRUE(xml->isProcessingInstruction());
    EXPECT_EQ(attribute(xml, 0), u"version=1.0");
    XmlElement* r = xml->ChildByName(QStringLiteral("r"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ChildByName(QStringLiteral("v"))->text(), QStringLiteral("1"));

    a = parse(parser, QStringLiteral("  <a>  x &amp; y &lt;&gt; &amp;lt; &quot;  </a>  "));
    ASSERT_TRUE(a);
    // Outer blanks are trimmed and entities are decoded in a single pass: "&amp;lt;" becomes
    // "&lt;" and is not decoded again to "<". The entity for quotes is left as it stands.
    EXPECT_EQ(a->text(), QStringLiteral("x & y <> &lt; &quot;"));

    a = parse(parser, QStringLiteral("<a>x<b/>y</a>"));
    ASSERT_TRUE(a);
    // An element holds one text, and the piece after the child replaces the one before it, so "x"
    // is lost.
    EXPECT_EQ(a->text(), QStringLiteral("y"));
    EXPECT_FALSE(a->children()[0]->text().has_value());
}

TEST(XmlParser, AcceptsAndRefusesAsTheGrammarSays)
{
    struct Case {
        const char16_t* text;
        bool ok;
    };
    // End tags are not matched by name, and elements still open at the end are accepted. Text may
    // follow the root but not come before it, and a tag cut off in the middle is refused.
    const Case cases[] = {
        {u"<a>1</a>tail", true},
        {u"<a>1</a>tail<b/>", false},
        {u"<a b='1'>", false},
        {u"<a b=\"1>", false},
        {u"<a></b>", true},
        {u"</a>", false},
        {u"<a>", true},
        {u"<>", false},
        {u"<a", false},
        {u"no tags at all", false},
        {u"", false},
        {u"text<a/>", false},
    };
    for (const auto& c : cases) {
        CXMLParser parser;
        EXPECT_EQ(parser.Parse(QString::fromUtf16(c.text)), c.ok) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(XmlParser, ReadsAttributes)
{
    CXMLParser parser;
    // Neither a blank between attributes nor an end tag is needed here.
    XmlElement* a = parse(parser, QStringLiteral("<a b=\"1\"c=\"2\">"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->attributes().size(), 2u);
    EXPECT_EQ(attribute(a, 0), u"b=1");
    EXPECT_EQ(attribute(a, 1), u"c=2");

    a = parse(parser, QStringLiteral("<a b = \"1\" f=\"x=y\" b=\" &amp; \">"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->attributes().size(), 3u);
    EXPECT_EQ(attribute(a, 0), u"b=1");
    EXPECT_EQ(attribute(a, 1), u"f=x=y");
    // Attribute values are kept raw, with blanks and entities, unlike element text, which is
    // trimmed and decoded.
    EXPECT_EQ(attribute(a, 2), u"b= &amp; ");
    // Repeated names are all kept, in order, so a selection can return more than one.
    EXPECT_EQ(a->SelectAttributes(QStringLiteral("b")).items.size(), 2u);

    // Self-closing forms do not stay open: the next element is a sibling.
    for (const char16_t* text : {u"<r><a/><n/></r>", u"<r><a /><n/></r>", u"<r><a b=\"1\"/><n/></r>"}) {
        XmlElement* r = parse(parser, QString::fromUtf16(text));
        ASSERT_TRUE(r);
        // If the self-closing form were missed, the second element would become a child of the
        // first and the root would have one child.
        ASSERT_EQ(r->children().size(), 2u) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(r->children()[0]->name(), u"a");
    }
    a = parse(parser, QStringLiteral("<a >"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), u"a "); // without attributes the tag is the name as it stands
}

TEST(XmlParser, FailedParseKeepsThePreviousTree)
{
    CXMLParser parser;
    ASSERT_TRUE(parser.Parse(QStringLiteral("<keep/>")));
    // The error comes only at the cut-off tag, after two elements have been read, so a half-built
    // tree must not replace the kept one.
    EXPECT_FALSE(parser.Parse(QStringLiteral("<a><b>unclosed tag <c")));
    ASSERT_TRUE(parser.GetRoot());
    EXPECT_EQ(parser.GetRoot()->name(), u"keep");
    // A second top-level element is dropped, not leaked or attached.
    ASSERT_TRUE(parser.Parse(QStringLiteral("<a/><b><c/></b>")));
    EXPECT_EQ(parser.GetRoot()->name(), u"a");
    EXPECT_TRUE(parser.GetRoot()->children().empty());
}

TEST(XmlParser, BoundsNestingDepth)
{
    CXMLParser parser;
    QString deep;
    // The elements are left open, so each one adds a level. Exactly kMaxDepth levels pass and one
    // more fails.
    for (int i = 0; i < CXMLParser::kMaxDepth; ++i)
        deep += QStringLiteral("<e>");
    EXPECT_TRUE(parser.Parse(deep));
    EXPECT_FALSE(parser.Parse(deep + QStringLiteral("<e>")));
    QString flat;
    for (int i = 0; i < 100000; ++i)
        flat += QStringLiteral("<e/>");
    // The limit counts open levels, not elements: these 100000 siblings each close at once and
    // stay at one depth.
    EXPECT_TRUE(parser.Parse(QStringLiteral("<r>") + flat));
}

TEST(XmlElement, DeepBuiltTreesTearDownWithoutRecursion)
{
    auto root = std::make_unique<XmlElement>(QStringLiteral("root"));
    XmlElement* e = root.get();
    // Built by hand, a tree is not held to the parser's depth limit, so its destruction has to
    // cope with a chain this long.
    for (int i = 0; i < 100000; ++i)
        e = e->AddChild(QStringLiteral("e"));
    root.reset(); // would overflow the stack if the teardown recursed
    SUCCEED();
}

TEST(XmlElement, FloatArraysRoundTripThroughText)
{
    XmlElement settings(QStringLiteral("settings"));
    settings.SetVersion(1, 5);
    EXPECT_TRUE(settings.AddFloatArray(QStringLiteral("Curve"), {0.0f, 1.5f, 0.0f, -2.0f}));
    settings.AddIntChild(QStringLiteral("Count"), -42);
    settings.AddFloatChild(QStringLiteral("Gain"), 0.25);

    XmlElement* curve = settings.ChildByName(QStringLiteral("Curve"));
    ASSERT_TRUE(curve);
    EXPECT_EQ(attribute(curve, 0), u"Size=4");
    // Zeros are not written. Of the four values just those at index 1 and 3 become children, and
    // the Size attribute keeps the full length.
    ASSERT_EQ(curve->children().size(), 2u);
    EXPECT_EQ(attribute(curve->children()[0].get(), 0), u"Index=1");
    EXPECT_EQ(attribute(curve->children()[1].get(), 0), u"Index=3");
    EXPECT_EQ(curve->children()[1]->text(), QStringLiteral("-2.000000000000"));

    std::vector<float> values{9.0f}; // existing entries are kept, new ones 0
    ASSERT_TRUE(settings.GetFloatArray(QStringLiteral("Curve"), &values));
    // The list grows from one entry to four. Index 0 has no stored value, so the 9 survives, and
    // index 2 is a new entry and gets 0. A caller that wants zeros for the gaps has to clear the
    // list first, as done further down.
    EXPECT_EQ(values, (std::vector<float>{9.0f, 1.5f, 0.0f, -2.0f}));

    // Build the same document as text and read it back through the parser.
    const QString text = QStringLiteral(
        "<settings version=\"1\"><Curve Size=\"4\"><Value Index=\"1\">1.500000000000</Value>"
        "<Value Index=\"3\">-2.000000000000</Value></Curve><Count>-42</Count><Gain>0.250000000000</Gain>"
        "</settings>");
    CXMLParser parser;
    ASSERT_TRUE(parser.Parse(text));
    XmlElement* read = parser.GetRoot();
    // The odd start values would show up if the call left them unwritten.
    unsigned major = 9, minor = 9;
    EXPECT_TRUE(XmlElement::CheckVersion(read, QStringLiteral("settings"), 1, &major, &minor));
    values.clear();
    ASSERT_TRUE(read->GetFloatArray(QStringLiteral("Curve"), &values));
    EXPECT_EQ(values, (std::vector<float>{0.0f, 1.5f, 0.0f, -2.0f}));
    int count = 0;
    double gain = 0;
    float gainF = 0;
    EXPECT_TRUE(read->GetChildInt(QStringLiteral("Count"), &count));
    EXPECT_TRUE(read->GetChildDouble(QStringLiteral("Gain"), &gain));
    EXPECT_TRUE(read->GetChildFloat(QStringLiteral("Gain"), &gainF));
    EXPECT_EQ(count, -42);
    EXPECT_EQ(gain, 0.25);
    EXPECT_EQ(gainF, 0.25f);
    EXPECT_FALSE(read->GetChildInt(QStringLiteral("Missing"), &count));
}

TEST(XmlElement, DamagedFloatArrays)
{
    struct Case {
        const char16_t* text;
        bool ok;
        size_t size; // of the list afterwards (it starts with 3 entries)
    };
    // A size that is missing, empty, negative or above 65536 is refused before the list is
    // touched, so its 3 entries remain. The text "abc" reads as 0 and gives an empty list. An
    // entry without a usable Index attribute fails the whole array and empties the list, while an
    // index outside the range, such as -1 or 7 for size 2, is just skipped.
    const Case cases[] = {
        {u"<s><A Size=\"-1\"/></s>", false, 3},
        {u"<s><A Size=\"4294967295\"/></s>", false, 3},
        {u"<s><A Size=\"65537\"/></s>", false, 3},
        {u"<s><A Size=\"99999999999999999999\"/></s>", false, 3},
        {u"<s><A Size=\"\"/></s>", false, 3},
        {u"<s><A/></s>", false, 3},
        {u"<s><B Size=\"2\"/></s>", false, 3},
        {u"<s><A Size=\"65536\"/></s>", true, 65536},
        {u"<s><A Size=\"abc\"/></s>", true, 0},
        {u"<s><A Size=\"2\"><Value>1</Value></A></s>", false, 0},
        {u"<s><A Size=\"2\"><Value Index=\"\">1</Value></A></s>", false, 0},
        {u"<s><A Size=\"2\"><Value Other=\"1\">1</Value></A></s>", false, 0},
        {u"<s><A Size=\"2\"><Value Index=\"-1\">1</Value><Value Index=\"7\">1</Value></A></s>", true, 2},
        {u"<s><A Size=\"1\"><Value Index=\"0\">1e99</Value></A></s>", true, 1},
    };
    for (const auto& c : cases) {
        CXMLParser parser;
        ASSERT_TRUE(parser.Parse(QString::fromUtf16(c.text)));
        // Three entries are a size that no case produces by itself, so an untouched list can be
        // recognized.
        std::vector<float> values{1.0f, 2.0f, 3.0f};
        EXPECT_EQ(parser.GetRoot()->GetFloatArray(QStringLiteral("A"), &values), c.ok)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(values.size(), c.size) << QString::fromUtf16(c.text).toStdString();
    }
    CXMLParser parser;
    ASSERT_TRUE(parser.Parse(QStringLiteral("<s><A Size=\"1\"><Value Index=\"0\">1e99</Value></A></s>")));
    std::vector<float> values;
    ASSERT_TRUE(parser.GetRoot()->GetFloatArray(QStringLiteral("A"), &values));
    // 1e99 is beyond the range of a float, whose largest value is about 3.4e38, and arrives as
    // infinity instead of failing. Callers that need finite values have to check.
    EXPECT_TRUE(std::isinf(values[0]));
}

TEST(XmlElement, Versions)
{
    auto versionOf = [](unsigned major, unsigned minor) {
        XmlElement e(QStringLiteral("e"));
        e.SetVersion(major, minor);
        e.SetVersion(7, 7); // an existing version is kept
        return e.attributes().at(0)->value;
    };
    // For major version 1 the minor number is dropped, so 1.5 is written as "1". A major of 0 is
    // raised to 1, and from the pairs with major 2 both numbers are written.
    EXPECT_EQ(versionOf(1, 5), u"1");
    EXPECT_EQ(versionOf(0, 3), u"1");
    EXPECT_EQ(versionOf(2, 1), u"2.1");
    EXPECT_EQ(versionOf(2, 3), u"2.3");

    struct Case {
        const char16_t* text;
        bool ok;
        unsigned major, minor;
    };
    // Parts after the second are ignored, so "1.2.7" reads as 1 and 2. A failed read still writes
    // the outputs: "1.x" leaves major at 1, so the numbers mean nothing unless the call returned
    // true.
    const Case cases[] = {
        {u"3", true, 3, 0}, {u"1.2.7", true, 1, 2}, {u"2.10", true, 2, 10},
        {u"1-2", false, 0, 0}, {u"1.x", false, 1, 0}, {u"x", false, 0, 0}, {u"-1", false, 0, 0},
    };
    for (const auto& c : cases) {
        XmlElement e(QStringLiteral("e"));
        e.AppendAttribute(std::make_unique<XmlAttribute>(QStringLiteral("version"), QString::fromUtf16(c.text)));
        unsigned major = 9, minor = 9;
        EXPECT_EQ(e.GetVersion(&major, &minor), c.ok) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(major, c.major) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(minor, c.minor) << QString::fromUtf16(c.text).toStdString();
    }
    XmlElement none(QStringLiteral("e"));
    unsigned major = 9, minor = 9;
    EXPECT_FALSE(none.GetVersion(&major, &minor));

    // The third argument of CheckVersion is the highest major version accepted, here 1. Versions
    // set as 0 or 1 pass, and 2 is refused.
    for (unsigned v : {0u, 1u, 2u}) {
        XmlElement e(QStringLiteral("layer"));
        e.SetVersion(v, 0);
        if (v == 2) {
            EXPECT_FALSE(XmlElement::CheckVersion(&e, QStringLiteral("layer"), 1, &major, &minor));
            // After a refusal the major number reads 0 and not the 2 found in the element, so it
            // cannot be used to report the newer version.
            EXPECT_EQ(major, 0u);
        } else {
            EXPECT_TRUE(XmlElement::CheckVersion(&e, QStringLiteral("layer"), 1, &major, &minor));
        }
        // The element name has to match too, whatever the version.
        EXPECT_FALSE(XmlElement::CheckVersion(&e, QStringLiteral("other"), 1, &major, &minor));
    }
    EXPECT_FALSE(XmlElement::CheckVersion(nullptr, QStringLiteral("layer"), 1, &major, &minor));
}

TEST(XmlElement, LookupsAndSelections)
{
    XmlElement r(QStringLiteral("r"));
    r.AddTextChild(QStringLiteral("p"), QStringLiteral("1"));
    r.AddChild(QStringLiteral("q"));
    r.AddTextChild(QStringLiteral("p"), QStringLiteral("2"));

    // The lookup hands out a plain pointer to the child that the element itself owns.
    EXPECT_EQ(r.FindChild(QStringLiteral("q")), r.children()[1].get());
    // Without any selection made, all children are listed.
    EXPECT_EQ(r.childSelection().items.size(), 3u);
    // The selection keeps a position that Next() moves forward, and null marks its end. It is
    // bound by reference, so the loop works on the element's own selection.
    auto& ps = r.SelectChildren(QStringLiteral("p"));
    ASSERT_EQ(ps.items.size(), 2u);
    EXPECT_EQ(ps.Next()->text(), QStringLiteral("1"));
    EXPECT_EQ(ps.Next()->text(), QStringLiteral("2"));
    EXPECT_EQ(ps.Next(), nullptr);

    std::optional<QString> text;
    // The result tells whether the child exists, and the optional whether it has text; "q" exists
    // but is empty.
    EXPECT_TRUE(r.GetChildText(QStringLiteral("q"), &text));
    EXPECT_FALSE(text.has_value());
    int value = 5;
    EXPECT_FALSE(r.GetChildInt(QStringLiteral("q"), &value)); // no text
    // A failed read leaves the output as it was, so a caller can put its default there beforehand.
    EXPECT_EQ(value, 5);
}

TEST(XmlElement, TrimChars)
{
    QString s = QStringLiteral("??xml??");
    // The second argument is a set of characters stripped from both ends, not a prefix or suffix
    // to match.
    TrimChars(s, u"?");
    EXPECT_EQ(s, u"xml");
    s = QStringLiteral(" \t a b \r\n");
    TrimChars(s, u" \r\n\t");
    // The blank inside stays, as trimming stops at the first character outside the set.
    EXPECT_EQ(s, u"a b");
    s = QStringLiteral("????");
    TrimChars(s, u"?");
    EXPECT_TRUE(s.isEmpty());
    s = QStringLiteral(" x ");
    // An empty set removes nothing, not even blanks.
    TrimChars(s, u"");
    EXPECT_EQ(s, u" x ");
}

// A derived reader may transform element text.
TEST(XmlParser, ConvertTextHook)
{
    struct Upper : CXMLParser {
        // The hook gets the text after the entities are decoded. If it ran earlier, "&amp;" would
        // turn into "&AMP;" and the ampersand expected below would not come out.
        bool ConvertText(const QString& text, QString* converted) override
        {
            *converted = text.toUpper();
            return true;
        }
    } parser;
    ASSERT_TRUE(parser.Parse(QStringLiteral("<a>x &amp; y</a>")));
    EXPECT_EQ(parser.GetRoot()->text(), QStringLiteral("X & Y"));
}
