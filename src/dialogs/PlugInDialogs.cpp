#include "dialogs/PlugInDialogs.h"

#include "dialogs/CPlugInErrorDlg.h"
#include "dialogs/CPlugInLoadProgressWnd.h"

#include <QApplication>

PlugInDialogs::~PlugInDialogs()
{
    // Past the application's end no widget may be touched; the process is
    // going anyway.
    if (QApplication::instance())
        DestroyProgressWindow();
}

bool PlugInDialogs::CreateProgressWindow(QObject* owner, const QString& productName)
{
    DestroyProgressWindow();
    progress_ = new CPlugInLoadProgressWnd(qobject_cast<QWidget*>(owner), productName);
    return true;
}

void PlugInDialogs::ShowProgress(const QString& plugInPath)
{
    if (progress_)
        progress_->ShowPlugIn(plugInPath);
}

bool PlugInDialogs::HasProgressWindow() const
{
    return !progress_.isNull();
}

CPlugInLoadProgressWnd* PlugInDialogs::ProgressWindow() const
{
    return progress_.data();
}

void PlugInDialogs::DestroyProgressWindow()
{
    delete progress_.data();
    progress_.clear();
}

PlugInErrorAnswer PlugInDialogs::AskAboutFailedPlugIn(const PlugInErrorQuestion& question)
{
    CPlugInErrorDlg dialog(question.productName, question.path);
    PlugInErrorAnswer answer;
    answer.result = dialog.exec() == 1 ? 1 : 0;
    answer.saveAll = answer.result == 1 && dialog.KeepDisabled();
    return answer;
}

std::shared_ptr<IPlugInHostWindows> MakePlugInDialogs()
{
    return std::make_shared<PlugInDialogs>();
}
