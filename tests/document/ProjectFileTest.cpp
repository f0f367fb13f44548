/*
 * Checks the project file format by building documents in memory, writing them, loading the bytes
 * and comparing what comes back. Corpus supplies the texts: a project with eight elements on three
 * tracks, a richer one with transitions and filters, and hand-written ones of two older
 * generations. Several tests parse such a text into a JSON tree, change a few nodes, serialise it
 * again and pass it to load(). They address elements by track and index, so the order in which
 * buildCurrentFixture() places them must stay as it is. Behaviour presets and the content pack
 * library are shared singletons and are reset after use.
 */
#include "ProjectFileFixtures.h"
#include "document/CElementFactory.h"

#include "document/ProjectContentPacks.h"
#include "model/ProjectFileKeys.h"
#include "model/CAdvanceItemManager.h"
#include "model/CBehaviorPresetManager.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CTransitionProperty.h"
#include "RichProjectGolden.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudioStream.h"
#include "model/elements/CTMedia.h"
#include "model/TimelineInvariants.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <json/writer.h>
#include <map>
#include <tuple>

namespace {

// An empty "indentation" makes the writer put the value on one line without spaces. Object members
// come out sorted by key, so two trees with the same content give the same text whatever order
// they were filled in.
QString jsonText(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return QString::fromStdString(Json::writeString(b, v));
}

Json::Value parse(const QByteArray& bytes)
{
    Json::Value root;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded
    // here and the caller still goes on.
    EXPECT_TRUE(ProjectFileReader::ParseProjectText(bytes, &root));
    return root;
}

// The builders put pictures below the fixture's home and read its options, so they work inside a
// running test, and the paths in a text they return belong to that test's home.
struct Corpus : ProjectFilesFixture {
    // A current-generation project with every element kind: an image whose
    // file exists, a video and a sound whose files are gone, the separated
    // sound of that video, text, caption, overlay and annotation.
    QByteArray buildCurrentFixture()
    {
        const QString pic = makeImage(QStringLiteral("projects/media/pic.png"));
        auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        doc->InitNew();
        Json::Value bin(Json::objectValue);
        const QStringList paths = {pic, QStringLiteral("/nowhere/clip.mp4"), QStringLiteral("/nowhere/song.mp3")};
        for (const QString& p : paths) {
            Json::Value item(Json::objectValue);
            item["src"] = p.toStdString();
            // On the first pass operator[] creates "mediabin" as null, and append() turns the null
            // into an array.
            bin["mediabin"].append(item);
        }
        auto media = doc->GetMediaManager();
        // The bin goes through the project reader, so the entries get the state that a load would
        // give them: Decoded for the picture on disk, Missing for the video under /nowhere.
        ProjectFileReader::ReadMediaBin(bin, paths, media.get(), {});
        EXPECT_EQ(media->FindByPath(pic)->state, MediaState::Decoded);
        EXPECT_EQ(media->FindByPath(paths[1])->state, MediaState::Missing);

        // A new document already has tracks 0 and 1, and the two AddChild calls make tracks 2 and
        // 3. Track 0 gets no elements here, which is why the tests start at track 1.
        auto t1 = doc->GetTrack(1);
        doc->AddChild(CElementFactory::CreateTrack(doc, false));
        doc->AddChild(CElementFactory::CreateTrack(doc, false));
        auto t2 = doc->GetTrack(2), t3 = doc->GetTrack(3);
        t2->SetName(QStringLiteral("Voice over"));
        t3->SetLocked(1);
        // The lambda returns nothing, so ASSERT_TRUE may be used in it. On a null element it
        // leaves the lambda and not the builder: the later elements are still placed, but their
        // indexes on that track move down by one.
        auto place = [&](const ElementPtr& e, const TrackPtr& t, double b, double end) {
            ASSERT_TRUE(e);
            e->SetBeginTime(b);
            e->SetEndTime(end);
            t->AddChild(e);
        };
        // Times are in seconds. The three elements of track 1 touch without overlapping, at 0 to
        // 5, 5 to 8.5 and 8.5 to 10.25. Their order gives the indexes that the tests use: 0 is the
        // picture, 1 the video, 2 the text.
        place(CElementFactory::CreateMediaElement(doc, t1, media->FindByPath(pic)), t1, 0, 5);
        place(CElementFactory::CreateMediaElement(doc, t1, media->FindByPath(paths[1])), t1, 5, 8.5);
        place(CElementFactory::CreateTextElement(doc, t1, nullptr), t1, 8.5, 10.25);
        place(CElementFactory::CreateMediaElement(doc, t2, media->FindByPath(paths[2])), t2, 0, 8);
        // Made from the video's media item and not from a sound file, so whether this element
        // survives a load depends on the sound in the video.
        place(CElementFactory::CreateSeparatedAudioElement(doc, t2, media->FindByPath(paths[1])), t2, 8, 9);
        place(CElementFactory::CreateCaptionElement(doc, t3), t3, 1, 2);
        auto frame = std::make_shared<COverlayItem>();
        // No overlay with id 12 is known when the text is loaded, so a load also reports missing
        // effect data, on top of the missing media.
        frame->id = 12;
        frame->caption = QStringLiteral("Frame");
        place(CElementFactory::CreateOverlayElement(doc, t3, frame), t3, 2, 3);
        place(CElementFactory::CreateAnnotationElement(
                  doc, t3, CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic)),
              t3, 3.1, 4);
        doc->MoveTo(0);

        CProject project;
        project.InitFromOptions(*options, false);
        project.canvasWidth = 1280;
        project.canvasHeight = 720;
        CCaptionOptions captions;
        captions.fontName = QStringLiteral("Liberation Sans");
        // Red is the lowest byte and blue the third, so this is written to the file as r 0x33, g
        // 0x22, b 0x11.
        captions.textColor = 0x00112233;
        Json::Value root = ProjectFileWriter::BuildProjectJson(*doc, project, captions, false, false);
        // A styled text and a caption with runs, as the editors leave them.
        Json::Value& text = root["timeline"]["tracks"][1]["telements"][2];
        EXPECT_EQ(text["_type"].asString(), "TEXT");
        // These values go straight into the tree, past the writer's own code. They must have the
        // form the writer would give them, or the round trip could not return the same bytes.
        text["textstyledata"]["textStyleContent"] = "Hello";
        text["textstyledata"]["textAlignment"] = 2;
        Json::Value& caption = root["timeline"]["tracks"][3]["telements"][0];
        EXPECT_EQ(caption["_type"].asString(), "CAPTION");
        caption["attributes"]["text"] = "Hi there\r\nsecond line\r\n";
        caption["attributes"]["textAttribute"][0]["name"] = 1u;
        caption["attributes"]["textAttribute"][0]["rangeStart"] = 2;
        caption["attributes"]["textAttribute"][0]["rangeEnd"] = 4;
        return ProjectFileWriter::SerializeProjectJson(root);
    }

    // The fixture above with what the editors add: transitions, an
    // animation, filters, a speed change, a freeze frame and a sound
    // envelope on the video, a behaviour on the picture, every effect of a
    // text style.  Loaded and saved once, so that what the readers take in
    // is what the writers put out.
    QByteArray buildRichFixture()
    {
        // Starts from a loaded project, so the edits below act on objects that the loader made.
        LoadedProject l = load(buildCurrentFixture());
        EXPECT_EQ(l.result.failure, 0);
        auto video = l.document->GetTrack(1)->GetChild(1);
        CPropertyController* c = video->GetController();
        for (int which : {0, 1}) {
            auto transition = std::make_shared<CTransitionProperty>(c, 3);
            c->GetTransitionController()->SetTransition(which, transition);
            transition->SetDuration(0.5);
        }
        // The times given to the effects below all lie within the video's own 5 to 8.5 on the
        // timeline, and the speed change covers it from end to end.
        auto animation = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        animation->SetTimes(5.25, 6.0);
        c->GetAnimationController()->AddAnimation(animation);
        for (int filter : {1, 23}) {
            auto layer = std::dynamic_pointer_cast<CLayerProperty>(
                CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector, filter));
            EXPECT_TRUE(layer) << filter;
            layer->SetTimes(5.5, 7.5);
            c->AddLayerProperty(layer);
        }
        auto speed = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, PropertyTypeId::ClipSpeed));
        speed->SetTimes(5, 8.5);
        c->AddLayerProperty(speed);
        auto freeze = std::dynamic_pointer_cast<CFreezeFrameProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::FreezeFrame));
        freeze->SetTimes(6, 6.5);
        // AddFreezeFrame reports whether it took the frame. Without this check a refusal would
        // show up much later, as a difference from the pinned text.
        EXPECT_TRUE(c->GetFreezeFrameController()->AddFreezeFrame(freeze));
        auto song = std::dynamic_pointer_cast<CTAudioStream>(l.document->GetTrack(2)->GetChild(0));
        CAudioProperty* sound = song ? song->GetAudioProperty() : nullptr;
        EXPECT_TRUE(sound) << "the sound has its envelope";
        // EXPECT_TRUE lets the function go on after a failure, so the pointer is tested again
        // before it is used.
        if (sound) {
            sound->AddControlPoint(sound->MakeControlPoint(1.5, 80, 0, false));
            sound->AddControlPoint(sound->MakeControlPoint(6, 40, 0, false));
        }

        // From here on the edits are made in the JSON and not on the objects, and the load near
        // the end turns them into objects again. The loaded project l is not used any further.
        Json::Value root = parse(save(l));
        Json::Value& picture = root["timeline"]["tracks"][1]["telements"][0];
        EXPECT_EQ(picture["_type"].asString(), "IMAGE");
        Json::Value& behaviour = picture["attributesBehaviors"]["attributesInBehavior"];
        behaviour["ID"] = 4;
        behaviour["speed"] = 0.25;
        behaviour["easingFunc"] = 2;
        Json::Value& style = root["timeline"]["tracks"][1]["telements"][2]["textstyledata"];
        const Json::Value effects = parse(R"({
            "textStyleEffectInnerGlow": {"thickness": 3, "blur": 2, "opacity": 70, "blendmode": 1, "R": 1, "G": 2, "B": 3},
            "textStyleEffectInnerShadow": {"blur": 4, "distance": 5, "opacity": 60, "blendmode": 2, "angle": 45.5,
                                           "R": 4, "G": 5, "B": 6},
            "textStyleEffectBevel": {"elevation": 6, "radius": 7, "angle": 30.0, "weight": 0.5},
            "textStyleEffectOutline": {"thickness": 2, "blur": 1, "opacity": 90, "R": 7, "G": 8, "B": 9},
            "textStyleEffectBlur": {"strength": 11},
            "textStyleEffectShadow": {"blur": 3, "distance": 8, "opacity": 50, "angle": 135.0, "R": 10, "G": 11, "B": 12}})");
        // The effects are copied in one key at a time, so the members that the style already has,
        // such as textStyleContent, stay. Assigning the whole object would drop them.
        for (const std::string& name : effects.getMemberNames())
            style[name] = effects[name];
        // This has to come before the load below, which keeps a behaviour whose preset is known.
        // The preset stays registered on return, because the caller loads the text once more, and
        // the caller then resets it with LoadAll().
        loadBehaviourPreset4();
        LoadedProject rich = load(ProjectFileWriter::SerializeProjectJson(root));
        EXPECT_EQ(rich.result.failure, 0);
        return save(rich);
    }

    // A behaviour preset of id 4 among the known ones, until LoadAll puts
    // the built-in ones back.
    static void loadBehaviourPreset4()
    {
        // The folder and the preset file in it are removed when this function returns, so the
        // manager has to take in the preset during the call to LoadPackFile.
        QTemporaryDir presets;
        QFile preset(presets.filePath(QStringLiteral("in.json")));
        ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
        preset.write(R"({"id": 4, "type": 0, "duration": 1})");
        // Closing flushes the buffered text to disk before the manager opens the file by its name.
        preset.close();
        CBehaviorPresetManager::Instance().LoadPackFile(preset.fileName(), 1);
    }

    // A new document whose bin holds the picture, shown for two seconds.
    static DocumentPtr documentWithPicture(const QString& pic)
    {
        auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        doc->InitNew();
        Json::Value bin(Json::objectValue);
        bin["mediabin"].append(Json::Value(Json::objectValue));
        bin["mediabin"][0]["src"] = pic.toStdString();
        ProjectFileReader::ReadMediaBin(bin, {pic}, doc->GetMediaManager().get(), {});
        auto image = CElementFactory::CreateMediaElement(doc, doc->GetTrack(1), doc->GetMediaManager()->FindByPath(pic));
        EXPECT_TRUE(image);
        if (image) {
            image->SetBeginTime(0);
            image->SetEndTime(2);
            doc->GetTrack(1)->AddChild(image);
        }
        doc->MoveTo(0);
        return doc;
    }

    // Gives the text of a generation 4 project for major 4 and of a generation 3 project for any
    // other value. The two texts differ in the version string alone, so a difference between the
    // loaded documents comes from the loader's version rules.
    QByteArray olderFixture(int major)
    {
        // Made on Windows: media named by drive letter, times in frames at 30.
        makeImage(QStringLiteral("projects/beach.png"));
        // The version is spliced in between two raw strings: the first one ends with the opening
        // quote of the value, and the second one begins with the closing quote.
        const char* version = major == 4 ? "4.2.0.77" : "3.0.0.1";
        // On the last track the caption starts at frame 30 and lasts 60, so it runs from 1 to 3 s,
        // while the blur at frame 60 lasts 30 and runs from 2 to 3 s. The two overlap, and the
        // loader has to settle that.
        const QByteArray text = QByteArray(R"({
  // written by an older version
  "appclient": {"name": "Pixalto Montaro", "platform": "Windows", "version": ")") + version + R"("},
  "canvassetting": {"width": 1920, "height": 1080, "lockratio": 0,
     "backgroundcolor": {"r": 0, "g": 0, "b": 0},
     "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}},
  "projectsetting": {"isautosave": 0, "iszip": 0},
  "globalcaptionattributes": {"fontname": "Arial", "fontsize": 20, "alignment": 2, "opacity": 80,
     "position": 1, "backgroundcolor": {"r": 1, "g": 2, "b": 3}, "foregroundcolor": {"r": 255, "g": 255, "b": 255}},
  "mediabin": [{"src": "C:\\Users\\me\\Pictures\\beach.png", "type": 3},
               {"src": "D:\\Footage\\take1.mp4", "type": 1}],
  "timeline": {"duration": 240, "leftselection": 0, "rightselection": 0, "playhead": 15, "trackcount": 3,
    "tracks": [
      {"isvirtual": 1, "height": 55, "name": "", "defaultname": "", "islock": 0, "isdisable": 0, "count": 0, "telements": []},
      {"isvirtual": 0, "height": 105, "name": "Pictures", "defaultname": "Track 2", "islock": 0, "isdisable": 0, "count": 2,
       "telements": [
         {"_type": "IMAGE", "begintimestamp": 0, "duration": 90,
          "attributesMediaFile": {"filename": "C:\\Users\\me\\Pictures\\beach.png"}},
         {"_type": "VIDEO", "begintimestamp": 90, "duration": 150,
          "attributesMediaFile": {"filename": "D:\\Footage\\take1.mp4"}}]},
      {"isvirtual": 0, "height": 80, "name": "Track 1", "defaultname": "Track 1", "islock": 1, "isdisable": 0, "count": 2,
       "telements": [
         {"_type": "CAPTION", "begintimestamp": 30, "duration": 60},
         {"_type": "BLUR", "begintimestamp": 60, "duration": 30}]}]}
})";
        return text;
    }
};

} // namespace

// The text is checked first as raw bytes and then as a parsed tree, since line ends and spacing
// are lost in parsing.
TEST_F(Corpus, WriterFormat)
{
    const QByteArray bytes = buildCurrentFixture();
    ASSERT_TRUE(bytes.startsWith("{\r\n   \"appclient\" : {\r\n      \"name\" : \"Pixalto Velmora\",\r\n"));
    EXPECT_TRUE(bytes.endsWith("}\r\n"));
    // A doubled CR is what comes out when LF is turned into CR LF in text that already has CR LF.
    // The count on the next line would not notice it, because "\r\r\n" still holds one "\r\n" for
    // its one "\n".
    EXPECT_FALSE(bytes.contains("\r\r"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends in CR LF";
    const Json::Value root = parse(bytes);
    const std::vector<std::string> top = root.getMemberNames();
    // getMemberNames() gives the keys in sorted order, so this tells which keys exist at the top
    // level and that there are no others, not where they stand in the bytes.
    EXPECT_EQ(top, (std::vector<std::string>{"appclient", "globalcaptionattributes", "mediabin", "projectsettings",
                                             "projecttype", "timeline"}));
    // The flag has to be written as a number: isInt() is false for a JSON true or false.
    EXPECT_TRUE(root["projecttype"]["iszip"].isInt());
    EXPECT_EQ(root["appclient"]["version"].asString(), "5.0.0.1278");
    EXPECT_EQ(root["globalcaptionattributes"]["foregroundcolor"]["r"].asInt(), 0x33);
    EXPECT_EQ(root["timeline"]["tracks"][1]["height"].asInt(), 55) << "heights at 96 DPI";
    EXPECT_TRUE(bytes.contains("\"_type\" : \"IMAGE\",\r\n")) << "'_' sorts before lower-case keys";
    // 10.25 is the end of the text element. It has an exact binary form, so it is written without
    // a tail of digits.
    EXPECT_TRUE(bytes.contains("\"endtimestamp\" : 10.25,")) << "reals as the styled writer writes them";

    // An empty document still has its (empty) media bin; pack content adds "usedpacks" last.
    auto empty = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    CProject project;
    Json::Value e = ProjectFileWriter::BuildProjectJson(*empty, project, CCaptionOptions(), true, true);
    EXPECT_TRUE(e["mediabin"].isArray());
    EXPECT_EQ(e["mediabin"].size(), 0u);
    EXPECT_EQ(e["projecttype"]["isautosave"].asInt(), 1);
    EXPECT_FALSE(e.isMember("usedpacks"));
    // InitNew() waits until the checks on the bare document are done, as the loop below needs
    // track 1 to put its pictures on.
    empty->InitNew();
    // Content 30 comes before 4 and is used twice, but the saved list is sorted and names each id
    // once: 30, 4, 30 becomes [4,30].
    for (int content : {30, 4, 30}) {
        auto item = std::make_shared<CMediaInfo>();
        item->kind = MediaKind::Image;
        item->fullPath = QStringLiteral("/packs/7/%1.png").arg(content);
        item->contentPackId = 7;
        item->contentId = content;
        empty->GetTrack(1)->AddChild(CElementFactory::CreateMediaElement(empty, empty->GetTrack(1), item));
    }
    // The same document is built twice, so a list that grew from one save to the next would show
    // on the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        e = ProjectFileWriter::BuildProjectJson(*empty, project, CCaptionOptions(), false, false);
        EXPECT_EQ(e.getMemberNames().back(), "usedpacks");
        EXPECT_EQ(jsonText(e["usedpacks"]), R"({"7":{"title":"","usedcontents":[4,30]}})") << pass;
    }
    // A title only for a pack that is installed here.
    ProjectContentPacks::Instance().SetLibrary([](int pack) { return pack == 8; },
                                               [](int pack) { return QStringLiteral("Pack %1").arg(pack); });
    auto item = std::make_shared<CMediaInfo>();
    item->kind = MediaKind::Image;
    item->fullPath = QStringLiteral("/packs/8/2.png");
    item->contentPackId = 8;
    item->contentId = 2;
    empty->GetTrack(1)->AddChild(CElementFactory::CreateMediaElement(empty, empty->GetTrack(1), item));
    e = ProjectFileWriter::BuildProjectJson(*empty, project, CCaptionOptions(), false, false);
    // Pack 7 is still in use, but the library set above answers yes for pack 8 alone, so 7 keeps
    // an empty title and 8 gets "Pack 8".
    EXPECT_EQ(jsonText(e["usedpacks"]),
              R"({"7":{"title":"","usedcontents":[4,30]},"8":{"title":"Pack 8","usedcontents":[2]}})");
    // The library is shared by the whole process, so the two lambdas are taken out again before
    // other tests run.
    ProjectContentPacks::Instance().SetLibrary({}, {});
}

TEST_F(Corpus, TextIsWrittenAsUtf8)
{
    // Beyond ASCII, beyond the basic plane, and escapes that must stay.
    const QString font = QStringLiteral("微软雅黑 Ünï 😀");
    const QString trackName = QStringLiteral("Piste é \\u00e9 \"q\" \x01");
    const QString pic = makeImage(QStringLiteral("projects/médias/写真 😀.png"));
    auto doc = documentWithPicture(pic);
    doc->GetTrack(1)->SetName(trackName);
    CProject project;
    project.InitFromOptions(*options, false);
    CCaptionOptions captions;
    captions.fontName = font;
    const QByteArray bytes =
        ProjectFileWriter::SerializeProjectJson(ProjectFileWriter::BuildProjectJson(*doc, project, captions, false, false));

    EXPECT_TRUE(bytes.contains("\"fontname\" : \"" + font.toUtf8() + "\""));
    EXPECT_TRUE(bytes.contains(pic.toUtf8()));
    EXPECT_TRUE(bytes.contains(R"("Piste é \\u00e9 \"q\" \u0001")")) << "ASCII escapes are kept";
    EXPECT_FALSE(bytes.contains("\\u5fae"));

    LoadedProject l = load(bytes);
    ASSERT_EQ(l.result.failure, 0);
    EXPECT_EQ(l.result.warning, 0);
    EXPECT_EQ(l.captions->fontName, font);
    EXPECT_EQ(l.document->GetTrack(1)->GetName(), trackName);
    auto back = std::dynamic_pointer_cast<CTMedia>(l.document->GetTrack(1)->GetChild(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), pic);
    // Zero means that the stored path led back to the picture on disk, so the folder and file
    // names beyond ASCII came through both the text and the file lookup.
    EXPECT_EQ(back->IsMediaMissing(), 0);
    EXPECT_EQ(save(l), bytes);
}

// Elements that can carry a behaviour write "attributesBehaviors", null when
// they have none; a text entry's behaviour of a known preset is kept.
TEST_F(Corpus, ElementsWithoutABehaviourWriteItAsNull)
{
    const Json::Value root = parse(buildCurrentFixture());
    // An element whose behaviour is present and not null is counted in neither map.
    std::map<std::string, int> withNull, without;
    for (const Json::Value& track : root["timeline"]["tracks"])
        for (const Json::Value& element : track["telements"]) {
            const std::string type = element["_type"].asString();
            // isMember() is needed beside isNull(): on a const value operator[] gives null for an
            // absent key as well, so isNull() alone could not tell a written null from a key that
            // was left out.
            if (element.isMember("attributesBehaviors") && element["attributesBehaviors"].isNull())
                ++withNull[type];
            else if (!element.isMember("attributesBehaviors"))
                ++without[type];
        }
    EXPECT_EQ(withNull, (std::map<std::string, int>{{"IMAGE", 1}, {"TEXT", 1}, {"VIDEO", 1}}));
    for (const char* type : {"IMAGE", "VIDEO", "TEXT"})
        EXPECT_EQ(without.count(type), 0u) << type;
    // count() on a map tells whether the key is there, so 1u means that at least one sound element
    // was seen without the key, not that there is exactly one.
    EXPECT_EQ(without.count("AUDIO"), 1u) << "sound carries no behaviour";

    Json::Value changed = root;
    Json::Value& text = changed["timeline"]["tracks"][1]["telements"][2];
    ASSERT_EQ(text["_type"].asString(), "TEXT");
    // Indexing a null value turns it into an object, so the null in "attributesBehaviors" becomes
    // a nested object that holds just this ID.
    text["attributesBehaviors"]["attributesInBehavior"]["ID"] = 4;
    loadBehaviourPreset4();
    LoadedProject l = load(ProjectFileWriter::SerializeProjectJson(changed));
    // The presets are reset before the ASSERT, which would end the test and leave preset 4 behind
    // for others. The save further down has to write ID 4 even though the preset is gone again by
    // then.
    CBehaviorPresetManager::Instance().LoadAll();
    ASSERT_EQ(l.result.failure, 0);
    const Json::Value saved = parse(save(l));
    EXPECT_EQ(saved["timeline"]["tracks"][1]["telements"][2]["attributesBehaviors"]["attributesInBehavior"]["ID"].asInt(), 4);
}

// Elements with missing files or an unknown overlay have to pass through the load and come out in
// the same bytes, so that saving a project while its media are away loses nothing.
TEST_F(Corpus, CurrentGenerationRoundTripsByteForByte)
{
    const QByteArray first = buildCurrentFixture();
    LoadedProject a = load(first);
    ASSERT_TRUE(a.parsed);
    EXPECT_EQ(a.result.failure, 0);
    EXPECT_EQ(a.result.warning, ProjectLoadCode::MediaAndEffectDataMissing) << "two files gone, overlay 12 unknown";
    ASSERT_EQ(a.document->GetChildCount(), 4);
    EXPECT_EQ(a.document->GetTrack(2)->GetName(), "Voice over");
    EXPECT_TRUE(a.document->GetTrack(3)->IsLocked());
    ElementList all;
    a.document->CollectElements(all);
    // Three elements on track 1, two on track 2 and three on track 3.
    ASSERT_EQ(all.size(), 8u) << "no element is dropped, missing media included";
    auto video = std::dynamic_pointer_cast<CTMedia>(a.document->GetTrack(1)->GetChild(1));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetTypeCode(), ElementTypeCode::Video);
    EXPECT_EQ(video->IsMediaMissing(), 1);
    EXPECT_EQ(a.captions->textColor, 0x00112233u);
    EXPECT_EQ(a.project->canvasWidth, 1280);

    const QByteArray second = save(a);
    EXPECT_EQ(QString::fromUtf8(second), QString::fromUtf8(first));
    LoadedProject b = load(second);
    EXPECT_EQ(b.result.failure, 0);
    EXPECT_EQ(save(b), second);
}

// A clip of no length (no begin or end stored) with a filter row of two
// entries, one of them at the clip's end: the first save is what every
// later one writes.
TEST_F(Corpus, AClipOfNoLengthSavesTheSameEveryTime)
{
    Json::Value root = parse(buildCurrentFixture());
    Json::Value& tracks = root["timeline"]["tracks"];
    // This is a copy and not a reference: the loop below replaces the "telements" arrays, and a
    // reference into one of them would be left pointing at a destroyed value.
    Json::Value video = tracks[1]["telements"][1];
    ASSERT_EQ(video["_type"].asString(), "VIDEO");
    video.removeMember("begintimestamp");
    video.removeMember("endtimestamp");
    Json::Value layer = parse(R"({"layertype": 16, "propertycount": 2,
                                  "layerproperties": [{"begintimestamp": 0.5}, {}]})");
    video["attributesLayers"] = Json::Value(Json::arrayValue);
    video["attributesLayers"].append(layer);
    // Track 0 holds no elements, so the loop starts at 1. "count" is changed together with
    // "telements" to keep it equal to the length of the array.
    for (Json::ArrayIndex t = 1; t < tracks.size(); ++t) {
        tracks[t]["telements"] = Json::Value(Json::arrayValue);
        tracks[t]["count"] = 0;
    }
    tracks[1]["telements"].append(video);
    tracks[1]["count"] = 1;

    LoadedProject a = load(ProjectFileWriter::SerializeProjectJson(root));
    ASSERT_EQ(a.result.failure, 0) << a.result.reason.toStdString();
    ASSERT_EQ(a.document->GetTrack(1)->GetChildCount(), 1);
    const QByteArray first = save(a);
    // The filter row must still be there in the first save. Without this check the comparisons
    // below would also pass if the load had dropped it, since both files would then lack it.
    ASSERT_EQ(parse(first)["timeline"]["tracks"][1]["telements"][0]["attributesLayers"].size(), 1u);
    LoadedProject b = load(first);
    ASSERT_EQ(b.result.failure, 0);
    const QByteArray second = save(b);
    // The timeline is compared on its own before the whole file, so a failure shows whether the
    // difference lies in the timeline or elsewhere.
    EXPECT_EQ(jsonText(parse(second)["timeline"]), jsonText(parse(first)["timeline"]));
    EXPECT_EQ(second, first);
}

// Every key the writers put out, at its place, with values the readers
// took back in: a key spelled differently on either side changes the text.
TEST_F(Corpus, RichProjectIsWrittenAsPinned)
{
    const QByteArray first = buildRichFixture();
    QString text = QString::fromUtf8(first);
    // The pinned text has to fit on every machine, so whatever changes from run to run is replaced
    // first: line ends become LF, the home folder $HOME/, and the picture's size and time $SIZE
    // and $TIME.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString homeDir = home.file(QStringLiteral("projects"));
    // Cutting "projects" off the end leaves the home folder with its slash: a path such as
    // /tmp/x/projects becomes /tmp/x/, which the next line replaces with $HOME/.
    homeDir.chop(int(qstrlen("projects")));
    text.replace(homeDir, QStringLiteral("$HOME/"));
    // The picture is made by the test: its size and time are its own.
    const QFileInfo pic(home.file(QStringLiteral("projects/media/pic.png")));
    // The comma is part of the pattern, so that a size of 84 does not match the beginning of a
    // size of 840.
    text.replace(QStringLiteral("\"size\" : %1,").arg(pic.size()), QStringLiteral("\"size\" : $SIZE,"));
    text.replace(pic.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("$TIME"));
    if (text.toStdString() != kRichProjectGolden) {
        // On a difference the whole text goes to a file in the working directory, where it can be
        // compared with the pinned one, and the failure message names that file.
        QFile actual(QStringLiteral("RichProject.actual.txt"));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(text.toUtf8());
        ADD_FAILURE() << "the written project differs from the pinned one; it is in "
                      << QFileInfo(actual).absoluteFilePath().toStdString();
    }

    LoadedProject again = load(first);
    ASSERT_EQ(again.result.failure, 0);
    // The reset has to wait until the second load has taken in behaviour 4. The save after it
    // works from the loaded objects and must still give the same bytes.
    CBehaviorPresetManager::Instance().LoadAll();
    EXPECT_EQ(QString::fromUtf8(save(again)), QString::fromUtf8(first));
}

TEST_F(Corpus, OlderGenerationsLoadAndSettle)
{
    for (int major : {3, 4}) {
        SCOPED_TRACE(major);
        const QString path = home.file(QStringLiteral("projects/old.mtrpx"));
        LoadedProject a = load(olderFixture(major), path);
        ASSERT_TRUE(a.parsed);
        ASSERT_EQ(a.result.failure, 0);
        EXPECT_EQ(a.result.warning, ProjectLoadCode::MediaMissing) << "take1.mp4 is nowhere";
        EXPECT_EQ(a.captions->fontSize, 20);
        // The file has r 1, g 2, b 3, and with red in the lowest byte that packs into 0x030201.
        EXPECT_EQ(a.captions->backgroundColor, 0x030201u);
        auto pictures = a.document->GetTrack(1);
        ASSERT_EQ(pictures->GetChildCount(), 2);
        auto image = std::dynamic_pointer_cast<CTMedia>(pictures->GetChild(0));
        ASSERT_TRUE(image);
        // A drive-letter path names no file here: it is missing, listed for
        // the user, and kept; the file of that name beside the project is
        // not taken for it.
        EXPECT_EQ(image->GetName(), "C:\\Users\\me\\Pictures\\beach.png");
        EXPECT_EQ(image->IsMediaMissing(), 1);
        EXPECT_EQ(a.result.missingMedia,
                  (QStringList{"C:\\Users\\me\\Pictures\\beach.png", "D:\\Footage\\take1.mp4"}));
        EXPECT_DOUBLE_EQ(image->GetEndTime(), 3.0);
        auto video = std::dynamic_pointer_cast<CTMedia>(pictures->GetChild(1));
        ASSERT_TRUE(video);
        EXPECT_EQ(video->IsMediaMissing(), 1);
        EXPECT_EQ(video->GetName(), "D:\\Footage\\take1.mp4") << "kept as stored";
        // The clip starts at frame 90 and lasts 150. At 30 frames a second that is 90 / 30 = 3.0
        // for the beginning and 240 / 30 = 8.0 for the end.
        EXPECT_DOUBLE_EQ(video->GetBeginTime(), 3.0);
        EXPECT_DOUBLE_EQ(video->GetEndTime(), 8.0);
        // Generation 3 has no annotations.  The blur overlaps the caption on
        // its track, which the editor never makes: it moves to a track of its
        // own right below, in the same times and as locked as its track.
        EXPECT_EQ(a.document->GetTrack(2)->GetChildCount(), 1);
        if (major >= 4) {
            // The file has three tracks, and the one made for the blur is the fourth. It comes
            // right after track 2, so its index is 3.
            ASSERT_EQ(a.document->GetChildCount(), 4);
            TrackPtr below = a.document->GetTrack(3);
            ASSERT_EQ(below->GetChildCount(), 1);
            EXPECT_EQ(below->GetChild(0)->GetTypeCode(), ElementTypeCode::Annotation);
            EXPECT_DOUBLE_EQ(below->GetChild(0)->GetBeginTime(), 2.0);
            EXPECT_DOUBLE_EQ(below->GetChild(0)->GetEndTime(), 3.0);
            EXPECT_TRUE(below->IsLocked());
        }
        EXPECT_TRUE(CheckTimelineInvariants(*a.document).isEmpty());

        const QByteArray saved = save(a);
        const Json::Value first = parse(saved);
        // A save writes the current version, whatever generation was loaded. The load of the saved
        // text below therefore follows the current rules, and that is why the first save, not the
        // old text, is what the second save is compared with.
        EXPECT_EQ(first["appclient"]["version"].asString(), "5.0.0.1278");
        EXPECT_EQ(first["timeline"]["tracks"][1]["telements"][0]["attributesMediaFile"]["filename"].asString(),
                  "C:\\Users\\me\\Pictures\\beach.png")
            << "the reference is saved back unchanged";
        LoadedProject b = load(saved, path);
        ASSERT_EQ(b.result.failure, 0);
        const QByteArray again = save(b);
        EXPECT_EQ(again, saved);
        EXPECT_EQ(jsonText(parse(again)["timeline"]), jsonText(first["timeline"]));
    }
}

TEST_F(Corpus, SeparatedSoundOfASilentVideoIsSkipped)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // The test needs a real video without sound and makes it with this tool, so it is skipped
    // where the tool is not found.
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString silent = home.file(QStringLiteral("projects/silent.mp4"));
    QDir().mkpath(QFileInfo(silent).absolutePath());
    QProcess p;
    // The source testsrc gives pictures and no sound. At 10 frames a second, 0.2 s makes two
    // frames.
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=d=0.2:s=32x24:r=10", "-pix_fmt", "yuv420p",
                     silent});
    // waitForFinished() gives false when the 20 s run out or the program did not start. A program
    // that ran and failed shows in the exit code instead.
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0);

    QByteArray text = buildCurrentFixture();
    // replace() changes every place where the path occurs, so the bin entry and the elements that
    // refer to it go on naming the same file.
    text.replace("/nowhere/clip.mp4", silent.toUtf8());
    LoadedProject l = load(text);
    ASSERT_EQ(l.result.failure, 0);
    auto media = l.document->GetMediaManager()->FindByPath(silent);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->state, MediaState::Decoded);
    EXPECT_FALSE(media->Facts()->hasAudio);
    EXPECT_EQ(l.document->GetTrack(2)->GetChildCount(), 1) << "only the plain sound element stays";
    // The video itself stays beside the picture and the text. What the load leaves out is the
    // element on track 2 that stood for its sound.
    EXPECT_EQ(l.document->GetTrack(1)->GetChildCount(), 3);
}

TEST_F(Corpus, SoundSettingsOfAVideoWhoseFileIsGoneSurviveASave)
{
    // Saved while the file was there: the video's sound switched off, or on
    // with a fade to 20 %.
    Json::Value fade(Json::arrayValue);
    for (const auto& [isDefault, percent, timestamp] : {std::tuple{1, 100, 0.0}, std::tuple{0, 20, 2.5}}) {
        Json::Value point(Json::objectValue);
        // Stored as the number 1 or 0, not as true or false, because the points are compared as
        // JSON text after the save.
        point["default"] = isDefault;
        point["percent"] = percent;
        point["timestamp"] = timestamp;
        fade.append(point);
    }
    struct Case {
        const char* what;
        int enabled;
        Json::Value points;
        // How many control points the enabled sound has after the load. 0 also covers a video
        // whose sound is off, where no enabled sound property is expected.
        size_t pointsRead;
    };
    const Case cases[] = {{"off", 0, Json::Value(), 0}, {"faded", 1, fade, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json::Value root = parse(buildCurrentFixture());
        Json::Value& video = root["timeline"]["tracks"][1]["telements"][1];
        ASSERT_EQ(video["_type"].asString(), "VIDEO");
        video["audioEnable"] = c.enabled;
        // The "off" case has null points. The member is then left as the writer put it and is not
        // overwritten with null.
        if (!c.points.isNull())
            video["attributesAudioControlPoints"] = c.points;
        LoadedProject l = load(ProjectFileWriter::SerializeProjectJson(root));
        ASSERT_EQ(l.result.failure, 0);
        ElementPtr element = l.document->GetTrack(1)->GetChild(1);
        ASSERT_TRUE(element && element->GetController());
        CAudioProperty* sound = element->GetController()->GetEnabledAudioProperty();
        EXPECT_EQ(sound ? sound->GetControlPoints().size() : 0u, c.pointsRead);

        const Json::Value saved = parse(save(l))["timeline"]["tracks"][1]["telements"][1];
        EXPECT_EQ(jsonText(saved["audioEnable"]), jsonText(video["audioEnable"]));
        // A member that is absent reads as null on the const saved tree and is created as null in
        // the other one. In the "off" case the texts therefore also match when neither side has
        // any points.
        EXPECT_EQ(jsonText(saved["attributesAudioControlPoints"]), jsonText(video["attributesAudioControlPoints"]));
    }
}

TEST_F(Corpus, HeaderAndVersionRules)
{
    struct Case {
        const char* name;
        const char* version;
        int failure;
    };
    // The name has to match one of two spellings exactly, case included, or the file counts as
    // corrupted. After that the major number decides: 6 and 10 are newer than this reader knows,
    // while 2 and 0 have no settings that it can read.
    const Case cases[] = {
        {"Pixalto Velmora", "5.0.0.1278", 0},
        {"Pixalto Montaro", "5.1", 0},
        {"Pixalto Velmora", "6.0.0.1", ProjectLoadCode::NewerVersion},
        {"Pixalto Velmora", "10.0", ProjectLoadCode::NewerVersion}, // a number, not its first digit
        {"Pixalto Velmora", "abc", ProjectLoadCode::BadSettings},   // major 0: no settings branch
        {"Pixalto Velmora", "2.0", ProjectLoadCode::BadSettings},
        {"Another Editor", "5.0", ProjectLoadCode::Corrupted},
        {"pixalto velmora", "5.0", ProjectLoadCode::Corrupted},
    };
    const Json::Value good = parse(buildCurrentFixture());
    for (const Case& c : cases) {
        // The fixture is built once and copied for each case, so nothing but the header differs
        // from one load to the next.
        Json::Value root = good;
        root["appclient"]["name"] = c.name;
        root["appclient"]["version"] = c.version;
        LoadedProject l = load(ProjectFileWriter::SerializeProjectJson(root));
        EXPECT_EQ(l.result.failure, c.failure) << c.name << " " << c.version;
    }
    EXPECT_EQ(ProjectFileReader::ParseMajorVersion("5.0.0.1278"), 5);
    EXPECT_EQ(ProjectFileReader::ParseMajorVersion("12"), 12);
    // The part before the first dot has to be a number as a whole: "5x" is not taken as 5. Text
    // that is no number, empty text and a value too large for a 32-bit int all give 0, the major
    // that the "abc" case above is refused for.
    EXPECT_EQ(ProjectFileReader::ParseMajorVersion("5x"), 0);
    EXPECT_EQ(ProjectFileReader::ParseMajorVersion(""), 0);
    EXPECT_EQ(ProjectFileReader::ParseMajorVersion("99999999999999.1"), 0);
}

TEST_F(Corpus, ReadingRules)
{
    Json::Value root;
    EXPECT_TRUE(ProjectFileReader::ParseProjectText("/* note */ {\"a\": 1} // end", &root));
    // This is valid JSON, but the top level has to be an object.
    EXPECT_FALSE(ProjectFileReader::ParseProjectText("[1, 2]", &root));
    // A "usedpacks" member that is present but null makes the reader refuse the whole text,
    // although a project without the member is accepted.
    EXPECT_FALSE(ProjectFileReader::ParseProjectText("{\"usedpacks\": null}", &root));
    EXPECT_FALSE(ProjectFileReader::ParseProjectText("", &root));
    // The file suffix is in capitals here, and the file must be read all the same.
    const QString path = home.file(QStringLiteral("projects/UPPER.VMPX"));
    ASSERT_TRUE(writeTestFile(path, buildCurrentFixture()));
    EXPECT_TRUE(ProjectFileReader::ParseProjectFile(path, &root));
    EXPECT_FALSE(ProjectFileReader::ParseProjectFile(home.file(QStringLiteral("none.vmpx")), &root));
}

TEST_F(Corpus, ZippedProjectFindsItsMediaBesideTheFile)
{
    // An unpacked zipped project: its media lie beside it, whatever folders
    // the stored names carry.
    const QString pic = makeImage(QStringLiteral("unpacked/pic.png"));
    auto doc = documentWithPicture(pic);
    CProject project;
    // The fourth argument is written as "iszip" and the last one as "isautosave", so this project
    // is marked as zipped and is not an autosave.
    Json::Value root = ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), true, false);
    const QString beside = home.file(QStringLiteral("unpacked/film.vmpx"));
    // Each name ends in pic.png behind a different folder part. For a zipped project the last part
    // alone counts, split at backslashes as well as slashes: C:\media\pic.png is looked up as
    // pic.png in the folder of the project file.
    for (const char* stored : {"pic.png", "clips/pic.png", "C:\\media\\pic.png", "../pic.png", "..\\..\\pic.png"}) {
        SCOPED_TRACE(stored);
        root["mediabin"] = Json::Value(Json::arrayValue);
        root["mediabin"].append(Json::Value(Json::objectValue));
        // The name stands in two places, the bin entry and the element's own reference, and both
        // are changed together so that they keep naming one file.
        root["mediabin"][0]["src"] = stored;
        Json::Value& element = root["timeline"]["tracks"][1]["telements"][0];
        ASSERT_EQ(element["_type"].asString(), "IMAGE");
        element["attributesMediaFile"]["filename"] = stored;

        // No file is written at this path. It tells the loader which folder to look in, and that
        // is where the picture lies.
        LoadedProject zipped = load(ProjectFileWriter::SerializeProjectJson(root), beside);
        ASSERT_EQ(zipped.result.failure, 0);
        EXPECT_EQ(zipped.result.warning, 0);
        EXPECT_TRUE(zipped.result.missingMedia.isEmpty());
        EXPECT_EQ(zipped.project->zipped, 1);
        ASSERT_TRUE(zipped.document->GetMediaManager()->FindByPath(pic));
        ASSERT_EQ(zipped.document->GetTrack(1)->GetChildCount(), 1) << "the element is kept";
        auto back = std::dynamic_pointer_cast<CTMedia>(zipped.document->GetTrack(1)->GetChild(0));
        ASSERT_TRUE(back);
        // The element now carries the full path of the picture that was found, not the name stored
        // in the file.
        EXPECT_EQ(back->GetName(), pic);
        EXPECT_EQ(back->IsMediaMissing(), 0);
    }

    // The same names in a project that is not zipped point nowhere.
    root["projecttype"]["iszip"] = 0;
    // This path ends in pic.png too, and the picture still lies beside the project. Since the
    // project is no longer marked as zipped, the picture must not be taken for it: the element
    // stays, is marked as missing and keeps the stored path.
    root["mediabin"][0]["src"] = "/moved/away/pic.png";
    root["timeline"]["tracks"][1]["telements"][0]["attributesMediaFile"]["filename"] = "/moved/away/pic.png";
    LoadedProject plain = load(ProjectFileWriter::SerializeProjectJson(root), beside);
    ASSERT_EQ(plain.result.failure, 0);
    EXPECT_EQ(plain.result.warning, ProjectLoadCode::MediaMissing);
    EXPECT_EQ(plain.result.missingMedia, QStringList{"/moved/away/pic.png"});
    EXPECT_EQ(plain.project->zipped, 0);
    ASSERT_EQ(plain.document->GetTrack(1)->GetChildCount(), 1);
    auto kept = std::dynamic_pointer_cast<CTMedia>(plain.document->GetTrack(1)->GetChild(0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetName(), "/moved/away/pic.png");
    EXPECT_EQ(kept->IsMediaMissing(), 1);
}

TEST_F(Corpus, ColourTablesMissingAtLoadAreListedAndKept)
{
    // The picture carries a colour LUT filter whose file is on a drive that
    // is not mounted, and one whose file is there.
    const QString present = home.file(QStringLiteral("luts/warm.cube"));
    QDir().mkpath(QFileInfo(present).absolutePath());
    {
        // The inner block ends the life of the file object, which closes it and flushes the text
        // to disk before the project is loaded.
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A table of size 2 has 2 x 2 x 2 = 8 entries, one on each line.
        f.write("LUT_3D_SIZE 2\n" + QByteArray("0.5 0.5 0.5\n").repeated(8));
    }
    const std::string gone = "/media/usb/grades/film.cube";
    Json::Value root = parse(buildCurrentFixture());
    Json::Value& image = root["timeline"]["tracks"][1]["telements"][0];
    ASSERT_EQ(image["_type"].asString(), "IMAGE");
    Json::Value layer(Json::objectValue);
    layer["layertype"] = 26;
    // The three entries fill the picture's 0 to 5 s without a gap. The missing table is named by
    // the first and the third, with the one that exists between them, so the list of missing files
    // has to leave out the repeat.
    for (const auto& [b, e, path] : {std::tuple{0.0, 2.0, gone}, std::tuple{2.0, 4.0, present.toStdString()},
                                     std::tuple{4.0, 5.0, gone}}) {
        Json::Value p(Json::objectValue);
        p["begintimestamp"] = b;
        p["endtimestamp"] = e;
        p["leftdock"] = 0;
        p["rightdock"] = 0;
        p["lutfile"] = path;
        layer["layerproperties"].append(p);
    }
    // The picture had no filter layers before, so this one gets index 0, where the comparison
    // below reads it.
    image["attributesLayers"].append(layer);
    const QByteArray first = ProjectFileWriter::SerializeProjectJson(root);
    LoadedProject l = load(first);
    ASSERT_EQ(l.result.failure, 0);
    EXPECT_EQ(l.result.missingLutFiles, QStringList{QString::fromStdString(gone)}) << "once, though named twice";
    const Json::Value saved = parse(save(l))["timeline"]["tracks"][1]["telements"][0]["attributesLayers"];
    ASSERT_EQ(saved.size(), 1u);
    const Json::Value& properties = saved[0]["layerproperties"];
    ASSERT_EQ(properties.size(), 3u);
    // The paths have to come back in the same order, the missing ones included, so that a save
    // made while the drive is away does not lose the reference to it.
    for (Json::ArrayIndex i = 0; i < 3; ++i)
        EXPECT_EQ(properties[i]["lutfile"].asString(), image["attributesLayers"][0]["layerproperties"][i]["lutfile"].asString()) << i;
    // Loading the saved file again gives the same bytes.
    const QByteArray second = save(l);
    EXPECT_EQ(save(load(second)), second);
}
