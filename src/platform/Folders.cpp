#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
QString fromEnvOr(const char* name, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(name);
    // XDG says relative values are invalid and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(homeFolder() + u'/' + fallbackBelowHome);
}
} // namespace

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString configFolder() { return fromEnvOr("XDG_CONFIG_HOME", QStringLiteral(".config")); }
QString dataFolder() { return fromEnvOr("XDG_DATA_HOME", QStringLiteral(".local/share")); }
QString cacheFolder() { return fromEnvOr("XDG_CACHE_HOME", QStringLiteral(".cache")); }
QString stateFolder() { return fromEnvOr("XDG_STATE_HOME", QStringLiteral(".local/state")); }

QString systemConfigFolder()
{
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString& d : dirs)
        if (QDir::isAbsolutePath(d))
            return QDir::cleanPath(d);
    return QStringLiteral("/etc/xdg");
}

QString tempFolder()
{
    return QDir::tempPath();
}

} // namespace platform
