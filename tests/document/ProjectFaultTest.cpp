/*
 * Checks that loading a damaged, stale, truncated or older project ends in a result code instead
 * of a crash, and that a load leaves the open project alone until it is installed. The fixture
 * opens a 25 fps project and takes a snapshot of it. Most tests then build one good file, alter
 * its JSON or bytes, load it through loadChecked and compare the failure code, while loadChecked
 * compares the open project with the snapshot. Other tests save onto places that cannot take the
 * file and expect the old file to keep its bytes. The loader test covers progress order,
 * cancelling and completions that throw.
 */
#include "ProjectFileFixtures.h"
#include "document/CElementFactory.h"

#include "model/ProjectFileKeys.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CAnimationProperty.h"

#include <QFile>
#include <atomic>
#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A small current-generation file with one element of each built kind.
QByteArray goodFile(const ProjectFilesFixture& f)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    auto track = doc->GetTrack(1);
    auto media = std::make_shared<CMediaInfo>();
    media->kind = MediaKind::Video;
    // StoredPathsShowTheirFileName replaces exactly this text in the saved bytes, so a change here
    // must be made there too.
    media->fullPath = QStringLiteral("/nowhere/a.mp4");
    media->state = MediaState::Missing;
    doc->GetMediaManager()->Add(media);
    auto video = CElementFactory::CreateMediaElement(doc, track, media);
    video->SetBeginTime(0);
    video->SetEndTime(4);
    // The video goes in first because firstElement and the stored path test take child 0 of track
    // 1 to be this clip.
    track->AddChild(video);
    auto text = CElementFactory::CreateTextElement(doc, track, nullptr);
    text->SetBeginTime(4);
    text->SetEndTime(6);
    track->AddChild(text);
    // The playhead must be saved before the content's end, since the stale marker test tells "at
    // the saved playhead" from "at the end" by their times.
    doc->MoveTo(0);
    CProject project;
    project.InitFromOptions(*f.options, false);
    return ProjectFileWriter::SerializeProjectJson(
        ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), false, false));
}

// The parser's own result is dropped, so this is meant for bytes that are known to parse, such as
// those of goodFile.
Json::Value parsed(const QByteArray& bytes)
{
    Json::Value root;
    ProjectFileReader::ParseProjectText(bytes, &root);
    return root;
}

// What must not change while another project loads.
struct OpenProjectState {
    // Compared by identity, not by content. Holding the shared pointer also keeps the object
    // alive, so a new project cannot turn up at the same address and pass as the old one.
    std::shared_ptr<CProject> project;
    DocumentPtr document;
    int frameRateFlag = 0;
    // The document and project written out as a file. This catches a load that edits the open
    // objects in place, which the two pointers alone would not show.
    QByteArray bytes;
    int canvasWidth = 0;

    static OpenProjectState capture()
    {
        OpenProjectState s;
        s.project = CProject::Current();
        s.document = CTDocument::GetAppDocument();
        s.frameRateFlag = CFrameRateTable::Instance().GetCurrent().flag;
        s.canvasWidth = CTDocument::GetProjectCanvasValues().width;
        // With no project or no document open there is nothing to write, and bytes stays empty;
        // two such snapshots can still be equal.
        if (s.project && s.document)
            s.bytes = ProjectFileWriter::SerializeProjectJson(
                ProjectFileWriter::BuildProjectJson(*s.document, *s.project, CCaptionOptions(), false, false));
        return s;
    }
    bool operator==(const OpenProjectState& o) const
    {
        return project == o.project && document == o.document && frameRateFlag == o.frameRateFlag
            && bytes == o.bytes && canvasWidth == o.canvasWidth;
    }
};

struct Faults : ProjectFilesFixture {
    void SetUp() override
    {
        ProjectFilesFixture::SetUp();
        // The open project runs at 25 fps; files below say 30.
        CFrameRateTable::Instance().SetCurrentByFlag(16);
        auto project = std::make_shared<CProject>();
        // The project carries the same flag as the frame rate table, so the two agree before a
        // load begins.
        project->frameRateFlag = 16;
        auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        doc->InitNew();
        CProject::SetCurrent(project);
        CTDocument::SetAppDocument(doc);
        open = doc;
        // Has to come last: the snapshot reads the current project, the application document and
        // the frame rate that the lines above put in place.
        before = OpenProjectState::capture();
    }
    // Loads and checks that the open project is as it was.
    LoadedProject loadChecked(const QByteArray& bytes)
    {
        LoadedProject l = load(bytes);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void. A caller therefore gets its result even when the open project has changed.
        EXPECT_TRUE(OpenProjectState::capture() == before);
        return l;
    }
    DocumentPtr open;
    OpenProjectState before;
};

using Mutate = void (*)(Json::Value&);
struct DamageCase {
    const char* what;
    // A plain function pointer, so the lambdas of the table can capture nothing and work only on
    // the root they are given.
    Mutate mutate;
    // The expected result.failure, where 0 means that the file loads. In the table 2 belongs to
    // bad values inside projectsettings, 3 to those of the caption attributes and 4 to
    // projecttype; damage to the structure, the media bin, the used packs or the timeline gives 1.
    int failure;
};

Json::Value& firstElement(Json::Value& root)
{
    // Track 1, element 0 is the video clip of goodFile. The reference points into root, so it must
    // not outlive root or a change that replaces the tracks. Non-const indexing in JsonCpp creates
    // what is missing, so a wrong key would add a member instead of failing.
    return root["timeline"]["tracks"][1]["telements"][0];
}

// The rows that expect 0 matter as much as the refusals: a track height or element count of
// 2000000000, an endless playhead and a zero speed are survived, not reported. The row with
// 2147483648 is one more than a signed 32-bit integer can hold, so it has to be refused and not
// wrapped to a negative width.
const DamageCase kDamage[] = {
    {"appclient a string", [](Json::Value& r) { r["appclient"] = "x"; }, 1},
    {"version a number", [](Json::Value& r) { r["appclient"]["version"] = 5; }, 1},
    {"mediabin an object", [](Json::Value& r) { r["mediabin"] = Json::Value(Json::objectValue); }, 1},
    {"mediabin missing", [](Json::Value& r) { r.removeMember("mediabin"); }, 1},
    {"src an object", [](Json::Value& r) { r["mediabin"][0]["src"] = Json::Value(Json::objectValue); }, 1},
    {"media type a string", [](Json::Value& r) { r["mediabin"][0]["type"] = "video"; }, 1},
    {"timeline an array", [](Json::Value& r) { r["timeline"] = Json::Value(Json::arrayValue); }, 1},
    {"tracks an object", [](Json::Value& r) { r["timeline"]["tracks"] = Json::Value(Json::objectValue); }, 1},
    {"track a number", [](Json::Value& r) { r["timeline"]["tracks"][1] = 3; }, 1},
    {"element a string", [](Json::Value& r) { firstElement(r) = "VIDEO"; }, 1},
    {"id a string", [](Json::Value& r) { firstElement(r)["id"] = "12"; }, 1},
    {"behavior ID a string",
     [](Json::Value& r) { firstElement(r)["attributesBehaviors"]["attributesInBehavior"]["ID"] = "4"; }, 1},
    {"usedcontents a string",
     [](Json::Value& r) { r["usedpacks"]["3"]["usedcontents"].append("9"); }, 1},
    {"pack key not a number", [](Json::Value& r) { r["usedpacks"]["three"]["usedcontents"].append(1); }, 1},
    {"settings a string", [](Json::Value& r) { r["projectsettings"] = "wide"; }, 1},
    {"width a real", [](Json::Value& r) { r["projectsettings"]["width"] = 1920.5; }, 2},
    {"width huge", [](Json::Value& r) { r["projectsettings"]["width"] = 1e300; }, 2},
    // Whole numbers written as reals are no integers of the file.
    {"width a whole real", [](Json::Value& r) { r["projectsettings"]["width"] = 1920.0; }, 2},
    {"frame rate a whole real", [](Json::Value& r) { r["projectsettings"]["framerate"] = 3000.0; }, 2},
    {"red a whole real", [](Json::Value& r) { r["projectsettings"]["backgroundcolor"]["r"] = 0.0; }, 2},
    {"scale type a whole real", [](Json::Value& r) { r["projectsettings"]["scale"]["scaletype"] = 8.0; }, 2},
    {"width above 32 bits", [](Json::Value& r) { r["projectsettings"]["width"] = Json::UInt(2147483648u); }, 2},
    {"font size a whole real", [](Json::Value& r) { r["globalcaptionattributes"]["fontsize"] = 14.0; }, 3},
    {"iszip a whole real", [](Json::Value& r) { r["projecttype"]["iszip"] = 0.0; }, 4},
    {"id a whole real", [](Json::Value& r) { firstElement(r)["id"] = 12.0; }, 1},
    {"usedcontents a whole real", [](Json::Value& r) { r["usedpacks"]["3"]["usedcontents"].append(9.0); }, 1},
    {"font size a string", [](Json::Value& r) { r["globalcaptionattributes"]["fontsize"] = "12"; }, 3},
    {"colour missing a part", [](Json::Value& r) { r["globalcaptionattributes"]["foregroundcolor"].removeMember("g"); }, 3},
    {"iszip a bool", [](Json::Value& r) { r["projecttype"]["iszip"] = true; }, 4},
    {"begin a string", [](Json::Value& r) { firstElement(r)["begintimestamp"] = "0"; }, 1},
    {"layers an object", [](Json::Value& r) { firstElement(r)["attributesLayers"] = Json::Value(Json::objectValue); }, 1},
    {"layer type a string", [](Json::Value& r) { firstElement(r)["attributesLayers"][0]["layertype"] = "x"; }, 1},
    {"track height a string", [](Json::Value& r) { r["timeline"]["tracks"][1]["height"] = "tall"; }, 1},
    {"track height huge", [](Json::Value& r) { r["timeline"]["tracks"][1]["height"] = 2000000000; }, 0},
    {"negative length", [](Json::Value& r) { firstElement(r)["endtimestamp"] = -3.0; }, 1},
    {"endless", [](Json::Value& r) { firstElement(r)["endtimestamp"] = 1e300; }, 1},
    {"negative begin", [](Json::Value& r) { firstElement(r)["begintimestamp"] = -1.0; }, 1},
    // The load puts the playhead and markers back to the start.
    {"playhead endless", [](Json::Value& r) { r["timeline"]["playhead"] = 1e300; }, 0},
    {"speed zero",
     [](Json::Value& r) {
         // A whole extra layer is appended, leaving the clip's own layers as they were, so the
         // zero speed is the only odd thing in the file. The test body then checks that the clip
         // speed came out above 0.
         Json::Value layer(Json::objectValue);
         layer["layertype"] = 33;
         Json::Value speed(Json::objectValue);
         speed["speedscalar"] = 0.0;
         layer["properties"].append(speed);
         firstElement(r)["attributesLayers"].append(layer);
     },
     0},
    {"too many tracks",
     [](Json::Value& r) {
         Json::Value& tracks = r["timeline"]["tracks"];
         // The added tracks are empty objects and come on top of those already in the file. The
         // expected 1 shows that the load is refused, not cut down to a limit.
         for (int i = 0; i < 1001; ++i)
             tracks.append(Json::Value(Json::objectValue));
     },
     1},
    {"huge element count",
     [](Json::Value& r) { r["timeline"]["tracks"][1]["count"] = 2000000000; }, 0},
    {"huge media bin",
     [](Json::Value& r) {
         Json::Value item(Json::objectValue);
         item["src"] = "/x";
         Json::Value& bin = r["mediabin"];
         // Every added entry has the same path and no type, so this row differs from a sound file
         // in more than the number of entries.
         for (int i = 0; i < 100001; ++i)
             bin.append(item);
     },
     1},
};

} // namespace

TEST_F(Faults, DamagedMembersEndInAResultAndLeaveTheOpenProject)
{
    const Json::Value good = parsed(goodFile(*this));
    // The undamaged file must survive being parsed and written again. Otherwise a failure below
    // could come from the round trip and not from the damage.
    ASSERT_EQ(load(ProjectFileWriter::SerializeProjectJson(good)).result.failure, 0);
    for (const DamageCase& c : kDamage) {
        // A fresh copy for each row, so that damage does not add up from one case to the next.
        Json::Value root = good;
        c.mutate(root);
        LoadedProject l = loadChecked(ProjectFileWriter::SerializeProjectJson(root));
        // The damaged roots are still well-formed JSON, so parsing must succeed and the failure
        // must come from reading the members. ASSERT stops here because the result means nothing
        // without a parsed file.
        ASSERT_TRUE(l.parsed) << c.what;
        EXPECT_EQ(l.result.failure, c.failure) << c.what;
        if (l.result.failure == ProjectLoadCode::Corrupted) {
            EXPECT_FALSE(l.result.reason.isEmpty()) << c.what << ": a damaged file is refused with its reason";
        }
        if (l.result.failure == 0) {
            // What loads is sound: a clip speed stays positive, heights in range.
            ElementList all;
            l.document->CollectElements(all);
            for (const ElementPtr& e : all) {
                // Elements without a controller have no clip speed to check.
                if (e->GetController()) {
                    EXPECT_GT(e->GetController()->GetClipSpeed(), 0) << c.what;
                }
            }
            for (int i = 0; i < l.document->GetChildCount(); ++i) {
                EXPECT_GE(l.document->GetTrack(i)->GetHeight(), 0) << c.what;
                // The upper bound goes through the same DPI scaling as the loaded height, so the
                // check does not depend on the screen. The row with height 2000000000 is the one
                // that would break it.
                EXPECT_LE(l.document->GetTrack(i)->GetHeight(), CDpiHelper::ScaleYStep(1000)) << c.what;
            }
        }
    }
}

// Whatever a file holds for the playhead and the selection markers does not
// refuse it: the markers sit on the playhead, which is the saved one held
// inside the project.
TEST_F(Faults, StaleMarkersDoNotRefuseASoundProject)
{
    const Json::Value good = parsed(goodFile(*this));
    const double saved = good["timeline"]["playhead"].asDouble();
    struct Case {
        const char* key;
        double time;
        bool atEnd; // else at the saved playhead, or at 0 for a playhead before the start
    } cases[] = {{"leftselection", -0.5, false}, {"rightselection", -3, false}, {"playhead", 1e12, true},
                 {"leftselection", 1e300, false}, {"playhead", -1e300, false}};
    for (const Case& c : cases) {
        Json::Value root = good;
        // Only one member is changed per case, so the other two keep their saved values. With
        // leftselection at 1e300 the playhead is still the saved one, and both markers must end up
        // on it.
        root["timeline"][c.key] = c.time;
        LoadedProject l = loadChecked(ProjectFileWriter::SerializeProjectJson(root));
        ASSERT_TRUE(l.parsed);
        EXPECT_EQ(l.result.failure, 0) << c.key << " " << c.time;
        if (l.result.failure != 0)
            continue;
        const double end = l.document->GetContentEnd(false);
        // If the end and the saved playhead were the same time, the cases with atEnd could not be
        // told from the others.
        ASSERT_GT(end, saved);
        // A playhead of 1e12 is held at the content's end, one of -1e300 at 0, and a bad marker
        // gives the saved playhead. The key is wrapped in std::string because comparing two char
        // pointers would compare addresses, not text.
        const double want = c.atEnd ? end : std::string(c.key) == "playhead" ? 0.0 : saved;
        // Exact equality is meant here and below: the markers take the playhead's very value,
        // without rounding.
        EXPECT_EQ(l.document->GetPlayheadItem()->time, want) << c.key;
        EXPECT_EQ(l.document->GetLeftMarker()->time, want) << c.key;
        EXPECT_EQ(l.document->GetRightMarker()->time, want) << c.key;
    }
}

// A member of the wrong type is a damaged file, and the result says why.
TEST_F(Faults, TypeErrorsAreDamageWithTheirReason)
{
    const Json::Value good = parsed(goodFile(*this));
    // The first three changes also stand in kDamage with the number 1; here they are held against
    // the named code. The array as a track name is tested only here.
    const Mutate cases[] = {
        [](Json::Value& r) { firstElement(r)["begintimestamp"] = "0"; },
        [](Json::Value& r) { firstElement(r)["attributesLayers"][0]["layertype"] = "x"; },
        [](Json::Value& r) { r["timeline"]["tracks"][1]["height"] = "tall"; },
        [](Json::Value& r) { r["timeline"]["tracks"][1]["name"] = Json::Value(Json::arrayValue); },
    };
    int i = 0;
    for (Mutate mutate : cases) {
        Json::Value root = good;
        mutate(root);
        LoadedProject l = loadChecked(ProjectFileWriter::SerializeProjectJson(root));
        ASSERT_TRUE(l.parsed);
        EXPECT_EQ(l.result.failure, ProjectLoadCode::Corrupted) << i;
        EXPECT_FALSE(l.result.reason.isEmpty()) << i;
        ++i;
    }
}

// Older files count animation frames at their own rate: the same file gives
// the same times whatever project was open before it.
TEST_F(Faults, OlderAnimationTimesDoNotDependOnTheProjectOpenBefore)
{
    // The text gives its times as frame counts and names no frame rate. At 30 frames a second the
    // animation from 30 to 60 runs from 1 s to 2 s; counted at the open project's 25 it would
    // wrongly run from 1.2 s to 2.4 s.
    const QByteArray text = R"({
  "appclient": {"name": "Pixalto Montaro", "platform": "Windows", "version": "4.2.0.77"},
  "canvassetting": {"width": 1280, "height": 720, "lockratio": 0, "backgroundcolor": {"r": 0, "g": 0, "b": 0},
     "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}},
  "projectsetting": {"isautosave": 0, "iszip": 0},
  "globalcaptionattributes": {"fontname": "Arial", "fontsize": 20, "alignment": 2, "opacity": 80, "position": 1,
     "backgroundcolor": {"r": 1, "g": 2, "b": 3}, "foregroundcolor": {"r": 255, "g": 255, "b": 255}},
  "mediabin": [{"src": "/nowhere/picture.png", "type": 3}],
  "timeline": {"duration": 90, "leftselection": 0, "rightselection": 0, "playhead": 0, "trackcount": 2,
    "tracks": [
      {"isvirtual": 1, "height": 55, "name": "", "defaultname": "", "islock": 0, "isdisable": 0, "count": 0, "telements": []},
      {"isvirtual": 0, "height": 105, "name": "Track 1", "defaultname": "Track 1", "islock": 0, "isdisable": 0, "count": 1,
       "telements": [
         {"_type": "IMAGE", "begintimestamp": 0, "duration": 90,
          "attributesMediaFile": {"filename": "/nowhere/picture.png"},
          "attributesAnimations": [{"begintimestamp": 30, "endtimestamp": 60, "type": 1, "easingfunc": 1}]}]}]}
})";
    for (int flag : {16, 8, 64, 256}) {
        CFrameRateTable::Instance().SetCurrentByFlag(flag);
        // Plain load and not loadChecked, because the frame rate set one line above differs from
        // the snapshot for every flag but 16, and the comparison would fail for that reason alone.
        LoadedProject l = load(text);
        ASSERT_TRUE(l.parsed);
        ASSERT_EQ(l.result.failure, 0) << flag;
        ASSERT_EQ(l.document->GetTrack(1)->GetChildCount(), 1);
        // A raw pointer into the loaded document, good only while l lives, which is to the end of
        // this pass.
        CTElement* image = l.document->GetTrack(1)->GetChild(0).get();
        ASSERT_TRUE(image->GetController() && image->GetController()->GetAnimationController());
        const auto& animations = image->GetController()->GetAnimationController()->GetAnimations();
        ASSERT_EQ(animations.size(), 1u);
        EXPECT_NEAR(animations[0]->GetBeginTime(), 1.0, 1e-9) << flag;
        EXPECT_NEAR(animations[0]->GetEndTime(), 2.0, 1e-9) << flag;
        EXPECT_LE(animations[0]->GetEndTime(), image->GetEndTime());
    }
    // The table is one shared instance that outlives the test, so the rate goes back to what SetUp
    // chose.
    CFrameRateTable::Instance().SetCurrentByFlag(16);
}

TEST_F(Faults, TruncatedAndDeepFilesNeverCrash)
{
    const QByteArray bytes = goodFile(*this);
    int refused = 0;
    // The first cut is 0, so an empty file is covered too. The step of 7 lands inside names,
    // numbers and strings alike while keeping the number of loads down.
    for (qsizetype cut = 0; cut < bytes.size(); cut += 7) {
        LoadedProject l = loadChecked(bytes.left(cut));
        refused += l.parsed ? 0 : 1;
        if (l.parsed) {
            EXPECT_NE(l.result.failure, 0) << cut; // nothing but the whole file is a whole project
        }
    }
    // Guards the loop itself: if no cut were refused by the parser, the check inside would be the
    // only one that had run.
    EXPECT_GT(refused, 0);
    // The brackets are balanced, so depth is the only thing wrong. A parser that recursed without
    // a limit could run out of stack here; the text has to be refused as unparsed.
    const QByteArray deep = "{\"timeline\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    EXPECT_FALSE(loadChecked(deep).parsed);
    QByteArray nested = bytes;
    // The searched text must match the writer's spacing around the colon. If it did not, nothing
    // would be inserted, the file would load with 0 and the check below would fail. The
    // replacement is made at every telements array, not just the first.
    nested.replace("\"telements\" : [", "\"telements\" : [" + QByteArray(150, '[') + QByteArray(150, ']') + ",");
    LoadedProject l = loadChecked(nested);
    // Both outcomes are accepted: the parser refuses the text and the failure stays 0, or it
    // parses and the load reports damage with 1.
    EXPECT_EQ(l.result.failure, l.parsed ? 1 : 0);
}

TEST_F(Faults, LoadedFrameRateWaitsForInstallation)
{
    Json::Value root = parsed(goodFile(*this));
    root["projectsettings"]["framerate"] = 3000;
    LoadedProject l = loadChecked(ProjectFileWriter::SerializeProjectJson(root));
    ASSERT_EQ(l.result.failure, 0);
    // The file's 3000 stands for 30 fps, flag 64, yet the shared table must still say 16: other
    // code reads it for the project that is open.
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 16);
    CCaptionOptions application;
    // This is the step that switches the rate, the current project and the application document
    // together; loading by itself changes none of them.
    InstallLoadedProject(l.project, l.document, *l.captions, application);
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    EXPECT_EQ(CProject::Current(), l.project);
    EXPECT_EQ(CTDocument::GetAppDocument(), l.document);
}

TEST_F(Faults, SaveOntoAnUnwritablePlaceKeepsTheOldFile)
{
    const QString blocker = home.file(QStringLiteral("afile"));
    ASSERT_TRUE(writeTestFile(blocker, "not a folder"));
    QString error;
    // A regular file stands where the path needs a folder. That fails for root as well, which a
    // mere lack of write permission would not.
    EXPECT_FALSE(ProjectFileWriter::WriteProjectFile(blocker + QStringLiteral("/project.vmpx"), *open,
                                                     *CProject::Current(), CCaptionOptions(), false, false, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString path = home.file(QStringLiteral("projects/kept.vmpx"));
    ASSERT_TRUE(ProjectFileWriter::WriteProjectFile(path, *open, *CProject::Current(), CCaptionOptions(), false,
                                                    false, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The comparison at the end is with what is on disk now, not with a new serialization, so it
    // tests the file itself.
    const QByteArray old = f.readAll();
    f.close();
    // A folder in the place of the file: nothing can replace it, and the
    // temporary file does not stay behind.
    const QString dirPath = home.file(QStringLiteral("projects/adir.vmpx"));
    // The folder is given a child because an empty one could be removed and replaced, while a
    // filled one withstands a plain rmdir.
    QDir().mkpath(dirPath + QStringLiteral("/inside"));
    EXPECT_FALSE(ProjectFileWriter::WriteProjectFile(dirPath, *open, *CProject::Current(), CCaptionOptions(), false,
                                                     false, &error));
    EXPECT_TRUE(QFileInfo(dirPath).isDir());
    EXPECT_EQ(QDir(home.file(QStringLiteral("projects"))).entryList(QDir::Files), QStringList{"kept.vmpx"});
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), old);
}

TEST_F(Faults, SaveOntoAFullOrReadOnlyDiskKeepsTheOldFile)
{
    // Skipping is right here, since without root the mount cannot be made and the disk could not
    // be filled without touching the real one.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    const QString mountPoint = home.file(QStringLiteral("small"));
    QDir().mkpath(mountPoint);
    const QByteArray mp = QFile::encodeName(mountPoint);
    // Even root may be denied this, for example inside a container, so a refusal skips the test
    // and does not fail it.
    if (mount("tmpfs", mp.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mount is not allowed here";
    // Created only after the mount has succeeded, and its destructor runs on each way out of the
    // test, a failed ASSERT included. As a local it goes before the fixture does, so the mount is
    // gone by then. MNT_DETACH lets go of the mount even if something on it is still in use.
    struct Unmount {
        QByteArray path;
        ~Unmount() { umount2(path.constData(), MNT_DETACH); }
    } unmount{mp};

    const QString path = mountPoint + QStringLiteral("/film.vmpx");
    QString error;
    ASSERT_TRUE(ProjectFileWriter::WriteProjectFile(path, *open, *CProject::Current(), CCaptionOptions(), false,
                                                    false, &error))
        << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();

    // A project larger than the disk.
    auto track = open->GetTrack(1);
    // The disk holds 64 KiB, or 65536 bytes, so 400 elements overfill it once each takes about 164
    // bytes of JSON. The old file takes up part of that space as well.
    for (int i = 0; i < 400; ++i) {
        auto e = CElementFactory::CreateTextElement(open, track, nullptr);
        e->SetBeginTime(i);
        e->SetEndTime(i + 1);
        track->AddChild(e);
    }
    EXPECT_FALSE(ProjectFileWriter::WriteProjectFile(path, *open, *CProject::Current(), CCaptionOptions(), false,
                                                     false, &error));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The save ran out of room midway, so the old bytes can only be intact if the new ones were
    // not written over them.
    EXPECT_EQ(kept.readAll(), old);
    kept.close();
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files), QStringList{"film.vmpx"}) << "no temporary file stays";

    // A remount changes the mounted disk in place, so film.vmpx stays there and can still be read;
    // a second ordinary mount would hide it under an empty one.
    ASSERT_EQ(mount("tmpfs", mp.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    track->RemoveChildAt(0);
    EXPECT_FALSE(ProjectFileWriter::WriteProjectFile(path, *open, *CProject::Current(), CCaptionOptions(), false,
                                                     false, &error));
    QFile still(path);
    ASSERT_TRUE(still.open(QIODevice::ReadOnly));
    EXPECT_EQ(still.readAll(), old);
}

TEST_F(Faults, LoaderThreadReportsCompletesOnceAndCancels)
{
    const QByteArray bytes = goodFile(*this);
    Json::Value root = parsed(bytes);
    root["mediabin"] = Json::Value(Json::arrayValue); // no media: the paced steps
    // Each job gets its own document, project and captions, because a load fills them and a second
    // load must not start from the results of the first.
    auto makeJob = [&](bool paced) {
        ProjectLoadJob job;
        job.document = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        job.project = std::make_shared<CProject>();
        job.project->InitFromOptions(*options, false);
        job.captions = std::make_shared<CCaptionOptions>();
        job.root = root;
        job.paced = paced;
        return job;
    };
    // A plain vector is enough, as it is read only after Join, when the loader can no longer add
    // to it.
    std::vector<int> percents;
    std::atomic<int> completions{0};
    {
        CProjectLoader loader;
        ASSERT_TRUE(loader.Start(makeJob(false), [&](int p, const QString&) { percents.push_back(p); },
                                 [&](const ProjectLoadResult&) { ++completions; }));
        // The loader has not been joined yet, so a second Start must be turned down without
        // disturbing the first load; the single completion counted below confirms it.
        EXPECT_FALSE(loader.Start(makeJob(false), {}, {}));
        loader.Join();
        EXPECT_EQ(loader.GetResult().failure, 0);
    }
    EXPECT_EQ(completions.load(), 1);
    // The whole sequence is compared, so a step that is missing, repeated or out of order fails:
    // five steps up to 10, one for each percent from 11 to 90, then four closing ones, 89 in all.
    std::vector<int> expected = {2, 4, 6, 8, 10};
    for (int p = 11; p <= 90; ++p)
        expected.push_back(p);
    expected.insert(expected.end(), {95, 96, 98, 100});
    EXPECT_EQ(percents, expected);

    // A paced load (about two seconds of pauses) stops at once when asked.
    completions = 0;
    std::atomic<int> reached{0};
    CProjectLoader loader;
    ASSERT_TRUE(loader.Start(makeJob(true), [&](int p, const QString&) { reached = p; },
                             [&](const ProjectLoadResult&) { ++completions; }));
    // Waits until the load is among its paced steps, so that Cancel interrupts a running load and
    // not one that has yet to begin. The value is atomic because this loop reads it while the load
    // is writing it.
    while (reached.load() < 11)
        std::this_thread::yield();
    loader.Cancel();
    loader.Join();
    EXPECT_EQ(loader.GetResult().failure, ProjectLoadCode::Cancelled);
    EXPECT_LT(reached.load(), 90);
    // A cancelled load still reports its end, and does so once, so whoever waits for the
    // completion is not left waiting.
    EXPECT_EQ(completions.load(), 1);
    EXPECT_TRUE(OpenProjectState::capture() == before);

    // Closing while a load runs cancels and joins.
    {
        CProjectLoader closing;
        // Empty callbacks are allowed. Nothing is asserted after this: the check is that the
        // closing brace returns without a hang or a crash.
        ASSERT_TRUE(closing.Start(makeJob(true), {}, {}));
    }

    // A throwing completion does not leave the thread, and the window hears
    // of the load's end a second time, as a failure with the reason.
    ProjectLoadJob job = makeJob(false);
    std::vector<ProjectLoadResult> heard;
    const ProjectLoadResult thrown = CProjectLoader::Run(
        job, {},
        [&](const ProjectLoadResult& r) {
            heard.push_back(r);
            // Throws only on the first call, so the second one can be recorded and looked at.
            if (heard.size() == 1)
                throw std::runtime_error("window gone");
        },
        {});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].failure, 0);
    // The first report was a success; the exception turns the load into a failure, and its text
    // travels in the reason. The value that Run returns must agree with this last report and not
    // with the first.
    EXPECT_EQ(heard[1].failure, ProjectLoadCode::TimelineFailed);
    EXPECT_TRUE(heard[1].reason.contains(QStringLiteral("window gone"))) << heard[1].reason.toStdString();
    EXPECT_EQ(thrown.failure, ProjectLoadCode::TimelineFailed);
    EXPECT_EQ(thrown.reason, heard[1].reason);
    // One that throws every time still ends the load.
    ProjectLoadJob again = makeJob(false);
    // An int is thrown because it is no std::exception: a handler for that type alone would let it
    // through. The second report throws too, and that must not escape from Run either.
    EXPECT_EQ(CProjectLoader::Run(again, {}, [](const ProjectLoadResult&) { throw 1; }, {}).failure,
              ProjectLoadCode::TimelineFailed);
}

namespace {

// Caption values of a project are integers of any size; the caption is
// drawn only with what its controls could have set.
TEST_F(Faults, CaptionValuesComeInsideTheirRanges)
{
    // The first four numbers go into the file, the last four are expected back. The second row
    // shows the upper limits, 254, 100 and 3, with position -7 raised to 0; the third shows size
    // -50 raised to 8 and position 3 lowered to 2. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const struct {
        int fontSize, opacity, alignment, position;
        int wantSize, wantOpacity, wantAlignment, wantPosition;
    } cases[] = {
        {20, 80, 2, 1, 20, 80, 2, 1},
        {2147483647, 100000, 99, -7, 254, 100, 3, 0},
        {-50, -1, -2147483647 - 1, 3, 8, 0, 0, 2},
        {8, 0, 0, 0, 8, 0, 0, 0},
        {254, 100, 3, 2, 254, 100, 3, 2},
    };
    Json::Value root = parsed(goodFile(*this));
    for (const auto& c : cases) {
        // One root serves all rows, since each row overwrites all four members.
        Json::Value& a = root["globalcaptionattributes"];
        a["fontsize"] = c.fontSize;
        a["opacity"] = c.opacity;
        a["alignment"] = c.alignment;
        a["position"] = c.position;
        CCaptionOptions read;
        // A number outside its range is not an error, unlike a wrong type, which kDamage expects
        // to be refused with 3. The read succeeds and the value is brought to the nearest limit.
        ASSERT_TRUE(ProjectFileReader::ReadGlobalCaptionAttributes(root, &read)) << c.fontSize;
        EXPECT_EQ(read.fontSize, c.wantSize) << c.fontSize;
        EXPECT_EQ(read.opacity, c.wantOpacity) << c.opacity;
        EXPECT_EQ(read.alignmentPreset, c.wantAlignment) << c.alignment;
        EXPECT_EQ(read.position, c.wantPosition) << c.position;
    }
}

// A project saved on Windows names its files with backslashes; a Linux
// name may hold a backslash as an ordinary character.
TEST_F(Faults, StoredPathsShowTheirFileName)
{
    // These are raw strings, so the doubled backslashes in stored reach the JSON as escapes and
    // come out single, as path has them. The last row starts with a slash, so its backslash
    // belongs to the name, while the drive and server paths are split at backslashes.
    const struct {
        const char* stored; // as the JSON text holds it
        const char* path;
        const char* name;
    } cases[] = {
        {R"(C:\\Users\\me\\a.mp4)", R"(C:\Users\me\a.mp4)", "a.mp4"},
        {R"(\\\\server\\share\\b.mp4)", R"(\\server\share\b.mp4)", "b.mp4"},
        {R"(D:/clips\\c.mp4)", R"(D:/clips\c.mp4)", "c.mp4"},
        {R"(/nowhere/odd\\name.mp4)", R"(/nowhere/odd\name.mp4)", R"(odd\name.mp4)"},
    };
    const QByteArray good = goodFile(*this);
    // Without this text in the bytes the replacement below would change nothing, and the cases
    // would fail for a misleading reason.
    ASSERT_TRUE(good.contains("/nowhere/a.mp4"));
    for (const auto& c : cases) {
        QByteArray bytes = good;
        // Replaces every occurrence, so the media bin and the clip that refers to it go on naming
        // the same path.
        bytes.replace("/nowhere/a.mp4", c.stored);
        LoadedProject l = loadChecked(bytes);
        ASSERT_TRUE(l.parsed) << c.path;
        ASSERT_EQ(l.result.failure, 0) << c.path;
        const QString path = QString::fromUtf8(c.path);
        // The files do not exist, which is no failure: the project loads and lists them as
        // missing, under the stored path with its backslashes unchanged.
        EXPECT_TRUE(l.result.missingMedia.contains(path)) << l.result.missingMedia.join(u',').toStdString();
        const MediaInfoPtr media = l.document->GetMediaManager()->FindByPath(path);
        ASSERT_TRUE(media) << c.path;
        EXPECT_EQ(media->fileName, QString::fromUtf8(c.name));
        // The cast gives null when child 0 is not a media clip, so the next line stops the test
        // before the pointer is used.
        auto* clip = dynamic_cast<CTMedia*>(l.document->GetTrack(1)->GetChild(0).get());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetFileName(), QString::fromUtf8(c.name)) << c.path;
    }
}

} // namespace
