#include "platform/BoundedRead.h"

#include <algorithm>

namespace platform {

QByteArray readAtMost(QIODevice& device, qint64 limit)
{
    QByteArray bytes;
    if (limit < 0)
        return bytes;
    const qint64 wanted = limit + 1;
    // A file says its size, which is then the only block asked for; a pipe
    // or a file that grows is read on in blocks that double.
    qint64 block = 64 * 1024;
    if (!device.isSequential())
        block = std::max<qint64>(device.size() - device.pos() + 1, 1);
    while (bytes.size() < wanted) {
        const qint64 ask = std::min(block, wanted - bytes.size());
        const qsizetype had = bytes.size();
        bytes.resize(had + qsizetype(ask));
        const qint64 got = device.read(bytes.data() + had, ask);
        bytes.resize(had + qsizetype(std::max<qint64>(got, 0)));
        // A file's short read is its end.
        if (got <= 0 || (got < ask && !device.isSequential()))
            break;
        block = std::min<qint64>(block * 2, 64 * 1024 * 1024);
    }
    bytes.squeeze();
    return bytes;
}

} // namespace platform
