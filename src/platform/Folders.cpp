/*
 * Works out where the user's, the system's and the program's folders are, without creating them.
 * The four per-user XDG folders go through fromEnvOr, which falls back to a place below
 * homeFolder. Documents and temporary folders are left to Qt.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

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
    // applicationDirPath needs an application object, so before one exists the kernel's link to
    // the running executable is read.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // Without HOME (a service, a su without -l) the account's own folder,
    // not the file-system root that the fallback of the toolkit gives.
    std::vector<char> buffer(16384);
    // The strings of entry point into buffer, so pw_dir is converted before the buffer goes away.
    // A failed lookup, a relative folder or "/" leads to the temporary folder.
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/' && QDir::cleanPath(QFile::decodeName(found->pw_dir)) != QLatin1String("/"))
        return QDir::cleanPath(QFile::decodeName(found->pw_dir));
    return QDir::tempPath();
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
    // With ":etc:/opt/xdg:/etc/xdg" the empty and relative entries are passed over and the result
    // is /opt/xdg.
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
