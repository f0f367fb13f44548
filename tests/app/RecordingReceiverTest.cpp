// What the editor takes from the recorder's hand-off.
#include "app/RecordingReceiver.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(RecordingReceiver, TakesOnlyARecordingsFile)
{
    TempHome home;
    const QString clip = home.file("Capture-1.mp4");
    ASSERT_TRUE(writeTestFile(clip, "frames"));
    ASSERT_TRUE(writeTestFile(home.file("notes.txt"), "text"));
    // The link points at the clip that is accepted, so its refusal below comes from the path being
    // a link, not from what it leads to.
    ASSERT_TRUE(QFile::link(clip, home.file("link.mp4")));
    // A directory that exists and ends in .mp4 shows that the name and existence alone are not
    // enough.
    QDir().mkpath(home.file("folder.mp4"));
    const std::pair<QString, bool> cases[] = {
        {clip, true},
        {home.file("CAPTURE-2.MP4"), false}, // not there
        {home.file("notes.txt"), false},
        {home.file("link.mp4"), false},
        {home.file("folder.mp4"), false},
        {QStringLiteral("Capture-1.mp4"), false}, // relative
    };
    for (const auto& [path, ok] : cases)
        EXPECT_EQ(RecordingReceiver::Acceptable(path), ok) << path.toStdString();

    // The callback returns true for whatever it gets, so the false for notes.txt is Import's own
    // refusal, and the list proves that path never reached the callback.
    QStringList imported;
    RecordingReceiver receiver([&imported](const QString& f) {
        imported << f;
        return true;
    });
    EXPECT_TRUE(receiver.Import(clip));
    EXPECT_FALSE(receiver.Import(home.file("notes.txt")));
    EXPECT_EQ(imported, QStringList{clip});
}

TEST(RecordingReceiver, TheRecorderNamesItsFileAfterTheSwitch)
{
    EXPECT_EQ(RecordingReceiver::RequestedRecording({"velmora-editor", "--import-recording", "/a/b.mp4"}), "/a/b.mp4");
    // A switch with nothing after it gives an empty string, as does a path with no switch before
    // it.
    EXPECT_EQ(RecordingReceiver::RequestedRecording({"velmora-editor", "--import-recording"}), "");
    EXPECT_EQ(RecordingReceiver::RequestedRecording({"velmora-editor", "/a/b.mp4"}), "");
}
