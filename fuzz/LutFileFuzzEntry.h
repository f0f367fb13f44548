#pragma once

#include "pimage/CLUTFileReader.h"

#include <QFile>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

// One input of the colour-table reader: the first byte picks the kind
// (odd: ".3dl", even: ".cube"), the rest is the file.  Returns false only
// when a read breaks the reader's own promises: a refused file leaves the
// table empty, an accepted one holds 3 x n^3 finite values for a grid the
// reader allows.
inline bool FuzzLutFileOnce(const std::uint8_t* data, std::size_t size, const QString& folder)
{
    if (size == 0)
        return true;
    const QString path = folder + ((data[0] & 1) ? QStringLiteral("/input.3dl") : QStringLiteral("/input.cube"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    pimage::LutTable table;
    pimage::LutReadResult result = pimage::LutReadResult::Ok;
    const bool read = pimage::CLUTFileReader::Read(path, table, &result);
    QFile::remove(path);
    if (!read)
        return result != pimage::LutReadResult::Ok && table.data.empty();
    if (result != pimage::LutReadResult::Ok)
        return false;
    const std::uint64_t n0 = table.size[0], n1 = table.size[1], n2 = table.size[2];
    for (const std::uint64_t n : {n0, n1, n2})
        if (n < 2 || n > pimage::CLUTFileReader::kMaxCubeSize)
            return false;
    if (table.data.size() != 3 * n0 * n1 * n2)
        return false;
    for (const float v : table.data)
        if (!std::isfinite(v))
            return false;
    return true;
}
