#include "app/ProjectPaths.h"

namespace ProjectPaths {

QString FileExtension(const QString& path)
{
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool IsProjectFilePath(const QString& path)
{
    if (!path.contains(u'/') || FileNameOf(path).isEmpty())
        return false;
    const QString ext = FileExtension(path);
    return ext == QLatin1String(kProjectExtension) || ext == QLatin1String(kOlderProjectExtension)
        || ext == QLatin1String(kOldestProjectExtension);
}

} // namespace ProjectPaths

QString EnsureProjectExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot >= 0 && path.mid(dot).toLower() == QLatin1String(ProjectPaths::kProjectExtension))
        return path;
    return path + QLatin1String(ProjectPaths::kProjectExtension);
}
