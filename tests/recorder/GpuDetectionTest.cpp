// The hardware encoder list the general group detects on its own thread.
#include "RecorderTestSupport.h"

#include <condition_variable>
#include <gtest/gtest.h>

using namespace recorder;
using RecorderStore = recorder::COptions;

namespace {

class GpuDetection : public ::testing::Test, public RecorderFixture {};

TEST_F(GpuDetection, OrderAndNamesOfTheList)
{
    // The list is mixed on purpose. Kind 2 has to come first, then 3, then 1; kind 9 is dropped,
    // and so is the second kind 2 entry, whose name differs only in case. The two of kind 1 keep
    // their order.
    const std::vector<KerboVE::HardwareDeviceInfo> devices = {
        HardwareDevice(1, u"VAAPI Intel"), HardwareDevice(9, u"Other"), HardwareDevice(2, u"NVENC GeForce"),
        HardwareDevice(3, u"QSV"), HardwareDevice(2, u"nvenc geforce"), HardwareDevice(1, u"VAAPI AMD")};
    const std::vector<GpuDeviceItem> expected = {
        {2, "NVENC GeForce"}, {3, "QSV"}, {1, "VAAPI Intel"}, {1, "VAAPI AMD"}};
    EXPECT_EQ(OrderGpuDevices(devices), expected);
}

TEST_F(GpuDetection, PublishesTypeAndUseFlag)
{
    struct Case { const char* name; bool found; std::vector<KerboVE::HardwareDeviceInfo> devices;
                  int storedType; int type; int useGpu; size_t entries; };
    // A stored 5 is not among the kinds found, so the first of the ordered list, 2, replaces it. A
    // stored 1 is found and stays. Without a device the stored 3 is kept and only the use flag
    // becomes 0.
    const Case cases[] = {
        {"kinds 1 and 2, stored 5", true, {HardwareDevice(1, u"va"), HardwareDevice(2, u"nv")}, 5, 2, 1, 2},
        {"stored kind present", true, {HardwareDevice(1, u"va"), HardwareDevice(2, u"nv")}, 1, 1, 1, 2},
        {"no device", false, {}, 3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        store([&](DualRegistryKey& key) { key.SetDword(RecorderValueName("GPUType"), std::uint32_t(c.storedType)); });
        RecorderServices s = services();
        s.queryHardware = [&c](std::vector<KerboVE::HardwareDeviceInfo>* out) {
            *out = c.devices;
            return c.found;
        };
        RecorderStore options(kRecorderSubKey, s);
        OptionsHolderRef holder = options.GetGeneralOptions();
        // Wait before taking the lock: the detection publishes under the same group lock, so
        // waiting while holding it would never end.
        options.WaitForGpuDetection();
        COptionsGroupLock<CGeneralOptions> g(holder);
        std::vector<GpuDeviceItem> list;
        g->GetGpuList(&list);
        EXPECT_EQ(g->GetGPUType(), c.type) << c.name;
        EXPECT_EQ(g->GetUseGPU(), c.useGpu) << c.name;
        EXPECT_EQ(list.size(), c.entries) << c.name;
    }
}

TEST_F(GpuDetection, ReadersSeeTheOldValuesOrTheNewOnesWhole)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false, queried = false;
    RecorderServices s = services();
    // Holds the detection thread inside the query until the test sets release. The locals it
    // captures are declared before the store, so they outlive the thread that uses them.
    s.queryHardware = [&](std::vector<KerboVE::HardwareDeviceInfo>* out) {
        std::unique_lock<std::mutex> lock(m);
        queried = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        *out = {HardwareDevice(2, u"nv"), HardwareDevice(1, u"va"), HardwareDevice(3, u"qsv")};
        return true;
    };
    store([](DualRegistryKey& key) { key.SetDword(RecorderValueName("GPUType"), 7); });
    RecorderStore options(kRecorderSubKey, s);
    OptionsHolderRef holder = options.GetGeneralOptions();
    {
        std::unique_lock<std::mutex> lock(m);
        // The predicate also covers a query that started before this wait, whose notification
        // would otherwise be missed.
        cv.wait(lock, [&] { return queried; });
    }
    {
        // While the query runs, the group holds its loaded values.
        COptionsGroupLock<CGeneralOptions> g(holder);
        std::vector<GpuDeviceItem> list;
        g->GetGpuList(&list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(g->GetGPUType(), 7);
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        // Publishing waits for this lock: nothing changes under a reader.
        std::this_thread::yield();
        g->GetGpuList(&list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(g->GetGPUType(), 7);
    }
    options.WaitForGpuDetection();
    COptionsGroupLock<CGeneralOptions> g(holder);
    std::vector<GpuDeviceItem> list;
    g->GetGpuList(&list);
    EXPECT_EQ(list.size(), 3u);
    // The stored 7 matches no device found, so the first in order, kind 2, is taken.
    EXPECT_EQ(g->GetGPUType(), 2);
}

TEST_F(GpuDetection, TheStoreWaitsForASlowQueryBeforeItGoes)
{
    // Written on the detection thread and read by the test, hence atomic.
    std::atomic<bool> finished{false};
    RecorderServices s = services();
    s.queryHardware = [&](std::vector<KerboVE::HardwareDeviceInfo>* out) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        out->push_back(HardwareDevice(2, u"nv"));
        finished = true;
        return true;
    };
    OptionsHolderRef kept;
    {
        // The store is destroyed at the end of this block, most likely while the query still
        // sleeps. finished can be relied on afterwards only because the destructor waits for the
        // thread.
        RecorderStore options(kRecorderSubKey, s);
        kept = options.GetGeneralOptions();
    }
    EXPECT_TRUE(finished);
    std::vector<GpuDeviceItem> list;
    // The unnamed lock lives until the end of the full statement, so it is held for the whole
    // call. The holder keeps the group readable after its store is gone.
    COptionsGroupLock<CGeneralOptions>(kept)->GetGpuList(&list);
    EXPECT_EQ(list.size(), 1u);
}

} // namespace
