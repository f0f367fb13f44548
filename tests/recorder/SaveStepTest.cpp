#include "TranscribeSupport.h"
#include "engine/MediaFixtures.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recorder;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString silentVideo()
{
    return fixtures::make("recording.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v",
                                            "libx264", "-pix_fmt", "yuv420p", "-an"});
}
QString tone(const char* name, int hz)
{
    return fixtures::make(QString::fromLatin1(name),
                          {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=2:sample_rate=48000").arg(hz),
                           "-ac", "2"});
}
// Bytes enough for the copy to report several steps.
QString bulkFile(const TranscribeFixture& f)
{
    const QString path = f.home.file(QStringLiteral("bulk.mp4"));
    writeTestFile(path, QByteArray(2 * 1024 * 1024 + 17, 'v'));
    return path;
}

// Records with the stand-ins handing over these files.
void record(TranscribeFixture& f, const QString& video, const QString& mic = {}, const QString& system = {})
{
    qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(video));
    if (!mic.isEmpty())
        qputenv("VELMORA_FAKE_MIC", QFile::encodeName(mic));
    if (!system.isEmpty())
        qputenv("VELMORA_FAKE_SYSTEM", QFile::encodeName(system));
    f.controller->SetMicrophone(!mic.isEmpty());
    f.controller->SetSystemAudio(!system.isEmpty());
    ASSERT_TRUE(f.controller->StartRecording()) << f.controller->LastError().toStdString();
}

QStringList recordingFiles(const TranscribeFixture& f)
{
    const RecordingSettings& r = f.controller->Record();
    QStringList files;
    for (const char16_t* s : {static_cast<const char16_t*>(r.Video->TempVideoPath),
                              static_cast<const char16_t*>(r.Audio->MicrophoneFile),
                              static_cast<const char16_t*>(r.Audio->SystemAudioFile)})
        if (s && *s)
            files.append(QString::fromUtf16(s));
    return files;
}

} // namespace

TEST(SaveStep, MixesBothSoundsAndMuxesIntoAnMp4)
{
    const QString video = silentVideo(), mic = tone("mic.wav", 440), system = tone("system.wav", 880);
    ASSERT_FALSE(video.isEmpty() || mic.isEmpty() || system.isEmpty());
    TranscribeFixture f;
    record(f, video, mic, system);
    const QStringList temps = recordingFiles(f);
    ASSERT_EQ(temps.size(), 3);
    // The system sound is mixed first.
    ASSERT_EQ(f.controller->MixInputFiles().size(), 2);
    EXPECT_TRUE(f.controller->MixInputFiles()[0].endsWith("system.wav"));
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording());
    EXPECT_FALSE(f.controller->SaveRecording()); // one save at a time
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    const QString target = QDir(f.output()).filePath("Capture-1.mp4");
    EXPECT_EQ(f.controller->TargetPath(), target);
    const QJsonObject probed = fixtures::probe(target);
    const QJsonObject v = fixtures::streamOf(probed, "video"), a = fixtures::streamOf(probed, "audio");
    EXPECT_EQ(v.value("codec_name").toString(), "h264");
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_EQ(a.value("sample_rate").toString(), "48000");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_TRUE(std::is_sorted(reports.percents.begin(), reports.percents.end()));
    EXPECT_EQ(reports.percents.back(), 100);
    for (const QString& t : temps)
        EXPECT_FALSE(QFileInfo::exists(t)) << t.toStdString();
    EXPECT_EQ(QDir(f.controller->WorkFolder()).entryList(QDir::Files), QStringList());
}

TEST(SaveStep, WithoutSoundTheVideoIsMovedWithProgress)
{
    for (bool byCopy : {false, true}) {
        SCOPED_TRACE(byCopy ? "copied" : "renamed");
        TranscribeFixture f;
        const QString bulk = bulkFile(f);
        record(f, bulk);
        f.controller->SetMoveByCopy(byCopy);
        const QString temp = recordingFiles(f).value(0);
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording());
        ASSERT_EQ(reports.wait(), SaveEnd::Done);
        ASSERT_GE(reports.percents.size(), 2u);
        EXPECT_EQ(reports.percents.front(), 0);
        EXPECT_EQ(reports.percents.back(), 100);
        if (byCopy) {
            EXPECT_GT(reports.percents.size(), 3u);
        }
        EXPECT_TRUE(std::is_sorted(reports.percents.begin(), reports.percents.end()));
        EXPECT_EQ(contents(f.controller->TargetPath()), contents(bulk));
        EXPECT_FALSE(QFileInfo::exists(temp));
        // Nothing but the finished file in the output folder.
        EXPECT_EQ(QDir(f.output()).entryList(QDir::Files | QDir::Hidden), QStringList({"Capture-1.mp4"}));
    }
}

TEST(SaveStep, SystemSoundMarkedUnusableIsAPlainMove)
{
    TranscribeFixture f;
    record(f, bulkFile(f), {}, tone("system.wav", 880));
    f.controller->Record().Audio->SystemAudioUnusable = 1;
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording());
    EXPECT_EQ(f.controller->SaveStateValue() == SaveState::Move || f.controller->SaveStateValue() == SaveState::Done,
              true);
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    EXPECT_EQ(contents(f.controller->TargetPath()).size(), 2 * 1024 * 1024 + 17);
}

TEST(SaveStep, CancelDuringEachStageLeavesNoTarget)
{
    const QString video = silentVideo(), mic = tone("mic.wav", 440);
    ASSERT_FALSE(video.isEmpty() || mic.isEmpty());
    struct Case {
        const char* name;
        bool sound;
        std::function<bool(int percent)> when;
    } cases[] = {
        {"move", false, [](int p) { return p > 0; }},
        {"mix", true, [](int p) { return p > 0 && p < 50; }},
        {"between", true, [](int p) { return p == 50; }},
        {"mux", true, [](int p) { return p > 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TranscribeFixture f;
        if (c.sound)
            record(f, video, mic);
        else
            record(f, bulkFile(f));
        f.controller->SetMoveByCopy(true);
        CTranscribe* controller = f.controller.get();
        SaveReports reports(controller, [controller, &c](int code, int percent) {
            if (code == SaveEnd::Progress && c.when(percent))
                controller->CancelSave();
        });
        ASSERT_TRUE(controller->SaveRecording());
        const int end = reports.wait();
        if (QByteArray(c.name) == "mux" && end == SaveEnd::Done) {
            // A mux that finished before it looked again has nothing to cancel.
            ADD_FAILURE() << "the mux ended before it saw the cancel";
            continue;
        }
        EXPECT_EQ(end, SaveEnd::Cancelled);
        EXPECT_EQ(controller->SaveStateValue(), SaveState::Cancelled);
        EXPECT_FALSE(QFileInfo::exists(controller->TargetPath()));
        EXPECT_EQ(QDir(f.output()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

TEST(SaveStep, AFailedSaveKeepsTheRecordingAndNamesItsFiles)
{
    const QString mic = tone("mic.wav", 440);
    for (bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "mix and mux" : "move");
        TranscribeFixture f;
        // A folder below a plain file cannot take the file, even as root.
        const QString blocker = f.home.file(QStringLiteral("blocker"));
        ASSERT_TRUE(writeTestFile(blocker, "x"));
        f.controller->SetOutputFolder(blocker + QStringLiteral("/out"));
        record(f, silentVideo(), sound ? mic : QString());
        const QStringList temps = recordingFiles(f);
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording());
        EXPECT_EQ(reports.wait(), SaveEnd::Failed);
        EXPECT_EQ(f.controller->SaveStateValue(), SaveState::Failed);
        EXPECT_EQ(f.controller->KeptFiles(), temps);
        const QString message = f.controller->SaveFailureMessage();
        for (const QString& t : temps) {
            EXPECT_TRUE(QFileInfo::exists(t)) << t.toStdString();
            EXPECT_TRUE(message.contains(t));
        }
        // The reason, also without a stopped capture to tell of (as for a
        // kept recording saved again at the next start).
        EXPECT_FALSE(f.controller->CaptureStoppedByItself());
        const QString reason = f.controller->SaveFailureReason();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(message.contains(QStringLiteral("The reason: ") + reason)) << message.toStdString();
        // Destroying the controller afterwards still keeps them.
        f.controller.reset();
        for (const QString& t : temps)
            EXPECT_TRUE(QFileInfo::exists(t)) << t.toStdString();
    }
}

TEST(SaveStep, AutomaticNamesSkipExistingCaptures)
{
    TranscribeFixture f;
    ASSERT_TRUE(writeTestFile(QDir(f.output()).filePath("Capture-1.mp4"), "1"));
    ASSERT_TRUE(writeTestFile(QDir(f.output()).filePath("Capture-2.mp4"), "2"));
    EXPECT_EQ(AutomaticCaptureName(f.output(), "Capture"), QDir(f.output()).filePath("Capture-3.mp4"));
    EXPECT_EQ(AutomaticCaptureName(QString(), "Capture"), QString());
    record(f, bulkFile(f));
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording());
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    EXPECT_EQ(QFileInfo(f.controller->TargetPath()).fileName(), "Capture-3.mp4");
    EXPECT_EQ(contents(QDir(f.output()).filePath("Capture-1.mp4")), "1");
}

TEST(SaveStep, AnExistingTargetIsReplacedOnlyByACompleteFile)
{
    TranscribeFixture f;
    const QString target = QDir(f.output()).filePath("Chosen.mp4");
    ASSERT_TRUE(writeTestFile(target, "older"));
    f.controller->SetPromptFileName(true);
    f.ui.chosenPath = target;
    // Sound that the mux cannot use: the save fails, the older file stays.
    const QString junk = f.home.file(QStringLiteral("junk.wav"));
    ASSERT_TRUE(writeTestFile(junk, "not sound"));
    record(f, silentVideo(), junk);
    {
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording());
        ASSERT_EQ(reports.wait(), SaveEnd::Failed);
    }
    EXPECT_EQ(contents(target), "older");
    EXPECT_TRUE(f.ui.messages.isEmpty());

    f.make();
    f.controller->SetPromptFileName(true);
    const QString bulk = bulkFile(f);
    record(f, bulk);
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording());
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    EXPECT_EQ(contents(target), contents(bulk));
    EXPECT_EQ(f.ui.dialogFolders.last(), f.output());
}

TEST(SaveStep, NoPathKeepsTheRecordingGoing)
{
    TranscribeFixture f;
    f.controller->SetOutputFolder(QString());
    record(f, bulkFile(f));
    const QStringList temps = recordingFiles(f);
    EXPECT_FALSE(f.controller->SaveRecording());
    EXPECT_EQ(f.ui.messages.size(), 1);
    EXPECT_TRUE(f.controller->IsPending());
    EXPECT_FALSE(f.controller->IsPaused());
    EXPECT_FALSE(f.calls().contains("StopVideoRecorder"));
    for (const QString& t : temps)
        EXPECT_TRUE(QFileInfo::exists(t));
}

TEST(SaveStep, CancelledDialogResumesOrSavesUnderTheAutomaticName)
{
    TranscribeFixture f;
    f.controller->SetPromptFileName(true);
    record(f, bulkFile(f));
    f.ui.chosenPath.clear();
    EXPECT_FALSE(f.controller->SaveRecording(false));
    EXPECT_TRUE(f.controller->IsPending());
    EXPECT_FALSE(f.controller->IsPaused());

    // The device is gone: Cancel keeps the recording under the automatic name.
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording(true));
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    EXPECT_EQ(QFileInfo(f.controller->TargetPath()).fileName(), "Capture-1.mp4");
}

// Enter on the offered name never replaces an earlier recording: the name
// is the next free one, as the automatic naming's.
TEST(SaveStep, TheOfferedNameIsTheNextFreeOne)
{
    TranscribeFixture f;
    const QDir out(f.output());
    EXPECT_EQ(NextFreeFileName(f.output(), "Recorder"), "Recorder.mp4");
    ASSERT_TRUE(writeTestFile(out.filePath("Recorder.mp4"), "1"));
    ASSERT_TRUE(writeTestFile(out.filePath("Recorder-2.mp4"), "2"));
    f.controller->SetPromptFileName(true);
    record(f, bulkFile(f));
    f.ui.chosenPath.clear();
    EXPECT_FALSE(f.controller->SaveRecording(false));
    ASSERT_EQ(f.ui.offeredNames.size(), 1);
    EXPECT_EQ(f.ui.offeredNames.first(), "Recorder-3.mp4");
}

// The capture library stops by itself when its file takes no more: the
// controller notices it at once, the save keeps what was recorded, and a
// failed save names the reason and only the files that hold data.
TEST(SaveStep, ACaptureStoppedByAFullDiskIsNoticedAndSaved)
{
    for (bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "the save fails" : "saved");
        TranscribeFixture f;
        if (saveFails) {
            const QString blocker = f.home.file(QStringLiteral("blocker"));
            ASSERT_TRUE(writeTestFile(blocker, "x"));
            f.controller->SetOutputFolder(blocker + QStringLiteral("/out"));
        }
        // The sound library's file stayed an empty placeholder.
        const QString emptySound = f.home.file(QStringLiteral("empty.wav"));
        ASSERT_TRUE(writeTestFile(emptySound, QByteArray()));
        record(f, silentVideo(), emptySound);
        QSignalSpy stopped(f.controller.get(), &CTranscribe::captureStopped);
        QSignalSpy ticks(f.controller.get(), &CTranscribe::tick);
        // What the capture library does on a refused write.
        VideoRecordSettings& v = *f.controller->Record().Video;
        v.StopTickMs.store(1);
        v.StopReason.store(ENOSPC);
        v.State.store(3);
        ASSERT_TRUE(stopped.wait(1000)) << "noticed within a second";
        EXPECT_TRUE(f.controller->CaptureStoppedByItself());
        EXPECT_EQ(f.controller->CaptureStopReason(), ENOSPC);
        // Two elapsed-time ticks later, half a second apart, the watch
        // for a stop has had its turns several times over.
        const qsizetype ticked = ticks.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= ticked + 2; }, 30000));
        EXPECT_EQ(stopped.size(), 1) << "told once";

        const QStringList files = recordingFiles(f);
        ASSERT_EQ(files.size(), 2);
        const QString video = files.first();
        // Unless the save fails, the sound library could not finish its
        // file: the sound lies beside the placeholder.
        if (!saveFails) {
            ASSERT_TRUE(QFile::copy(tone("beside.wav", 440), files.last() + ".part"));
        }
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording(true));
        if (!saveFails) {
            ASSERT_EQ(reports.wait(), SaveEnd::Done);
            const QJsonObject p = fixtures::probe(f.controller->TargetPath());
            EXPECT_FALSE(fixtures::streamOf(p, "video").isEmpty());
            EXPECT_FALSE(fixtures::streamOf(p, "audio").isEmpty()) << "the sound beside the placeholder is mixed in";
            continue;
        }
        ASSERT_EQ(reports.wait(), SaveEnd::Failed);
        EXPECT_EQ(f.controller->KeptFiles(), QStringList{video}) << "an empty placeholder is not kept";
        const QString message = f.controller->SaveFailureMessage();
        EXPECT_TRUE(message.contains("the disk is full")) << message.toStdString();
        EXPECT_TRUE(message.contains(video));
    }
}

// At the next start the work folders of recorders no longer running are
// found: one holding a video is offered and saves through the save step
// (its folder goes after), one holding nothing is removed, and a running
// recorder's folder is left alone.
TEST(SaveStep, UnfinishedRecordingsAreFoundAndSaved)
{
    TranscribeFixture f;
    const QDir temp(f.temp());
    // No process has such an id.
    const QString dead = temp.filePath("velmora-recorder-999999999");
    const QString deadEmpty = temp.filePath("velmora-recorder-999999998");
    const QString running = temp.filePath(QStringLiteral("velmora-recorder-%1").arg(::getpid()));
    for (const QString& d : {dead, deadEmpty, running})
        ASSERT_TRUE(QDir().mkpath(d));
    const QString video = QDir(dead).filePath("~temp-20260101_1200_00.mp4");
    ASSERT_TRUE(QFile::copy(silentVideo(), video));
    // Written until it was killed, long after it began: the offer names
    // the start.
    const QDateTime began = QFileInfo(video).birthTime();
    {
        QFile written(video);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(began.isValid() ? began.addSecs(3600) : QDateTime::currentDateTime().addSecs(3600),
                                        QFileDevice::FileModificationTime));
    }
    // A killed sound library leaves its sound beside the empty placeholder,
    // its header counting no samples; it ran on past the picture's 2 s by
    // what the killed encoder held.
    const QString sound = QDir(dead).filePath("~temp-20260101_1200_00-system.wav");
    ASSERT_TRUE(writeTestFile(sound, QByteArray()));
    const QString longTone = fixtures::make(
        "system-4s.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=4:sample_rate=48000", "-ac", "2", "-fflags",
                          "+bitexact", "-flags:a", "+bitexact"});
    {
        QByteArray wav = contents(longTone);
        ASSERT_GT(wav.size(), 44);
        ASSERT_EQ(wav.mid(36, 4), "data") << "the sound library's own header";
        wav.replace(40, 4, QByteArray(4, 0));
        ASSERT_TRUE(writeTestFile(sound + ".part", wav));
    }
    // Made by a recorder with a looser umask: open to others.
    for (const QString& d : {dead, video, sound + ".part"})
        ::chmod(QFile::encodeName(d).constData(), QFileInfo(d).isDir() ? 0755 : 0644);
    ASSERT_TRUE(writeTestFile(QDir(dead).filePath("~temp-20260101_1200_00-microphone.wav"), QByteArray()));
    ASSERT_TRUE(writeTestFile(QDir(dead).filePath("~temp-20260101_1200_00-microphone.wav.part"), QByteArray(44, 0)));
    ASSERT_TRUE(writeTestFile(QDir(deadEmpty).filePath("~temp-20260101_1100_00.mp4"), QByteArray()));
    ASSERT_TRUE(writeTestFile(QDir(deadEmpty).filePath("Mo4TempFileMap.vrfm"), "pool"));
    ASSERT_TRUE(writeTestFile(QDir(running).filePath("~temp-20260101_1300_00.mp4"), "running"));

    const QList<UnfinishedRecording> found = FindUnfinishedRecordings(f.temp());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].video, video);
    if (began.isValid()) {
        EXPECT_EQ(found[0].started, began) << "the start, not the last write";
    }
    EXPECT_EQ(found[0].system, sound);
    EXPECT_GT(QFileInfo(sound).size(), 44) << "the sound written so far takes the placeholder's name";
    EXPECT_TRUE(found[0].microphone.isEmpty()) << "a sound file of a header alone holds nothing";
    EXPECT_EQ(found[0].bytes, QFileInfo(video).size() + QFileInfo(sound).size()) << "the picture and the sound";
    const QString megabytes = QString::number(double(found[0].bytes) / (1024.0 * 1024.0), 'f', 1);
    EXPECT_TRUE(RecoveryQuestion(found[0]).contains("(" + megabytes + " MB were recorded)"))
        << RecoveryQuestion(found[0]).toStdString();
    for (const QString& p : {dead, video, sound}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, QFileInfo(p).isDir() ? 0700u : 0600u) << p.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(deadEmpty)) << "a folder without data goes";
    EXPECT_TRUE(QFileInfo::exists(QDir(running).filePath("~temp-20260101_1300_00.mp4")));

    ASSERT_TRUE(f.controller->AdoptUnfinished(found[0]));
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording(true));
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    const QJsonObject p = fixtures::probe(f.controller->TargetPath());
    EXPECT_FALSE(fixtures::streamOf(p, "video").isEmpty());
    EXPECT_FALSE(fixtures::streamOf(p, "audio").isEmpty()) << "the sound is mixed in";
    // The sound past the picture's end is cut: both end together.
    const double picture = fixtures::streamOf(p, "video").value("nb_read_frames").toString().toDouble() / 25;
    const double heard = fixtures::streamOf(p, "audio").value("nb_read_frames").toString().toDouble() * 1024 / 48000;
    EXPECT_NEAR(picture, 2.0, 0.1);
    EXPECT_NEAR(heard, picture, 0.1);
    EXPECT_FALSE(QFileInfo::exists(dead)) << "a saved recording's folder goes";
    EXPECT_FALSE(f.calls().contains("InitVideoRecorder")) << "nothing is recorded anew";
}

// A killed recorder that its parent has not reaped yet still has its id,
// but it records nothing more: its recording is offered at once.
TEST(SaveStep, AnEndedRecorderNotYetReapedLeavesItsRecording)
{
    TranscribeFixture f;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    // Waits for the end without reaping, so the id stays a zombie's.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    const QString folder = QDir(f.temp()).filePath(QStringLiteral("velmora-recorder-%1").arg(child));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString video = QDir(folder).filePath("~temp-20260101_1200_00.mp4");
    ASSERT_TRUE(QFile::copy(silentVideo(), video));
    const QList<UnfinishedRecording> found = FindUnfinishedRecordings(f.temp());
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].video, video);
}

// A leftover is offered as what it is: a killed recorder's as a recording
// that did not finish; one whose save failed as a recording that was not
// saved, with why, until a save succeeds and its folder goes.
TEST(SaveStep, ARecordingWhoseSaveFailedIsOfferedAsNotSaved)
{
    TranscribeFixture f;
    const QString dead = QDir(f.temp()).filePath("velmora-recorder-999999999");
    const QString video = QDir(dead).filePath("~temp-20260101_1200_00.mp4");
    ASSERT_TRUE(QDir().mkpath(dead));
    ASSERT_TRUE(QFile::copy(silentVideo(), video));
    QList<UnfinishedRecording> found = FindUnfinishedRecordings(f.temp());
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found[0].saveFailed);
    const QString killed = RecoveryQuestion(found[0]);
    EXPECT_TRUE(killed.contains("did not finish")) << killed.toStdString();

    const QString blocker = f.home.file(QStringLiteral("blocker"));
    ASSERT_TRUE(writeTestFile(blocker, "x"));
    for (const bool saves : {false, true}) {
        SCOPED_TRACE(saves ? "saved" : "the save fails");
        f.make();
        f.controller->SetOutputFolder(saves ? f.output() : blocker + QStringLiteral("/out"));
        ASSERT_TRUE(f.controller->AdoptUnfinished(found[0]));
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording(true));
        ASSERT_EQ(reports.wait(), saves ? SaveEnd::Done : SaveEnd::Failed);
        const QString reason = f.controller->SaveFailureReason();
        f.controller.reset();
        if (saves) {
            EXPECT_FALSE(QFileInfo::exists(dead)) << "nothing is left to offer";
            break;
        }
        found = FindUnfinishedRecordings(f.temp());
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].video, video);
        EXPECT_TRUE(found[0].saveFailed);
        ASSERT_FALSE(reason.isEmpty());
        EXPECT_EQ(found[0].saveFailure, reason);
        const QString unsaved = RecoveryQuestion(found[0]);
        EXPECT_FALSE(unsaved.contains("did not finish")) << unsaved.toStdString();
        EXPECT_TRUE(unsaved.contains("could not be saved")) << unsaved.toStdString();
        EXPECT_TRUE(unsaved.contains(reason)) << unsaved.toStdString();
        EXPECT_TRUE(unsaved.endsWith("\nCancel deletes it.")) << unsaved.toStdString();
    }
}

// The recorder ends while a recording is being saved: the next start
// offers it as one that was being saved, and as what, not as one that did
// not finish. A save that ends leaves no such mark.
TEST(SaveStep, ARecordingEndedWhileSavingIsOfferedAsBeingSaved)
{
    TranscribeFixture f;
    record(f, silentVideo(), tone("saving-mic.wav", 1000), tone("saving-system.wav", 440));
    const QString folder = f.controller->WorkFolder();
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording());
    // What a recorder killed now leaves: its folder as it is at this moment
    // (the mark first: the save may end while the rest is copied).
    const QString dead = QDir(f.temp()).filePath("velmora-recorder-999999998");
    ASSERT_TRUE(QDir().mkpath(dead));
    QStringList names = QDir(folder).entryList(QDir::Files);
    std::stable_partition(names.begin(), names.end(), [](const QString& n) { return n.endsWith(".saving"); });
    ASSERT_FALSE(names.isEmpty());
    ASSERT_TRUE(names.first().endsWith(".saving")) << names.join(", ").toStdString();
    // Under the names the real libraries give.
    const char16_t* path = f.controller->Record().Video->TempVideoPath;
    const QString video = QFileInfo(QString::fromUtf16(path, qsizetype(RecordStringLength(path)))).fileName();
    ASSERT_FALSE(video.isEmpty());
    for (QString name : names) {
        const QString from = QDir(folder).filePath(name);
        name.replace(video, QStringLiteral("~temp-20260101_1200_00.mp4"));
        QFile::copy(from, QDir(dead).filePath(name));
    }
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    const QString target = f.controller->TargetPath();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "a saved recording leaves nothing, its mark included";

    const QList<UnfinishedRecording> found = FindUnfinishedRecordings(f.temp());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].saveInterrupted);
    EXPECT_FALSE(found[0].saveFailed);
    EXPECT_EQ(found[0].saveTarget, target);
    const QString question = RecoveryQuestion(found[0]);
    EXPECT_FALSE(question.contains("did not finish")) << question.toStdString();
    EXPECT_TRUE(question.contains("was being saved as " + target)) << question.toStdString();
    EXPECT_TRUE(question.endsWith("\nCancel deletes it.")) << question.toStdString();
}

// A saved recording's work folder goes, but not while it still holds the
// files of an earlier recording of the same run whose save failed.
TEST(SaveStep, TheWorkFolderGoesWithoutTheFilesOfAFailedSave)
{
    TranscribeFixture f;
    const QString blocker = f.home.file(QStringLiteral("blocker"));
    ASSERT_TRUE(writeTestFile(blocker, "x"));
    f.controller->SetOutputFolder(blocker + QStringLiteral("/out"));
    record(f, silentVideo());
    const QString folder = f.controller->WorkFolder();
    {
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording());
        ASSERT_EQ(reports.wait(), SaveEnd::Failed);
    }
    ASSERT_EQ(f.controller->KeptFiles().size(), 1);
    // The real library names each video by its start time.
    const QString kept = QDir(folder).filePath("~temp-20260101_1200_00.mp4");
    ASSERT_TRUE(QFile::rename(f.controller->KeptFiles().first(), kept));

    f.make();
    record(f, bulkFile(f));
    {
        SaveReports reports(f.controller.get());
        ASSERT_TRUE(f.controller->SaveRecording());
        ASSERT_EQ(reports.wait(), SaveEnd::Done);
    }
    f.controller.reset();
    EXPECT_TRUE(QFileInfo::exists(kept)) << "the failed save's video stays";

    QFile::remove(kept);
    f.make();
    record(f, bulkFile(f));
    SaveReports reports(f.controller.get());
    ASSERT_TRUE(f.controller->SaveRecording());
    ASSERT_EQ(reports.wait(), SaveEnd::Done);
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing is left to recover";
}
