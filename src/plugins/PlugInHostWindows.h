#pragma once

#include <QString>

class QObject;

// What the plug-in error dialog asks about: values only, so that a question
// raised on a decode worker can travel to the UI thread.
struct PlugInErrorQuestion {
    QString productName;
    QString path; // the failed plug-in's file
};

// How the dialog ended.  result 1: the plug-in is to be disabled and
// unloaded; saveAll (the check box) then keeps that in the information
// cache for later runs.  result 0 changes nothing.
struct PlugInErrorAnswer {
    int result = 0;
    bool saveAll = false;
};

// The manager's two windows, made by a window module and handed to
// CPlugInManager::Init with the setup.  Called on the UI thread only, with
// no lock of the manager or of a plug-in held.
class IPlugInHostWindows {
public:
    virtual ~IPlugInHostWindows() = default;

    // The modeless window shown while plug-ins load, owned by owner (a
    // widget, or null); false when it cannot be made.
    virtual bool CreateProgressWindow(QObject* owner, const QString& productName) = 0;
    // Shows the window with the plug-in file about to be loaded, painted at once.
    virtual void ShowProgress(const QString& plugInPath) = 0;
    virtual void DestroyProgressWindow() = 0;
    virtual bool HasProgressWindow() const = 0;

    // The modal question after a plug-in failed.
    virtual PlugInErrorAnswer AskAboutFailedPlugIn(const PlugInErrorQuestion& question) = 0;
};
