#include "common/TempDir.h"

#include "app/CMontaroFrame.h"
#include "app/EditorApplication.h"
#include "core/CAdvancedOptions.h"
#include "core/COptions.h"
#include "library/CContentPackManager.h"
#include "model/properties/CTextStylePresetManager.h"
#include "platform/Trace.h"
#include "document/CProject.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

// Every hook and step recorded into one list.
struct RecordedRun {
    RecordedRun()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        hooks.installCrashHandler = [this] { steps << "hook: crash handler"; };
        hooks.handOverToRunningEditor = [this](const CParameterInfo&) {
            steps << "hook: single instance";
            return handOver;
        };
        hooks.askRecovery = [this] {
            steps << "hook: recovery";
            return 0;
        };
        hooks.applyPendingPackUpgrades = [this] { steps << "hook: pack upgrades"; };
        hooks.runRequest = [this](CMontaroFrame&, const CParameterInfo&) { steps << "hook: request"; };
        hooks.stepReached = [this](const QString& s) { steps << s; };
        hooks.startDetached = [this](const QString& program) {
            steps << QStringLiteral("start %1").arg(program);
            return true;
        };
        hooks.splash = false;
    }
    // The advanced values as the next start reads them.
    static CAdvancedOptions stored()
    {
        CAdvancedOptions a(kProductSubKey);
        a.Load();
        return a;
    }

    TempHome home;
    EditorStartHooks hooks;
    QStringList steps;
    bool handOver = false;
};

const QStringList kStartSteps = {
    "hook: crash handler", "crash handler", "command line", "hook: single instance", "single instance",
    "language", "options", "skin", "hook: recovery", "recovery", "splash", "project settings", "local folders",
    "picture allocator", "plug-ins", "hook: pack upgrades", "pack upgrades", "media manager", "library contents",
    "drive list", "exit mark", "frame", "placed", "hook: request", "deferred start",
};
const QStringList kShutdownSteps = {"frame closed", "services stopped", "options saved", "exit mark cleared"};

} // namespace

TEST(EditorStartup, StepsRunInOrderAndANormalExitClearsTheMarks)
{
    RecordedRun run;
    {
        EditorApplication editor(run.hooks);
        ASSERT_TRUE(editor.Start({QStringLiteral("velmora-editor")}));
        EXPECT_EQ(run.steps, kStartSteps) << run.steps.join(u',').toStdString();
        // Marked at once, before the window shows.
        EXPECT_EQ(RecordedRun::stored().exitUnexpected, 1);
        ASSERT_TRUE(editor.frame());
        EXPECT_TRUE(editor.frame()->isMaximized()); // nothing stored
        EXPECT_TRUE(editor.frame()->HasPanes());
        EXPECT_TRUE(editor.frame()->AutoSaveTimer().isActive());
        ASSERT_TRUE(editor.frame()->close());
        run.steps.clear();
        EXPECT_EQ(editor.Shutdown(), 0);
    }
    // The frame, whose close joined the preview's threads, goes before the
    // services stop the media workers and unload the plug-ins.
    EXPECT_EQ(run.steps, kShutdownSteps) << run.steps.join(u',').toStdString();
    const CAdvancedOptions after = RecordedRun::stored();
    EXPECT_EQ(after.exitUnexpected, 0);
    EXPECT_TRUE(after.autoSaveFile.isEmpty());
}

namespace {
std::mutex g_tracedMutex; // guards g_traced: workers trace too
QStringList g_traced;
void collectTrace(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_tracedMutex);
    g_traced << line;
}
} // namespace

// A text style of 147 bytes nested 70 deep in the user's own style folder,
// and a pack whose manifest nests deeper still: each is left out with a
// line naming it, and the editor starts.
TEST(EditorStartup, DeeplyNestedPresetsAndManifestsAreSkippedAndTheEditorStarts)
{
    RecordedRun run;
    const QString style = CTextStylePresetManager::GetFolder(TextStyleKind::Custom) + QStringLiteral("/deep.json");
    const QByteArray nested = "{\"a\":" + QByteArray(70, '[') + QByteArray(70, ']') + "}\n";
    ASSERT_EQ(nested.size(), 147);
    ASSERT_TRUE(writeTestFile(style, nested));
    const QString manifest = CContentPackManager::OnlineContentsFolder() + QStringLiteral("/Deep/manifest.json");
    ASSERT_TRUE(writeTestFile(manifest, QByteArray(5000, '[')));
    CContentPackManager::Instance().Reset();
    g_traced.clear();
    platform::setTraceSink(&collectTrace);
    {
        EditorApplication editor(run.hooks);
        ASSERT_TRUE(editor.Start({QStringLiteral("velmora-editor")}));
        ASSERT_TRUE(editor.frame());
        EXPECT_TRUE(editor.frame()->HasPanes());
        ASSERT_TRUE(editor.frame()->close());
        EXPECT_EQ(editor.Shutdown(), 0);
    }
    platform::setTraceSink(nullptr);
    std::lock_guard<std::mutex> lock(g_tracedMutex);
    EXPECT_TRUE(CContentPackManager::Instance().Installed().empty());
    auto tracedAbout = [](const QString& path) {
        return std::any_of(g_traced.begin(), g_traced.end(), [&](const QString& line) {
            return line.contains(path) && line.contains(QStringLiteral("nested too deeply"));
        });
    };
    EXPECT_TRUE(tracedAbout(style)) << g_traced.join(u'\n').toStdString();
    EXPECT_TRUE(tracedAbout(manifest)) << g_traced.join(u'\n').toStdString();
    CContentPackManager::Instance().Reset();
}

TEST(EditorStartup, ARestartStartsTheProgramOnlyAfterTheOptionsAreSaved)
{
    RecordedRun run;
    EditorApplication editor(run.hooks);
    ASSERT_TRUE(editor.Start({QStringLiteral("velmora-editor")}));
    editor.frame()->close();
    editor.RequestRestart();
    run.steps.clear();
    editor.Shutdown();
    const QStringList expected = kShutdownSteps + QStringList{QStringLiteral("start %1").arg(
                                                                  QCoreApplication::applicationFilePath()),
                                                              QStringLiteral("restarted")};
    EXPECT_EQ(run.steps, expected) << run.steps.join(u',').toStdString();
}

TEST(EditorStartup, ASecondStartHandsOverAndWritesNoSettings)
{
    RecordedRun run;
    run.handOver = true;
    EditorApplication editor(run.hooks);
    EXPECT_FALSE(editor.Start({QStringLiteral("velmora-editor"), QStringLiteral("/tmp/a.vmpx")}));
    EXPECT_TRUE(editor.HandedOver());
    EXPECT_EQ(run.steps.last(), QStringLiteral("handed over"));
    EXPECT_FALSE(run.steps.contains(QStringLiteral("options")));
    editor.Shutdown();
    EXPECT_FALSE(QFileInfo(run.home.file(QStringLiteral("config/Kerbo Systems/Pixalto Velmora.ini"))).exists());
}

TEST(EditorStartup, AnEndRequestWithNobodyToAskKeepsUnsavedWorkForTheNextStart)
{
    for (bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved);
        RecordedRun run;
        QString copy;
        {
            EditorApplication editor(run.hooks);
            ASSERT_TRUE(editor.Start({QStringLiteral("velmora-editor")}));
            editor.frame()->show();
            if (unsaved)
                CProject::Current()->MarkModified();
            // The tests run offscreen: no display to ask on.
            editor.OnTerminationRequest();
            EXPECT_FALSE(editor.frame()->isVisible());
            copy = editor.KeptRecoveryCopy();
            EXPECT_EQ(copy.isEmpty(), !unsaved);
            run.steps.clear();
            EXPECT_EQ(editor.Shutdown(), 0);
        }
        const CAdvancedOptions after = RecordedRun::stored();
        if (!unsaved) {
            EXPECT_EQ(run.steps, kShutdownSteps) << run.steps.join(u',').toStdString();
            EXPECT_EQ(after.exitUnexpected, 0);
            EXPECT_TRUE(after.autoSaveFile.isEmpty());
            continue;
        }
        EXPECT_TRUE(run.steps.contains(QStringLiteral("recovery copy kept")));
        EXPECT_TRUE(QFileInfo(copy).isFile());
        EXPECT_EQ(after.exitUnexpected, 1);
        EXPECT_EQ(QDir(after.autoSaveFolder).filePath(after.autoSaveFile), copy);
    }
}

TEST(EditorStartup, ARecoveryCopyNotTakenIsOfferedAgainAfterANormalExit)
{
    RecordedRun run;
    QString copy;
    {
        EditorApplication editor(run.hooks);
        ASSERT_TRUE(editor.Start({QStringLiteral("velmora-editor")}));
        {
            auto advanced = LockOptions<CAdvancedOptions>();
            QDir().mkpath(advanced->autoSaveFolder);
            copy = QDir(advanced->autoSaveFolder).filePath(QStringLiteral("last.autosave.vmpx"));
        }
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        editor.KeepRecoveryCopy(copy);
        editor.frame()->close();
        editor.Shutdown();
    }
    const CAdvancedOptions after = RecordedRun::stored();
    EXPECT_EQ(after.exitUnexpected, 1);
    EXPECT_EQ(after.autoSaveFile, QStringLiteral("last.autosave.vmpx"));
    EXPECT_TRUE(QFileInfo(copy).isFile());
}

TEST(EditorStartup, QtsFileDialogsTakeTheDarkColours)
{
    RecordedRun run;
    EditorApplication editor(run.hooks);
    ASSERT_TRUE(editor.Start({QStringLiteral("velmora-editor")}));
    for (bool native : {false, true}) {
        QFileDialog dialog(editor.frame(), QStringLiteral("Open"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, !native);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_LT(dialog.palette().color(QPalette::Window).lightness(), 80) << native;
        EXPECT_GT(dialog.palette().color(QPalette::WindowText).lightness(), 200) << native;
        if (!native) {
            for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
                EXPECT_LT(view->palette().color(QPalette::Base).lightness(), 80);
            }
        }
        dialog.reject();
    }
    editor.frame()->close();
    editor.Shutdown();
}
