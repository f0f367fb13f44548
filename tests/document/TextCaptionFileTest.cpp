/*
 * Takes text and caption entries through the project file's cycle: load JSON, inspect the elements
 * built from it, save, and compare the bytes. The first test starts from hand-written files of
 * generations 3 and 4, the second from a document built in memory, and both save a loaded document
 * again and expect identical bytes. The last two tests build text elements directly, to see which
 * presets a saved file records as used and how a text measures without fonts. Behaviour presets
 * live in a shared manager, so the round-trip test has to load and reset them in step with its own
 * loads.
 */
#include "ProjectFileFixtures.h"

#include "model/CBehaviorPresetManager.h"
#include "model/TimelineInvariants.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextLayout>
#include <json/value.h>

namespace {

// Parses a whole project file, not just a caption. A parse failure is recorded without stopping
// the test, so the lookups that follow still run on whatever root holds.
Json::Value parseCaption(const QByteArray& bytes)
{
    Json::Value root;
    EXPECT_TRUE(ProjectFileReader::ParseProjectText(bytes, &root));
    return root;
}

struct TextFiles : ProjectFilesFixture {
    // An older project with two captions and, for generation 4, a text
    // entry (which that generation cannot hold).
    static QByteArray olderProject(int major)
    {
        // The version and the first caption's text are the only parts that vary with major, so any
        // difference between the two runs comes from how each generation is read. The doubled
        // backslashes leave JSON escapes in the file, because a JSON string may not hold raw line
        // breaks.
        const char* version = major == 4 ? "4.2.0.77" : "3.0.0.1";
        // Generation 3 writes the text without its last line break.
        const char* first = major == 4 ? "Hello\\r\\nworld\\r\\n" : "Hello\\r\\nworld";
        // The first caption's runs number their kinds from 1 and probe one case each: a plain bold
        // run, an end far past the text, a kind 4 that does not survive loading, a reversed range
        // and a start below the text. The last caption has no attributes at all.
        return QByteArray(R"({
  "appclient": {"name": "Pixalto Montaro", "platform": "Windows", "version": ")") + version + R"("},
  "canvassetting": {"width": 1920, "height": 1080, "lockratio": 0, "backgroundcolor": {"r": 0, "g": 0, "b": 0},
     "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}},
  "projectsetting": {"isautosave": 0, "iszip": 0},
  "globalcaptionattributes": {"fontname": "Arial", "fontsize": 20, "alignment": 2, "opacity": 80,
     "position": 1, "backgroundcolor": {"r": 1, "g": 2, "b": 3}, "foregroundcolor": {"r": 255, "g": 255, "b": 255}},
  "mediabin": [],
  "timeline": {"duration": 240, "leftselection": 0, "rightselection": 0, "playhead": 0, "trackcount": 2,
    "tracks": [
      {"isvirtual": 1, "height": 55, "name": "", "defaultname": "", "islock": 0, "isdisable": 0, "count": 0, "telements": []},
      {"isvirtual": 0, "height": 80, "name": "Track 1", "defaultname": "Track 1", "islock": 0, "isdisable": 0, "count": 3,
       "telements": [
         {"_type": "CAPTION", "begintimestamp": 30, "duration": 60,
          "attributes": {"text": ")" + QByteArray(first) + R"(", "textAttribute": [
             {"name": 1, "rangeStart": 1, "rangeEnd": 2},
             {"name": 3, "rangeStart": 6, "rangeEnd": 99},
             {"name": 4, "rangeStart": 1, "rangeEnd": 10},
             {"name": 2, "rangeStart": 5, "rangeEnd": 3},
             {"name": 2, "rangeStart": -4, "rangeEnd": 1}]}},
         {"_type": "TEXT", "begintimestamp": 90, "duration": 30},
         {"_type": "CAPTION", "begintimestamp": 150, "duration": 30}]}]}
})";
    }
};

// Kinds are numbered as in a current file: 0 bold, 1 italic, anything else underline. Positions
// come back singly, so a run from 6 to 10 reads as 6, 7, 8, 9, 10.
std::vector<int> positions(const CCaptionInfo& c, int kind)
{
    std::vector<int> out;
    if (kind == 0)
        c.GetBoldPositions(out);
    else if (kind == 1)
        c.GetItalicPositions(out);
    else
        c.GetUnderlinePositions(out);
    return out;
}

} // namespace

TEST_F(TextFiles, OlderCaptionsKeepTheirTextAndRuns)
{
    for (int major : {3, 4}) {
        SCOPED_TRACE(major);
        LoadedProject a = load(olderProject(major), home.file(QStringLiteral("projects/old.mtrpx")));
        ASSERT_TRUE(a.parsed);
        ASSERT_EQ(a.result.failure, 0);
        TrackPtr track = a.document->GetTrack(1);
        // The track's three entries shrink to two children, so child 1 below is the file's third
        // entry, the blank caption.
        ASSERT_EQ(track->GetChildCount(), 2) << "an older generation holds no text";
        auto caption = std::dynamic_pointer_cast<CTCaption>(track->GetChild(0));
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->GetContent()->GetText(), "Hello\r\nworld\r\n");
        // The file counts 30 units to the second, so a begintimestamp of 30 is 1.0 here.
        EXPECT_DOUBLE_EQ(caption->GetBeginTime(), 1.0);
        EXPECT_EQ(positions(*caption->GetContent(), 0), (std::vector<int>{1, 2}));
        // Positions start at 1 and leave line breaks out: Hello and world have five letters each,
        // so the end of 99 is cut to 10.
        EXPECT_EQ(positions(*caption->GetContent(), 2), (std::vector<int>{6, 7, 8, 9, 10})) << "cut to the text";
        EXPECT_EQ(positions(*caption->GetContent(), 1), (std::vector<int>{1})) << "reversed run skipped, early start cut";
        EXPECT_FALSE(caption->IsSelected());
        EXPECT_FALSE(caption->IsInEditMode());
        auto blank = std::dynamic_pointer_cast<CTCaption>(track->GetChild(1));
        ASSERT_TRUE(blank);
        EXPECT_TRUE(blank->ShowsBlankPlaceholder());
        EXPECT_EQ(blank->GetContent()->GetParagraphCount(), major == 3 ? 1 : 0) << "generation 3 appends a line break";
        EXPECT_TRUE(CheckTimelineInvariants(*a.document).isEmpty());

        // Saved in the current generation, the kinds count from 0, and a
        // second save settles.
        const QByteArray saved = save(a);
        // The entry is copied out, as the parsed tree is a temporary that is gone after this
        // statement; a reference into it would dangle.
        const Json::Value entry = parseCaption(saved)["timeline"]["tracks"][1]["telements"][0];
        EXPECT_EQ(entry["attributes"]["text"].asString(), "Hello\r\nworld\r\n");
        // Three of the five runs are left, written by kind rather than in the old file's order:
        // bold 1 to 2, italic 1 to 1, underline 6 to 10. The old kinds 1, 2 and 3 are now 0, 1 and
        // 2.
        ASSERT_EQ(entry["attributes"]["textAttribute"].size(), 3u);
        EXPECT_EQ(entry["attributes"]["textAttribute"][0]["name"].asInt(), 0);
        EXPECT_EQ(entry["attributes"]["textAttribute"][1]["name"].asInt(), 1);
        EXPECT_EQ(entry["attributes"]["textAttribute"][2]["rangeStart"].asInt(), 6);
        EXPECT_EQ(entry["attributes"]["textAttribute"][2]["rangeEnd"].asInt(), 10);
        LoadedProject b = load(saved);
        ASSERT_EQ(b.result.failure, 0);
        // Only the second save can be compared byte for byte, since the first load renumbers kinds
        // and cuts runs and so never reproduces the older file.
        EXPECT_EQ(save(b), saved);
    }
}

TEST_F(TextFiles, CurrentTextAndCaptionEntriesRoundTrip)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    TrackPtr track = doc->GetTrack(1);
    auto style = std::make_shared<CTextStyleData>();
    style->content = QStringLiteral("Title\r\nline two");
    style->name = QStringLiteral("Preset");
    style->editFrameWidth = 640;
    style->editFrameHeight = 180;
    style->blendMode = 3;
    style->xScale = style->yScale = 1.25f;
    // With its line break the content is 15 characters long, so indexes 0 to 14 span it all.
    // Unlike caption positions, these start at 0 and count the break.
    style->textFontName.push_back({QStringLiteral("Arial"), {{0, 14}}});
    style->textFontSize.push_back({120, 120, 120, {{0, 14}}});
    style->textFontColor.push_back({0x00FF8000, {{0, 14}}});
    style->shadow = {1, 2, 3, 40, 45.0f, 0};
    auto text = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(doc, track, style));
    ASSERT_TRUE(text);
    // The style's blend mode must reach the controller when the element is created, as the saved
    // entry carries it twice: in the entry itself and in its style data.
    EXPECT_EQ(text->GetController()->blendMode, 3);
    text->SetBeginTime(0);
    text->SetEndTime(4);
    track->AddChild(text);
    auto animation = std::make_shared<CTextAnimationProperty>(text->GetController(), AnimationType::ScaleUp);
    animation->SetTimes(0, 1);
    animation->SetStartProperty(text->GetController()->GetTextProperty());
    animation->SetEndProperty(text->GetController()->GetTextProperty());
    animation->ApplyPreset();
    text->GetController()->GetAnimationController()->AddAnimation(animation);
    auto caption = std::dynamic_pointer_cast<CTCaption>(CElementFactory::CreateCaptionElement(doc, track));
    ASSERT_TRUE(caption);
    caption->GetContent()->SetText(QStringLiteral("abcdefg\r\n"));
    // Each tuple is kind, first and last position, both ends included. Positions 5 and 6 are not
    // bold, so 2 to 4 and 7 to 7 stay two separate runs, and 7 is the last letter of the text.
    for (auto [kind, first, last] : {std::tuple{0, 2, 4}, std::tuple{0, 7, 7}, std::tuple{1, 5, 5}})
        caption->GetContent()->ApplyAttributeRun(kind, first, last);
    caption->SetBeginTime(5);
    caption->SetEndTime(6);
    track->AddChild(caption);
    doc->MoveTo(0);

    CProject project;
    project.InitFromOptions(*options, false);
    const QByteArray bytes = ProjectFileWriter::SerializeProjectJson(
        ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), false, false));
    // Being const matters: looking up a missing member then yields null, where a lookup on a
    // mutable value would add the member to the tree.
    const Json::Value root = parseCaption(bytes);
    const Json::Value& t = root["timeline"]["tracks"][1]["telements"][0];
    EXPECT_EQ(t["_type"].asString(), "TEXT");
    EXPECT_EQ(t["blendmode"].asInt(), 3);
    EXPECT_EQ(t["textstyledata"]["textStyleContent"].asString(), "Title\r\nline two");
    EXPECT_EQ(t["textstyledata"]["textStyleBlendMode"].asInt(), 3);
    // ScaleUp is stored as this number, so a change to the number would show up here.
    EXPECT_EQ(t["attributesAnimations"][0]["animationtype"].asInt(), 35);
    EXPECT_TRUE(t["attributesBehaviors"].isNull());
    const Json::Value& c = root["timeline"]["tracks"][1]["telements"][1];
    EXPECT_EQ(c["attributes"]["text"].asString(), "abcdefg\r\n");
    const Json::Value& runs = c["attributes"]["textAttribute"];
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0]["rangeStart"].asInt(), 2);
    EXPECT_EQ(runs[0]["rangeEnd"].asInt(), 4);
    EXPECT_EQ(runs[1]["rangeStart"].asInt(), 7);
    EXPECT_EQ(runs[2]["name"].asInt(), 1);
    EXPECT_FALSE(c.isMember("attributesLayers")) << "a caption writes nothing of its controller";

    LoadedProject l = load(bytes);
    ASSERT_EQ(l.result.failure, 0);
    auto back = std::dynamic_pointer_cast<CTText>(l.document->GetTrack(1)->GetChild(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTextProperty()->GetStyle()->content, style->content);
    EXPECT_EQ(back->GetTextProperty()->GetStyle()->shadow, style->shadow);
    // The content size is the style's edit frame before scaling; with the scale of 1.25 it would
    // be 800 by 225.
    EXPECT_EQ(back->GetContentSize(), QSize(640, 180));
    EXPECT_EQ(back->GetController()->GetAnimationController()->GetAnimations().size(), 1u);
    EXPECT_EQ(save(l), bytes);
    EXPECT_TRUE(CheckTimelineInvariants(*l.document).isEmpty());

    // A text entry's behaviour is placed on the text and written back; one
    // of a preset the library lacks is dropped, as a picture's is.
    QTemporaryDir presets;
    QFile preset(presets.filePath(QStringLiteral("in.json")));
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write(R"({"id": 4, "type": 0, "duration": 1.5})");
    // Closing flushes the preset to disk, which has to happen before the manager reads the file by
    // name.
    preset.close();
    CBehaviorPresetManager::Instance().LoadPackFile(preset.fileName(), 1);
    Json::Value withBehaviour = root;
    // The copy is mutable, so this chain of lookups creates both missing behaviour objects on its
    // way to ID.
    withBehaviour["timeline"]["tracks"][1]["telements"][0]["attributesBehaviors"]["attributesInBehavior"]["ID"] = 4;
    LoadedProject b = load(ProjectFileWriter::SerializeProjectJson(withBehaviour));
    // Reloading the library takes preset 4 out again. It has to come after the load that places
    // the behaviour and before the load that expects it to be unknown; the text already loaded
    // keeps its behaviour.
    CBehaviorPresetManager::Instance().LoadAll();
    auto behaved = std::dynamic_pointer_cast<CTText>(b.document->GetTrack(1)->GetChild(0));
    ASSERT_TRUE(behaved);
    const BehaviorPropertyPtr placed = behaved->GetController()->GetBehaviorController()->GetBehavior();
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->GetInBehavior());
    EXPECT_EQ(placed->GetInBehavior()->id, 4);
    const QByteArray behavedBytes = save(b);
    const Json::Value again = parseCaption(behavedBytes)["timeline"]["tracks"][1]["telements"][0];
    EXPECT_EQ(again["attributesBehaviors"]["attributesInBehavior"]["ID"].asInt(), 4);
    LoadedProject unknown = load(behavedBytes);
    // The behaviour is lost for good here: saving after a load without the preset writes no trace
    // of it.
    EXPECT_TRUE(parseCaption(save(unknown))["timeline"]["tracks"][1]["telements"][0]["attributesBehaviors"].isNull());
}

TEST_F(TextFiles, TextFromAPackPresetIsRecordedAsUsed)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    struct Case {
        int kind, id;
    };
    // Only the first case counts as pack use. Kind 4 is built in although it has an id, and kind 7
    // has the id 0, which means none.
    for (Case c : {Case{9, 12}, Case{4, 5}, Case{7, 0}}) {
        auto style = std::make_shared<CTextStyleData>();
        style->textStyleDefault = c.kind;
        style->presetId = c.id;
        doc->GetTrack(1)->AddChild(CElementFactory::CreateTextElement(doc, doc->GetTrack(1), style));
    }
    CProject project;
    const Json::Value root = ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), false, false);
    ASSERT_TRUE(root.isMember("usedpacks"));
    // Packs are keyed by their kind as a string, and the preset ids used from each are listed
    // under usedcontents.
    EXPECT_EQ(root["usedpacks"].getMemberNames(), std::vector<std::string>{"9"})
        << "built-in kinds and presets without an id are not reported";
    EXPECT_EQ(root["usedpacks"]["9"]["usedcontents"][0].asInt(), 12);
}

TEST_F(TextFiles, WithoutFontsATextMeasuresAsItsStyleFrame)
{
    // The document tests run without a GUI application: no fonts.
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    auto style = std::make_shared<CTextStyleData>();
    style->content = QStringLiteral("abc");
    style->editFrameWidth = 300;
    style->editFrameHeight = 0;
    auto text = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(doc, nullptr, style));
    ASSERT_TRUE(text);
    // The expected size holds only without fonts, so that premise is checked before the
    // measurement.
    EXPECT_FALSE(CanLayOutTextHere());
    EXPECT_FALSE(text->GetTextProperty()->CreateTextLayout());
    EXPECT_EQ(text->GetTextProperty()->MeasureTextFrame(), QSize(300, 1)) << "at least one pixel high";
}
