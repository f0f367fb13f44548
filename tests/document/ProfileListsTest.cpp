// Produce profile lists reset and read from profile files, the completion
// event a worker's owner waits on, and the colour-table check worker that is
// stopped by asking, never by force.
#include "common/TempDir.h"
#include "document/CLutCheckWorker.h"
#include "document/CProfileManager.h"

#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Both indices get the same number, and nothing checks it against the list. A test that needs them
// to differ sets the fields itself.
ProduceParameterList listOf(QStringList values, int current)
{
    ProduceParameterList l;
    l.values = std::move(values);
    l.currentIndex = l.defaultIndex = current;
    return l;
}

// A reset list holds one empty string instead of nothing, so index 0 still points at an entry. The
// text in "what" tells in a failure message which call it was.
void expectReset(const ProduceParameterList& l, const char* what)
{
    EXPECT_EQ(l.values, QStringList{QString()}) << what;
    EXPECT_EQ(l.currentIndex, 0) << what;
    EXPECT_EQ(l.defaultIndex, 0) << what;
}

} // namespace

TEST(ProduceProfiles, ResettingLeavesOneEmptyEntryAndTheStrings)
{
    // Index 3 is valid for five entries but not for the single one left, so the reset has to move
    // the indices as well as the values.
    ProduceParameterList five = listOf({"a", "b", "c", "d", "e"}, 3);
    CProfileManager::ResetParameterList(five);
    expectReset(five, "one list");

    // Only two of the eight lists are filled. The other six are checked too, and must also end
    // with one empty entry.
    ProduceFormatLists lists;
    lists.name = QStringLiteral("MP4");
    lists.description = QStringLiteral("H.264");
    lists.videoCodec = listOf({"h264"}, 0);
    lists.size = listOf({"1920x1080", "1280x720"}, 1);
    CProfileManager::ResetFormatLists(lists);
    for (const ProduceParameterList* l : {&lists.audioCodec, &lists.audioChannels, &lists.audioBitrate,
                                          &lists.audioSampleRate, &lists.videoCodec, &lists.videoBitrate,
                                          &lists.videoFrameRate, &lists.size})
        expectReset(*l, "every list");
    EXPECT_EQ(lists.name, "MP4");
    EXPECT_EQ(lists.description, "H.264");
}

namespace {

// A library file in the envelope both kinds of file share.
QByteArray enveloped(const char* inner)
{
    // The inner text is inserted as it is, so it must be well-formed, but it may hold several
    // sibling elements because the envelope supplies the single root.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Envelope><Body><SendRequestResponse>"
                      "<SendRequestResult>")
        + inner + "</SendRequestResult></SendRequestResponse></Body></Envelope>";
}

} // namespace

TEST(ProduceProfiles, TheIndexFollowsTheScaleClassAndListsTypesAndProfiles)
{
    // The pairs stand on both sides of the steps: 119 still gives 100 and 120 gives 125, 143 still
    // gives 125 and 144 gives 150. At 300 the class stays 200.
    const std::pair<int, int> classes[] = {{96, 100}, {119, 100}, {120, 125}, {143, 125}, {144, 150}, {192, 200}, {300, 200}};
    for (const auto& [dpi, scale] : classes)
        EXPECT_EQ(CProfileManager::ScaleClass(dpi), scale) << dpi;

    TempHome home;
    const QString folder = home.file(QStringLiteral("Profiles"));
    // The index lies in a folder named after its scale class, so this one is found for 144 dpi and
    // not for 96.
    ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/150/index.xml"), enveloped(R"(<ProfileLib>
  <Category LangID="IDS_GENERAL_PC_FORMAT" Icon="pc.png">
    <ProfileID ProfID="MP4" LangID="IDS_MP4" Icon="mp4.png" Appearance="mp4_look.png"/>
    <ProfileID ProfID="GIF" LangID="IDS_GIF"/>
  </Category>
  <Other/>
  <Category LangID="IDS_GENERAL_PC_FORMAT" DefID="Second.xml"><ProfileID ProfID="X" LangID="IDS_X"/></Category>
  <Category Icon="no-id.png"/>
  <Category LangID="IDS_SHARE_TO_VIMEO" DefID="Vimeo.xml"/>
</ProfileLib>)")));
    CProfileManager library;
    EXPECT_FALSE(library.LoadIndex(folder, 96)) << "no index of scale class 100";
    ASSERT_TRUE(library.LoadIndex(folder, 144));
    QStringList ids, icons;
    library.GetCategories(&ids, &icons);
    // The element that is no Category and the Category without a LangID are left out, while the
    // repeated id is kept. Both lists stay in step, so a missing Icon gives an empty string at its
    // place.
    EXPECT_EQ(ids, (QStringList{"IDS_GENERAL_PC_FORMAT", "IDS_GENERAL_PC_FORMAT", "IDS_SHARE_TO_VIMEO"}));
    EXPECT_EQ(icons, (QStringList{"pc.png", "", ""}));
    std::vector<ProfileEntry> profiles;
    ASSERT_TRUE(library.GetCategoryProfiles(QStringLiteral("IDS_GENERAL_PC_FORMAT"), &profiles));
    ASSERT_EQ(profiles.size(), 2u) << "a type listed twice gives the first one's profiles";
    EXPECT_EQ(profiles[0].profId, "MP4");
    EXPECT_EQ(profiles[0].appearance, "mp4_look.png");
    EXPECT_EQ(profiles[1].langId, "IDS_GIF");
    EXPECT_TRUE(profiles[1].icon.isEmpty());
    // The vector still holds the two profiles of the call above, so finding it empty shows that it
    // is cleared even when there is nothing to put in.
    EXPECT_TRUE(library.GetCategoryProfiles(QStringLiteral("ids_share_to_vimeo"), &profiles));
    EXPECT_TRUE(profiles.empty()) << "ids are compared exactly";
    // The first type with this id has no DefID and the answer comes from the second, unlike the
    // profiles, which come from the first.
    EXPECT_EQ(library.GetCategoryDefID(QStringLiteral("IDS_GENERAL_PC_FORMAT")), "Second.xml");
    EXPECT_EQ(library.GetCategoryDefID(QStringLiteral("IDS_SHARE_TO_YOUTUBE")), "");

    // An index without the envelope is read and holds nothing.
    ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/200/index.xml"), "<ProfileLib><Category LangID=\"A\"/></ProfileLib>"));
    // 192 dpi selects class 200. The load succeeds and replaces the earlier index, so the three
    // ids read before must be gone.
    EXPECT_TRUE(library.LoadIndex(folder, 192));
    library.GetCategories(&ids, &icons);
    EXPECT_TRUE(ids.isEmpty());
}

TEST(ProduceProfiles, LoadingFillsEachListFromItsElement)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("Profiles"));
    // An index without categories is enough here. LoadIndex is needed because it tells the library
    // the folder in which the profile paths below are looked up.
    ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/100/index.xml"), enveloped("<ProfileLib/>")));
    // Each profile is an element named by its id. DefID counts from one, so "2" means index 1. The
    // element name "VideoFramRate" is the one that fills videoFrameRate and must keep its
    // spelling.
    ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/Types/General.xml"), enveloped(R"(
<MP4><Parameter FileExt="MP4">
  <Videoparam>
    <VideoCodec DefID="1" Value="H264"/>
    <VideoCodec DefID="2" Value="H265,H264"/>
    <VideoBitrate DefID="3" Value="4000,8000"/>
    <VideoFramRate DefID="2x" Value="24,,30,"/>
    <Size DefID="many" Value="1920x1080,1280x720"/>
  </Videoparam>
  <AudioParam>
    <AudioCodec Value="AAC"/>
    <AudioChannels DefID="2" Value="1,2"/>
    <AudioBitrate DefID="2"/>
    <AudioSampleRate DefID="1" Value="44100,48000"/>
  </AudioParam>
</Parameter></MP4>
<SILENT><Parameter FileExt="gif"><Videoparam><VideoCodec DefID="1" Value="GIFV"/></Videoparam><AudioParam/></Parameter></SILENT>
<BARE/>)")));
    CProfileManager library;
    ASSERT_TRUE(library.LoadIndex(folder, 96));
    ProduceFormatLists lists;
    // The lists start with leftovers of an earlier profile, so the checks can tell what a load
    // empties (the description) from what it keeps (the loop count).
    lists.description = QStringLiteral("emptied");
    lists.loopCount = 3;
    lists.audioCodec.defaultIndex = 4; // the previous profile's, beyond the new list
    lists.size.defaultIndex = 1;
    ASSERT_TRUE(library.LoadProfile(QStringLiteral("MP4"), QStringLiteral("Types/General.xml"), lists));
    EXPECT_EQ(lists.fileExt, "MP4");
    EXPECT_TRUE(lists.description.isEmpty());
    EXPECT_EQ(lists.loopCount, 3);
    EXPECT_EQ(lists.videoCodec.values, (QStringList{"H265", "H264"})) << "the later element wins";
    EXPECT_EQ(lists.videoCodec.defaultIndex, 1);
    // DefID 3 means index 2, but there are only two values.
    EXPECT_EQ(lists.videoBitrate.defaultIndex, 0) << "a default beyond the list takes the first";
    // Empty pieces are kept, also after the last comma, so "24,,30," gives four entries. Dropping
    // them would shift the entries that a DefID points to.
    EXPECT_EQ(lists.videoFrameRate.values, (QStringList{"24", "", "30", ""}));
    EXPECT_EQ(lists.videoFrameRate.defaultIndex, 1) << "the leading digits count";
    EXPECT_EQ(lists.size.defaultIndex, 1) << "a default that is no number keeps the previous one";
    EXPECT_EQ(lists.size.currentIndex, 1);
    // No DefID is given, so the earlier 4 would stay, but the new list has one entry and the index
    // falls back to 0.
    EXPECT_EQ(lists.audioCodec.defaultIndex, 0) << "a kept default is brought inside the list";
    // The current index follows the default: DefID 2 gives 1 for both.
    EXPECT_EQ(lists.audioChannels.currentIndex, 1);
    EXPECT_EQ(lists.audioBitrate.values, QStringList{QString()}) << "no Value gives one empty entry";

    // An empty audio part resets the audio lists; a profile element without
    // parameters leaves every list with one empty entry.
    ASSERT_TRUE(library.LoadProfile(QStringLiteral("SILENT"), QStringLiteral("Types/General.xml"), lists));
    EXPECT_EQ(lists.fileExt, "gif");
    EXPECT_EQ(lists.videoCodec.values, QStringList{"GIFV"});
    for (const ProduceParameterList* l : {&lists.audioCodec, &lists.audioChannels, &lists.audioBitrate, &lists.audioSampleRate})
        expectReset(*l, "audio after a silent profile");
    // Loading still succeeds for a profile without parameters, and what the silent profile left
    // behind is cleared.
    ASSERT_TRUE(library.LoadProfile(QStringLiteral("BARE"), QStringLiteral("Types/General.xml"), lists));
    EXPECT_TRUE(lists.fileExt.isEmpty());
    EXPECT_EQ(lists.videoCodec.values, QStringList{QString()});

    // A missing file, one outside the library or a damaged one change no
    // list and say why; an entity is never fetched.
    lists.videoCodec.values = QStringList{"kept"};
    QString error;
    for (const char* file : {"none.xml", "../outside.xml", "/etc/hostname", ""}) {
        // Cleared on each round, so a message found afterwards comes from this call and not from
        // the file before.
        error.clear();
        EXPECT_FALSE(library.LoadProfile(QStringLiteral("MP4"), QString::fromLatin1(file), lists, &error)) << file;
        EXPECT_FALSE(error.isEmpty()) << file;
        EXPECT_EQ(lists.videoCodec.values, QStringList{"kept"}) << file;
    }
    ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/entity.xml"),
                              R"(<!DOCTYPE p [<!ENTITY x SYSTEM "file:///etc/hostname">]><Envelope><Body><SendRequestResponse><SendRequestResult><E><Parameter><Videoparam><Size DefID="1" Value="&x;"/></Videoparam></Parameter></E></SendRequestResult></SendRequestResponse></Body></Envelope>)"));
    // Either outcome is accepted: the file may be refused, or loaded without the entity's content.
    // Only a loaded one has a size list to look at.
    if (library.LoadProfile(QStringLiteral("E"), QStringLiteral("entity.xml"), lists)) {
        EXPECT_FALSE(lists.size.values.join(QString()).contains(QLatin1Char('\n'))) << "no outside file read";
    }
}

TEST(CompletionEvent, WaitsForTheFlag)
{
    CompletionEvent set;
    set.Set();
    EXPECT_TRUE(set.Wait(0)) << "a set flag returns at once";
    // Waiting does not clear the flag, so a second wait succeeds too.
    EXPECT_TRUE(set.Wait(10));

    CompletionEvent clear;
    EXPECT_FALSE(clear.Wait(20)) << "the deadline passes without the flag";

    CompletionEvent later;
    std::thread worker([&] { later.Set(); });
    // Zero means no time limit, not a single look: the thread may not have run yet, and the wait
    // must still end with true. An ASSERT would not do here, as returning before the join would
    // destroy a running thread and end the program.
    EXPECT_TRUE(later.Wait(0));
    worker.join();
    EXPECT_TRUE(later.IsSet());
}

TEST(LutCheckWorker, AFinishedWorkerIsJoinedAndALateOneIsAskedToStop)
{
    std::atomic<int> runs{0};
    {
        CLutCheckWorker quick([&](const std::atomic<bool>&) { ++runs; });
        // True means the worker has ended and was joined. As it finished by itself, no cancel was
        // requested.
        EXPECT_TRUE(quick.Dispose());
        EXPECT_TRUE(quick.IsDone());
        EXPECT_FALSE(quick.CancelRequested());
    }
    EXPECT_EQ(runs.load(), 1);

    // A check that runs until asked: the time-out passes, the cancel flag
    // stops it, and it is joined.
    std::atomic<bool> sawCancel{false};
    // Declared after sawCancel and so destroyed before it, which keeps the reference held by the
    // check valid.
    CLutCheckWorker slow(
        [&](const std::atomic<bool>& cancel) {
            while (!cancel.load())
                std::this_thread::yield();
            sawCancel = true;
        },
        true, 10);
    EXPECT_TRUE(slow.Dispose());
    // Can be read at once, because Dispose returning true means that the check has run to its end.
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(slow.CancelRequested());
    EXPECT_TRUE(slow.Dispose()) << "a second dispose does nothing";

    // No grace: a check that takes a moment to end after the request is
    // left to it at once, and still ends.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Both flags are shared and captured by value, because this check goes on after the worker
    // object and its scope are gone.
    auto mayEnd = std::make_shared<std::atomic<bool>>(false);
    {
        CLutCheckWorker lingering(
            [ended, mayEnd](const std::atomic<bool>& cancel) {
                while (!cancel.load())
                    std::this_thread::yield();
                // Holds the check open after it has seen the cancel request, so "not ended" below
                // does not depend on how the threads are scheduled.
                while (!mayEnd->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                *ended = true;
            },
            false, 0, 0);
        // False means that the check was still running and was not joined.
        EXPECT_FALSE(lingering.Dispose());
        EXPECT_TRUE(lingering.CancelRequested());
        EXPECT_FALSE(ended->load());
    }
    // Set only after the scope has closed, so the worker object is destroyed while its check still
    // runs.
    mayEnd->store(true);
    // There is no worker left to join, so the flag is polled, for at most 3000 times 10 ms, or
    // about 30 seconds. The loop ends as soon as the flag is set.
    for (int i = 0; i < 3000 && !ended->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended->load());
}
