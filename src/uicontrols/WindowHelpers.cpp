/*
 * Helpers for placing a top-level window, changing its flags and finding a file's desktop icon.
 * They keep no state between calls except one shared icon provider.
 */
#include "uicontrols/WindowHelpers.h"

#include "core/FileHelpers.h"
#include "uicontrols/ScreenPlacement.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterWindowOver(QWidget* window, QWidget* parent)
{
    if (!window)
        return;
    if (!parent)
        parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    QRect over = desktop;
    if (parent && parent->isVisible() && !parent->isMinimized())
        over = uicontrols::ScreenBoxOf(parent);
    const QRect self = uicontrols::SaneFrame(window->frameGeometry(), window->geometry());
    // The desktop is passed as a size only, so both boxes are shifted to make its corner (0, 0),
    // and the move shifts back. With a desktop starting at x = -1920, a parent at -1000 is handled
    // as 920.
    const QPoint at = CenteredWindowPosition(self.translated(-desktop.topLeft()),
                                             over.translated(-desktop.topLeft()), desktop.size());
    window->move(at + desktop.topLeft());
}

bool SetWindowStyleBits(QWidget* window, Qt::WindowFlags mask, Qt::WindowFlags bits)
{
    if (!window)
        return false;
    // Qt hides a visible window when its flags change, so the caller must show it again.
    window->setWindowFlags((window->windowFlags() & ~mask) | (bits & mask));
    return true;
}

QIcon ExtractFileIcon(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QIcon();
    static QFileIconProvider provider;
    return provider.icon(info);
}
