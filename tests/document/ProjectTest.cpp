/*
 * Checks how CProject gets its name, canvas, scale and frame rate, from defaults, from a settings
 * JSON or from the options, and how it writes them back. Two process-wide objects sit behind these
 * tests, the COptions instance and the current entry of CFrameRateTable, so the fixture sets both
 * before a test and resets both after it. ReadSettings and InitFromOptions with false leave the
 * rate table alone; ApplyFrameRate or a plain InitFromOptions changes it.
 */
#include "common/TempDir.h"
#include "core/CCanvasOptions.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "document/CProject.h"

#include <gtest/gtest.h>
#include <json/json.h>

namespace {

// The order of the members matters: home is built first and destroyed last, so the options live
// entirely inside the temporary home.
struct ProjectFixture : ::testing::Test {
    TempHome home;
    std::unique_ptr<COptions> options = std::make_unique<COptions>();
    void SetUp() override
    {
        COptions::SetInstance(options.get());
        CFrameRateTable::Instance().SetCurrentByFlag(64);
    }
    void TearDown() override
    {
        // The instance is a bare pointer into the options member, so it is cleared before the
        // fixture destroys them.
        COptions::SetInstance(nullptr);
        CFrameRateTable::Instance().SetCurrentByFlag(64);
    }
    static Json::Value parse(const char* text)
    {
        Json::Value root;
        Json::Reader().parse(text, root);
        return root;
    }
};

// Sizes, proxy and scale differ from a new project's defaults, so a value that was not read shows
// up. Blue is 300 to go past one byte.
const char* const kV5 = R"({"projectsettings": {
    "width": 1280, "height": 720, "lockratio": 1, "framerate": 2997, "zoomoption": 40, "proxy": 3,
    "backgroundcolor": {"r": 10, "g": 20, "b": 300},
    "scale": {"scalefitchecked": 0, "scaletext": "150%", "scaletype": 10, "scalevalue": 150}}})";

} // namespace

TEST_F(ProjectFixture, DefaultsAndUntitledNames)
{
    CProject p;
    EXPECT_EQ(p.canvasWidth, 1920);
    EXPECT_EQ(p.canvasHeight, 1080);
    EXPECT_EQ(p.scaleChoice.id, 8);
    EXPECT_EQ(p.proxyChoice.id, 1);
    EXPECT_EQ(p.fileName, "Untitled.vmpx");
    EXPECT_EQ(p.autoSaveFileName, "Untitled.autosave.vmpx");
    EXPECT_TRUE(p.untouched);
    EXPECT_EQ(p.untitled, 1);
    // A new project is saved among the user's documents unless told otherwise.
    EXPECT_EQ(p.fullPath, GetDefaultDocumentsFolder() + "/Untitled.vmpx");

    // Only the last suffix is split off, so the dot inside the name survives in the autosave name.
    p.SetPath("/home/u/My.Film.vmpx");
    EXPECT_EQ(p.folder, "/home/u");
    EXPECT_EQ(p.fileName, "My.Film.vmpx");
    EXPECT_EQ(p.autoSaveFileName, "My.Film.autosave.vmpx");
    EXPECT_EQ(p.untitled, 0);
}

TEST_F(ProjectFixture, SettingsRoundTripThroughTheFileMember)
{
    CProject p;
    ASSERT_TRUE(p.ReadSettings(parse(kV5), 5));
    EXPECT_EQ(p.canvasWidth, 1280);
    EXPECT_EQ(p.lockRatio, 1);
    // Red is the low byte and blue the third: 300 is 0x12C, of which 0x2C stays.
    EXPECT_EQ(p.backgroundColor, (0x2Cu << 16) | (20u << 8) | 10u); // each part cut to 8 bits
    EXPECT_EQ(p.proxyChoice.id, 3);
    EXPECT_EQ(p.scaleChoice.percent, 150);
    EXPECT_EQ(p.fitFlag, 0);
    // Read into the project only: the table changes when it is installed.
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    // The file holds the rate times 100, so 2997 is found as the 29.97 entry, whose flag is 32.
    EXPECT_EQ(p.frameRateFlag, 32);
    p.ApplyFrameRate();
    EXPECT_EQ(GetProjectFrameRate(), 29.97);

    Json::Value written(Json::objectValue);
    p.WriteSettings(written);
    EXPECT_EQ(written["projectsettings"]["framerate"].asInt(), 2997);
    EXPECT_EQ(written["projectsettings"]["backgroundcolor"]["b"].asInt(), 0x2C);
    CProject back;
    ASSERT_TRUE(back.ReadSettings(written, 5));
    EXPECT_EQ(back.canvasHeight, 720);
    EXPECT_EQ(back.scaleChoice.text, "150%");
}

TEST_F(ProjectFixture, OlderGenerationsAndDamagedMembers)
{
    CProject old;
    // Generation 4 keeps its settings under another member and has no frame rate, which is no
    // failure: the flag stays 64.
    ASSERT_TRUE(old.ReadSettings(parse(R"({"canvassetting": {"width": 640, "height": 480, "lockratio": 0,
        "backgroundcolor": {"r": 0, "g": 0, "b": 0},
        "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}}})"), 4));
    EXPECT_EQ(old.frameRateFlag, 64);
    EXPECT_EQ(old.canvasWidth, 640);

    // Wrong types, a zero and a huge width, and a root that is no object. JsonCpp throws on many
    // such accesses, so ReadSettings has to check before it converts.
    const char* const bad[] = {
        R"({"projectsettings": {"width": "1280"}})",
        R"({"projectsettings": []})",
        R"({"projectsettings": {"width": 0, "height": 720, "lockratio": 0, "framerate": 3000, "zoomoption": 1, "proxy": 1}})",
        R"({"projectsettings": {"width": 99999999, "height": 720, "lockratio": 0, "framerate": 3000, "zoomoption": 1, "proxy": 1}})",
        R"({"projectsettings": {"width": 1, "height": 1, "lockratio": 0, "framerate": 3000, "zoomoption": 1, "proxy": 1, "backgroundcolor": 5}})",
        R"([1, 2])",
    };
    for (const char* text : bad) {
        CProject p;
        EXPECT_FALSE(p.ReadSettings(parse(text), 5)) << text;
    }
    CProject p;
    EXPECT_FALSE(p.ReadSettings(parse(kV5), 6)); // unknown generation
}

TEST_F(ProjectFixture, InitFromOptionsAndTables)
{
    {
        COptionsGroupLock<CCanvasOptions> canvas(options->GetCanvasOptions());
        canvas->width = 1080;
        canvas->height = 1920;
        canvas->frameRate = 512;
    }
    CProject p;
    p.InitFromOptions(*options, false);
    EXPECT_EQ(p.canvasWidth, 1080);
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64); // not applied for a load
    // Without the second argument the rate is installed too, so the table moves from 64 to 512.
    p.InitFromOptions(*options);
    EXPECT_EQ(GetProjectFrameRateId(), 512);

    // A size past the canvas limits never reaches a new project.
    for (const auto& [stored, used] : {std::pair{0, 52}, std::pair{-5, 52}, std::pair{9000, 4096}}) {
        {
            COptionsGroupLock<CCanvasOptions> canvas(options->GetCanvasOptions());
            canvas->width = stored;
            canvas->height = stored;
        }
        CProject fresh;
        // Sizes are clamped to the nearer limit: 0 and -5 rise to 52, 9000 drops to 4096.
        fresh.InitFromOptions(*options, false);
        EXPECT_EQ(fresh.canvasWidth, used) << stored;
        EXPECT_EQ(fresh.canvasHeight, used) << stored;
    }

    EXPECT_EQ(FindProxyChoice(4).factor, 0.125f);
    // An unknown id yields a placeholder entry instead of an error; for a proxy its factor 1
    // leaves sizes unchanged.
    EXPECT_EQ(FindProxyChoice(77).id, 0);
    EXPECT_EQ(FindProxyChoice(77).factor, 1.0f);
    EXPECT_EQ(FindDimensionPreset(6).text, "TikTok (1080x1920)");
    EXPECT_EQ(FindDimensionPreset(9).text, "Invalid Dim Value");
    EXPECT_EQ(FindScaleChoice(14).text, "300%");
    EXPECT_EQ(FindScaleChoice(0).text, "Invalid Scale Value");
}

TEST_F(ProjectFixture, ZoomSteps)
{
    CProject p;
    // While fitting, steps start from fitPercent: 55 goes up to 60 or down to 50. Outside the list
    // the nearest end is returned, so zooming in from 400 gives 300.
    p.fitFlag = 1;
    p.fitPercent = 55;
    EXPECT_EQ(p.GetZoomInChoice().percent, 60);
    EXPECT_EQ(p.GetZoomOutChoice().percent, 50);
    p.fitPercent = 400;
    EXPECT_EQ(p.GetZoomInChoice().percent, 300);
    p.fitPercent = 5;
    EXPECT_EQ(p.GetZoomOutChoice().percent, 10);

    // Without fitting, steps go from the chosen entry to its neighbour and stop at ids 1 and 14.
    p.fitFlag = 0;
    p.SetScaleChoice(FindScaleChoice(14));
    EXPECT_EQ(p.GetZoomInChoice().id, 14);
    EXPECT_EQ(p.GetZoomOutChoice().id, 13);
    p.SetScaleChoice(FindScaleChoice(1));
    EXPECT_EQ(p.GetZoomOutChoice().id, 1);
}

TEST_F(ProjectFixture, ZoomOptionIsWrittenAtMost99)
{
    {
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        generic->timelineZoomFactor = 150;
    }
    CProject p;
    Json::Value root(Json::objectValue);
    // The zoom comes from the shared options, not the project, and writing also lowers the stored
    // 150 to 99.
    p.WriteSettings(root);
    EXPECT_EQ(root["projectsettings"]["zoomoption"].asInt(), 99);
    COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
    EXPECT_EQ(generic->timelineZoomFactor, 99);
}
