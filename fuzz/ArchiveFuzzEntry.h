#pragma once

#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>

// One input of the archive road that zipped projects and content packs
// take: the bytes as a zip file unpacked into an empty folder under small
// limits.  Returns false only when the unpacking breaks its promises: a
// refused archive leaves nothing behind; an accepted one leaves plain files
// with safe names directly in the folder, within the limits; and nothing
// is written beside the folder, nor into the working folder (which is the
// work folder while it unpacks).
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
    const QFileInfoList left =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool kept = true;
    if (!unpacked) {
        kept = left.isEmpty() && !error.isEmpty();
    } else {
        qint64 total = 0;
        for (const QFileInfo& entry : left) {
            if (!entry.isFile() || entry.isSymLink() || !platform::isSafeZipEntryName(entry.fileName()))
                kept = false;
            total += entry.size();
        }
        if (left.size() > limits.maxEntries || std::uint64_t(total) > limits.maxTotalBytes)
            kept = false;
    }
    QDir(folder).removeRecursively();
    if (!QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        kept = false;
    return kept;
}
