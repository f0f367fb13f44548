#pragma once

#include <QString>

namespace platform {

// Shows a notice in the desktop's notification area, where the session has
// one. Never waits for the desktop; false when there is no session bus.
bool ShowDesktopNotification(const QString& appName, const QString& summary, const QString& body);

} // namespace platform
