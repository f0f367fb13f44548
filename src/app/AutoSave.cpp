#include "app/AutoSave.h"

#include "app/ProjectPaths.h"
#include "app/RecoveryCopyLocks.h"
#include "core/CAdvancedOptions.h"
#include "core/FileHelpers.h"
#include "document/CProject.h"
#include "document/ProjectFileWriter.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
struct AutoSaveSettings {
    int enabled = 0;
    int minutes = 2;
    QString folder;
};

AutoSaveSettings readSettings()
{
    AutoSaveSettings s;
    auto advanced = LockOptions<CAdvancedOptions>();
    if (CAdvancedOptions* a = advanced.Get()) {
        s.enabled = a->autoSaveEnable;
        s.minutes = a->autoSaveInterval;
        s.folder = a->autoSaveFolder;
    }
    return s;
}

// Whether the file lies in the auto-save folder: one of the program's own
// copies.
bool inAutoSaveFolder(const QString& path)
{
    const QString folder = QFileInfo(readSettings().folder).canonicalFilePath();
    const QFileInfo file(path);
    return !folder.isEmpty() && !path.isEmpty() && file.isFile() && file.canonicalPath() == folder;
}
} // namespace

namespace AutoSave {

int TimerInterval()
{
    const AutoSaveSettings s = readSettings();
    if (s.enabled == 0)
        return 0;
    // The options keep the interval to 1..60 minutes; a zero period would
    // make the timer fire continuously.
    return std::max(s.minutes, 1) * 60000;
}

QString CopyPath(const CProject& project)
{
    const QString folder = readSettings().folder;
    return EnsureProjectExtension(
        CopyAndAppendPath(folder, RecoveryCopyLocks::Claim(folder, project.autoSaveFileName)));
}

} // namespace AutoSave

bool AutoSaveProject(const CTDocument& document, const CProject& project, const CCaptionOptions& captions,
                     QString* error)
{
    const AutoSaveSettings s = readSettings();
    if (s.enabled == 0 || (project.untouched && project.pendingImports.isEmpty()))
        return false;
    return !WriteRecoveryCopy(document, project, captions, error).isEmpty();
}

QString WriteRecoveryCopy(const CTDocument& document, const CProject& project, const CCaptionOptions& captions,
                          QString* error)
{
    const QString folder = readSettings().folder;
    if (folder.isEmpty() || !CreateDirectoryRecursive(folder)) {
        if (error)
            *error = QStringLiteral("The auto-save folder %1 cannot be made.").arg(folder);
        return QString();
    }
    const QString path = AutoSave::CopyPath(project);
    if (!ProjectFileWriter::WriteProjectFile(path, document, project, captions, false, true, error))
        return QString();
    // Named for the recovery only once a whole copy exists under that name.
    auto advanced = LockOptions<CAdvancedOptions>();
    if (CAdvancedOptions* a = advanced.Get())
        a->SetAutoSaveFile(QFileInfo(path).fileName());
    return path;
}

void DeleteAutoSaveFile(const CProject& project)
{
    // Only the copy this editor holds the name of: one at the bare name that
    // it does not hold is another editor's work, running or left for the
    // next start's question.
    const QString path = RecoveryCopyLocks::Held(project.autoSaveFileName);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    RecoveryCopyLocks::Forget(path);
}

QString OwnCopyPath(const CProject& project)
{
    return RecoveryCopyLocks::Held(project.autoSaveFileName);
}

bool AdoptRecoveredProject(CProject& project)
{
    if (!project.openedFromAutoSave)
        return false;
    QString saveFolder;
    {
        auto advanced = LockOptions<CAdvancedOptions>();
        if (CAdvancedOptions* a = advanced.Get())
            saveFolder = a->saveFolder;
    }
    const bool ours = inAutoSaveFolder(project.fullPath);
    // Taken up: no other start offers it while this editor has it.
    if (ours && !RecoveryCopyLocks::Hold(project.fullPath))
        platform::traceWarning(
            QStringLiteral("auto-save: the recovery copy %1 is held by another running editor").arg(project.fullPath));
    project.AdoptRecoveredCopy(ours, saveFolder);
    return true;
}

void DeleteRecoveredCopy(CProject& project)
{
    const QString copy = project.recoveredCopy;
    project.recoveredCopy.clear();
    // Another running editor's copy, opened by hand, stays that one's.
    if (!copy.isEmpty() && inAutoSaveFolder(copy) && RecoveryCopyLocks::Hold(copy)) {
        QFile::remove(copy);
        RecoveryCopyLocks::Forget(copy);
    }
}
