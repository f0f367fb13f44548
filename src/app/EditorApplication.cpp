#include "app/EditorApplication.h"

#include "app/EditorServices.h"

#include "core/AppPaths.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "platform/Folders.h"
#include "platform/Trace.h"
#include "uicontrols/PopupMouseHook.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

void InstallScreenDpiReader()
{
    CDpiHelper::SetDpiReader([](int* x, int* y) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        *x = int(std::lround(screen->logicalDotsPerInchX()));
        *y = int(std::lround(screen->logicalDotsPerInchY()));
        return true;
    });
}

EditorApplication::EditorApplication() = default;

EditorApplication::~EditorApplication()
{
    COptions::SetInstance(nullptr);
    CMultiLanguage::SetInstance(nullptr);
}

bool EditorApplication::Start(const QStringList& arguments)
{
    if (!commandLine_.request())
        commandLine_.setRequest(std::make_shared<CParameterInfo>());
    CCommandLineManager::Classify(*commandLine_.request(), arguments.mid(1).join(u' '), arguments);

    language_ = std::make_shared<CMultiLanguage>();
    language_->InitLanguageFolder();
    language_->FinishStartup();
    CMultiLanguage::SetInstance(language_);

    options_ = std::make_unique<COptions>(kProductSubKey);
    COptions::SetInstance(options_.get());
    AppPaths::SetThemeFolder(platform::programFolder() + QStringLiteral("/theme"));
    StartEditorServices();
    // Popups may hook the mouse from now on.
    EnablePopupMouseHook();

    // The skin reads the theme from the generic group, the first one made.
    {
        auto generic = LockOptions<CGenericOptions>();
        platform::trace(QStringLiteral("editor: theme %1, request kind %2")
                            .arg(generic->themeIndex)
                            .arg(commandLine_.request()->kind));
    }
    return true;
}

int EditorApplication::Shutdown()
{
    int code = 0;
    StopEditorServices();
    if (options_ && !options_->SaveAll()) {
        platform::trace(QStringLiteral("editor: the settings could not be saved"));
        code = 0; // settings errors are never a reason to fail the exit
    }
    COptions::SetInstance(nullptr);
    options_.reset();
    CMultiLanguage::SetInstance(nullptr);
    language_.reset();
    return code;
}
