#pragma once
// What the benches that run the real editor share: an editor of their own,
// with private folders, so that a user's settings and recent files neither
// change its figures nor are changed by it.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace bench {

// The environment of an editor whose home, settings, data, cache, state and
// runtime folders are made afresh under `work` (what was there is removed);
// no sound device, its trace on.  The caller picks the display.
inline QProcessEnvironment privateEditorEnvironment(const QString& work)
{
    QDir(work).removeRecursively();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                               "XDG_RUNTIME_DIR"}) {
        const QString dir = work + QLatin1Char('/') + QString::fromLatin1(folder).toLower();
        QDir().mkpath(dir);
        env.insert(QString::fromLatin1(folder), dir);
    }
    QFile::setPermissions(work + QStringLiteral("/xdg_runtime_dir"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("VELMORA_TRACE"), QStringLiteral("1"));
    return env;
}

} // namespace bench
