// The engine's records: references, the cell time rules and the id table.
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVECell.h"
#include "engine/KerboVEOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace KerboVE;

namespace {

// Counts destructions through a cell's media: every factory object starts
// with one reference and dies with the last release.
TEST(EngineRecords, ContainersKeepTheirOwnReferences)
{
    KerboVECellMedia* media = CreateCellMedia();
    KerboVECell* cell = CreateCell();
    // The cell takes a reference of its own, raising the count from 1 to 2. The release below
    // therefore returns 1, and the raw pointer stays valid for the comparison further down.
    cell->SetCellMedia(media);
    EXPECT_EQ(media->Release(), 1); // the cell still holds it
    KerboVELayer* layer = CreateLayer();
    layer->SetCells({cell});
    EXPECT_EQ(cell->Release(), 1);
    KerboVELayerMergeOption* option = CreateLayerMergeOption();
    option->SetLayers({layer});
    EXPECT_EQ(layer->Release(), 1);
    ASSERT_EQ(option->GetLayers().size(), 1u);
    // Nothing read through these getters is released here, so they must not leave a reference
    // behind, or the tree would outlive the option's last release.
    EXPECT_EQ(option->GetLayers()[0]->GetCells()[0]->GetCellMedia(), media);
    EXPECT_EQ(option->GetJobKind(), JobKind::Merge);
    EXPECT_EQ(option->Release(), 0); // frees the whole tree (ASan checks)
}

// A global, because the release callback is a plain function that receives only the context. A
// test that counts with it has to reset it first.
int g_released = 0;
// Deletes the context as an int, so an owned context must come from new int.
void countRelease(void* context)
{
    ++g_released;
    delete static_cast<int*>(context);
}

TEST(EngineRecords, MergeOptionReleasesAnOwnedContextOnce)
{
    g_released = 0;
    KerboVELayerMergeOption* option = CreateLayerMergeOption();
    KerboVEFrameCallback cb;
    cb.context = new int(1);
    cb.owned = true;
    cb.release = &countRelease;
    option->SetFrameCallback(cb);
    // Releasing the old context before noticing that the new one is the same would free memory the
    // option still uses, so the count has to stay 0 here.
    option->SetFrameCallback(cb); // the same context again: still alive
    EXPECT_EQ(g_released, 0);
    // The copy carries over owned and release, so the option takes charge of the second int as
    // well and frees it when the option itself goes.
    KerboVEFrameCallback other = cb;
    other.context = new int(2);
    option->SetFrameCallback(other); // replaces: the first is released
    EXPECT_EQ(g_released, 1);
    option->Release();
    EXPECT_EQ(g_released, 2);

    // The borrowed context is a stack variable and owned is left at its default. A release call
    // would not only raise the count but delete an address that never came from new.
    KerboVELayerMergeOption* notOwned = CreateLayerMergeOption();
    int local = 0;
    KerboVEFrameCallback borrowed;
    borrowed.context = &local;
    borrowed.release = &countRelease; // never called for a borrowed context
    notOwned->SetFrameCallback(borrowed);
    notOwned->Release();
    EXPECT_EQ(g_released, 2);
}

struct SourceCase {
    double speed;
    // Each entry is a start and a length in timeline seconds: {12.0, 2.0} holds the picture from
    // 12 to 14.
    std::vector<KerboVEFreezeFrame> freezes;
    double t;
    double source;
    bool frozen;
};

// The expected source time is 3 + (t - 10 - time spent frozen) * speed, held at the source end, 3
// + 8 = 11. In the last case 5.5 s have passed by 15.5, two of them frozen, so 3 + 3.5 * 2 = 10.
// At t = 20 with speed 2 the sum would be 23 and is cut to 11.
TEST(EngineRecords, SourceTimeFollowsSpeedAndFreezeFrames)
{
    // Cell on the timeline from 10 s, media from 3 s for 8 s.
    const SourceCase cases[] = {
        {1.0, {}, 10.0, 3.0, false},
        {1.0, {}, 12.5, 5.5, false},
        {2.0, {}, 12.0, 7.0, false},
        {0.5, {}, 14.0, 5.0, false},
        {2.0, {}, 20.0, 11.0, false},                // clamped to the source end
        {1.0, {{12.0, 2.0}}, 11.0, 4.0, false},      // before the freeze
        {1.0, {{12.0, 2.0}}, 13.0, 5.0, true},       // inside: the frame at its start
        {1.0, {{12.0, 2.0}}, 15.0, 6.0, false},      // after: the frozen 2 s do not advance
        {2.0, {{12.0, 1.0}, {14.0, 1.0}}, 15.5, 10.0, false},
    };
    for (const SourceCase& c : cases) {
        // adopt takes over the reference the factory returned instead of adding one, so each round
        // frees its objects without a Release call.
        KerboVERef<KerboVECellMedia> media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
        media->SetSourceBegin(3.0);
        media->SetSourceLength(8.0);
        KerboVERef<KerboVECell> cell = KerboVERef<KerboVECell>::adopt(CreateCell());
        cell->SetBegin(10.0);
        cell->SetDuration(10.0);
        cell->SetCellMedia(media.get());
        cell->SetSpeed(c.speed);
        cell->SetFreezeFrames(c.freezes);
        EXPECT_NEAR(cell->SourceTimeAt(c.t), c.source, 1e-9) << "speed " << c.speed << " t " << c.t;
        EXPECT_EQ(cell->IsFrozenAt(c.t), c.frozen) << c.t;
    }
}

// Writes the time it was asked for through the data pointer, so the test can check both the
// argument and the returned gain. The data must point to a double.
float halfGain(double sourceTime, void* data)
{
    *static_cast<double*>(data) = sourceTime;
    return 0.5f;
}

TEST(EngineRecords, CellGainAndPictureLookup)
{
    KerboVERef<KerboVECell> a = KerboVERef<KerboVECell>::adopt(CreateCell());
    // With no callback set the gain is 1, which leaves the sound as it is.
    EXPECT_FLOAT_EQ(a->GainAt(1.0), 1.0f);
    double asked = 0;
    a->SetAudioGainCallback(&halfGain, &asked);
    EXPECT_FLOAT_EQ(a->GainAt(4.25), 0.5f);
    EXPECT_DOUBLE_EQ(asked, 4.25);

    KerboVERef<KerboVECellMedia> picture = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    picture->SetMediaType(CellMediaType::Picture);
    KerboVERef<KerboVECellMedia> sound = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    sound->SetMediaType(CellMediaType::Sound);
    KerboVERef<KerboVECell> p = KerboVERef<KerboVECell>::adopt(CreateCell());
    p->SetBegin(0);
    p->SetDuration(2);
    p->SetCellMedia(picture.get());
    KerboVERef<KerboVECell> s = KerboVERef<KerboVECell>::adopt(CreateCell());
    s->SetBegin(0);
    // The sound cell outlasts the picture cell by 3 s, so at 2.0 it alone covers the time and the
    // lookup has to pass over it.
    s->SetDuration(5);
    s->SetCellMedia(sound.get());
    KerboVERef<KerboVELayer> layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    layer->SetCells({p.get(), s.get()});
    EXPECT_EQ(layer->PictureCellAt(1.0), p.get());
    EXPECT_EQ(layer->PictureCellAt(2.0), nullptr); // end is exclusive; sound has no picture
}

// Names in lower, upper and mixed case must be found, but only as a whole: "h2640" starts with a
// known name and still gives 0, the answer for an unknown one.
TEST(EngineRecords, CodecIdsByName)
{
    struct Case {
        const char16_t* name;
        int32_t id;
    };
    const Case cases[] = {{u"h264", 0x2007}, {u"H265", 0x200E}, {u"mpeg4", 0x2004}, {u"VP8", 0x200C},
                          {u"aac", 0x1009},  {u"AC3", 0x1005},  {u"vorbis", 0x1008}, {u"mp4", 0x3002},
                          {u"WebM", 0x300A}, {u"MP3", 0x1007},  {u"gifv", 0x4005},  {u"GIF", 0},
                          {u"", 0},          {u"h2640", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CodecIdFromName(c.name), c.id);
}

TEST(EngineInstances, OnePerModelUntilShutdown)
{
    IKerboVideoEngine* app = GetKerboVedioEngine(EngineModel::Application);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(GetKerboVedioEngine(EngineModel::Application), app);
    EXPECT_NE(GetKerboVedioEngine(EngineModel::Preview), app);
    EXPECT_EQ(app->GetModel(), EngineModel::Application);
    // The casts ask for values on either side of the valid models. Both must give null rather than
    // reach outside the set of instances.
    EXPECT_EQ(GetKerboVedioEngine(static_cast<EngineModel::Enum>(3)), nullptr);
    EXPECT_EQ(GetKerboVedioEngine(static_cast<EngineModel::Enum>(-1)), nullptr);

    // A holder that added a reference keeps its instance past shutdown.
    app->AddRef();
    // Shutdown gives up the engine's shared reference. Without the AddRef above, app would dangle
    // in the next call.
    ShutdownKerboVedioEngine();
    EXPECT_EQ(app->OpenMediaInfo(u"/nonexistent/file.mp4", false), nullptr); // still works
    app->Release();
    ShutdownKerboVedioEngine(); // a second call does nothing
    // A request after shutdown creates an engine again. Its address is not compared with the old
    // one, since the allocator may hand out the same memory twice.
    IKerboVideoEngine* again = GetKerboVedioEngine(EngineModel::Application);
    ASSERT_NE(again, nullptr);
    ShutdownKerboVedioEngine();
}

// Eight threads race for the first request of one model. This needs no Encoder instance to exist
// beforehand, which is why tests that create engines end with a shutdown.
TEST(EngineInstances, ConcurrentFirstUseMakesOneInstance)
{
    std::atomic<IKerboVideoEngine*> seen[8];
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] { s = GetKerboVedioEngine(EngineModel::Encoder); });
    // Joining first ensures that every slot has been written before the slots are compared.
    for (auto& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), seen[0].load());
    ShutdownKerboVedioEngine();
}

TEST(EngineInstances, HardwareListAnswersWithoutDevices)
{
    IKerboVideoEngine* engine = GetKerboVedioEngine(EngineModel::Application);
    std::vector<HardwareDeviceInfo> devices;
    // The result says whether the list has entries, so the test holds on a machine without devices
    // too: the loop then has nothing to check.
    const bool any = engine->GetHardwareDevices(&devices);
    EXPECT_EQ(any, !devices.empty());
    for (const HardwareDeviceInfo& d : devices) {
        EXPECT_GE(d.kind, 1);
        EXPECT_LE(d.kind, 3);
        EXPECT_NE(d.name[0], 0);
    }
    // A null list asks only for the yes or no, which must agree with the full answer.
    EXPECT_EQ(engine->GetHardwareDevices(nullptr), any);
    ShutdownKerboVedioEngine();
}

TEST(EngineSamples, CreateVideoSampleIsTopDownPacked)
{
    KerboVERef<KerboVEMediaSample> s =
        KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(7, 3, 32, EngineModel::Application));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetKind(), SampleKind::Video);
    // 7 pixels of 4 bytes make 28 bytes with no padding, and 3 such rows make 84.
    EXPECT_EQ(s->GetStride(), 28);
    EXPECT_EQ(s->GetLength(), 84);
    EXPECT_FALSE(s->IsBottomUp());
    // An empty width, an excessive one and a depth of 24 bits are all refused with null, so there
    // is nothing to release.
    EXPECT_EQ(CreateVideoSample(0, 3, 32, EngineModel::Application), nullptr);
    EXPECT_EQ(CreateVideoSample(100000, 3, 32, EngineModel::Application), nullptr);
    EXPECT_EQ(CreateVideoSample(4, 4, 24, EngineModel::Application), nullptr);

    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    s->SetData(bytes, 5);
    s->SetTime(1.5);
    // The length follows the data given, while the buffer keeps its 84 bytes. That is why the
    // length can grow back to 84 below.
    EXPECT_EQ(s->GetLength(), 5);
    s->SetLength(1000); // bounded by the buffer
    EXPECT_EQ(s->GetLength(), 84);
    KerboVERef<KerboVEMediaSample> copy = KerboVERef<KerboVEMediaSample>::adopt(s->Duplicate());
    EXPECT_EQ(copy->GetBuffer()[4], 5);
    EXPECT_DOUBLE_EQ(*copy->GetTimePointer(), 1.5);
    EXPECT_NE(copy->GetBuffer(), s->GetBuffer());
}

// Bytes handed over without a copy are the sample's buffer until the next
// SetData; whatever is made from the sample owns its own bytes.
TEST(EngineRecords, SampleShowsUncopiedBytesInPlace)
{
    auto s = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(4, 2, 32, EngineModel::Application));
    ASSERT_TRUE(s);
    uint8_t frame[32];
    for (int i = 0; i < 32; ++i)
        frame[i] = uint8_t(i);
    s->SetData(frame, 32, false);
    // The const reference selects the const overloads of GetBuffer and Row. The non-const ones
    // hand out writable bytes and clear the content stamp.
    const KerboVEMediaSample& view = *s;
    EXPECT_EQ(view.GetBuffer(), frame);
    // A row is 4 pixels of 4 bytes, so row 1 starts 16 bytes into the caller's array.
    EXPECT_EQ(view.Row(1), frame + 16);
    EXPECT_EQ(s->GetCapacity(), 32);
    s->SetLength(1000);
    EXPECT_EQ(s->GetLength(), 32) << "bounded by the caller's bytes";

    auto copy = KerboVERef<KerboVEMediaSample>::adopt(s->Duplicate());
    // Changed after the duplicate was made: the copy must still show 5, while the sample that
    // borrows the array sees 99.
    frame[5] = 99;
    EXPECT_NE(copy->GetBuffer(), frame);
    EXPECT_EQ(copy->GetBuffer()[5], 5);
    EXPECT_EQ(copy->GetBuffer()[31], 31);

    // Reusing it as a fresh picture must not write into the caller's bytes.
    KerboVEMediaSample* again = KerboVEMediaSample::reusePicture(s.get(), 4, 2, 32, false);
    ASSERT_TRUE(again);
    // Size and depth match, yet a different sample has to come back because this one shows
    // borrowed bytes. The result carries its own reference, released below, and s keeps its own.
    EXPECT_NE(again, s.get());
    again->Release();

    // A copy afterwards goes back to the sample's own buffer.
    s->SetData(frame, 32, true);
    EXPECT_NE(view.GetBuffer(), frame);
    EXPECT_EQ(view.GetBuffer()[5], 99);
}

// The stamp tells a picture seen before: new for each SetData and each
// fresh or reused picture, unknown once the bytes could be written.
TEST(EngineRecords, SampleContentStampFollowsChanges)
{
    auto s = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(4, 2, 32, EngineModel::Application));
    ASSERT_TRUE(s);
    const KerboVEMediaSample& view = *s;
    uint8_t frame[32] = {};
    // Collects five stamps: the fresh sample, three SetData calls and the duplicate. The loops
    // below check that none is 0, the value for unknown content, and that no two are equal.
    std::vector<uint64_t> seen{view.GetContentStamp()};
    s->SetData(frame, 32, false);
    seen.push_back(view.GetContentStamp());
    s->SetData(frame, 32, false); // the same memory may hold a new picture
    seen.push_back(view.GetContentStamp());
    s->SetData(frame, 32, true);
    seen.push_back(view.GetContentStamp());
    auto copy = KerboVERef<KerboVEMediaSample>::adopt(s->Duplicate());
    seen.push_back(copy->GetContentStamp());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], 0u) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(seen[i], seen[j]) << i << " " << j;
    }
    const uint64_t before = view.GetContentStamp();
    s->SetTime(2);
    s->SetLength(8);
    s->SetBottomUp(false); // unchanged
    EXPECT_EQ(view.GetContentStamp(), before) << "time and length leave the picture as it was";

    // The first three hand out writable pointers, and the sample cannot tell whether they are
    // written through, so the call alone must clear the stamp. The last really changes the row
    // order, unlike the SetBottomUp call above.
    const struct {
        const char* what;
        void (*change)(KerboVEMediaSample*);
    } writes[] = {
        {"buffer", [](KerboVEMediaSample* p) { p->GetBuffer(); }},
        {"row", [](KerboVEMediaSample* p) { p->Row(1); }},
        {"data", [](KerboVEMediaSample* p) { p->GetData(); }},
        {"turn", [](KerboVEMediaSample* p) { p->SetBottomUp(!p->IsBottomUp()); }},
    };
    for (const auto& w : writes) {
        // Gives the sample a new stamp before each case. Otherwise the 0 left by the case before
        // would let the next one pass without doing anything.
        s->SetData(frame, 32, true);
        w.change(s.get());
        EXPECT_EQ(view.GetContentStamp(), 0u) << w.what;
    }
}

} // namespace
