/*
 * Gives the controller tests a scripted user, a controller bound to fake libraries and a collector
 * for save reports. The fixture names a log file in the environment, builds the controller on
 * temporary folders and reads the log back as a list of calls. The environment belongs to the
 * process, so with several fixtures alive the one built last decides the log path.
 */
#pragma once

#include "common/TempDir.h"
#include "recorder/CTranscribe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Answers the controller's questions from a script and counts them.
class ScriptedUi : public recorder::TranscribeUi {
public:
    bool Confirm(const QString& text) override
    {
        questions.append(text);
        return confirmAnswer;
    }
    // The scripted answer where one is set, else Confirm's.
    Answer Ask(const QString& text) override
    {
        // Nothing is appended on this path: the base version answers through Confirm, which
        // records the question itself, and a second append would count it twice.
        if (!askAnswer)
            return TranscribeUi::Ask(text);
        questions.append(text);
        return *askAnswer;
    }
    void ShowMessage(const QString& text) override { messages.append(text); }
    QString ChooseSavePath(const QString&, const QString& folder, const QString& fileName, const QString&) override
    {
        dialogFolders.append(folder);
        offeredNames.append(fileName);
        return chosenPath;
    }

    bool confirmAnswer = false;
    std::optional<Answer> askAnswer;
    QString chosenPath;
    QStringList questions, messages, dialogFolders, offeredNames;
};

// A controller bound to the stand-in libraries, the call log they write,
// and the folders a recording uses.
class TranscribeFixture {
public:
    explicit TranscribeFixture(const char* variant = "complete")
    {
        QDir().mkpath(temp());
        QDir().mkpath(output());
        qputenv("VELMORA_FAKE_LOG", QFile::encodeName(home.file(QStringLiteral("calls.log"))));
        // The destructor unsets the log path alone, so a value an earlier test gave to one of
        // these would otherwise still hold here.
        qunsetenv("VELMORA_FAKE_VIDEO");
        qunsetenv("VELMORA_FAKE_MIC");
        qunsetenv("VELMORA_FAKE_SYSTEM");
        make(variant);
    }
    ~TranscribeFixture()
    {
        // Destroying the controller can still call into the libraries, so it goes while the log
        // path is set and while home and ui exist.
        controller.reset();
        qunsetenv("VELMORA_FAKE_LOG");
    }

    void make(const char* variant = "complete")
    {
        // Without this the assignment below would build the new controller first and have two
        // alive at once.
        controller.reset();
        controller = std::make_unique<recorder::CTranscribe>(
            QStringLiteral(VELMORA_FAKE_LIBRARIES "/") + QString::fromLatin1(variant), &ui);
        controller->SetTempFolder(temp());
        controller->SetOutputFolder(output());
        controller->SetRegion(0, 0, 320, 240);
    }

    QString temp() const { return home.file(QStringLiteral("temp")); }
    QString output() const { return home.file(QStringLiteral("output")); }
    QStringList calls() const
    {
        // The file is read afresh at each call; one that cannot be opened gives an empty list.
        QFile f(home.file(QStringLiteral("calls.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearCalls() const { QFile::remove(home.file(QStringLiteral("calls.log"))); }

    TempHome home;
    ScriptedUi ui;
    std::unique_ptr<recorder::CTranscribe> controller;
};

// The progress and end reports of one save, as the main window gets them.
struct SaveReports {
    explicit SaveReports(recorder::CTranscribe* c, std::function<void(int code, int percent)> onWorker = {})
    {
        // With receiver as context, reports from another thread are queued to the thread that
        // built this object, so percents and end need no lock as long as wait() runs there. The
        // optional onWorker is connected directly and runs in the emitting thread instead.
        QObject::connect(c, &recorder::CTranscribe::saveProgress, &receiver, [this](int code, int percent) {
            if (code == recorder::SaveEnd::Progress)
                percents.push_back(percent);
            else
                end = code;
        });
        if (onWorker)
            QObject::connect(c, &recorder::CTranscribe::saveProgress, c, onWorker, Qt::DirectConnection);
    }
    // Runs the event loop until the end report, bounded.
    int wait()
    {
        // A value of -1 means no end report yet, so end codes must be zero or above to be noticed;
        // after 120000 ms without one, -1 is returned.
        QDeadlineTimer deadline(120000);
        while (end < 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return end;
    }

    QObject receiver;
    std::vector<int> percents;
    int end = -1;
};
