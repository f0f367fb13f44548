#include "app/AutoSave.h"
#include "app/CMontaroFrame.h"
#include "app/MediaImport.h"
#include "document/CProject.h"
#include "platform/Trace.h"

void CMontaroFrame::RestartAutoSaveTimer()
{
    autoSaveTimer_.stop();
    const int interval = AutoSave::TimerInterval();
    if (interval > 0)
        autoSaveTimer_.start(interval);
}

void CMontaroFrame::KillAutoSaveTimer()
{
    autoSaveTimer_.stop();
}

bool CMontaroFrame::OnAutoSaveTimer()
{
    KillAutoSaveTimer();
    bool written = false;
    const auto p = project();
    if (p && document_ && !loading_) {
        p->pendingImports = Importer().PendingFiles();
        QString error;
        written = AutoSaveProject(*document_, *p, CaptionOptions(), &error);
        // Silent by design: the next tick tries again.
        if (!written && !error.isEmpty())
            platform::traceFailure(QStringLiteral("auto-save: %1").arg(error));
    }
    RestartAutoSaveTimer();
    return written;
}

QString CMontaroFrame::WriteRecoveryCopyNow()
{
    QString path;
    const auto p = project();
    if (p)
        p->pendingImports = Importer().PendingFiles();
    // Files still being checked are work the user asked for, not saved.
    if (p && document_ && (p->modified || p->openedFromAutoSave || !p->pendingImports.isEmpty())) {
        QString error;
        path = WriteRecoveryCopy(*document_, *p, CaptionOptions(), &error);
        if (path.isEmpty())
            platform::traceFailure(QStringLiteral("recovery copy: %1").arg(error));
    }
    return path;
}

QString CMontaroFrame::CloseKeepingRecoveryCopy()
{
    KillAutoSaveTimer();
    const QString path = WriteRecoveryCopyNow();
    CloseWithoutAsking();
    return path;
}

void CMontaroFrame::CloseWithoutAsking()
{
    askToSaveOnClose_ = false;
    close();
}
