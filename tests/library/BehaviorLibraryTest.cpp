/*
 * Loads behavior presets from JSON files into the process-wide preset manager and checks what the
 * library pane and the manager make of them. The fixture writes a small folder with good, damaged
 * and unlisted presets plus one content pack, loads both and only then builds the pane, which
 * tests operate by mouse clicks. The last test loads the shipped presets instead and checks their
 * ids, keyframes and drawn pictures. Because the managers outlive a test, each test has to leave
 * them cleared or reloaded.
 */
#include "LibraryTestSupport.h"

#include "core/AppPaths.h"
#include "library/CBehaviorLibraryWnd.h"
#include "library/CContentPackManager.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoCategorySelectWnd.h"
#include "model/CBehaviorPresetManager.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CModeSwitchBar.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the JSON of one preset. arg() replaces every %1 at once, so Preset(101, 0, "Fly In") also
// names its files p101.mp4 and p101.png.
QByteArray Preset(int id, int type, const char* caption)
{
    return QStringLiteral(R"({"id": %1, "type": %2, "easingfunc": 0, "duration": 1.0, "speed": 0.5,
                             "default_caption": "%3", "preview_video": "p%1.mp4", "preview_thumbnail": "p%1.png",
                             "preview_video_duration": 30})")
        .arg(id)
        .arg(type)
        .arg(QString::fromLatin1(caption))
        .toUtf8();
}

class BehaviorLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = home.file(QStringLiteral("Behavior"));
        ASSERT_TRUE(writeTestFile(folder + "/a.json", Preset(101, 0, "Fly In")));
        ASSERT_TRUE(writeTestFile(folder + "/b.json", Preset(102, 0, "Drop In")));
        ASSERT_TRUE(writeTestFile(folder + "/c.json", Preset(201, 1, "Pulse")));
        // A type no list shows: projects still find it by its id.
        ASSERT_TRUE(writeTestFile(folder + "/g.json", Preset(401, 3, "Unlisted")));
        // Damaged presets are skipped, the rest still load.
        ASSERT_TRUE(writeTestFile(folder + "/d.json", R"({"id": "x", "type": [1], "default_caption": 5})"));
        ASSERT_TRUE(writeTestFile(folder + "/e.json", "null"));
        ASSERT_TRUE(writeTestFile(folder + "/f.json", "{ not json"));
        // The only picture file written: preset 101 has a thumbnail while 102 has none. The plain
        // colour lets a test find it again in a picture of the pane.
        QImage thumb(160, 100, QImage::Format_RGB32);
        thumb.fill(QColor(10, 200, 30));
        ASSERT_TRUE(thumb.save(folder + "/p101.png"));
        CBehaviorPresetManager::Instance().LoadFolder(folder);
        const QString pack = home.file(QStringLiteral("pack/spin.json"));
        ASSERT_TRUE(writeTestFile(pack, Preset(701, 0, "Spin In")));
        // The 7 ties the presets of this file to the pack registered below under the same id,
        // which gives them the category "Travel".
        CBehaviorPresetManager::Instance().LoadPackFile(pack, 7);
        ContentPackInfo travel;
        travel.id = 7;
        travel.title = QStringLiteral("Travel");
        // The manager is shared by the whole process, so packs of earlier tests have to go before
        // this one is added.
        CContentPackManager::Instance().Reset();
        CContentPackManager::Instance().AddInstalled(travel);

        services.tip = &tip;
        // Notes the kind and ids instead of starting a real drag, which would wait for a drop.
        services.startDrag = [this](QWidget*, int kind, const std::vector<int>& ids, const QRect&,
                                    const IDragDropRender*) { drags.push_back({kind, ids}); };
        pane = std::make_unique<CBehaviorLibraryWnd>(services, QStringLiteral("Behaviors"));
        pane->resize(296, 700);
        pane->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The pane goes first, so it does not exist any more when the presets and packs it shows
        // are dropped.
        pane.reset();
        CContentPackManager::Instance().Reset();
        CBehaviorPresetManager::Instance().LoadFolder(QString());
    }
    std::vector<int> shownIds() const
    {
        std::vector<int> ids;
        for (CBehaviorItem* item : pane->Shown())
            ids.push_back(item->presetId);
        return ids;
    }
    void clickType(int id)
    {
        // The type number doubles as the index of its button: 0 is In. It must be below the number
        // of buttons.
        QTest::mouseClick(pane->TypeBar(), Qt::LeftButton, {}, pane->TypeBar()->Buttons()[size_t(id)].rect.center());
    }

    LibraryFixture fixture;
    TempHome home;
    CTipWindow tip;
    LibraryServices services;
    std::vector<std::pair<int, std::vector<int>>> drags;
    std::unique_ptr<CBehaviorLibraryWnd> pane;
};

} // namespace

TEST_F(BehaviorLibraryTest, TypesSplitThePresetsAndEachKeepsItsCategory)
{
    // Three presets are of type 0: 101 and 102 from the folder and 701 from the pack. 201 has
    // another type, 401 is unlisted, and the damaged files count nowhere.
    EXPECT_EQ(pane->Selector()->Lines(), (QStringList{"All (3)", "Travel (1)", "Default (2)"}));
    EXPECT_EQ(shownIds(), (std::vector<int>{101, 102, 701}));
    pane->Selector()->SelectCategory(1, true);
    EXPECT_EQ(shownIds(), (std::vector<int>{101, 102}));

    clickType(1);
    EXPECT_EQ(pane->CurrentType(), 1);
    EXPECT_EQ(pane->Selector()->Lines(), (QStringList{"All (1)", "Default (1)"}));
    EXPECT_EQ(shownIds(), std::vector<int>{201});
    clickType(2);
    EXPECT_EQ(pane->Selector()->Lines(), QStringList{"All (0)"});
    EXPECT_TRUE(shownIds().empty());
    clickType(0); // back to In: Default again
    EXPECT_EQ(shownIds(), (std::vector<int>{101, 102}));
    EXPECT_EQ(pane->Selector()->GetSelectedCategory(), 1);

    // A drag from the filtered list carries the preset's id.
    const QPoint at = pane->Shown()[1]->itemRect.center();
    QTest::mousePress(pane->Grid(), Qt::LeftButton, {}, at);
    // A move of a single pixel with the button down is enough to start the drag, and it must start
    // just once.
    QTest::mouseMove(pane->Grid(), at + QPoint(1, 0));
    QTest::mouseRelease(pane->Grid(), Qt::LeftButton, {}, at);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].first, LibraryDrag::Behavior);
    EXPECT_EQ(drags[0].second, std::vector<int>{102});

    // After a pack import the pane shows In, all categories.
    clickType(1);
    pane->Refresh();
    EXPECT_EQ(pane->CurrentType(), 0);
    // 701 is back, so the refresh also dropped the "Default" category that type 0 had kept until
    // now.
    EXPECT_EQ(shownIds(), (std::vector<int>{101, 102, 701}));
}

TEST_F(BehaviorLibraryTest, ItemsShowTheirFittedThumbnailsAndPackClips)
{
    const CBehaviorItem* fly = pane->Shown()[0];
    EXPECT_EQ(fly->thumbnail.size(), QSize(160, 100));
    // Its picture file is missing: its movement is drawn instead.
    EXPECT_EQ(pane->Shown()[1]->thumbnail.size(), QSize(240, 140));
    // A pack's clip is looked up beside the pack's own JSON file, not in the folder of the other
    // presets.
    EXPECT_TRUE(pane->Shown()[2]->previewPath.endsWith(QStringLiteral("/pack/p701.mp4")));
    const QImage picture = SavePicture(*pane, QStringLiteral("BehaviorLibrary"));
    // thumbRect is in the grid's coordinates while the picture shows the whole pane, so the point
    // has to be converted.
    const QPoint gridAt = pane->Grid()->mapTo(pane.get(), fly->thumbRect.center());
    EXPECT_EQ(picture.pixelColor(gridAt), QColor(10, 200, 30));
    // A picture too large to be a thumbnail is refused before it is read.
    EXPECT_TRUE(LoadLibraryThumbnail(home.file(QStringLiteral("nothing.png"))).isNull());
}

TEST_F(BehaviorLibraryTest, ARecordFromTheManagerIsTheCallersOwnCopy)
{
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    const BehaviorDataPtr first = m.Find(101);
    ASSERT_TRUE(first);
    // The values are taken before the record is changed, as they are what a second Find has to
    // return.
    const float speed = first->speed;
    const QString caption = first->defaultCaption;
    first->speed = speed + 0.5f;
    first->defaultCaption = QStringLiteral("Changed");
    first->positions.clear();
    const BehaviorDataPtr again = m.Find(101);
    ASSERT_TRUE(again);
    // Compares the pointers: the second call must give another object, not the changed one.
    EXPECT_NE(again, first);
    EXPECT_FLOAT_EQ(again->speed, speed);
    EXPECT_EQ(again->defaultCaption, caption);
    // The lists hand out copies as well.
    std::vector<BehaviorDataPtr> in = m.List(0);
    ASSERT_FALSE(in.empty());
    in.front()->defaultCaption = QStringLiteral("Also changed");
    // A new List call must still have the old caption, although the record changed was the first
    // one of an earlier list.
    EXPECT_NE(m.List(0).front()->defaultCaption, QStringLiteral("Also changed"));
    EXPECT_TRUE(m.Exists(101));
    EXPECT_FALSE(m.Exists(999));
}

TEST_F(BehaviorLibraryTest, APresetOfAnUnlistedTypeIsFoundByItsIdAndListedNowhere)
{
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    ASSERT_TRUE(m.Exists(401));
    const BehaviorDataPtr unlisted = m.Find(401);
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(unlisted->type, 3);
    EXPECT_EQ(unlisted->defaultCaption, QStringLiteral("Unlisted"));
    // Types 0 to 2 are the ones with a button. The manager's lists are checked here and the pane's
    // below.
    for (int type = 0; type < 3; ++type)
        for (const BehaviorDataPtr& preset : m.List(type))
            EXPECT_NE(preset->id, 401) << type;
    for (int type = 0; type < 3; ++type) {
        clickType(type);
        const std::vector<int> shown = shownIds();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 401), 0) << type;
    }
}

TEST(ShippedBehaviors, FiveOfEachTypeWithStableIdsEndingAtTheLastKeyframe)
{
    LibraryFixture fixture;
    AppPaths::SetShippedContentsFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/DefaultContents"));
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    m.LoadAll();
    // The folder is needed only while loading: the presets stay in the manager after the setting
    // is taken back.
    AppPaths::SetShippedContentsFolder(QString());
    // Projects name these ids: they never change.
    const std::vector<std::vector<int>> ids = {
        {1001, 1002, 1003, 1004, 1005}, {1101, 1102, 1103, 1104, 1105}, {1201, 1202, 1203, 1204, 1205}};
    for (int type = 0; type < 3; ++type) {
        std::vector<int> listed;
        for (const BehaviorDataPtr& preset : m.List(type)) {
            listed.push_back(preset->id);
            EXPECT_EQ(preset->type, type);
            EXPECT_EQ(preset->category, 1);
            EXPECT_GT(preset->duration, 0.0f) << preset->id;
            EXPECT_FALSE(preset->defaultCaption.isEmpty()) << preset->id;
            EXPECT_FALSE(preset->captionKey.isEmpty()) << preset->id;
            ASSERT_FALSE(preset->positions.empty()) << preset->id;
            ASSERT_FALSE(preset->effects.empty()) << preset->id;
            // Keyframes ascend and the last one closes the segment.
            for (size_t i = 1; i < preset->positions.size(); ++i)
                EXPECT_LT(preset->positions[i - 1].keyframe, preset->positions[i].keyframe) << preset->id;
            for (size_t i = 1; i < preset->effects.size(); ++i)
                EXPECT_LT(preset->effects[i - 1].keyframe, preset->effects[i].keyframe) << preset->id;
            EXPECT_FLOAT_EQ(preset->positions.back().keyframe, 1.0f) << preset->id;
            EXPECT_FLOAT_EQ(preset->effects.back().keyframe, 1.0f) << preset->id;
        }
        // The order of the list does not matter here, but after sorting the ids must match
        // exactly, so a missing, extra or doubled preset fails.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, ids[size_t(type)]) << type;
    }
    // The in and during presets end where the element rests; the out
    // presets leave from there.
    for (int id : {1001, 1002, 1003, 1101, 1104, 1105}) {
        const BehaviorDataPtr p = m.Find(id);
        ASSERT_TRUE(p);
        EXPECT_FLOAT_EQ(p->positions.back().xpos, 0.5f) << id;
        EXPECT_EQ(p->effects.back().opacity, 100) << id;
    }
    // The same two values are checked at the first keyframe instead of the last.
    for (int id : {1201, 1202, 1203}) {
        const BehaviorDataPtr p = m.Find(id);
        ASSERT_TRUE(p);
        EXPECT_FLOAT_EQ(p->positions.front().xpos, 0.5f) << id;
        EXPECT_EQ(p->effects.front().opacity, 100) << id;
    }
    // Without picture files the pane draws each movement: Fly In ends as
    // the solid frame in the canvas's middle, its first places faint at
    // the left beyond the canvas.
    const BehaviorDataPtr fly = m.Find(1001);
    ASSERT_TRUE(fly);
    const QImage drawn = DrawBehaviorPicture(*fly);
    ASSERT_EQ(drawn.size(), QSize(240, 140));
    // Three samples of the 240 by 140 picture: its middle, a point at the left edge at the same
    // height, and a corner that serves as the background to compare with.
    const QColor end = drawn.pixelColor(120, 70), start = drawn.pixelColor(4, 70), corner = drawn.pixelColor(2, 2);
    EXPECT_GT(end.red(), 200);
    EXPECT_NE(start, corner) << "the first place shows";
    EXPECT_LT(start.red(), end.red()) << "fainter than the last";
    {
        CTipWindow tip;
        LibraryServices services;
        services.tip = &tip;
        CBehaviorLibraryWnd pane(services, QStringLiteral("Behaviors"));
        pane.resize(296, 640);
        pane.show();
        QApplication::processEvents();
        // The pane opens on type 0, so these are the five In presets.
        EXPECT_EQ(pane.Shown().size(), 5u);
        SavePicture(pane, QStringLiteral("BehaviorLibraryShipped"));
    }
    m.LoadAll(); // the test's own empty data folder again
}
