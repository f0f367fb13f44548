#pragma once

#include <QByteArray>
#include <QIODevice>

namespace platform {

// Up to `limit` + 1 bytes of `device` from where it stands, so that a caller
// sees a file over its bound as longer than `limit`.  QIODevice::read(n)
// allocates all n bytes before it reads: a reader that asks for its bound
// (hundreds of megabytes for a project) takes that much address space for a
// file of a few kilobytes, and fails outright where overcommit is strict.
// This one grows with what the device gives.  A read error keeps what came
// before it; the caller checks the device's error.
QByteArray readAtMost(QIODevice& device, qint64 limit);

} // namespace platform
