/*
 * Makes sure the temporary folder exists and turns a failure into a caption and text for the user,
 * an empty caption meaning success.
 */
#include "recorder/TempFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace recorder {

TempFolderMessage TempFolderMessageOf(int error)
{
    if (error <= 0)
        return {};
    if (error == ENOSPC || error == EDQUOT)
        return {QStringLiteral("Warning"),
                QStringLiteral("Your temporary storage folder is either full or unavailable. Please go to Tools | "
                               "Options and select a larger folder.")};
    if (error == ENOENT || error == ENOTDIR)
        return {QStringLiteral("Warning"),
                QStringLiteral("Your temporary storage folder can not be found. Please go to Tools | Options and "
                               "select another folder.")};
    return {QStringLiteral("Error"), QStringLiteral("%1 with error %2: %3")
                                         .arg(QStringLiteral("Failed"))
                                         .arg(error)
                                         .arg(QString::fromLocal8Bit(std::strerror(error)))};
}

TempFolderMessage CheckTempFolder(const QString& folder, const std::function<int(const QString&)>& makeFolder)
{
    // An existing folder passes here without a test of its free space or whether it can be written
    // to.
    if (QFileInfo(folder).isDir())
        return {};
    auto make = makeFolder ? makeFolder : [](const QString& path) {
        // Makes one level only, so a missing parent gives ENOENT and the "can not be found" text.
        // Mode 0700 keeps the folder to the user.
        return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 ? 0 : errno;
    };
    return TempFolderMessageOf(make(folder));
}

} // namespace recorder
