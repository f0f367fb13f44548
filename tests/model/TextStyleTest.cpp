/*
 * Exercises the text-style model from single values up to files on disk: style JSON, caption text
 * and runs, stored caption options, text measuring and the preset list. The style tests build or
 * parse a CTextStyleData, run an operation on it and compare fields or compact JSON; a chain of
 * write, read and write must end in the same text. CTextProperty pairs such a style with an image
 * transform, and its tests check that a change to one reaches the other. The preset tests share
 * one manager instance, so they clear it at both ends and write their files before LoadAll. Style
 * ranges count characters from 0 with the end included, while caption positions count from 1.
 */
#include "common/TempDir.h"
#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "model/elements/CCaptionInfo.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTextStyleData.h"
#include "model/properties/CTextStylePresetManager.h"

#include <QDir>
#include <QFontDatabase>
#include <thread>
#include <QFontInfo>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

namespace {

// A parse error is reported with EXPECT_TRUE because the fatal ASSERT macros need a function that
// returns void. The caller therefore goes on with whatever value the reader left, and the reader's
// own message is in the failure output.
Json::Value parse(const char* text)
{
    Json::Value v;
    std::string errors;
    Json::CharReaderBuilder b;
    // newCharReader hands over a raw pointer that the caller owns, so the unique_ptr frees it.
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text, text + strlen(text), &v, &errors)) << errors;
    return v;
}

// An empty indentation puts the whole value on one line. JsonCpp keeps object members sorted by
// key, so two equal values give equal strings whatever order their members were set in.
std::string compact(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// The single run covers all five letters, 0 to 4. Its three sizes start equal, so whichever of
// them a scale changes can be told from the default. The scale fields are set directly, which
// leaves the run's sizes as given until a setter is called.
CTextStyleData styleWithRun(int defaultSize, float maxScale)
{
    CTextStyleData s;
    s.content = QStringLiteral("abcde");
    s.textFontSize.push_back({defaultSize, defaultSize, defaultSize, {{0, 4}}});
    s.fontMaxSizeScale = maxScale;
    return s;
}

} // namespace

TEST(TextStyleData, NewStyleDefaults)
{
    CTextStyleData s;
    EXPECT_EQ(s.defaultFontName, "Arial");
    EXPECT_EQ(s.defaultFontSize, 210);
    EXPECT_EQ(s.defaultColor, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(s.fontSizeScale, 1.0f);
    EXPECT_FLOAT_EQ(s.fontMaxSizeScale, 1.0f);
    EXPECT_EQ(s.generalEnabled, 1);
    EXPECT_TRUE(s.textFontName.empty() && s.textFontSize.empty() && s.textBold.empty());
    // The flags are added up so that one comparison covers the six effects; a sum of 0 means that
    // none is switched on in a new style.
    EXPECT_EQ(s.shadow.enabled + s.outline.enabled + s.bevel.enabled + s.blur.enabled + s.innerGlow.enabled
                  + s.innerShadow.enabled,
              0);
}

// Each case: default size, maximum scale, asked scale -> stored scale, laid-out size.
struct ScaleCase {
    int defaultSize;
    float maxScale;
    float asked;
    float scale;
    int size;
};
// The run's size is its default times the scale, held to 1..500, and the scale itself is moved to
// fit. For 400 asked at 2.0 the product is 800, so the scale drops to 500 / 400 = 1.25. For 10 at
// 0.001 the product is below 1, so the scale rises to 1 / 10 = 0.1, and it does so even when the
// maximum is only 0.01.
const ScaleCase kScales[] = {
    {100, 1.5f, 2.0f, 1.5f, 150},    // capped by the maximum
    {400, 4.0f, 2.0f, 1.25f, 500},   // lowered so the run stays at 500
    {10, 1.0f, 0.001f, 0.1f, 1},     // raised so the run is at least 1
    {10, 0.01f, 1.0f, 0.1f, 1},      // ends above the maximum: the run's floor wins
    {0, 1.0f, 0.5f, 0.5f, 1},        // a run without a size never divides by zero
};

TEST(TextStyleData, SizeScaleKeepsRunsWithinBounds)
{
    for (const ScaleCase& c : kScales) {
        CTextStyleData s = styleWithRun(c.defaultSize, c.maxScale);
        s.SetFontSizeScale(c.asked);
        EXPECT_FLOAT_EQ(s.fontSizeScale, c.scale) << c.defaultSize << " " << c.asked;
        EXPECT_EQ(s.textFontSize[0].fontSize, c.size) << c.defaultSize << " " << c.asked;
    }
    // The maximum has its own setter, which changes the run's fontMaxSize (100 x 0.5 = 50) and
    // leaves fontSizeScale alone. The scale may thus stand at 0.9 above a maximum of 0.5 until
    // SetFontSizeScale is called.
    CTextStyleData s = styleWithRun(100, 1.0f);
    s.fontSizeScale = 0.9f;
    s.SetFontMaxSizeScale(0.5f);
    EXPECT_FLOAT_EQ(s.fontSizeScale, 0.9f) << "the maximum does not pull the size scale down";
    EXPECT_EQ(s.textFontSize[0].fontMaxSize, 50);
}

// CopyFrom takes an enabled effect whole, but for an effect that is off in the source it only
// clears the flag, so the target's shadow keeps its distance of 20. The image path and the default
// font name also remain the target's.
TEST(TextStyleData, CopyKeepsDisabledEffectValuesAndOwnPaths)
{
    CTextStyleData target, source;
    target.shadow = {1, 3, 20, 50, 45.0f, 0x123456};
    target.imagePath = QStringLiteral("/mine.png");
    target.defaultFontName = QStringLiteral("Tahoma");
    source.content = QStringLiteral("hi");
    source.outline = {1, 2, 0, 100, 0xFF};
    source.imagePath = QStringLiteral("/theirs.png");
    target.CopyFrom(source);
    EXPECT_EQ(target.content, "hi");
    EXPECT_EQ(target.shadow.enabled, 0);
    EXPECT_EQ(target.shadow.distance, 20);
    EXPECT_EQ(target.outline, source.outline);
    EXPECT_EQ(target.imagePath, "/mine.png");
    EXPECT_EQ(target.defaultFontName, "Tahoma");
    // Copying a style onto itself must not empty it, as a copy that clears the target before
    // reading the source would.
    target.CopyFrom(target);
    EXPECT_EQ(target.content, "hi");
}

TEST(TextStyleData, ProjectFormRoundTripsAndPresetFormLacksScales)
{
    CTextStyleData s;
    // The emoji takes two UTF-16 units, so the text has a length of 6 and the ranges 0 to 5 below
    // reach exactly its last unit. Counting code points would put their end one too far.
    s.content = QStringLiteral("Ünï 😀");
    s.textFontName.push_back({QStringLiteral("微软雅黑"), {{0, 3}}});
    // These sizes agree with the scales set below: 20 x 2.0 = 40 and 20 x 1.5 = 30. Reading
    // therefore has nothing to adjust, and the run can be compared whole after the round trip.
    s.textFontSize.push_back({40, 20, 30, {{0, 5}}});
    s.textFontColor.push_back({0x0080FF, {{0, 5}}});
    s.textBold.push_back({1, 2});
    s.fontMaxSizeScale = 2.0f;
    s.fontSizeScale = 1.5f;
    s.opacity = 0.8f;
    s.bevel = {1, 3, 4, 30.0f, 0.5f};
    Json::Value project(Json::objectValue), preset(Json::objectValue);
    s.WriteJson(project);
    s.WritePresetJson(preset);
    EXPECT_TRUE(project.isMember("fontSizeScale"));
    EXPECT_FALSE(preset.isMember("fontSizeScale"));
    EXPECT_FALSE(preset["textFontSize"][0].isMember("fontDefaultSize"));
    // The colour keeps red in its lowest byte: 0x0080FF splits into R = 0xFF = 255, G = 0x80 = 128
    // and B = 0.
    EXPECT_EQ(project["textFontColor"][0]["R"].asInt(), 255);
    EXPECT_EQ(project["textFontColor"][0]["G"].asInt(), 128);
    EXPECT_DOUBLE_EQ(project["textStyleOpacity"].asDouble(), double(0.8f)) << "a float widened, not rounded";
    // Italic has no ranges and the shadow is off, and neither gets a key. For an effect the key
    // itself carries the on state, so writing a disabled one would switch it on at the next read.
    EXPECT_FALSE(project.isMember("textItalic"));
    EXPECT_FALSE(project.isMember("textStyleEffectShadow"));

    CTextStyleData back;
    back.ReadJson(project);
    EXPECT_EQ(back.content, s.content);
    EXPECT_EQ(back.textFontName, s.textFontName);
    EXPECT_EQ(back.textFontSize, s.textFontSize);
    EXPECT_EQ(back.textFontColor, s.textFontColor);
    EXPECT_EQ(back.textBold, s.textBold);
    EXPECT_EQ(back.bevel, s.bevel);
    EXPECT_EQ(back.shadow.enabled, 0);
    // Comparing the second writing with the first also covers the keys that the field checks above
    // do not name.
    Json::Value again(Json::objectValue);
    back.WriteJson(again);
    EXPECT_EQ(compact(again), compact(project));

    // Empty: the run lists are null and read back empty.
    Json::Value empty(Json::objectValue);
    CTextStyleData().WriteJson(empty);
    EXPECT_TRUE(empty["textFontName"].isNull());
    CTextStyleData e;
    e.ReadJson(empty);
    EXPECT_TRUE(e.textFontName.empty());
}

// A value of the wrong type falls back to a plain value instead of throwing, which JsonCpp's own
// conversions can do. Here the content is an array and becomes empty text, the opacity "high"
// becomes 0, and the number 12 is taken as the name "12".
TEST(TextStyleData, ReadsUntrustedValuesWithoutThrowing)
{
    const Json::Value v = parse(R"({
        "textStyleHorizontal": 5, "textStyleName": 12, "textStyleContent": ["not", "text"],
        "fontSizeScale": 2.0, "fontMaxSizeScale": 1.5, "textStyleOpacity": "high",
        "textFontSize": [{"fontSize": 30, "fontDefaultSize": 20, "index": [{"startIndex": 0, "endIndex": 3}]},
                         {"fontSize": 12, "index": [{"startIndex": -1, "endIndex": 2}, {"startIndex": 5, "endIndex": 4}]},
                         7],
        "textFontName": [{"fontName": 3, "index": []}, {"fontName": "Arial", "index": "x"}],
        "textFontColor": [{"R": 256, "G": 128, "B": 0, "index": []}],
        "textStyleEffectShadow": {"distance": "far", "angle": 30.5}
    })");
    CTextStyleData s;
    ASSERT_NO_THROW(s.ReadJson(v));
    // The flag is brought to 0 or 1: the 5 in the input reads as 1.
    EXPECT_EQ(s.horizontal, 1);
    EXPECT_EQ(s.name, "12");
    EXPECT_TRUE(s.content.isEmpty());
    EXPECT_FLOAT_EQ(s.opacity, 0.0f);
    EXPECT_FLOAT_EQ(s.fontSizeScale, 1.5f) << "capped by the maximum read before it";
    EXPECT_TRUE(s.textFontSize.empty()) << "no text: every range is beyond it";
    ASSERT_EQ(s.textFontName.size(), 0u) << "a run without a family name is skipped";
    // The object has no enabled member; its presence alone switches the shadow on. Its members are
    // read one by one, so the unusable distance becomes 0 while the angle beside it is kept.
    EXPECT_EQ(s.shadow.enabled, 1);
    EXPECT_EQ(s.shadow.distance, 0);
    EXPECT_FLOAT_EQ(s.shadow.angle, 30.5f);
    EXPECT_FLOAT_EQ(s.xScale, 0.0f) << "no transform object: zeros";
}

// Damaged files: each loads with its ranges inside the text, or with the
// damaged part left out, and never throws.
TEST(TextStyleData, DamagedFilesLoadClamped)
{
    struct Damaged {
        const char* what;
        const char* json;
        const char* names; // family runs after reading, as family[start,end]...
        const char* sizes;
        const char* colors;
        const char* bold;
    };
    // In the first case the last index is 5. A start of -40 is cut to 0 and an end of 99 to 5, but
    // a range is dropped when it is reversed, starts past the text, or has an end too large for an
    // int, as 4294967295 is. In the third case the first run to claim a character keeps it: Tahoma
    // holds 0 to 1, so Arial's 1 to 3 shrinks to 2 to 3, and the later claim on 3 is left with
    // nothing. The run without a family claims nothing.
    const Damaged cases[] = {
        {"huge, negative and reversed ranges",
         R"({"textStyleContent": "abcdef",
             "textFontName": [{"fontName": "Arial", "index": [{"startIndex": -40, "endIndex": 2},
                 {"startIndex": 3, "endIndex": 4294967295}, {"startIndex": 9, "endIndex": 2}]}],
             "textFontSize": [{"fontSize": 40, "index": [{"startIndex": 2147483647, "endIndex": 2147483647}]},
                              {"fontSize": 50, "index": [{"startIndex": 0, "endIndex": 99}]}],
             "textFontColor": [{"R": 255, "index": [{"startIndex": 5, "endIndex": 5000000000}]}],
             "textBold": [{"startIndex": 4, "endIndex": 2}, {"startIndex": 4, "endIndex": 90}]})",
         "Arial[0,2]", "50[0,5]", "", "[4,5]"},
        {"wrong types in every key",
         R"({"textStyleContent": "abc", "textFontName": {"fontName": "Arial"},
             "textFontSize": [{"fontSize": "big", "index": [{"startIndex": "0", "endIndex": [2]}]}],
             "textFontColor": [{"R": "red", "G": {}, "B": [], "index": [{"startIndex": 0, "endIndex": 2.9}]}],
             "textBold": "yes", "textAlignment": "left", "textStyleTransformData": 7,
             "textStyleEffectOutline": [1], "textStyleNameKey": 5})",
         "", "210[0,0]", "0[0,2]", ""},
        {"a missing family and a run claimed twice",
         R"({"textStyleContent": "abcd",
             "textFontName": [{"index": [{"startIndex": 0, "endIndex": 3}]},
                              {"fontName": "Tahoma", "index": [{"startIndex": 0, "endIndex": 1}]},
                              {"fontName": "Arial", "index": [{"startIndex": 1, "endIndex": 3}]},
                              {"fontName": "TAHOMA", "index": [{"startIndex": 3, "endIndex": 3}]}]})",
         "Tahoma[0,1] Arial[2,3]", "", "", ""},
    };
    // Turns a run list into one string, such as "Tahoma[0,1] Arial[2,3]", so that a case can state
    // its result as a literal. The key function supplies the label, as each kind of run stores its
    // value in a different field.
    auto runs = [](const auto& list, auto key) {
        std::string out;
        for (const auto& run : list) {
            out += out.empty() ? "" : " ";
            out += key(run);
            for (const TextRange& r : run.index)
                out += "[" + std::to_string(r.startIndex) + "," + std::to_string(r.endIndex) + "]";
        }
        return out;
    };
    for (const Damaged& c : cases) {
        CTextStyleData s;
        ASSERT_NO_THROW(s.ReadJson(parse(c.json))) << c.what;
        EXPECT_EQ(runs(s.textFontName, [](const FontNameRun& r) { return r.fontName.toStdString(); }), c.names)
            << c.what;
        EXPECT_EQ(runs(s.textFontSize, [](const FontSizeRun& r) { return std::to_string(r.fontSize); }), c.sizes)
            << c.what;
        EXPECT_EQ(runs(s.textFontColor,
                       [](const FontColorRun& r) {
                           // The colour is printed as bare hex digits, so black shows as "0".
                           // Eight digits and the terminator fit well within the 16 bytes.
                           char hex[16];
                           snprintf(hex, sizeof hex, "%x", r.color);
                           return std::string(hex);
                       }),
                  c.colors)
            << c.what;
        // Bold is a plain list of ranges without a value per run, so it does not fit the lambda
        // above and is joined here.
        std::string bold;
        for (const TextRange& r : s.textBold)
            bold += "[" + std::to_string(r.startIndex) + "," + std::to_string(r.endIndex) + "]";
        EXPECT_EQ(bold, c.bold) << c.what;
        EXPECT_TRUE(s.nameKey.isEmpty()) << c.what;
        // The positions run from before the text to past its end, and looking up a size must give
        // a usable number for those too.
        for (int i = -3; i < 10; ++i)
            EXPECT_GE(s.GetFontSizeAt(i), 0) << c.what;
    }
}

// A size run's values come into 1..500 when read, so what a second load of
// the saved style gives is what the first gave.
TEST(TextStyleData, SizesReadTheSameAfterASave)
{
    // A missing or non-numeric fontSize gives 210, the default size of a new style, while a number
    // out of bounds goes to the nearer bound: 0 and -5 to 1, 99999 to 500. With a default of 30
    // and a scale of 2.0 the size is worked out as 60.
    const struct {
        const char* run; // members of the one size run besides its index
        const char* scales;
        int size; // after the first load
    } cases[] = {
        {"", "", 210},
        {"", R"("fontSizeScale": 1.0, "fontMaxSizeScale": 1.0,)", 210},
        {R"("fontSize": 0,)", R"("fontSizeScale": 1.0,)", 1},
        {R"("fontSize": 0, "fontDefaultSize": 0, "fontMaxSize": 0,)", R"("fontSizeScale": 1.0,)", 1},
        {R"("fontSize": -5, "fontMaxSize": 0,)", "", 1},
        {R"("fontSize": 99999, "fontDefaultSize": 2147483647,)", R"("fontSizeScale": 1.0,)", 500},
        {R"("fontDefaultSize": 30,)", R"("fontSizeScale": 2.0, "fontMaxSizeScale": 4.0,)", 60},
        {R"("fontSize": "big",)", "", 210},
    };
    for (const auto& c : cases) {
        // Each fragment brings its own trailing comma, because further members always follow it.
        // An empty fragment thus still leaves valid JSON.
        const std::string text = std::string(R"({"textStyleContent": "abc", )") + c.scales
            + R"( "textFontSize": [{)" + c.run + R"( "index": [{"startIndex": 0, "endIndex": 2}]}]})";
        CTextStyleData first;
        first.ReadJson(parse(text.c_str()));
        ASSERT_EQ(first.textFontSize.size(), 1u) << text;
        const FontSizeRun& run = first.textFontSize[0];
        EXPECT_EQ(run.fontSize, c.size) << text;
        // All three sizes are checked, since each is written to the file: one left out of bounds
        // would be changed by the second load and the two styles would differ.
        for (int v : {run.fontSize, run.fontDefaultSize, run.fontMaxSize}) {
            EXPECT_GE(v, 1) << text;
            EXPECT_LE(v, 500) << text;
        }
        Json::Value saved(Json::objectValue);
        first.WriteJson(saved);
        CTextStyleData second;
        second.ReadJson(saved);
        EXPECT_EQ(second.textFontSize, first.textFontSize) << text << "\n" << compact(saved);
        Json::Value again(Json::objectValue);
        second.WriteJson(again);
        EXPECT_EQ(compact(again), compact(saved)) << text;
    }
}

// Caption content ------------------------------------------------------------

TEST(CaptionInfo, TextFormAndParagraphs)
{
    struct Case {
        const char* text;
        int paragraphs;
        const char* back;
    };
    // GetText ends each paragraph with "\r\n", whatever ending came in. A final line ending closes
    // its paragraph and does not open another, so "ab\r\ncd\r\n" has 2 paragraphs and a lone
    // "\r\n" has 1, while an empty string has none.
    const Case cases[] = {
        {"", 0, ""},
        {"ab\r\ncd\r\n", 2, "ab\r\ncd\r\n"},
        {"ab\r\n\r\ncd\r\n", 3, "ab\r\n\r\ncd\r\n"},
        // Any line ending starts a paragraph; a last line without one stays.
        {"ab", 1, "ab\r\n"},
        {"ab\r\ncd", 2, "ab\r\ncd\r\n"},
        {"ab\ncd\n", 2, "ab\r\ncd\r\n"},
        {"ab\rcd", 2, "ab\r\ncd\r\n"},
        {"ab\n\ncd", 3, "ab\r\n\r\ncd\r\n"},
        {"\r\n", 1, "\r\n"},
    };
    for (const Case& c : cases) {
        CCaptionInfo caption;
        caption.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(caption.GetParagraphCount(), c.paragraphs) << c.text;
        EXPECT_EQ(caption.GetText(), QString::fromUtf8(c.back)) << c.text;
    }
    CCaptionInfo two;
    two.SetText(QStringLiteral("ab\r\ncd\r\n"));
    // Both numbers count from 1. SetText leaves the caret in the last paragraph, before its first
    // character.
    EXPECT_EQ(two.GetCurrentParagraph(), 2);
    EXPECT_EQ(two.GetCaretPosition(), 1);
    EXPECT_EQ(two.GetConcatenatedText(), "abcd");
}

TEST(CaptionInfo, StyleRunsAreClampedAndCrossParagraphs)
{
    struct Case {
        int kind, first, last;
        std::vector<int> bold, italic;
    };
    // Kind 0 is bold and kind 1 is italic. Positions count characters from 1 through the whole
    // caption and skip the breaks, so in "ab", "cd" the run 2 to 3 marks b and c.
    const Case cases[] = {
        {0, 2, 3, {2, 3}, {}},       // across the paragraph break
        {1, 5, 9, {}, {}},           // past the last character
        {0, -5, 1, {1}, {}},         // a start before the text is cut to 1
        {0, 3, 100, {3, 4}, {}},     // an end past the text is cut to the last
        {0, 4, 2, {}, {}},           // reversed: skipped
        {7, 1, 4, {}, {}},           // no such kind
        {1, 4, 4, {}, {4}},
    };
    for (const Case& c : cases) {
        CCaptionInfo caption;
        caption.SetText(QStringLiteral("ab\r\ncd\r\n"));
        caption.ApplyAttributeRun(c.kind, c.first, c.last);
        std::vector<int> bold, italic;
        caption.GetBoldPositions(bold);
        caption.GetItalicPositions(italic);
        EXPECT_EQ(bold, c.bold) << c.kind << " " << c.first << ".." << c.last;
        EXPECT_EQ(italic, c.italic) << c.kind << " " << c.first << ".." << c.last;
    }
    // Sorted positions are folded into inclusive pairs: 2, 3 and 4 join as {2, 4}, and 7, which
    // has no neighbour, becomes {7, 7}.
    EXPECT_EQ(BuildStyleRuns({2, 3, 4, 7}), (std::vector<std::pair<int, int>>{{2, 4}, {7, 7}}));
}

TEST(CaptionInfo, SelectionCopyAndDelete)
{
    CCaptionInfo caption;
    caption.SetText(QStringLiteral("ab\r\ncd\r\n"));
    // The list is a copy, but its elements point to the caption's own paragraphs, so selecting or
    // editing through them changes the caption.
    auto paragraphs = caption.Paragraphs();
    paragraphs[0]->Characters()[1]->SetSelected(1);
    paragraphs[1]->Characters()[0]->SetSelected(1);
    EXPECT_EQ(caption.GetSelectedText(), "b\r\nc");
    EXPECT_TRUE(caption.HasSelection());

    CCaptionInfo copy;
    copy.CopyFrom(caption);
    EXPECT_EQ(copy.GetText(), caption.GetText());
    EXPECT_FALSE(copy.HasSelection()) << "a copy carries no selection";
    // Changing the original after the copy shows whether the two share characters; it also turns
    // the first letter into X for the checks that follow.
    paragraphs[0]->Characters()[0]->text = QStringLiteral("X");
    EXPECT_EQ(copy.GetText(), "ab\r\ncd\r\n") << "deep";

    // From the first selected character to the last, the break between
    // them included.
    caption.DeleteSelection();
    // With b and c selected, the deletion also takes the break between them, so the two paragraphs
    // join as "Xd". The caret lands where the selection began, at position 2 between X and d.
    EXPECT_EQ(caption.GetText(), "Xd\r\n");
    EXPECT_EQ(caption.GetCurrentPlace(), (CaptionPlace{1, 2}));
    caption.SetSelected(1);
    caption.DeleteSelection();
    EXPECT_EQ(caption.GetText(), "\r\n") << "the first paragraph stays";
    EXPECT_EQ(caption.GetCurrentPlace(), (CaptionPlace{1, 1}));
}

// Caption options ------------------------------------------------------------

TEST(CaptionOptions, LoadDefaultsAndSaveThroughTheStore)
{
    TempHome home;
    const QString key = QStringLiteral("Software/Test/Captions");
    {
        // Two sets of fallbacks exist: constructing from an empty store gives a size of 36, while
        // SetDefaults gives 64. A change to one does not carry over to the other.
        CCaptionOptions missing(key);
        EXPECT_EQ(missing.fontSize, 36) << "missing value";
        EXPECT_EQ(missing.fontName, "Tahoma");
        EXPECT_EQ(missing.alignmentPreset, 2);
        missing.SetDefaults();
        EXPECT_EQ(missing.fontSize, 64);
        missing.fontSize = 300;
        missing.opacity = 150;
        missing.textColor = 0x00112233;
        missing.fontName = QStringLiteral("DejaVu Sans");
        ASSERT_TRUE(missing.Save());
    }
    CCaptionOptions loaded(key);
    EXPECT_EQ(loaded.fontSize, 300) << "taken unchanged";
    EXPECT_EQ(loaded.opacity, 150);
    EXPECT_EQ(loaded.textColor, 0x00112233u);
    // The font checks run only where the list of installed families is filled. A family that is
    // not in it leaves the name as it was, and the lookup ignores case.
    if (!loaded.installedFonts.isEmpty()) {
        EXPECT_EQ(loaded.fontName, "DejaVu Sans");
        loaded.SetFontNameIfInstalled(QStringLiteral("No Such Family 123"));
        EXPECT_EQ(loaded.fontName, "DejaVu Sans");
        EXPECT_TRUE(loaded.IsFontInstalled(QStringLiteral("dejavu sans")));
    }

    // The store makes the group on first use, loaded.
    COptions options(key);
    // The instance points at a local object, so it must be set back to null before that object
    // goes out of scope. The inner block ends the lock first.
    COptions::SetInstance(&options);
    {
        auto lock = LockOptions<CCaptionOptions>();
        ASSERT_TRUE(lock.Get());
        EXPECT_EQ(lock->fontSize, 300);
    }
    COptions::SetInstance(nullptr);
}

// Text property ----------------------------------------------------------------

namespace {
// Builds a property whose single name run and size run cover the whole text, line breaks included.
// Ranges include their end, so the last index is the length minus 1; empty text would give an end
// of -1 and therefore gets no runs.
std::shared_ptr<CTextProperty> textProperty(const QString& content, int size = 100)
{
    auto p = std::make_shared<CTextProperty>(nullptr);
    CTextStyleData& s = *p->GetStyle();
    s.horizontal = 1;
    s.content = content;
    s.defaultFontSize = size;
    if (!content.isEmpty()) {
        s.textFontName.push_back({QStringLiteral("Arial"), {{0, int(content.size()) - 1}}});
        s.textFontSize.push_back({size, size, size, {{0, int(content.size()) - 1}}});
    }
    return p;
}
} // namespace

// Layout depends on the machine's fonts. This checks that Arial resolves to Liberation Sans, so a
// wrong font setup shows up here by name.
TEST(TextProperty, FontsResolveAsThePlatformPromises)
{
    ASSERT_TRUE(CanLayOutTextHere());
    QFont arial(QStringLiteral("Arial"));
    EXPECT_EQ(QFontInfo(arial).family(), "Liberation Sans");
}

TEST(TextProperty, MeasuresInkAndLines)
{
    auto empty = textProperty(QString());
    auto one = textProperty(QStringLiteral("T"));
    auto wide = textProperty(QStringLiteral("TTTT"));
    auto twoLines = textProperty(QStringLiteral("T\r\nT"));
    const QSize e = empty->MeasureTextFrame(), o = one->MeasureTextFrame();
    EXPECT_GT(e.height(), 0) << "empty text is laid out as one line";
    // Empty text takes the full size of a single "T", width included, and not just its line
    // height.
    EXPECT_EQ(e, o);
    // Four letters need not measure exactly four times one letter, so the widths may differ by 16:
    // 2 for each letter and 8 more.
    EXPECT_NEAR(wide->MeasureTextFrame().width(), 4 * o.width(), 4 * 2 + 8);
    EXPECT_GT(twoLines->MeasureTextFrame().height(), o.height() * 3 / 2);
    EXPECT_EQ(twoLines->MeasureTextFrame().width(), o.width());

    // Bold ink is wider than regular.
    auto bold = textProperty(QStringLiteral("WWWW"));
    auto plain = textProperty(QStringLiteral("WWWW"));
    bold->GetStyle()->textBold.push_back({0, 3});
    EXPECT_GT(bold->MeasureTextFrame().width(), plain->MeasureTextFrame().width());
    // Ranges beyond the text are cut, not handed on.
    plain->GetStyle()->textItalic.push_back({2, 4000});
    EXPECT_GT(plain->MeasureTextFrame().width(), 0);
}

// A frame of 500 x 100 at scale 10 would be 5000 wide, above the limit of 4096. The scale drops to
// 4096 / 500 = 8.192, which makes the height 819.2, expected as 820. The sizes shrink by 8.192 /
// 10 = 0.8192, so 100 becomes 81.92 and is stored as 81. Measuring thus changes the style it
// measures.
TEST(TextProperty, FrameLimitScalesTheRuns)
{
    auto p = textProperty(QStringLiteral("a"), 20);
    CTextStyleData& s = *p->GetStyle();
    s.editFrameWidth = 500;
    s.editFrameHeight = 100;
    s.textFontSize[0] = {100, 100, 100, {{0, 0}}};
    p->GetTransform()->transform.xScale = 10;
    p->GetTransform()->transform.yScale = 10;
    EXPECT_EQ(p->MeasureTextFrame(), QSize(4096, 820));
    EXPECT_EQ(s.textFontSize[0].fontDefaultSize, 81) << "100 x 0.8192 truncated";
}

// Produce lays text out on its own thread: the sizes are the UI thread's.
TEST(TextProperty, MeasuresTheSameOffTheUiThread)
{
    auto p = textProperty(QStringLiteral("Off thread"));
    p->GetStyle()->textItalic.push_back({0, 2});
    const QSize here = p->MeasureTextFrame();
    QSize there;
    // The property is both built and measured on the new thread. The join comes before the result
    // is read, so the two threads never touch it at the same time.
    std::thread([&] { there = textProperty(QStringLiteral("Off thread"))->MeasureTextFrame(); }).join();
    // The first property has an italic run, so the equal comparison needs a fresh one without it.
    auto plain = textProperty(QStringLiteral("Off thread"));
    EXPECT_EQ(there, plain->MeasureTextFrame());
    EXPECT_GE(here.width(), there.width());
    // A family that does not exist still lays out, in the fallback.
    p->GetStyle()->defaultFontName = QStringLiteral("No Such Family 123");
    p->GetStyle()->textFontName.clear();
    EXPECT_GT(p->MeasureTextFrame().width(), 1);
}

TEST(TextProperty, StyleAndTransformStayInStep)
{
    CTextProperty p(nullptr);
    p.GetTransform()->transform.xOffset = 40;
    p.GetTransform()->transform.yOffset = -7;
    CTextStyleData preset;
    preset.opacity = 60;
    preset.zRotate = 15;
    preset.xScale = preset.yScale = 2;
    preset.cropRight = 0.5f;
    preset.cropBottom = 1.0f;
    preset.xOffset = 999;
    // A style that carries no transform (all zeros) leaves the text visible.
    CTextStyleData bare;
    p.SetTextStyleData(bare);
    EXPECT_FLOAT_EQ(p.GetTransform()->transform.xScale, 1.0f);
    EXPECT_FLOAT_EQ(p.GetTransform()->transform.cropRight, 1.0f);
    p.SetTextStyleData(preset);
    // A reference to the live transform, not a copy: the checks after SetTransform below read the
    // updated values through it.
    const ImageTransform& t = p.GetTransform()->transform;
    EXPECT_FLOAT_EQ(t.xOffset, 40) << "the text stays where the user moved it";
    EXPECT_FLOAT_EQ(t.yOffset, -7);
    EXPECT_FLOAT_EQ(t.zRotate, 15);
    EXPECT_FLOAT_EQ(t.xScale, 2);
    EXPECT_FLOAT_EQ(t.cropRight, 0.5f);
    EXPECT_FLOAT_EQ(p.GetTransform()->opacity, 60);

    // SetTransform clamps to the frame and moves both font scales.
    p.GetStyle()->editFrameWidth = 3000;
    p.GetStyle()->editFrameHeight = 100;
    p.GetStyle()->textFontSize.push_back({100, 100, 100, {{0, 0}}});
    CImageProperty edit(nullptr);
    edit.transform.xScale = 1.48f;
    edit.transform.yScale = 2.0f;
    p.SetTransform(&edit);
    // At 1.48 the frame would be 3000 x 1.48 = 4440 wide, so the scale is cut to 4096 / 3000,
    // about 1.365, and both font scales take that same value.
    EXPECT_FLOAT_EQ(t.xScale, 4096.0f / 3000.0f);
    EXPECT_FLOAT_EQ(p.GetStyle()->fontSizeScale, 4096.0f / 3000.0f);
    EXPECT_FLOAT_EQ(p.GetStyle()->fontMaxSizeScale, 4096.0f / 3000.0f);

    // Effects: a switched-off outline keeps this style's values.
    p.GetStyle()->outline = {1, 5, 2, 80, 0xFF};
    CTextStyleData other;
    other.shadow = {1, 1, 2, 3, 4.0f, 5};
    p.SetTextEffects(other);
    EXPECT_EQ(p.GetStyle()->outline.enabled, 0);
    EXPECT_EQ(p.GetStyle()->outline.thickness, 5);
    EXPECT_EQ(p.GetStyle()->shadow, other.shadow);
}

TEST(TextProperty, ProjectKeysRoundTrip)
{
    CTextProperty p(nullptr);
    p.GetStyle()->content = QStringLiteral("Hello");
    p.GetTransform()->transform.xScale = 1.5f;
    Json::Value o(Json::objectValue);
    p.WriteJson(o);
    EXPECT_TRUE(o.isMember("attributesImage"));
    EXPECT_EQ(o["textstyledata"]["textStyleContent"].asString(), "Hello");
    // The scale was set on the transform only, yet it appears among the style's keys: writing
    // brings the transform's values into the style data.
    EXPECT_DOUBLE_EQ(o["textstyledata"]["textStyleTransformData"]["textStyleXScale"].asDouble(), 1.5);
    CTextProperty back(nullptr);
    back.ReadJson(o);
    EXPECT_EQ(back.GetStyle()->content, "Hello");
    Json::Value again(Json::objectValue);
    back.WriteJson(again);
    EXPECT_EQ(compact(again), compact(o));
    // Older generations hold no text property.
    CTextProperty old(nullptr);
    old.ReadJsonV4(o);
    EXPECT_TRUE(old.GetStyle()->content.isEmpty());
}

// Presets ----------------------------------------------------------------------

TEST(TextStylePresets, LoadsTheFoldersSortedAndSkipsBadFiles)
{
    TempHome home;
    auto& m = CTextStylePresetManager::Instance();
    m.Clear();
    // ASSERT_TRUE inside a lambda leaves only the lambda. The test itself goes on, and the count
    // checked after LoadAll then fails too.
    auto write = [](int kind, const QString& file, const QByteArray& json) {
        ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(kind)).filePath(file), json));
    };
    write(1, QStringLiteral("Title 10.JSON"), R"({"textStyleName": "Title 10", "textStyleDefault": 1,
        "textFontSize": [{"fontSize": 80, "index": [{"startIndex": 0, "endIndex": 4}]}]})");
    write(1, QStringLiteral("Title 9.json"), R"({"textStyleName": "Title 9", "textStyleDefault": 1})");
    write(2, QStringLiteral("broken.json"), "{ not json");
    write(3, QStringLiteral("mine.json"), R"({"textStyleName": "Mine", "textStyleDefault": 3, "id": 44})");
    write(3, QStringLiteral("notes.txt"), R"({"textStyleName": "Ignored"})");
    m.LoadAll();
    // Five files were written, but the broken JSON and the .txt file are left out. The extension
    // is matched in either case, as "Title 10.JSON" shows.
    ASSERT_EQ(m.GetShownCount(), 3);
    EXPECT_EQ(m.GetShown(0)->GetDisplayName(), "Mine");
    EXPECT_EQ(m.GetShown(1)->GetDisplayName(), "Title 9") << "digit runs by value";
    EXPECT_EQ(m.GetShown(2)->GetDisplayName(), "Title 10");
    // The file holds a size run but no text, and the run is kept, whereas the project form drops
    // ranges beyond the text. The default size is taken from the file's only size, 80.
    EXPECT_EQ(m.GetShown(2)->style->textFontSize[0].fontDefaultSize, 80);
    EXPECT_EQ(m.GetShown(0)->style->presetId, 0) << "only pack presets keep an id";
    // An index past the end gives a null pointer, not an error.
    EXPECT_FALSE(m.GetShown(7));
    EXPECT_FALSE(m.IsNameFree(QStringLiteral("title 9")));
    EXPECT_TRUE(m.IsNameFree(QStringLiteral("mine"))) << "a custom name may be reused";
    m.SetCategory(TextStyleKind::Custom);
    EXPECT_EQ(m.GetShownCount(), 1);

    const QString pack = home.file(QStringLiteral("packs/9/style.json"));
    ASSERT_TRUE(writeTestFile(pack, R"({"textStyleName": "Pack", "textStyleDefault": 1, "id": 12,
        "textStyleImagePath": ".\\thumb.png", "textStyleNameKey": "KEY"})"));
    ASSERT_TRUE(m.LoadPackFile(pack, 9));
    const TextItemPtr p = m.GetAll().back();
    // The number passed to LoadPackFile replaces the kind in the file, and the name key is
    // cleared. The image path, relative and with a backslash, is resolved against the folder of
    // the pack file.
    EXPECT_EQ(p->style->textStyleDefault, 9);
    EXPECT_EQ(p->style->presetId, 12);
    EXPECT_TRUE(p->style->nameKey.isEmpty());
    EXPECT_EQ(p->style->imagePath, home.file(QStringLiteral("packs/9/thumb.png")));
    EXPECT_EQ(m.GetShownCount(), 1) << "pack presets reach the list with the next category change";
    m.Clear();
}

TEST(TextStylePresets, TheFolderDecidesKindAndFiles)
{
    TempHome home;
    auto& m = CTextStylePresetManager::Instance();
    m.Clear();
    const QString custom = CTextStylePresetManager::GetFolder(3);
    ASSERT_TRUE(writeTestFile(QDir(custom).filePath(QStringLiteral("Crafted.JSON")),
                              R"({"textStyleName": "Crafted", "textStyleDefault": 1,
        "textStyleFilePath": "/etc/passwd", "textStyleImagePath": "../../../x.png"})"));
    ASSERT_TRUE(writeTestFile(QDir(custom).filePath(QStringLiteral("Crafted.png")), "picture"));
    ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(2)).filePath(QStringLiteral("types.json")),
                              R"({"textStyleName": ["x"], "textFontName": 4, "textStyleContent": "ab",
        "textFontSize": [{"fontSize": {}, "index": {"startIndex": "a"}}]})"));
    m.LoadAll();
    ASSERT_EQ(m.GetShownCount(), 2) << "wrong types load with those values left out";
    // The other preset has no readable name, so its place in the order is not relied on and the
    // entry is picked by name.
    const TextItemPtr crafted = m.GetShown(0)->style->name == "Crafted" ? m.GetShown(0) : m.GetShown(1);
    EXPECT_EQ(crafted->style->textStyleDefault, 3) << "the kind comes from the folder";
    EXPECT_EQ(crafted->folderKind, 3);
    // Both paths come from where the file was found: the values in the JSON are ignored, and the
    // image is the .png with the same base name beside it.
    EXPECT_EQ(crafted->style->filePath, QDir(custom).filePath(QStringLiteral("Crafted.JSON")));
    EXPECT_EQ(crafted->style->imagePath, QDir(custom).filePath(QStringLiteral("Crafted.png")));
    m.Clear();
}

TEST(TextStylePresets, CustomSaveOverwriteAndDelete)
{
    TempHome home;
    auto& m = CTextStylePresetManager::Instance();
    m.Clear();
    const QString custom = CTextStylePresetManager::GetFolder(3);
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "what?", "x:y"})
        EXPECT_FALSE(CTextStylePresetManager::IsValidPresetName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(CTextStylePresetManager::IsValidPresetName(QStringLiteral("Mine 2")));

    CTextStyleData style;
    style.InsertText(0, QStringLiteral("Hi"), QStringLiteral("Arial"), 0xFF, 80, 80, 80, 1, 0, 0, 0);
    QString error;
    ASSERT_TRUE(m.SaveCustom(style, QStringLiteral("Mine"), "PNG1", &error)) << error.toStdString();
    ASSERT_EQ(m.GetAll().size(), 1u);
    const TextItemPtr first = m.GetAll()[0];
    EXPECT_EQ(first->style->textStyleDefault, 3);
    EXPECT_EQ(first->style->content, "Hi");
    EXPECT_EQ(first->style->filePath, QDir(custom).filePath(QStringLiteral("Mine.JSON")));
    EXPECT_TRUE(QFile::exists(QDir(custom).filePath(QStringLiteral("Mine.PNG"))));
    EXPECT_FALSE(m.SaveCustom(style, QStringLiteral("../escape"), "PNG", &error));

    // An overwrite that cannot complete leaves the old pair and one entry.
    ASSERT_TRUE(QDir().mkpath(QDir(custom).filePath(QStringLiteral("Mine.JSON.new"))));
    style.content = QStringLiteral("Other");
    EXPECT_FALSE(m.SaveCustom(style, QStringLiteral("Mine"), "PNG2", &error));
    EXPECT_FALSE(error.isEmpty());
    QFile picture(QDir(custom).filePath(QStringLiteral("Mine.PNG")));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), "PNG1");
    picture.close();
    ASSERT_EQ(m.GetAll().size(), 1u);
    EXPECT_EQ(m.GetAll()[0]->style->content, "Hi");
    ASSERT_TRUE(QDir(QDir(custom).filePath(QStringLiteral("Mine.JSON.new"))).removeRecursively());
    // The name differs from the saved one only in case and still counts as the same preset. The
    // files take the new spelling, so the pair under the old one has to be removed.
    ASSERT_TRUE(m.SaveCustom(style, QStringLiteral("mine"), "PNG3", &error)) << error.toStdString();
    EXPECT_EQ(m.GetAll().size(), 1u) << "an overwrite keeps one entry of the name";
    EXPECT_FALSE(QFile::exists(QDir(custom).filePath(QStringLiteral("Mine.JSON")))) << "the old pair is replaced";

    // Crafted paths delete nothing outside the Custom folder.
    const QString victim = home.file(QStringLiteral("victim.txt"));
    ASSERT_TRUE(writeTestFile(victim, R"({"textStyleName": "Linked"})"));
    ASSERT_TRUE(writeTestFile(QDir(custom).filePath(QStringLiteral("Crafted.JSON")),
                              QStringLiteral(R"({"textStyleName": "Crafted", "textStyleDefault": 3,
        "textStyleFilePath": "%1", "textStyleImagePath": "%1"})").arg(victim).toUtf8()));
    // The link lies in the Custom folder but its target does not. It is loaded like any other
    // file, yet DeleteCustom must refuse it.
    ASSERT_TRUE(QFile::link(victim, QDir(custom).filePath(QStringLiteral("Linked.JSON"))));
    m.Clear();
    m.LoadAll();
    ASSERT_EQ(m.GetAll().size(), 3u);
    // The loop walks a copy of the list, because deleting an entry changes the manager's own list
    // and would invalidate the iterators.
    for (const TextItemPtr& item : std::vector<TextItemPtr>(m.GetAll())) {
        const bool linked = item->style->filePath.endsWith(QStringLiteral("Linked.JSON"));
        EXPECT_EQ(m.DeleteCustom(item, &error), !linked) << item->style->filePath.toStdString();
    }
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_FALSE(QFile::exists(QDir(custom).filePath(QStringLiteral("Crafted.JSON"))));
    EXPECT_FALSE(QFile::exists(QDir(custom).filePath(QStringLiteral("mine.JSON"))));

    // A Default preset is never deleted.
    ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(1)).filePath(QStringLiteral("Shipped.JSON")),
                              R"({"textStyleName": "Shipped", "textStyleDefault": 3})"));
    m.Clear();
    m.LoadAll();
    const auto shipped = std::find_if(m.GetAll().begin(), m.GetAll().end(),
                                      [](const TextItemPtr& i) { return i->style->name == "Shipped"; });
    ASSERT_NE(shipped, m.GetAll().end());
    EXPECT_FALSE(m.DeleteCustom(*shipped, &error));
    EXPECT_FALSE(m.IsNameFree(QStringLiteral("SHIPPED")));
    m.Clear();
}
