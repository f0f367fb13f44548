#pragma once

#include "app/CMontaroFrame.h"
#include "app/ProjectDialogs.h"
#include "document/CElementFactory.h"
#include "common/TempDir.h"
#include "core/COptions.h"
#include "uicontrols/SkinTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class CMultiLanguage;
class CProject;

// The file dialogs and message boxes of the flows, answered from scripts
// and recorded.
struct ScriptedDialogs : IProjectDialogs {
    struct SaveCall {
        QString folder;
        QString proposedName;
    };

    std::deque<QString> openAnswers;          // an empty text cancels
    std::deque<QString> saveAnswers;          // an empty text cancels
    std::deque<int> messageAnswers;           // IDOK when none is left
    std::deque<bool> silenceAnswers;          // "Do not show again." ticked; unticked when none is left
    std::vector<ProjectMessage> messages;
    std::vector<QWidget*> messageOwners;
    std::vector<SaveCall> saveCalls;
    int openCalls = 0;
    // Runs while a message is up, before it is answered.
    std::function<void(const ProjectMessage&)> onMessage;

    bool ShowOpenProjectDialog(QString* path) override;
    bool ShowSaveProjectDialog(const QString& folder, QString* path) override;
    int ShowMessage(QWidget* owner, const ProjectMessage& message) override;

    // The zip dialogs' answers, already checked as the dialogs check them;
    // an empty zip path cancels, as does running out of answers.
    std::deque<QString> exportZipAnswers;
    std::deque<std::pair<QString, QString>> importZipAnswers; // zip, folder
    int exportZipCalls = 0;
    bool ShowExportZipDialog(QWidget*, const QString&, QString* zipPath) override
    {
        ++exportZipCalls;
        if (exportZipAnswers.empty())
            return false;
        *zipPath = exportZipAnswers.front();
        exportZipAnswers.pop_front();
        return !zipPath->isEmpty();
    }
    bool ShowImportZipDialog(QWidget*, QString* zipPath, QString* folder) override
    {
        if (importZipAnswers.empty())
            return false;
        std::tie(*zipPath, *folder) = importZipAnswers.front();
        importZipAnswers.pop_front();
        return !zipPath->isEmpty();
    }

    // The content-pack chooser's answers, one per opening.
    std::deque<QStringList> contentPackAnswers;
    int contentPackCalls = 0;
    bool ShowOpenContentPackDialog(QWidget*, QStringList* files) override
    {
        ++contentPackCalls;
        if (contentPackAnswers.empty())
            return false;
        *files = contentPackAnswers.front();
        contentPackAnswers.pop_front();
        return !files->isEmpty();
    }

    QStringList texts() const;
};

// A frame over private settings and folders: the options store, the skin,
// a save, open and auto-save folder in a temporary home, and scripted
// dialogs.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the frame (after the options are in place).
    // A frame whose documents get the services (by default only what a load
    // needs).
    CMontaroFrame& makeFrame(DocumentServices services = CElementFactory::WithTrackReaders());
    CMontaroFrame& frame() { return *frame_; }
    ScriptedDialogs& dialogs() { return *dialogs_; }

    QString saveFolder() const { return home.file(QStringLiteral("save")); }
    QString autoSaveFolder() const { return home.file(QStringLiteral("autosave")); }
    QString projects() const { return home.file(QStringLiteral("projects")); }

    // An edit through the history, as the user makes one.
    void edit();
    std::shared_ptr<CProject> current() const;
    QStringList recentList() const;
    void setRecentList(const QStringList& list);

    TempHome home;
    std::unique_ptr<COptions> options;
    std::unique_ptr<SkinAtDpi> skin;

private:
    std::unique_ptr<CMontaroFrame> frame_;
    ScriptedDialogs* dialogs_ = nullptr;
};

// A frame test that may give the process a language file of its own
// (written before the frame is made); the language is put back at the end.
class LanguageFrameTest : public FrameTest {
protected:
    void TearDown() override;
    // The file "videoeditor.ini" of the program's language folder.
    void useLanguageFile(const QByteArray& lines);

private:
    std::shared_ptr<CMultiLanguage> before_;
    bool replaced_ = false;
};

// A shown frame with its panes, at a size that fits them all.
class ShownFrameTest : public FrameTest {
protected:
    void SetUp() override;
    // The window's size before it is first shown.
    virtual QSize shownSize() const { return {1280, 800}; }
};

// Project files for the tests, as the writer makes them.
namespace Fixtures {
// A small current-generation project; `audioPath` adds an audio element on
// that (missing) file.
QByteArray ProjectBytes(const QString& audioPath = QString());
// The same bytes after a change to the tree.
QByteArray Mutated(const QByteArray& bytes, const std::function<void(Json::Value&)>& change);
QString Write(const QString& path, const QByteArray& bytes);
QByteArray Read(const QString& path);
} // namespace Fixtures

// Runs `step` on the UI thread (every 5 ms) until it answers true, while the
// caller's modal loop runs.
void pollUntil(QObject* context, std::function<bool()> step);
