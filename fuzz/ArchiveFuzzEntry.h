#pragma once

#include "platform/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>

// Whether an unpacking into the folder (made in the work folder, which
// holds nothing else) kept its promises: a refused archive leaves nothing
// behind and says why; an accepted one leaves plain files and folders, no
// links, each under a safe path inside the folder (a zipped folder unpacks
// into its sub-folders), within the limits; and nothing is written beside
// the folder.  Removes the folder.
inline bool ArchiveUnpackingKept(bool unpacked, const QString& error, const QString& folder, const QString& work,
                                 const platform::ZipLimits& limits)
{
    bool kept = true;
    int files = 0;
    std::uint64_t total = 0;
    const QDir top(folder);
    // Links are listed, never followed: one is a fault wherever it points.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    bool any = false;
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        any = true;
        if (entry.isSymLink() || !(entry.isFile() || entry.isDir()) ||
            !platform::isSafeZipEntryPath(top.relativeFilePath(entry.filePath())))
            kept = false;
        if (entry.isFile() && !entry.isSymLink()) {
            ++files;
            total += std::uint64_t(entry.size());
        }
    }
    if (!unpacked)
        kept = kept && !any && !error.isEmpty();
    else if (files > limits.maxEntries || total > limits.maxTotalBytes)
        kept = false;
    QDir(folder).removeRecursively();
    if (!QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        kept = false;
    return kept;
}

// One input of the archive road that zipped projects and content packs
// take: the bytes as a zip file unpacked into an empty folder under small
// limits, with the working folder set to the work folder while it unpacks
// (so that a name taken as relative to it shows as written beside the
// folder).  Returns false only when the unpacking breaks its promises
// (ArchiveUnpackingKept).
inline bool FuzzArchiveOnce(const std::uint8_t* data, std::size_t size, const QString& work)
{
    const QString zipPath = work + QStringLiteral("/input.zip");
    const QString folder = work + QStringLiteral("/out");
    QDir(folder).removeRecursively();
    {
        QFile file(zipPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    platform::ZipLimits limits;
    limits.maxEntries = 64;
    limits.maxTotalBytes = 1 << 20;
    QString error;
    const QString working = QDir::currentPath();
    QDir::setCurrent(work);
    const bool unpacked = platform::extractZipArchive(zipPath, folder, &error, limits);
    QDir::setCurrent(working);
    QFile::remove(zipPath);
    return ArchiveUnpackingKept(unpacked, error, folder, work, limits);
}
