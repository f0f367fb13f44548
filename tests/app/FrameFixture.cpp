/*
 * Builds the surroundings the frame tests run in and takes them down again. SetUp installs the
 * options store and folders, makeFrame then creates the frame and gives it scripted dialogs, and
 * the tests steer those by filling answer queues and reading what was recorded. The options, the
 * language, the current project and the frame rate are process-wide, so each TearDown has to put
 * them back for the next test. The Fixtures functions make, alter, write and read project files
 * without a frame.
 */
#include "FrameFixture.h"

#include "core/CMultiLanguage.h"

#include <QTest>

#include "app/ProjectPaths.h"
#include "commands/CCommandHistory.h"
#include "commands/DocumentOperations.h"
#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "document/ProjectFileWriter.h"
#include "model/CMediaInfo.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
// The next scripted path; none left or an empty one is a cancel.
bool takeAnswer(std::deque<QString>& answers, QString* path)
{
    // On every cancel *path keeps what the caller had in it. An empty answer is still taken off
    // the queue, so a script can cancel once and answer the next call.
    if (answers.empty())
        return false;
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isEmpty())
        return false;
    *path = answer;
    return true;
}
} // namespace

bool ScriptedDialogs::ShowOpenProjectDialog(QString* path)
{
    ++openCalls;
    return takeAnswer(openAnswers, path);
}

bool ScriptedDialogs::ShowSaveProjectDialog(const QString& folder, QString* path)
{
    // On entry *path carries the proposal, so it has to be recorded before takeAnswer overwrites
    // it with the answer.
    saveCalls.push_back({folder, ProposedSaveName(*path)});
    return takeAnswer(saveAnswers, path);
}

int ScriptedDialogs::ShowMessage(QWidget* owner, const ProjectMessage& message)
{
    messages.push_back(message);
    messageOwners.push_back(owner);
    // Runs before any answer is taken, so the hook can still queue the answer to the very message
    // it is looking at.
    if (onMessage)
        onMessage(message);
    // Only a message that carries a silenced flag uses up a silence answer. This queue therefore
    // advances per such message, while messageAnswers advances with every message.
    if (message.silenced) {
        *message.silenced = !silenceAnswers.empty() && silenceAnswers.front();
        if (!silenceAnswers.empty())
            silenceAnswers.pop_front();
    }
    if (messageAnswers.empty())
        return dialogresult::IDOK;
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList list;
    for (const ProjectMessage& m : messages)
        list << m.text;
    return list;
}

void FrameTest::SetUp()
{
    CDpiHelper::SetDpiForTesting(96, 96);
    skin = std::make_unique<SkinAtDpi>(96);
    options = std::make_unique<COptions>();
    // The instance is a plain pointer to the store this fixture owns. It is set before LockOptions
    // is used below, and before makeFrame, so the frame starts with these folders.
    COptions::SetInstance(options.get());
    CFrameRateTable::Instance().SetCurrentByFlag(64);
    QDir().mkpath(saveFolder());
    QDir().mkpath(projects());
    auto advanced = LockOptions<CAdvancedOptions>();
    advanced->saveFolder = saveFolder();
    advanced->openFolder = projects();
    advanced->autoSaveFolder = autoSaveFolder();
    advanced->autoSaveEnable = 1;
    advanced->autoSaveInterval = 2;
}

void FrameTest::TearDown()
{
    // The frame goes first, while the options, the skin and the current project it was made with
    // are still in place.
    frame_.reset();
    CCommandHistory::Release();
    CTDocument::SetAppDocument(nullptr);
    CProject::SetCurrent(nullptr);
    // Cleared before the store is freed, so the instance never points at a destroyed object.
    COptions::SetInstance(nullptr);
    options.reset();
    skin.reset();
    CFrameRateTable::Instance().SetCurrentByFlag(64);
}

void LanguageFrameTest::useLanguageFile(const QByteArray& lines)
{
    // Only the first call saves the language. A second call would otherwise save the test's own
    // one, and TearDown would put that back. The separate flag also covers a saved language that
    // is null.
    if (!replaced_)
        before_ = CMultiLanguage::Instance();
    replaced_ = true;
    auto language = std::make_shared<CMultiLanguage>();
    ASSERT_TRUE(language->InitLanguageFolder(home.file(QStringLiteral("program/velmora-editor"))));
    language->FinishStartup(QStringLiteral("videoeditor.ini"));
    CMultiLanguage::SetInstance(language);
    ASSERT_TRUE(writeTestFile(home.file(QStringLiteral("program/Languages/videoeditor.ini")), lines));
}

void LanguageFrameTest::TearDown()
{
    if (replaced_)
        CMultiLanguage::SetInstance(before_);
    FrameTest::TearDown();
}

CMontaroFrame& FrameTest::makeFrame(DocumentServices services)
{
    frame_ = std::make_unique<CMontaroFrame>(std::move(services));
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The frame takes ownership of the dialogs; this plain pointer is for the test's access and is
    // good only while the frame keeps them.
    dialogs_ = scripted.get();
    frame_->SetProjectDialogs(std::move(scripted));
    frame_->SetLoadPacing(false);
    return *frame_;
}

void FrameTest::edit()
{
    // An ASSERT ends only this function; the calling test runs on, with the failure recorded.
    ASSERT_TRUE(frame_->Document());
    ASSERT_TRUE(DocumentOperations::InsertTrack(*frame_->Document(), 1, 1));
}

std::shared_ptr<CProject> FrameTest::current() const
{
    return CProject::Current();
}

QStringList FrameTest::recentList() const
{
    return LockOptions<CGenericOptions>()->recentProjects;
}

void FrameTest::setRecentList(const QStringList& list)
{
    LockOptions<CGenericOptions>()->recentProjects = list;
}

namespace Fixtures {

QByteArray ProjectBytes(const QString& audioPath)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    if (!audioPath.isEmpty()) {
        auto track = doc->GetTrack(1);
        auto media = std::make_shared<CMediaInfo>();
        media->kind = MediaKind::Audio;
        media->fullPath = audioPath;
        media->fileName = ProjectPaths::FileNameOf(audioPath);
        // No file is opened here, so the state and the length are set by hand; the element below
        // then spans the same 4 seconds.
        media->state = MediaState::Missing;
        media->SetDuration(4);
        doc->GetMediaManager()->Add(media);
        auto audio = CElementFactory::CreateMediaElement(doc, track, media);
        audio->SetBeginTime(0);
        audio->SetEndTime(4);
        track->AddChild(audio);
        doc->MoveTo(0);
    }
    CProject project;
    if (COptions* options = COptions::Instance())
        project.InitFromOptions(*options, false);
    return ProjectFileWriter::SerializeProjectJson(
        ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), false, false));
}

QByteArray Mutated(const QByteArray& bytes, const std::function<void(Json::Value&)>& change)
{
    Json::Value root;
    EXPECT_TRUE(ProjectFileReader::ParseProjectText(bytes, &root));
    change(root);
    return ProjectFileWriter::SerializeProjectJson(root);
}

QString Write(const QString& path, const QByteArray& bytes)
{
    EXPECT_TRUE(writeTestFile(path, bytes)) << path.toStdString();
    return path;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace Fixtures

void pollUntil(QObject* context, std::function<bool()> step)
{
    // The context owns the timer, so destroying the context also ends the polling. The first try
    // comes after 5 ms, not at once.
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
        if (step()) {
            // Stopped first so that step is not called again after it answered true. Deletion is
            // deferred because this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

void ShownFrameTest::SetUp()
{
    // Set before the frame exists so that SDL picks its dummy audio driver; the 1 replaces a value
    // already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FrameTest::SetUp();
    makeFrame();
    frame().CreatePanes();
    frame().resize(shownSize());
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
}
