// The single instance and the hand-off of a saved recording, over local
// sockets inside the test.
#include "common/TempDir.h"
#include "platform/LocalInstance.h"
#include "recorder/RecorderHandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace recorder;
using platform::LocalInstance;

namespace {

// The random id keeps test runs at the same time, or leftovers of earlier ones, from meeting on
// one socket name.
QString uniqueName(const char* what)
{
    return QStringLiteral("velmora-test-%1-%2").arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::Id128));
}

// Runs f on a thread of its own while this thread serves the sockets.
template <typename F> auto served(F f)
{
    auto result = std::async(std::launch::async, f);
    // A wait of zero only asks whether f is done. Between the questions this thread has to process
    // events, since it is the one that answers the sockets; blocking here would leave f waiting
    // for its reply.
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // get() also passes on an exception thrown by f.
    return result.get();
}

} // namespace

TEST(SingleInstance, SecondStartFindsTheFirstAndAStaleSocketIsTakenOver)
{
    const QString name = uniqueName("instance");
    // A socket file left by an instance that died.
    const QString stale = QDir(QDir::tempPath()).filePath(name);
    // Opening for writing creates an empty file, which stays when the unnamed QFile closes it.
    // Listen has to succeed although the name is already occupied.
    ASSERT_TRUE(QFile(stale).open(QIODevice::WriteOnly));
    LocalInstance first;
    ASSERT_TRUE(first.Listen(name));
    int raised = 0;
    // Only a raise message is given an ack, which makes the difference between the two sends
    // below. The handler runs on this thread while served() processes events, so raised needs no
    // lock.
    QObject::connect(&first, &LocalInstance::messageReceived, [&raised](const QJsonObject& m, QJsonObject* answer) {
        if (m.value("raise").toBool()) {
            ++raised;
            (*answer)["ack"] = true;
        }
    });

    // The second Listen must fail because the first instance is alive and answers, unlike the
    // leftover file above.
    EXPECT_FALSE(served([&] { return LocalInstance().Listen(name); }));
    EXPECT_TRUE(served([&] { return LocalInstance::Send(name, QJsonObject{{"raise", true}}, 3000); }));
    EXPECT_EQ(raised, 1);
    // A message the instance does not take is not acknowledged.
    EXPECT_FALSE(served([&] { return LocalInstance::Send(name, QJsonObject{{"other", 1}}, 3000); }));
    // Nobody on a name: the sender gives up at once.
    EXPECT_FALSE(LocalInstance::Send(uniqueName("nobody"), QJsonObject{{"raise", true}}, 3000));
}

TEST(HandOff, EachRecordingIsOneAcknowledgedMessage)
{
    const QString name = uniqueName("editor");
    LocalInstance editor;
    ASSERT_TRUE(editor.Listen(name));
    QStringList imported;
    QObject::connect(&editor, &LocalInstance::messageReceived, [&imported](const QJsonObject& m, QJsonObject* answer) {
        imported.append(m.value("importRecording").toString());
        (*answer)["ack"] = true;
    });
    HandOffTarget target;
    target.socketName = name;
    // This program cannot be started, so Acknowledged can come only from the listening socket.
    target.editorProgram = QStringLiteral("/nonexistent/editor");
    for (const char* file : {"/tmp/a/Capture-1.mp4", "/tmp/a/Capture-2.mp4"})
        EXPECT_EQ(served([&] { return HandRecordingToEditor(QString::fromLatin1(file), target); }),
                  HandOffResult::Acknowledged);
    EXPECT_EQ(imported, QStringList({"/tmp/a/Capture-1.mp4", "/tmp/a/Capture-2.mp4"}));
}

TEST(HandOff, WithoutAnEditorItIsStartedWithTheRecording)
{
    TempHome home;
    const QString script = home.file(QStringLiteral("editor.sh"));
    const QString written = home.file(QStringLiteral("arguments.txt"));
    // The script writes its arguments to a .part file and renames it when complete, so the loop
    // that waits for the final name never reads a half-written file.
    ASSERT_TRUE(writeTestFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n")
                                          .arg(written)
                                          .toUtf8()));
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    HandOffTarget target;
    target.socketName = uniqueName("absent");
    target.editorProgram = script;
    EXPECT_EQ(HandRecordingToEditor(QStringLiteral("/tmp/b/Capture-1.mp4"), target), HandOffResult::EditorStarted);
    // EditorStarted says only that the program was launched; the script runs on its own, so its
    // file is awaited for up to 20 seconds.
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(written) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line for each argument: the option first, then the path of the recording.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "--import-recording\n/tmp/b/Capture-1.mp4\n");

    // With nobody listening and no program to start, both ways are exhausted and the result is
    // Failed.
    target.editorProgram = home.file(QStringLiteral("missing"));
    EXPECT_EQ(HandRecordingToEditor(QStringLiteral("/tmp/b/Capture-1.mp4"), target), HandOffResult::Failed);
}

TEST(SingleInstance, SocketsLieInTheSessionsPrivateFolder)
{
    TempHome home;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Set before the name is asked for, because UserSocketName builds its path from this variable.
    // The checks use EXPECT, so a failed one still reaches the line that puts the saved value
    // back.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    // Named with the user's id, in the session's own runtime folder: never
    // a bare name in the temporary folder every session shares.
    const QFileInfo socket(LocalInstance::UserSocketName("velmora-editor"));
    EXPECT_EQ(socket.absolutePath(), QDir(home.path()).absolutePath());
    EXPECT_TRUE(socket.fileName().startsWith("velmora-editor-"));
    qputenv("XDG_RUNTIME_DIR", saved);
}
