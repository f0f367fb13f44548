#pragma once

#include <QString>

#include <cstdint>

namespace platform {

enum class FileCheck {
    Readable,   // a regular file (or a link to one) that opens for reading
    Missing,    // nothing there, a dangling link, or a folder on the way that cannot be searched
    NotAFile,   // a folder, a device, a pipe or a socket
    Unreadable, // a regular file that does not open for reading
    Regular,    // a regular file (or a link to one), not opened: LookAtFile's answer
};

// What a check of a file found beside its answer; the size and the time
// are those of the file a link leads to.
struct FileFacts {
    bool link = false; // the path's last part is a symbolic link
    std::uint64_t size = 0;
    std::int64_t modifiedMs = 0; // milliseconds since 1970 (UTC)
};

// Whether `path` names a regular file this process can read, in three
// system calls (two more for a link): a media bin checks every file it
// imports, and a check through QFileInfo and QFile took seven, one of them
// under Qt's time-zone lock for the local modification time. The file is
// not kept open.
FileCheck CheckReadableFile(const QString& path, FileFacts* facts);

// The same look without the open, for a caller that opens the file itself
// straight after (a probe's demuxer): a second open of every imported clip
// cost it two system calls more than the probe made. Regular for a regular
// file, with the facts; the other answers as above. Where the caller's own
// open then fails, CheckReadableFile tells a file that does not read from
// one whose content failed that open.
FileCheck LookAtFile(const QString& path, FileFacts* facts);

} // namespace platform
