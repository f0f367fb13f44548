/*
 * Checks behaviours, the preset motions placed on an element, from the preset file to the drawn
 * picture. Preset files are written to a temporary library folder and read by the preset manager;
 * copies of them go into the in, during and out groups of a behaviour property on an image.
 * UpdateSegments then turns durations, speeds and loop values into time segments, and
 * ApplyBehaviorsAt looks up the segment at a time and returns a moved copy of the image property,
 * or the property itself when nothing applies. The rest covers saving, copying, merging, drawing
 * and speed changes. The manager is a singleton, so the tests put its presets back when they end.
 */
#include "ModelFixtures.h"

#include "model/CBehaviorPresetManager.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/properties/CBehaviorProperty.h"
#include "model/TimelineSkin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <json/value.h>

namespace {

// The ids in the files below. The last one belongs to a preset loaded from a pack folder and not
// from the library.
constexpr int kPropertyIn = 101, kPropertyDuring = 201, kOut = 301, kPack = 401;

// Void, because ASSERT_TRUE needs a plain return; a failed open ends this helper but not its
// caller.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The library's behaviour folder under a temporary $XDG_DATA_HOME, with
// presets written the way the content installer lays them out.
struct PresetFolder {
    QTemporaryDir home;
    // Taken before the constructor's body changes the variable, for the destructor to put back.
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");

    PresetFolder()
    {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = CBehaviorPresetManager::GetBehaviorPresetFolder();
        QDir().mkpath(folder);
        // In: from half a canvas left of its place to its place, linearly.
        writeFile(folder + "/slide_in.json", R"({"id": 101, "type": 0, "easingfunc": 1, "duration": 2, "speed": 0,
            "default_caption": "Slide In", "caption_key": "", "preview_video": "slide.mp4",
            "preview_thumbnail": "slide.png",
            "motionpositions": [{"keyframe": 0, "xpos": 0, "ypos": 0.5}, {"keyframe": 1, "xpos": 0.5, "ypos": 0.5}],
            "motioneffects": [{"keyframe": 0, "xscale": 2, "yscale": 2, "opacity": 0},
                              {"keyframe": 1, "xscale": 1, "yscale": 1, "opacity": 100}]})");
        // During: x follows the pass's progress from 0 to 1.
        writeFile(folder + "/sway.json", R"({"id": 201, "type": 1, "easingfunc": 1, "duration": 1.5,
            "default_caption": "Sway", "preview_video": "../../outside.mp4", "preview_thumbnail": "/etc/x.png",
            "motionpositions": [{"keyframe": 0, "xpos": 0, "ypos": 0.5}, {"keyframe": 1, "xpos": 1, "ypos": 0.5}]})");
        // 3 s at speed 0.5 fills a segment of 1.5 s; the tests below count on that length. The
        // comment inside the JSON and the unused key must not keep the file from loading.
        writeFile(folder + "/fade_out.json", R"({"id": 301, "type": 2, "easingfunc": 1, "duration": 3, "speed": 0.5,
            /* comments are allowed */ "default_caption": "Fade Out", "speed_note": 7,
            "motioneffects": [{"keyframe": 0, "xscale": 1, "yscale": 1, "opacity": 100},
                              {"keyframe": 1, "xscale": 1, "yscale": 1, "opacity": 0}]})");
        // Text that is no JSON must be skipped without stopping the files beside it from loading.
        writeFile(folder + "/broken.json", "{not json");
        // A speed above the range, to be read as 1.
        writeFile(folder + "/clamped.json", R"({"id": 501, "type": 0, "duration": 1, "speed": 4})");
        // Outside the library folder, so LoadAll does not come across it.
        const QString pack = home.path() + "/packs/7";
        QDir().mkpath(pack);
        writeFile(pack + "/spin.json", R"({"id": 401, "type": 0, "duration": 1, "caption_key": "IDS_SPIN",
            "preview_video": "spin.mp4"})");
        CBehaviorPresetManager::Instance().LoadAll();
        // Adds one file to the presets LoadAll has read; the 7 becomes the preset's category.
        CBehaviorPresetManager::Instance().LoadPackFile(pack + "/spin.json", 7);
    }
    ~PresetFolder()
    {
        // Null means the variable did not exist, so it is removed and not set to an empty text.
        if (oldHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldHome);
        // Reads the library again under the old variable, so that the temporary presets do not
        // stay in the singleton.
        CBehaviorPresetManager::Instance().LoadAll();
    }
};

struct BehaviorFixture : ::testing::Test {
    // Comes before the document, so the presets exist first and are put back last.
    PresetFolder presets;
    DocumentFixture f;
    std::shared_ptr<CTImage> image;

    void SetUp() override
    {
        image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        image->SetEndTime(10);
        f.track->AddChild(image);
    }
    // Builds a behaviour from presets and places it on the image, in the place of any earlier one.
    // The returned pointer is the placed object, so loop values set through it take effect.
    // Segments are not computed here: a test sets its loop values first and then calls
    // UpdateSegments.
    BehaviorPropertyPtr behavior(std::initializer_list<int> ids)
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::Behavior, -1));
        for (int id : ids) {
            BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(id);
            EXPECT_TRUE(preset) << id;
            if (preset)
                b->SetBehavior(preset->type, preset);
        }
        image->GetController()->SetBehavior(b);
        return b;
    }
    // The horizontal offset shown at time t. The result is the base property itself when no
    // behaviour applies, which reads as its own offset of 0. -12345 marks a result that is no
    // image property and cannot be mistaken for a real offset.
    float xOffsetAt(double t)
    {
        auto value = std::dynamic_pointer_cast<CImageProperty>(
            image->GetController()->ApplyBehaviorsAt(image->GetController()->GetBaseImageProperty(), t));
        return value ? value->transform.xOffset : -12345.0f;
    }
};

} // namespace

TEST_F(BehaviorFixture, PresetsLoadFromTheLibraryFolderAndPackFiles)
{
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    const BehaviorDataPtr in = m.Find(kPropertyIn);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->type, 0);
    // Presets from the library folder get category 1, whatever their type.
    EXPECT_EQ(in->category, 1);
    EXPECT_EQ(in->defaultCaption, "Slide In");
    EXPECT_EQ(in->previewVideo, CBehaviorPresetManager::GetBehaviorPresetFolder() + "/slide.mp4");
    // ASSERT, since the next lines index into the lists.
    ASSERT_EQ(in->positions.size(), 2u);
    EXPECT_FLOAT_EQ(in->positions[1].xpos, 0.5f);
    EXPECT_EQ(in->effects[1].opacity, 100);
    // Preview names that leave the preset's folder are not taken.
    const BehaviorDataPtr during = m.Find(kPropertyDuring);
    ASSERT_TRUE(during);
    EXPECT_TRUE(during->previewVideo.isEmpty());
    EXPECT_TRUE(during->thumbnail.isEmpty());
    EXPECT_FLOAT_EQ(m.Find(501)->speed, 1.0f); // clamped
    const BehaviorDataPtr pack = m.Find(kPack);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->category, 7);
    // The file does give a caption key, but it is not taken over from a pack.
    EXPECT_TRUE(pack->captionKey.isEmpty());
    EXPECT_TRUE(pack->previewVideo.endsWith("/packs/7/spin.mp4"));
    EXPECT_FALSE(m.Find(999));
    // List selects by type and not by category: the library's presets share category 1, yet only
    // the during preset is listed.
    EXPECT_EQ(m.List(1).size(), 1u);
    EXPECT_EQ(m.List(1)[0]->id, kPropertyDuring);
}

TEST_F(BehaviorFixture, SegmentsFollowTheElement)
{
    struct Case {
        int loopForever;
        int loopCount;
        float loopTime;
        double duringEnd;
    };
    const double frame = 1.0 / 30;
    // Looping for ever, the during part runs until one frame before the out segment: 8.5 - 1/30.
    // Two passes of 1.5 s begin at 2 + 1/30 and end 3 s later, at 5 + 1/30.
    const Case cases[] = {{1, 1, 1.5f, 8.5 - frame}, {0, 2, 1.5f, 5 + frame}};
    for (const Case& c : cases) {
        auto b = behavior({kPropertyIn, kPropertyDuring, kOut});
        b->loopForever = c.loopForever;
        b->loopCount = c.loopCount;
        b->loopTime = c.loopTime;
        b->UpdateSegments();
        EXPECT_NEAR(b->GetInBehavior()->segmentBegin, 0, 1e-9);
        EXPECT_NEAR(b->GetInBehavior()->segmentEnd, 2, 1e-9);
        // The out segment is measured back from the element's end: 10 - 1.5 = 8.5.
        EXPECT_NEAR(b->GetOutBehavior()->segmentBegin, 8.5, 1e-9);
        EXPECT_NEAR(b->GetOutBehavior()->segmentEnd, 10, 1e-9);
        // One frame is left free after the in segment, so the two do not share a moment.
        EXPECT_NEAR(b->GetDuringBehavior()->segmentBegin, 2 + frame, 1e-9);
        EXPECT_NEAR(b->GetDuringBehavior()->segmentEnd, c.duringEnd, 1e-9) << c.loopForever;
    }
    // After the passes are over and before the out segment the plain
    // property shows.
    EXPECT_FLOAT_EQ(xOffsetAt(7.0), 0.0f);
    // The same pointer and not an equal copy: without a behaviour at that time no copy is made.
    EXPECT_EQ(image->GetController()->ApplyBehaviorsAt(image->GetController()->GetBaseImageProperty(), 7.0),
              image->GetController()->GetBaseImageProperty());

    // An element too short for everything: the in segment is cut to it and
    // the during segment is empty.
    image->SetEndTime(1);
    auto b = behavior({kPropertyIn, kPropertyDuring});
    b->UpdateSegments();
    EXPECT_NEAR(b->GetInBehavior()->segmentEnd, 1, 1e-9);
    // Its end is drawn back to its begin and not in front of it, so its length is never negative
    // here.
    EXPECT_NEAR(b->GetDuringBehavior()->segmentEnd, b->GetDuringBehavior()->segmentBegin, 1e-9);
    EXPECT_FALSE(b->FindSegmentAt(1.2));
}

TEST_F(BehaviorFixture, MotionAppliesToACopyOfTheImageProperty)
{
    auto b = behavior({kPropertyIn, kOut});
    b->UpdateSegments();
    const float w = float(CTDocument::GetProjectCanvasValues().width);
    // A position is a fraction of the canvas with 0.5 as the element's own place, so the offset is
    // (xpos - 0.5) * width: xpos 0 gives -width / 2.
    EXPECT_FLOAT_EQ(xOffsetAt(0.0), -w / 2);
    // Half way through the 2 s in segment xpos is 0.25, which gives -width / 4. Scale and opacity
    // at the same time are half way too: 1.5 and 50.
    EXPECT_NEAR(xOffsetAt(1.0), -w / 4, 0.01);
    auto base = image->GetController()->GetBaseImageProperty();
    auto mid = std::dynamic_pointer_cast<CImageProperty>(image->GetController()->ApplyBehaviorsAt(base, 1.0));
    EXPECT_NEAR(mid->transform.xScale, 1.5, 1e-5);
    EXPECT_NEAR(mid->opacity, 50, 1e-3);
    EXPECT_FLOAT_EQ(base->transform.xOffset, 0.0f); // the base is not changed
    EXPECT_FLOAT_EQ(base->opacity, 100.0f);
    // 9.25 is the middle of the out segment from 8.5 to 10, so the fade stands at 50.
    auto late = std::dynamic_pointer_cast<CImageProperty>(image->GetController()->ApplyBehaviorsAt(base, 9.25));
    EXPECT_NEAR(late->opacity, 50, 1e-3);
    // Outside the element nothing applies.
    EXPECT_EQ(image->GetController()->ApplyBehaviorsAt(base, 11.0), base);
}

TEST_F(BehaviorFixture, DuringLoopsRestartOnFrameBoundaries)
{
    // Loop positions are counted in frames of the viewer's rate. 25 here, so a fixed 30 in the
    // calculation would give other poses.
    f.viewer.fps = 25;
    const float w = float(CTDocument::GetProjectCanvasValues().width);
    struct Case {
        float loopTime;
        double u;     // seconds into the during segment
        float xpos;   // the pose's x position
    };
    // With 1 s passes, 2.52 s is frame 63; 63 mod 25 = 13, and 13 / 25 = 0.52 of the sway from 0
    // to 1. A pass of 0.01 s is a quarter of a frame, too short to advance, so x stays at 0.
    const Case cases[] = {
        {1.0f, 2.52, 0.52f}, // frames 63 mod 25 = 13
        {1.0f, 0.0, 0.0f},
        {0.01f, 3.0, 0.0f},  // a loop under one frame holds the first pose
        {0.0f, 3.0, 0.0f},
    };
    for (const Case& c : cases) {
        auto b = behavior({kPropertyDuring});
        b->loopTime = c.loopTime;
        b->UpdateSegments();
        // Times are taken from the segment's own begin, so the test does not depend on where the
        // during part starts.
        const double t = b->GetDuringBehavior()->segmentBegin + c.u;
        if (c.loopTime > 0) {
            EXPECT_NEAR(xOffsetAt(t), (c.xpos - 0.5f) * w, 0.05) << c.loopTime << " " << c.u;
        } else {
            // No loop time: the progress through the segment holds.
            const double p = c.u / (b->GetDuringBehavior()->segmentEnd - b->GetDuringBehavior()->segmentBegin);
            EXPECT_NEAR(xOffsetAt(t), (p - 0.5) * w, 0.05);
        }
    }
    // Counted passes hold the last pose when they are over.
    auto b = behavior({kPropertyDuring});
    b->loopForever = 0;
    b->loopCount = 10;
    b->loopTime = 0.5f;
    b->UpdateSegments();
    // 0.26 s at 25 fps falls in frame 6, which begins at 0.24 s; in a pass of 0.5 s that is 0.24 /
    // 0.5 = 0.48.
    EXPECT_NEAR(xOffsetAt(b->GetDuringBehavior()->segmentBegin + 0.26), (0.48f - 0.5f) * w, 0.05); // frame 6 of 12
}

TEST(BehaviorKeyframes, EvaluatesBetweenAndOutsideKeyframes)
{
    CBehaviorData d;
    d.easing = 1;
    // Each entry is keyframe, x, y. Two of them share keyframe 0.6, a pair with no distance
    // between them to divide by.
    d.positions = {{0.2f, 0.1f, 0.5f}, {0.6f, 0.9f, 0.1f}, {0.6f, 0.3f, 0.3f}};
    struct Case {
        float p;
        bool ok;
        float x;
    };
    // 0.4 lies half way from 0.1 to 0.9 and gives 0.5. At 0.6 the first of the two equal keyframes
    // counts, and before 0.2 the first pose holds. At 0.9, past the last keyframe, the call
    // succeeds but x reads as the default 0.5. Progress outside 0 to 1 fails and leaves the
    // default.
    const Case cases[] = {{-0.1f, false, 0.5f}, {1.1f, false, 0.5f}, {0.0f, true, 0.1f}, {0.2f, true, 0.1f},
                          {0.4f, true, 0.5f},   {0.6f, true, 0.9f},  {0.9f, true, 0.5f}};
    for (const Case& c : cases) {
        MotionPosition pos;
        MotionEffect effect;
        EXPECT_EQ(EvaluateBehaviorKeyframes(c.p, &d, pos, effect), c.ok) << c.p;
        EXPECT_NEAR(pos.xpos, c.x, 1e-5) << c.p;
        // The data has no effect keyframes, so scale and opacity keep their defaults of 1 and 100.
        EXPECT_FLOAT_EQ(effect.xscale, 1.0f);
        EXPECT_EQ(effect.opacity, 100);
    }
    MotionPosition pos;
    MotionEffect effect;
    // Null data is reported as a failure and not dereferenced.
    EXPECT_FALSE(EvaluateBehaviorKeyframes(0.5f, nullptr, pos, effect));
}

TEST_F(BehaviorFixture, ProjectKeysRoundTripInBothGenerations)
{
    auto b = behavior({kPropertyIn, kPropertyDuring, kOut});
    b->loopForever = 0;
    b->loopCount = 3;
    b->loopTime = 0.75f;
    Json::Value out(Json::objectValue);
    image->WriteJson(out, false);
    // A reference into out, which is why the changes below are made to copies: out must stay as
    // written for the comparison.
    const Json::Value& keys = out["attributesBehaviors"];
    ASSERT_TRUE(keys.isObject());
    EXPECT_EQ(keys["attributesInBehavior"]["ID"].asInt(), kPropertyIn);
    EXPECT_DOUBLE_EQ(keys["attributesOutBehavior"]["speed"].asDouble(), 0.5);
    EXPECT_EQ(keys["attributesDuringBehavior"]["loop"].asInt(), 3);
    EXPECT_EQ(keys["attributesDuringBehavior"]["bLoopForever"].asInt(), 0);

    for (int version : {5, 4}) {
        Json::Value entry = out;
        // The older generation keeps the same object under a key without the final s, so renaming
        // it makes a valid entry for ReadJsonV4.
        if (version == 4) {
            entry["attributesBehavior"] = entry["attributesBehaviors"];
            entry.removeMember("attributesBehaviors");
        }
        auto back = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        version == 5 ? back->ReadJson(entry) : back->ReadJsonV4(entry);
        BehaviorPropertyPtr read = back->GetController()->GetBehaviorController()->GetBehavior();
        ASSERT_TRUE(read) << version;
        EXPECT_TRUE(read->HasSameBehaviors(b.get()));
        EXPECT_FLOAT_EQ(read->loopTime, 0.75f);
        EXPECT_EQ(read->loopCount, 3);
        EXPECT_EQ(read->loopForever, 0);
        if (version == 5) {
            Json::Value again(Json::objectValue);
            back->WriteJson(again, false);
            // What was read is written back unchanged, so opening and saving a project does not
            // alter these keys.
            EXPECT_EQ(again["attributesBehaviors"], keys);
        }
    }

    // A behaviour from a file changes the copy, not the library's preset;
    // a preset the library lacks leaves nothing placed.
    Json::Value entry = out;
    // The file's speed wins over the preset's 0, and it must land in the element's copy alone. The
    // library's preset is checked for that below.
    entry["attributesBehaviors"]["attributesInBehavior"]["speed"] = 0.25;
    // An id the library does not hold; this group is left empty while the in group is still read.
    entry["attributesBehaviors"]["attributesOutBehavior"]["ID"] = 9999;
    entry["attributesBehaviors"]["attributesDuringBehavior"] = Json::Value(Json::nullValue);
    auto back = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    back->ReadJson(entry);
    BehaviorPropertyPtr read = back->GetController()->GetBehaviorController()->GetBehavior();
    ASSERT_TRUE(read);
    EXPECT_FLOAT_EQ(read->GetInBehavior()->speed, 0.25f);
    EXPECT_FALSE(read->GetOutBehavior());
    EXPECT_FLOAT_EQ(CBehaviorPresetManager::Instance().Find(kPropertyIn)->speed, 0.0f);
    entry["attributesBehaviors"] = Json::Value(Json::objectValue);
    entry["attributesBehaviors"]["attributesInBehavior"]["ID"] = 9999;
    // Read into the element that already has a behaviour: with no known preset in the entry the
    // old one is removed and not kept.
    back->ReadJson(entry);
    EXPECT_FALSE(back->GetController()->GetBehaviorController()->GetBehavior());
    Json::Value none(Json::objectValue);
    back->WriteJson(none, false);
    // Indexing a JSON object by a missing key gives null, so this holds whether the key is left
    // out or written as null.
    EXPECT_TRUE(none["attributesBehaviors"].isNull());
}

TEST_F(BehaviorFixture, AcceptsOnlyBehavioursItDoesNotHave)
{
    EXPECT_TRUE(image->CanAcceptBehavior(kPropertyIn));
    behavior({kPropertyIn});
    // The same preset is refused a second time, while one for another group is still welcome.
    EXPECT_FALSE(image->CanAcceptBehavior(kPropertyIn));
    EXPECT_TRUE(image->CanAcceptBehavior(kOut));
    // Uses the id accepted a moment ago, so the lock alone can be the reason for the refusal.
    image->SetLocked(1);
    EXPECT_FALSE(image->CanAcceptBehavior(kOut));
}

TEST_F(BehaviorFixture, CopiesAreIndependentAndOnlyFillAnEmptySlot)
{
    auto b = behavior({kPropertyIn, kPropertyDuring});
    b->loopTime = 0.5f;
    auto clone = std::static_pointer_cast<CTImage>(image->Clone());
    ASSERT_TRUE(clone);
    BehaviorPropertyPtr copy = clone->GetController()->GetBehaviorController()->GetBehavior();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, b);
    // The groups have to be copies too. With shared ones, the speed set on the clone below would
    // change the original.
    EXPECT_NE(copy->GetInBehavior(), b->GetInBehavior());
    EXPECT_TRUE(copy->HasSameBehaviors(b.get()));
    EXPECT_FLOAT_EQ(copy->loopTime, 0.5f);
    copy->GetInBehavior()->speed = 0.9f;
    EXPECT_FLOAT_EQ(b->GetInBehavior()->speed, 0.0f);

    // A slot already filled keeps its own behaviour.
    CBehaviorPropertyController& target = *clone->GetController()->GetBehaviorController();
    // The clone's slot is already filled, so the pointer it held must still be there after this
    // call.
    target.CopyFrom(*image->GetController()->GetBehaviorController());
    EXPECT_EQ(target.GetBehavior(), copy);

    // Merging keeps the groups the other lacks; adding only fills gaps.
    auto other = std::make_shared<CBehaviorProperty>(image->GetController(), kOut);
    // The other holds an out group alone; the in and during groups of copy survive the merge.
    copy->MergeBehaviors(other.get());
    EXPECT_TRUE(copy->GetInBehavior() && copy->GetDuringBehavior() && copy->GetOutBehavior());
    auto lone = std::make_shared<CBehaviorProperty>(image->GetController(), kOut);
    // The opposite direction: lone keeps its own out group and gets in and during from b.
    lone->AddMissingBehaviors(b.get());
    // Holds although copy's in group has speed 0.9 and b's has 0: the comparison is about which
    // presets are used, not about their settings.
    EXPECT_TRUE(lone->HasSameBehaviors(copy.get()));
    EXPECT_FALSE(lone->HasSameBehaviors(nullptr));
}

TEST_F(BehaviorFixture, PictureBoxTooltipAndCursorHit)
{
    auto skin = std::make_shared<TimelineSkin>();
    for (int i = 0; i < 8; ++i) {
        skin->behaviors[i] = QImage(120, 68, QImage::Format_ARGB32_Premultiplied);
        // A plain colour for each picture lets the test recognise by one pixel which of them was
        // drawn.
        skin->behaviors[i].fill(QColor(40 * i, 200, 255 - 30 * i));
    }
    DocumentServices services;
    services.skin = skin;
    // A document of its own, because the skin is handed over with the services when the document
    // is built.
    DocumentFixture g(std::move(services));
    auto clip = CTImage::Create(g.track, g.doc, MakeMedia("/m/b.png", 0, MediaKind::Image));
    clip->SetBeginTime(1);
    clip->SetEndTime(9);
    g.track->AddChild(clip);
    // Giving the preset id here fills the in group at once; the out group is added by its type, 2.
    // The during group stays empty on purpose.
    auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::Behavior, kPropertyIn));
    b->SetBehavior(2, CBehaviorPresetManager::Instance().Find(kOut));
    clip->GetController()->SetBehavior(b);
    // The box, thumbnail and view rectangles read below are set by the layout, so it has to run
    // first.
    g.doc->Layout(g.viewer.client);

    const TRect box = b->GetBarRect();
    const TRect thumb = clip->GetThumbnailRect();
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.left, thumb.left);
    EXPECT_EQ(box.Width(), 44);
    EXPECT_EQ(box.bottom, thumb.bottom);
    EXPECT_EQ(box.Height(), 18);

    // The 44 pixel box answers by where the cursor is across it: at 5 the in part, at 20 the
    // during part, at 40 the out part. Each check uses a new hit record, so no tooltip is carried
    // over.
    CursorHitInfo hit;
    clip->GetCursorHit(QPoint(box.left + 5, box.top + 5), hit);
    EXPECT_EQ(hit.behavior, b);
    EXPECT_EQ(hit.tooltip, "Name:\t\tSlide In\nStart time:\t0:00:01;00\nDuration:\t0:00:02;00\nMedia type:\tBehavior");
    CursorHitInfo middle;
    clip->GetCursorHit(QPoint(box.left + 20, box.top + 5), middle);
    EXPECT_EQ(middle.behavior, b); // over the box, but the during part is empty
    EXPECT_TRUE(middle.tooltip.isEmpty());
    CursorHitInfo right;
    clip->GetCursorHit(QPoint(box.left + 40, box.top + 5), right);
    // The out part starts 1.5 s before the element's end at 9, so at 7.5 s, written as 7 seconds
    // and 15 frames at 30 fps.
    EXPECT_TRUE(right.tooltip.startsWith("Name:\t\tFade Out\nStart time:\t0:00:07;15"));

    QImage canvas(1000, 600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved and its pixels are read.
        QPainter dc(&canvas);
        g.doc->Draw(dc, QPoint(0, 0));
    }
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/model");
    QDir().mkpath(folder);
    canvas.save(folder + "/behavior-picture.png");
    const QRect view = b->GetViewRect().ToQRect();
    // The in-and-out picture fills the box inside a three-pixel frame.
    EXPECT_EQ(canvas.pixelColor(view.center()), QColor(40 * 5, 200, 255 - 30 * 5));
    EXPECT_NE(canvas.pixelColor(view.topLeft() + QPoint(1, 1)), QColor(40 * 5, 200, 255 - 30 * 5));

    // On an element narrower than the box the box ends at the body's right.
    clip->SetEndTime(1.3);
    g.doc->Layout(g.viewer.client);
    EXPECT_EQ(b->GetBarRect().right, clip->GetBodyRect().right);
}

TEST_F(BehaviorFixture, SpeedChangesRescaleTheSegmentsAndTheLoop)
{
    auto b = behavior({kPropertyIn, kPropertyDuring, kOut});
    b->loopTime = 1.0f;
    b->UpdateSegments();
    // Twice the speed: the element and everything in it half as long.
    image->SetEndTime(5);
    image->GetController()->RescaleForSpeed(0, 10, 0, 5, 1.0, 2.0, true);
    const double frame = 1.0 / 30;
    EXPECT_NEAR(b->GetInBehavior()->segmentEnd, 1.0, 1e-9);
    // The out part shrinks from 1.5 s to 0.75 s and still ends with the element, so it begins at
    // 4.25.
    EXPECT_NEAR(b->GetOutBehavior()->segmentBegin, 5 - 0.75, 1e-9);
    EXPECT_NEAR(b->GetOutBehavior()->segmentEnd, 5, 1e-9);
    // The gap of one frame beside the during part is not halved; it stays 1/30 s at the new speed.
    EXPECT_NEAR(b->GetDuringBehavior()->segmentBegin, 1 + frame, 1e-9);
    EXPECT_NEAR(b->GetDuringBehavior()->segmentEnd, 4.25 - frame, 1e-9);
    EXPECT_FLOAT_EQ(b->loopTime, 0.5f);
    // A zero old length changes nothing.
    b->RescaleTimes(0, 0, 0, 0, 1.0, 0.0);
    EXPECT_FLOAT_EQ(b->loopTime, 0.5f);
}

// A preset without "id" or "type" reads them as 0, as every other missing
// key: it is the In list's preset of id 0, not dropped. A value of the wrong
// kind still leaves the file out.
TEST(BehaviorPresets, MissingIdAndTypeReadAsZero)
{
    QTemporaryDir folder;
    // Without an id it becomes preset 0, but its own type 1 still counts.
    writeFile(folder.filePath("no_id.json"), R"({"type": 1, "duration": 2, "default_caption": "No id"})");
    writeFile(folder.filePath("no_type.json"), R"({"id": 55, "duration": 1, "default_caption": "No type"})");
    writeFile(folder.filePath("null_type.json"), R"({"id": 56, "type": null, "default_caption": "Null type"})");
    writeFile(folder.filePath("text_id.json"), R"({"id": "57", "type": 0, "default_caption": "Text id"})");
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    // Replaces the presets held so far, so the lists below contain this folder's files and nothing
    // else.
    m.LoadFolder(folder.path());
    const BehaviorDataPtr noId = m.Find(0);
    ASSERT_TRUE(noId);
    EXPECT_EQ(noId->defaultCaption, "No id");
    EXPECT_EQ(noId->type, 1);
    for (int id : {55, 56}) {
        const BehaviorDataPtr p = m.Find(id);
        ASSERT_TRUE(p) << id;
        EXPECT_EQ(p->type, 0) << id;
    }
    std::vector<int> in;
    for (const BehaviorDataPtr& p : m.List(0))
        in.push_back(p->id);
    // Preset 0 is of type 1 and therefore missing from this list; 55 and 56 are here because an
    // absent and a null type both read as 0.
    EXPECT_EQ(in, (std::vector<int>{55, 56}));
    EXPECT_FALSE(m.Exists(57));
    // Clears out this folder's presets, which would otherwise stay in the singleton for the next
    // test.
    m.LoadFolder(QString());
}

// Ids, types and other numbers are read as the JSON library converts
// them: a fractional number truncated toward zero, true and false as 1
// and 0; only a value that is no number (or past 32 bits) leaves the file out.
TEST(BehaviorPresets, FractionalAndTrueFalseNumbersReadAsTheLibraryConvertsThem)
{
    QTemporaryDir folder;
    const struct {
        const char* file;
        const char* text;
        int id; // 0: left out
        int type;
        int easing;
    } cases[] = {
        {"fraction.json", R"({"id": 61.9, "type": 1.5, "easingfunc": 2.7, "default_caption": "f"})", 61, 1, 2},
        {"negative.json", R"({"id": -62.9, "type": 0, "default_caption": "n"})", -62, 0, 0},
        {"true.json", R"({"id": 63, "type": true, "easingfunc": true, "default_caption": "t"})", 63, 1, 1},
        {"false.json", R"({"id": 64, "type": false, "default_caption": "0"})", 64, 0, 0},
        {"huge.json", R"({"id": 3e10, "type": 0, "default_caption": "h"})", 0, 0, 0},
        {"list.json", R"({"id": [65], "type": 0, "default_caption": "l"})", 0, 0, 0},
    };
    for (const auto& c : cases)
        writeFile(folder.filePath(c.file), c.text);
    // Kept out of the table, as its id true reads as 1 and it is looked up by that number further
    // down.
    writeFile(folder.filePath("one.json"), R"({"id": true, "type": 2, "default_caption": "one"})");
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    m.LoadFolder(folder.path());
    for (const auto& c : cases) {
        // Files that must be left out have no id to look up; they are covered by the Exists checks
        // and the list below.
        if (!c.id)
            continue;
        const BehaviorDataPtr p = m.Find(c.id);
        ASSERT_TRUE(p) << c.file;
        // Truncation goes toward zero: id 61.9 is found as 61 and -62.9 as -62, not -63; type 1.5
        // reads as 1 and easing 2.7 as 2.
        EXPECT_EQ(p->type, c.type) << c.file;
        EXPECT_EQ(p->easing, c.easing) << c.file;
    }
    const BehaviorDataPtr one = m.Find(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->defaultCaption, "one");
    EXPECT_FALSE(m.Exists(65));
    EXPECT_FALSE(m.Exists(0)); // the huge id is not read as 0
    std::vector<int> out;
    for (const BehaviorDataPtr& p : m.List(1))
        out.push_back(p->id);
    // Sorted, so the check does not depend on the order in which the files were read.
    std::sort(out.begin(), out.end());
    // 61 has type 1.5 and 63 has type true; both are read as type 1.
    EXPECT_EQ(out, (std::vector<int>{61, 63}));
    m.LoadFolder(QString());
}
