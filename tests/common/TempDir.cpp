/*
 * Points HOME and the XDG folders into a temporary folder for as long as a TempHome lives, then
 * puts the old environment back. The constructor records the old values before it overwrites them,
 * and the destructor replays them before the folder itself goes. A separate helper writes test
 * files.
 */
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char* const kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_CONFIG_DIRS"};
}

TempHome::TempHome()
{
    for (const char* name : kVars) {
        // A variable set to nothing must come back empty, not vanish, hence two lists.
        if (qEnvironmentVariableIsSet(name))
            saved_.emplace_back(name, qgetenv(name));
        else
            unset_.emplace_back(name);
    }
    const QString root = dir_.path();
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + "/state"));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/etc-xdg"));
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : saved_)
        qputenv(name.constData(), value);
    for (const auto& name : unset_)
        qunsetenv(name.constData());
}

bool writeTestFile(const QString& path, const QByteArray& bytes)
{
    // A failed mkpath is not checked here; the open below then fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}
