/*
 * Checks the volume manager's mute and volume logic, the saving of the volume with the options,
 * and the signal class that reports the changes. The fixture installs a fresh options object as
 * the global instance, resets the shared manager and records each signal in a list. A test changes
 * the volume, then compares the stored value and the recorded signals. The last test uses a signal
 * alone, including connects and disconnects while another thread fires.
 */
#include "common/TempDir.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "core/CVolumeManager.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

struct VolumeFixture : ::testing::Test {
    TempHome home;
    std::unique_ptr<COptions> options;
    std::vector<bool> mutes;
    std::vector<int> volumes;
    Signal<bool>::Connection muteConnection;
    Signal<int>::Connection volumeConnection;
    // The manager is one object shared by all tests of the process, so state left by one test
    // would reach the next without the reset in SetUp.
    CVolumeManager& manager = CVolumeManager::GetInstance();

    void SetUp() override
    {
        options = std::make_unique<COptions>();
        // The options are in place before the manager is reset, and the recorders connect last, so
        // signals from the reset are not recorded.
        COptions::SetInstance(options.get());
        manager.ResetForTesting();
        muteConnection = manager.muteChanged.connect([this](bool m) { mutes.push_back(m); });
        volumeConnection = manager.volumeChanged.connect([this](int v) { volumes.push_back(v); });
    }
    void TearDown() override
    {
        // The slots capture this fixture, so they have to be gone before it is destroyed. The
        // global options pointer is cleared for the same reason, as the options die with the
        // fixture.
        muteConnection.disconnect();
        volumeConnection.disconnect();
        COptions::SetInstance(nullptr);
    }
    void clear()
    {
        mutes.clear();
        volumes.clear();
    }
};

} // namespace

TEST_F(VolumeFixture, ToggleMuteRemembersTheVolume)
{
    manager.SetVolume(60);
    clear();
    manager.ToggleMute();
    EXPECT_EQ(manager.GetStoredVolume(), 0);
    EXPECT_EQ(manager.RememberedVolume(), 60);
    // One toggle reports the mute state twice but the volume once; listeners must cope with the
    // repeat.
    EXPECT_EQ(mutes, (std::vector<bool>{true, true}));
    EXPECT_EQ(volumes, std::vector<int>{0});
    clear();
    manager.ToggleMute();
    EXPECT_EQ(manager.GetStoredVolume(), 60);
    EXPECT_EQ(mutes, (std::vector<bool>{false, false}));
    EXPECT_EQ(volumes, std::vector<int>{60});
}

TEST_F(VolumeFixture, DirectChangesAndStartupAtZero)
{
    manager.SetVolume(0);
    clear();
    manager.SetVolume(40);
    EXPECT_EQ(mutes, std::vector<bool>{false});
    EXPECT_EQ(volumes, std::vector<int>{40});
    clear();
    manager.SetVolume(0);
    EXPECT_EQ(mutes, std::vector<bool>{true});
    // The toggle remembers the volume it replaces, here not yet used, so the value is still 100
    // from the reset.
    EXPECT_EQ(manager.RememberedVolume(), 100); // not changed by SetVolume
    clear();
    manager.ToggleMute(); // stored 0, as after a restart: back to 100
    EXPECT_EQ(manager.GetStoredVolume(), 100);

    manager.volumeChanged.setBlocked(true);
    clear();
    manager.SetVolume(10);
    // Blocking silences the signal but not the change: the volume of 10 is stored all the same.
    EXPECT_TRUE(volumes.empty());
    manager.volumeChanged.setBlocked(false);
    EXPECT_EQ(manager.GetStoredVolume(), 10);
}

TEST_F(VolumeFixture, TheStoredVolumeIsSavedWithTheOptions)
{
    manager.SetVolume(25);
    ASSERT_TRUE(options->SaveAll());
    // A second options object shows that the value went through the store and not through memory.
    COptions later;
    COptionsGroupLock<CGenericOptions> generic(later.GetGenericOptions());
    EXPECT_EQ(generic->applicationVolume, 25);
}

TEST(SignalTest, DisconnectedSlotsAreNeverCalled)
{
    Signal<int> signal;
    int calls = 0;
    {
        auto c = signal.connect([&](int) { ++calls; });
        signal.fire(1);
    }
    signal.fire(2); // the connection went out of scope
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(signal.slotCount(), 0);

    Signal<int>::Connection self;
    // The slot disconnects itself while it is being called, so firing has to survive a change to
    // its own slot list. Firing 3 raises the count to 2, and firing 4 finds no slot.
    self = signal.connect([&](int) { ++calls; self.disconnect(); });
    signal.fire(3);
    signal.fire(4);
    EXPECT_EQ(calls, 2);

    // Readers on other threads while the UI thread fires.
    auto c = signal.connect([&](int) {});
    std::thread t([&] { for (int i = 0; i < 1000; ++i) signal.fire(i); });
    // Each pass connects a slot and drops it again at the closing brace, while the other thread is
    // firing.
    for (int i = 0; i < 100; ++i) {
        auto extra = signal.connect([](int) {});
    }
    // The thread uses the signal by reference, so it must end before the signal goes out of scope.
    t.join();
}
