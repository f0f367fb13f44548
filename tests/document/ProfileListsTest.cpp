// Produce profile lists reset and read from profile files, the completion
// event a worker's owner waits on, and the colour-table check worker that is
// stopped by asking, never by force.
#include "common/TempDir.h"
#include "document/CLutCheckWorker.h"
#include "document/CProfileManager.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

ProduceParameterList listOf(QStringList values, int current)
{
    ProduceParameterList l;
    l.values = std::move(values);
    l.currentIndex = l.defaultIndex = current;
    return l;
}

void expectReset(const ProduceParameterList& l, const char* what)
{
    EXPECT_EQ(l.values, QStringList{QString()}) << what;
    EXPECT_EQ(l.currentIndex, 0) << what;
    EXPECT_EQ(l.defaultIndex, 0) << what;
}

} // namespace

TEST(ProduceProfiles, ResettingLeavesOneEmptyEntryAndTheStrings)
{
    ProduceParameterList five = listOf({"a", "b", "c", "d", "e"}, 3);
    CProfileManager::ResetParameterList(five);
    expectReset(five, "one list");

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

TEST(ProduceProfiles, LoadingFillsEachListFromItsElement)
{
    TempHome home;
    const QString with = home.file(QStringLiteral("with-audio.xml"));
    ASSERT_TRUE(writeTestFile(with, R"(<?xml version="1.0"?>
<Profile>
  <VideoParam>
    <VideoCodec DefID="1" Value="H.264"/>
    <VideoBitrate DefID="3" Value="4000,8000,12000"/>
    <VideoFramRate DefID="9" Value="24,25,30"/>
    <Size DefID="x" Value="1920x1080,1280x720"/>
  </VideoParam>
  <AudioParam>
    <AudioCodec DefID="1" Value="AAC"/>
    <AudioChannels DefID="2" Value="1,2"/>
    <AudioBitrate DefID="2" Value="128,192,256"/>
    <AudioSampleRate DefID="1" Value="44100,48000"/>
  </AudioParam>
</Profile>)"));
    ProduceFormatLists lists;
    ASSERT_TRUE(CProfileManager::LoadProfile(with, lists));
    EXPECT_EQ(lists.videoBitrate.values, (QStringList{"4000", "8000", "12000"}));
    EXPECT_EQ(lists.videoBitrate.defaultIndex, 2);
    EXPECT_EQ(lists.videoBitrate.currentIndex, 2);
    EXPECT_EQ(lists.videoFrameRate.defaultIndex, 0) << "a default beyond the list takes the first";
    EXPECT_EQ(lists.size.defaultIndex, 0) << "a default that is no number takes the first";
    EXPECT_EQ(lists.audioChannels.values, (QStringList{"1", "2"}));
    EXPECT_EQ(lists.audioChannels.currentIndex, 1);
    EXPECT_EQ(lists.audioBitrate.values.at(1), "192");

    // Without audio parameters the audio lists are reset.
    const QString silent = home.file(QStringLiteral("silent.xml"));
    ASSERT_TRUE(writeTestFile(silent, R"(<Profile><VideoCodec DefID="1" Value="VP9"/></Profile>)"));
    ASSERT_TRUE(CProfileManager::LoadProfile(silent, lists));
    EXPECT_EQ(lists.videoCodec.values, QStringList{"VP9"});
    for (const ProduceParameterList* l : {&lists.audioCodec, &lists.audioChannels, &lists.audioBitrate, &lists.audioSampleRate})
        expectReset(*l, "audio after a silent profile");

    // A damaged or missing file changes nothing and says why; an entity is
    // never fetched.
    const QString broken = home.file(QStringLiteral("broken.xml"));
    ASSERT_TRUE(writeTestFile(broken, R"(<!DOCTYPE p [<!ENTITY x SYSTEM "file:///etc/passwd">]><Profile><Size Value="&x;")"));
    const ProduceFormatLists before = lists;
    QString error;
    EXPECT_FALSE(CProfileManager::LoadProfile(broken, lists, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(lists.videoCodec.values, before.videoCodec.values);
    EXPECT_FALSE(CProfileManager::LoadProfile(home.file(QStringLiteral("none.xml")), lists, &error));
    const QString entity = home.file(QStringLiteral("entity.xml"));
    ASSERT_TRUE(writeTestFile(entity, R"(<!DOCTYPE p [<!ENTITY x SYSTEM "file:///etc/hostname">]><Profile><Size DefID="1" Value="&x;"/></Profile>)"));
    if (CProfileManager::LoadProfile(entity, lists)) {
        EXPECT_FALSE(lists.size.values.join(QString()).contains(QLatin1Char('\n'))) << "no outside file read";
    }
}

TEST(CompletionEvent, WaitsForTheFlag)
{
    CompletionEvent set;
    set.Set();
    EXPECT_TRUE(set.Wait(0)) << "a set flag returns at once";
    EXPECT_TRUE(set.Wait(10));

    CompletionEvent clear;
    EXPECT_FALSE(clear.Wait(20)) << "the deadline passes without the flag";

    CompletionEvent later;
    std::thread worker([&] { later.Set(); });
    EXPECT_TRUE(later.Wait(0));
    worker.join();
    EXPECT_TRUE(later.IsSet());
}

TEST(LutCheckWorker, AFinishedWorkerIsJoinedAndALateOneIsAskedToStop)
{
    std::atomic<int> runs{0};
    {
        CLutCheckWorker quick([&](const std::atomic<bool>&) { ++runs; });
        EXPECT_TRUE(quick.Dispose());
        EXPECT_TRUE(quick.IsDone());
        EXPECT_FALSE(quick.CancelRequested());
    }
    EXPECT_EQ(runs.load(), 1);

    // A check that runs until asked: the time-out passes, the cancel flag
    // stops it, and it is joined.
    std::atomic<bool> sawCancel{false};
    CLutCheckWorker slow(
        [&](const std::atomic<bool>& cancel) {
            while (!cancel.load())
                std::this_thread::yield();
            sawCancel = true;
        },
        true, 10);
    EXPECT_TRUE(slow.Dispose());
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(slow.CancelRequested());
    EXPECT_TRUE(slow.Dispose()) << "a second dispose does nothing";
}
