#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace platform {

// One file to pack, under the name it gets inside the archive.
struct ZipEntrySource {
    QString filePath;
    QString entryName;
    bool compress = true; // false keeps already compressed media as it is
};

// How much an archive may unpack: its entries are counted and their sizes
// added up before anything is written, and no entry yields more bytes than
// it declared.
struct ZipLimits {
    int maxEntries = 100000;
    std::uint64_t maxTotalBytes = std::uint64_t(256) << 30;
};

// An entry name that stays inside the folder it is unpacked into: one path
// component, not "." or "..", not beginning with ':' (the toolkit's mark of
// its resources), no separators or control characters, at most a file
// name's length in UTF-8.
bool isSafeZipEntryName(const QString& name);
// An entry path of an archive to unpack: one safe name, or safe names
// joined by '/' (a sub-folder, as archivers write a zipped folder); a
// trailing '/' marks a folder entry.  No leading '/', no empty, "." or ".."
// component, so nothing it names lies outside the folder.
bool isSafeZipEntryPath(const QString& path);

// Where the archive's 32-bit fields end: a size or offset from narrowLimit
// up, or an entry count from narrowCount up, is written in the 64-bit
// records.  Only tests lower them, to reach those records with small files.
struct ZipWriteLimits {
    std::uint64_t narrowLimit = 0xffffffffu;
    int narrowCount = 0xffff;
};

// Writes an archive of the files, each under its entry name, through the
// atomic writer: on failure the old archive (if any) stays and *error says
// why.  Entry names must be safe and distinct.
bool writeZipArchive(const QString& zipPath, const std::vector<ZipEntrySource>& entries, QString* error,
                     const ZipWriteLimits& limits = {});

// Why an archive was not unpacked, for the messages that say so.
enum class ZipFailure {
    None,
    CannotOpen,  // the file cannot be read
    Damaged,     // not an archive, or its entries do not read as they declare
    UnsafeName,  // an entry would land outside the folder, or is a link
    TooLarge,    // over the limits given
    NoSpace,     // more than the free space where it is unpacked
    CannotWrite, // the folder cannot be written
};

// Unpacks every entry of the archive into the folder, which is made when
// missing, its sub-folders with it.  Every name is checked first: one unsafe or repeated name, or an
// archive over the limits or over the free space of the folder's disk,
// refuses the whole archive and writes nothing.  The entries are unpacked
// beside the folder's files and put in place only when all of them were:
// a failure on the way leaves the folder as it was (and removes it when it
// was made here).  An existing file of an entry's name is replaced; a link
// or a folder in its place is refused rather than written through.
bool extractZipArchive(const QString& zipPath, const QString& folder, QString* error, const ZipLimits& limits = {},
                       ZipFailure* failure = nullptr);

} // namespace platform
