/*
 * Gives CDpiHelper a reader of the primary screen's logical DPI, rounded to whole numbers; without
 * a screen it answers false and leaves both outputs untouched.
 */
#include "uicontrols/ScreenDpiReader.h"

#include "core/CDpiHelper.h"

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
