/*
 * Checks how CAdvancedOptions and CCanvasOptions load their values from the store, repair unusable
 * ones, reset and write back. A TempHome comes first in every test, so that store and folders lie
 * in a temporary place. Tests write raw values with DualRegistryKey under the sub-key the options
 * object uses, then call Load() and read its fields. A second object on the same sub-key shows
 * what really reached the store.
 */
#include "common/TempDir.h"
#include "core/CAdvancedOptions.h"
#include "core/CCanvasOptions.h"
#include "core/CGenericOptions.h"
#include "core/DualRegistryKey.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct AdvancedFixture : ::testing::Test {
    TempHome home;
    // The query is static and outlives the fixture, so a test that installed one would otherwise
    // report its devices to the tests after it.
    void TearDown() override { CAdvancedOptions::SetHardwareQuery(nullptr); }
    static void reportDevices(QList<HardwareDeviceInfo> devices, bool available = true)
    {
        // The list is captured by value because the query runs later, inside Load(), when the
        // argument is gone.
        CAdvancedOptions::SetHardwareQuery([=](QList<HardwareDeviceInfo>* out) {
            *out = devices;
            return available;
        });
    }
};

} // namespace

TEST_F(AdvancedFixture, EmptyStoreGivesDefaultsAndMakesTheFolders)
{
    CAdvancedOptions a(kProductSubKey);
    // Loading also creates the default folders; the isDir checks below depend on that.
    a.Load();
    EXPECT_EQ(a.tempFolder, home.file("data/Kerbo Systems/Pixalto Velmora/Temp"));
    EXPECT_TRUE(QFileInfo(a.tempFolder).isDir());
    EXPECT_EQ(a.autoSaveFolder, home.file("data/Kerbo Systems/Pixalto Velmora/Auto-Save"));
    EXPECT_TRUE(QFileInfo(a.autoSaveFolder).isDir());
    // The dialogs for the user's own files start among the user's documents.
    const QString documents = GetDefaultDocumentsFolder();
    EXPECT_TRUE(documents.startsWith(home.path())) << documents.toStdString();
    EXPECT_EQ(a.saveFolder, documents);
    EXPECT_EQ(a.exportFolder, documents);
    EXPECT_EQ(a.openFolder, documents);
    EXPECT_TRUE(QFileInfo(documents).isDir());
    EXPECT_EQ(a.autoSaveEnable, 1);
    EXPECT_EQ(a.autoSaveInterval, 2);
    EXPECT_EQ(a.openWithZoomToFit, 1);
    EXPECT_EQ(a.playbackQuality, 1);
    EXPECT_EQ(a.exitUnexpected, 0);
    EXPECT_EQ(a.useGpu, 0); // no hardware reported
    EXPECT_TRUE(a.autoSaveFile.isEmpty());
}

TEST_F(AdvancedFixture, TheUsersFoldersNeverStartInTheTempFolder)
{
    // The default is fetched from the function, not spelled out, because the documents folder
    // depends on the environment.
    const QString documents = GetDefaultDocumentsFolder();
    const QString chosen = home.file("work/films");
    struct Case {
        const char* name;
        QString stored;
        QString expected;
    };
    // A temp folder stored by an older version is no choice of the user's;
    // a folder the user saved into is kept.
    const Case cases[] = {{"temp", CAdvancedOptions::GetDefaultTempFolder(), documents},
                          {"temp with slash", CAdvancedOptions::GetDefaultTempFolder() + u'/', documents},
                          {"empty", QString(), documents},
                          {"chosen", chosen, chosen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block ends the key's life before Load() reads the values back.
            DualRegistryKey key;
            key.Open(HKEY_CURRENT_USER, kProductSubKey);
            for (const char* value : {"SaveFolder", "ExportFolder", "OpenFolder"})
                key.SetString(QString::fromLatin1(value), c.stored);
        }
        CAdvancedOptions a(kProductSubKey);
        a.Load();
        EXPECT_EQ(a.saveFolder, c.expected);
        EXPECT_EQ(a.exportFolder, c.expected);
        EXPECT_EQ(a.openFolder, c.expected);
        // A reset drops even a folder the user chose, unlike Load(), which keeps it.
        a.SetDefaults();
        EXPECT_EQ(a.saveFolder, documents);
        EXPECT_EQ(a.exportFolder, documents);
        EXPECT_EQ(a.tempFolder, CAdvancedOptions::GetDefaultTempFolder());
    }
}

TEST_F(AdvancedFixture, DeviceListOrderAndGpuTypeRepair)
{
    // Names are compared without regard to case: "render a" of kind 2 wins over "Render A" of kind
    // 1. Kind 7 is dropped, and the rest come out ordered by kind, so five entries become three.
    reportDevices({{1, "Render A"}, {3, "Encoder C"}, {2, "render a"}, {2, "Card B"}, {7, "Ignored"}});
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        // No listed device has kind 9, so loading replaces it with 2, the kind of the first device
        // in the list.
        key.SetDword("GPUType", 9);
    }
    CAdvancedOptions a(kProductSubKey);
    a.Load();
    ASSERT_EQ(a.gpuDevices.size(), 3);
    EXPECT_EQ(a.gpuDevices[0].name, "render a");
    EXPECT_EQ(a.gpuDevices[0].kind, 2);
    EXPECT_EQ(a.gpuDevices[1].name, "Card B");
    EXPECT_EQ(a.gpuDevices[2].kind, 3);
    EXPECT_EQ(a.gpuType, 2);
    EXPECT_EQ(a.useGpu, 1);
    EXPECT_EQ(a.hardwareAvailable, 1);
}

TEST_F(AdvancedFixture, ResetKeepsRecoveryStateAndSettersWriteAtOnce)
{
    CAdvancedOptions a(kProductSubKey);
    a.Load();
    // These two setters write to the store themselves, while the plain field assignments below
    // change just this object.
    ASSERT_TRUE(a.SetExitUnexpected(1));
    ASSERT_TRUE(a.SetAutoSaveFile("/tmp/x.autosave.vmpx"));
    a.gpuType = 3;
    a.autoSaveInterval = 9;
    a.SetDefaults();
    EXPECT_EQ(a.gpuType, 0);
    EXPECT_EQ(a.autoSaveInterval, 2);
    // The reset leaves both recovery values alone, so resetting the preferences does not lose the
    // trace of an unfinished session.
    EXPECT_EQ(a.exitUnexpected, 1);
    EXPECT_EQ(a.autoSaveFile, "/tmp/x.autosave.vmpx");

    CAdvancedOptions fresh(kProductSubKey); // written without any save
    fresh.Load();
    EXPECT_EQ(fresh.exitUnexpected, 1);
    EXPECT_EQ(fresh.autoSaveFile, "/tmp/x.autosave.vmpx");
}

TEST_F(AdvancedFixture, StoredValuesThatCannotBeUsedFallBack)
{
    // A plain file stands where the parent folder would have to be, so the stored temp folder
    // cannot be created and the default is used.
    ASSERT_TRUE(writeTestFile(home.file("blocker"), "x"));
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        key.SetString("TempFolder", home.file("blocker/temp"));
        // Too large an interval is cut to the upper limit of 60, not put back to the default of 2.
        key.SetDword("AutoSaveInterval", 100000);
    }
    CAdvancedOptions a(kProductSubKey);
    a.Load();
    EXPECT_EQ(a.tempFolder, CAdvancedOptions::GetDefaultTempFolder());
    EXPECT_EQ(a.autoSaveInterval, 60);
}

TEST(CanvasOptions, DefaultsRoundTripAndReset)
{
    TempHome home;
    CCanvasOptions c(kProductSubKey);
    c.Load();
    EXPECT_EQ(c.width, 1920);
    EXPECT_EQ(c.height, 1080);
    EXPECT_EQ(c.lockRatio, 0);
    EXPECT_EQ(c.frameRate, 64);
    EXPECT_EQ(c.showMatchMsgBox, 1);
    EXPECT_EQ(c.alwaysMatchMedia, 1);
    c.width = 1000;
    c.frameRate = 32;
    // Canvas fields are plain members and reach the store through Save(); without it the second
    // object would load 1920 again.
    ASSERT_TRUE(c.Save());
    CCanvasOptions back(kProductSubKey);
    back.Load();
    EXPECT_EQ(back.width, 1000);
    EXPECT_EQ(back.frameRate, 32);
    back.SetDefaults();
    EXPECT_EQ(back.width, 1920);
    EXPECT_EQ(back.frameRate, 64);
}
