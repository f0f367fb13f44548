/*
 * Checks the character ranges that carry text styling, and the edits on CTextStyleData that rely
 * on them. The first test runs the list functions over tables of small cases. The next ones apply
 * whole-text, ranged, insert and delete edits and compare the resulting runs, printed as short
 * texts by the helpers. The last applies 4000 seeded random edits to one object and asks
 * brokenRule after each whether the runs still fit the text: one family and one colour per
 * character, at least one size, and no range outside it.
 */
#include "model/properties/CTextStyleData.h"
#include "model/properties/TextRangeList.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <random>
#include <sstream>

namespace {

// Ranges print in list order with both ends inclusive, and an empty list prints as an empty text.
// Comparing the texts therefore also checks the order of the list.
std::string show(const TextRangeList& list)
{
    std::ostringstream o;
    for (const TextRange& r : list)
        o << "[" << r.startIndex << "," << r.endIndex << "]";
    return o.str();
}

struct ListCase {
    const char* what;
    TextRangeList list;
    TextRange range;
    TextRangeList expected;
};

} // namespace

TEST(TextRangeList, AddRemoveShiftDeleteAndMerge)
{
    using Op = void (*)(TextRange, TextRangeList&);
    // Lambdas without captures fix ShiftRanges' third argument and still convert to the plain
    // pointer Op. Ends are inclusive, so [0,4] and [5,9] touch and join to [0,9]. Adding [1,6] to
    // [0,2][5,7] stretches the first touched range and leaves it overlapping the second. Removing
    // [4,6] from [0,5][8,9][6,7] keeps [8,9] in front and puts the remains [0,3] and [7,7] after
    // it.
    const std::pair<Op, std::vector<ListCase>> tables[] = {
        {AddRange,
         {{"into empty", {}, {3, 4}, {{3, 4}}},
          {"touching after", {{0, 4}}, {5, 9}, {{0, 9}}},
          {"touching before", {{5, 9}}, {0, 4}, {{0, 9}}},
          {"overlapping", {{0, 5}}, {4, 9}, {{0, 9}}},
          {"inside", {{0, 5}}, {2, 3}, {{0, 5}}},
          {"only the first touched grows", {{0, 2}, {5, 7}}, {1, 6}, {{0, 6}, {5, 7}}},
          {"apart", {{0, 2}}, {4, 5}, {{0, 2}, {4, 5}}}}},
        {RemoveRange,
         {{"middle", {{0, 9}}, {3, 5}, {{0, 2}, {6, 9}}},
          {"all", {{2, 4}}, {0, 9}, {}},
          {"from empty", {}, {0, 9}, {}},
          {"pieces after the untouched", {{0, 5}, {8, 9}, {6, 7}}, {4, 6}, {{8, 9}, {0, 3}, {7, 7}}}}},
        {[](TextRange r, TextRangeList& l) { ShiftRanges(r, l, true); },
         {{"gap inside", {{0, 9}}, {4, 6}, {{0, 3}, {7, 12}}},
          {"gap after the end", {{0, 9}}, {10, 12}, {{0, 9}}},
          {"gap at the start", {{0, 9}}, {0, 2}, {{3, 12}}}}},
        {[](TextRange r, TextRangeList& l) { ShiftRanges(r, l, false); },
         {{"later ranges move left", {{0, 1}, {5, 9}}, {2, 4}, {{0, 1}, {2, 6}}}}},
        {DeleteRange,
         {{"inside", {{0, 9}}, {2, 4}, {{0, 6}}},
          {"the gap closes and merges", {{0, 1}, {5, 9}}, {2, 4}, {{0, 6}}},
          {"after the gap", {{6, 8}}, {2, 4}, {{3, 5}}},
          {"all", {{0, 3}}, {0, 3}, {}}}},
    };
    for (const auto& [op, cases] : tables)
        for (const ListCase& c : cases) {
            TextRangeList l = c.list;
            // ShiftRanges with true opens room as long as the range: [0,9] shifted by [4,6]
            // becomes [0,3][7,12]. With false, later ranges move left, [5,9] to [2,6] for [2,4];
            // DeleteRange also joins that to a neighbouring [0,1], giving [0,6].
            op(c.range, l);
            EXPECT_EQ(show(l), show(c.expected)) << c.what;
        }

    TextRangeList touching{{0, 1}, {2, 3}, {4, 8}};
    MergeAdjacentRanges(touching);
    EXPECT_EQ(show(touching), "[0,8]");
    TextRangeList overlapping{{0, 5}, {5, 9}};
    MergeAdjacentRanges(overlapping);
    EXPECT_EQ(show(overlapping), "[0,5][5,9]") << "only touching ranges merge";

    TextRangeList untrusted{{-7, 2}, {5, 1}, {8, 40}, {12, 13}, {2147483600, 2147483647}};
    // For 10 characters the valid indexes are 0 to 9. [-7,2] and [8,40] are cut to fit, the
    // reversed [5,1] is dropped, and so are the two that start past the end.
    ClampRanges(untrusted, 10);
    EXPECT_EQ(show(untrusted), "[0,2][8,9]");
}

// Style edits -----------------------------------------------------------------

namespace {

CTextStyleData fiveArial()
{
    CTextStyleData s;
    // The three numbers after the colour are the laid-out, default and maximum size, the reverse
    // of the order sizes() prints. The flags follow, bold first.
    s.InsertText(0, QStringLiteral("abcde"), QStringLiteral("Arial"), 0xFFFFFF, 100, 100, 100, 0, 0, 0, 0);
    return s;
}

std::string names(const CTextStyleData& s)
{
    std::string out;
    for (const FontNameRun& r : s.textFontName)
        out += r.fontName.toStdString() + show(r.index) + " ";
    return out;
}
std::string colors(const CTextStyleData& s)
{
    // Colours print in hex without leading zeros, so 0x0000FF becomes ff.
    std::ostringstream o;
    for (const FontColorRun& r : s.textFontColor)
        o << std::hex << r.color << std::dec << show(r.index) << " ";
    return o.str();
}
std::string sizes(const CTextStyleData& s)
{
    std::ostringstream o;
    for (const FontSizeRun& r : s.textFontSize)
        o << r.fontMaxSize << "/" << r.fontDefaultSize << "/" << r.fontSize << show(r.index) << " ";
    return o.str();
}

// The rules every editor relies on.  Returns an empty text when they hold.
std::string brokenRule(const CTextStyleData& s)
{
    const int n = int(s.content.size());
    std::ostringstream why;
    // With no text n is 0 and any range is beyond it; together with the check for empty runs, this
    // means an emptied text may keep no family, size or colour run.
    auto beyond = [&](const TextRangeList& l) {
        for (const TextRange& r : l)
            if (r.startIndex < 0 || r.endIndex >= n || r.endIndex < r.startIndex)
                return true;
        return false;
    };
    auto check = [&](const char* list, const auto& runs, bool exactlyOne) {
        for (const auto& run : runs) {
            if (run.index.empty())
                why << list << ": empty run; ";
            if (beyond(run.index))
                why << list << ": range beyond the text " << show(run.index) << "; ";
        }
        for (int i = 0; i < n; ++i) {
            int count = 0;
            for (const auto& run : runs)
                for (const TextRange& r : run.index)
                    count += r.startIndex <= i && i <= r.endIndex;
            // Size runs may overlap, so for them only an uncovered character breaks the rule. One
            // such report per list is enough, hence the break.
            if (count == 0 || (exactlyOne && count != 1)) {
                why << list << ": character " << i << " in " << count << " ranges; ";
                break;
            }
        }
    };
    check("family", s.textFontName, true);
    check("size", s.textFontSize, false);
    check("colour", s.textFontColor, true);
    // Flags may leave characters out, so only their bounds are checked, not their coverage.
    for (const TextRangeList* flags : {&s.textBold, &s.textItalic, &s.textUnderline, &s.textStrikethrough})
        if (beyond(*flags))
            why << "flag range beyond the text " << show(*flags) << "; ";
    return why.str();
}

} // namespace

TEST(TextStyleEdits, WholeTextSetters)
{
    CTextStyleData empty;
    empty.SetFontSize(48);
    empty.SetBold(1);
    EXPECT_EQ(empty.defaultFontSize, 48);
    EXPECT_EQ(empty.defaultBold, 1);
    EXPECT_TRUE(empty.textFontSize.empty() && empty.textBold.empty()) << "no text: only the defaults change";

    CTextStyleData s = fiveArial();
    // A second colour run is made first, so SetFontColor has to replace two runs with one over the
    // whole text.
    s.SetFontColorRange({0x0000FF, {{1, 2}}});
    s.SetFontSize(48);
    s.SetFontColor(0x00FF00);
    s.SetFontName(QStringLiteral("Tahoma"));
    EXPECT_EQ(sizes(s), "48/48/48[0,4] ");
    EXPECT_EQ(colors(s), "ff00[0,4] ");
    EXPECT_EQ(names(s), "Tahoma[0,4] ");
    s.SetItalic(1);
    EXPECT_EQ(show(s.textItalic), "[0,4]");
    s.SetItalic(0);
    EXPECT_TRUE(s.textItalic.empty());
}

TEST(TextStyleEdits, InsertRestyleDeleteAndSizes)
{
    struct InsertCase {
        const char* what;
        QString font;
        int size;
        std::uint32_t color;
        std::string names, sizes, colors;
    };
    // Two characters inserted at 2 take [2,3] and push the old [2,4] to [4,6]. In the first case
    // they join the existing runs: family names match regardless of case, and size 100 equals the
    // run's laid-out size, so the 55 and 60 passed with it are dropped.
    const InsertCase inserts[] = {
        {"the same family in other letters joins its run", QStringLiteral("arial"), 100, 0xFFFFFF, "Arial[0,6] ",
         "100/100/100[0,6] ", "ffffff[0,6] "},
        {"a new family, size and colour split the runs", QStringLiteral("Tahoma"), 50, 0xFF, "Arial[0,1][4,6] Tahoma[2,3] ",
         "100/100/100[0,1][4,6] 60/55/50[2,3] ", "ffffff[0,1][4,6] ff[2,3] "},
    };
    for (const InsertCase& c : inserts) {
        CTextStyleData s = fiveArial();
        s.InsertText(2, QStringLiteral("XY"), c.font, c.color, c.size, 55, 60, 1, 0, 0, 0);
        EXPECT_EQ(s.content, "abXYcde") << c.what;
        EXPECT_EQ(names(s), c.names) << c.what;
        EXPECT_EQ(sizes(s), c.sizes) << c.what;
        EXPECT_EQ(colors(s), c.colors) << c.what;
        EXPECT_EQ(show(s.textBold), "[2,3]") << c.what;
        EXPECT_EQ(brokenRule(s), "") << c.what;
    }

    // A size equal to a run's laid-out size joins it, taking its default.
    CTextStyleData scaled = fiveArial();
    scaled.textFontSize[0].fontDefaultSize = 50;
    scaled.InsertText(5, QStringLiteral("!"), QStringLiteral("Arial"), 0xFFFFFF, 100, 999, 999, 0, 0, 0, 0);
    EXPECT_EQ(sizes(scaled), "100/50/100[0,5] ");

    // Insertion inside a bold range, without bold, cuts it.
    CTextStyleData bold = fiveArial();
    bold.SetBold(1);
    bold.InsertText(2, QStringLiteral("-"), QStringLiteral("Arial"), 0xFFFFFF, 100, 100, 100, 0, 0, 0, 0);
    EXPECT_EQ(show(bold.textBold), "[0,1][3,5]");

    CTextStyleData r = fiveArial();
    // The restyled characters leave their old run and the new run goes to the end, so white keeps
    // [2,4] and prints first.
    r.SetFontColorRange({0x00FF00, {{0, 1}}});
    EXPECT_EQ(colors(r), "ffffff[2,4] ff00[0,1] ");
    r.SetFontColorRange({0x0000FF, {{0, 4}}});
    EXPECT_EQ(colors(r), "ff[0,4] ") << "the emptied runs are erased";
    r.SetFontNameRange({QStringLiteral("Tahoma"), {{3, 99}}});
    EXPECT_EQ(names(r), "Arial[0,2] Tahoma[3,4] ") << "ranges beyond the text are cut";

    // A size restyle takes the laid-out sizes as the new unscaled ones.
    CTextStyleData z = fiveArial();
    z.textFontSize[0] = {300, 150, 200, {{0, 4}}};
    // The characters outside the range change as well: 300/150/200 becomes 200/200/200 on [0,3].
    z.SetFontSizeRange({40, 40, 40, {{4, 4}}});
    EXPECT_EQ(sizes(z), "200/200/200[0,3] 40/40/40[4,4] ");

    CTextStyleData d = fiveArial();
    d.SetUnderline(1);
    // DeleteText returns the length left: 5, then 3, then 0.
    EXPECT_EQ(d.DeleteText(1, 0), 5) << "a count below 1 deletes nothing";
    EXPECT_EQ(d.DeleteText(3, 50), 3) << "a count beyond the text is cut";
    EXPECT_EQ(d.content, "abc");
    EXPECT_EQ(d.DeleteText(0, 3), 0);
    EXPECT_TRUE(d.textFontName.empty() && d.textFontSize.empty() && d.textFontColor.empty() && d.textUnderline.empty());
    EXPECT_EQ(d.GetFontSizeAt(0), d.defaultFontSize);

    CTextStyleData g = fiveArial();
    g.SetFontSizeRange({20, 20, 20, {{0, 0}}});
    g.SetFontSizeRange({30, 30, 30, {{4, 4}}});
    // Indexes outside the text take the nearest character's size: -5 reads as 0 and 1000 as 4.
    const std::pair<int, int> at[] = {{-5, 20}, {0, 20}, {2, 100}, {4, 30}, {1000, 30}};
    for (const auto& [index, size] : at)
        EXPECT_EQ(g.GetFontSizeAt(index), size) << index;
}

// A long seeded run of the editors' operations keeps every rule.
TEST(TextStyleEdits, RandomEditsKeepTheRules)
{
    // The fixed seed repeats the same edits in the same build, so a failing step can be reached
    // again.
    std::mt19937 random(20261219);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const QString fonts[] = {QStringLiteral("Arial"), QStringLiteral("ARIAL"), QStringLiteral("Tahoma"),
                             QStringLiteral("DejaVu Sans")};
    const std::uint32_t palette[] = {0xFFFFFF, 0xFF, 0xFF00, 0xFF0000};
    CTextStyleData s;
    for (int step = 0; step < 4000; ++step) {
        const int n = int(s.content.size());
        const int op = pick(0, 9);
        std::string what;
        // An empty text must be inserted into: delete and restyle pick from 0 to n - 1, and the
        // distribution needs a lower bound not above its upper one.
        if (op <= 3 || n == 0) {
            const int p = pick(0, n);
            const int size = pick(1, 4) * 20;
            s.InsertText(p, QString(pick(1, 4), QChar(u'a' + pick(0, 25))), fonts[pick(0, 3)], palette[pick(0, 3)],
                         size, size, size, pick(0, 1), pick(0, 1), pick(0, 1), pick(0, 1));
            what = "insert";
        } else if (op <= 5) {
            s.DeleteText(pick(0, n - 1), pick(1, 6));
            what = "delete";
        } else if (op == 6) {
            const int a = pick(0, n - 1);
            // The end is picked from a upward, so the range is never reversed and stays within the
            // text.
            const TextRange r{a, pick(a, n - 1)};
            switch (pick(0, 2)) {
            case 0: s.SetFontNameRange({fonts[pick(0, 3)], {r}}); break;
            case 1: s.SetFontColorRange({palette[pick(0, 3)], {r}}); break;
            default: {
                const int size = pick(1, 4) * 20;
                s.SetFontSizeRange({size, size, size, {r}});
            }
            }
            what = "restyle";
        } else if (op == 7) {
            s.SetFontMaxSizeScale(float(pick(1, 40)) / 10.0f);
            s.SetFontSizeScale(float(pick(1, 40)) / 10.0f);
            what = "scale";
        } else if (op == 8) {
            CTextStyleData copy;
            copy.CopyFrom(s);
            s = CTextStyleData();
            s.CopyFrom(copy);
            what = "copy";
        } else {
            Json::Value v(Json::objectValue);
            s.WriteJson(v);
            CTextStyleData back;
            back.ReadJson(v);
            // Later steps continue on the object read back, so a run lost in writing or reading
            // shows up as a broken rule.
            s = back;
            what = "file";
        }
        const std::string broken = brokenRule(s);
        ASSERT_EQ(broken, "") << "step " << step << " (" << what << ")";
    }
}
