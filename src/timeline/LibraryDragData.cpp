/*
 * Packs a library drag's kind and ids into one block, carries it as MIME data and unpacks it on a
 * drop. On the way back FromDropEvent checks the origin, FromMime the type and Decode the block,
 * and a refusal at any stage gives nullopt. Decode leaves the id values unchecked, so a receiver
 * tests them against its own list with IdsIndexInto or IdsWithin.
 */
#include "timeline/LibraryDragData.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtEndian>

namespace LibraryDrag {
namespace {

int32_t ReadInt(const QByteArray& block, qsizetype offset)
{
    return qFromLittleEndian<qint32>(block.constData() + offset);
}

} // namespace

bool Payload::IdsIndexInto(int listSize) const
{
    // An empty list makes high -1, which IdsWithin refuses.
    return IdsWithin(0, listSize - 1);
}

bool Payload::IdsWithin(int low, int high) const
{
    // A true answer also promises at least one id.
    if (ids.empty() || high < low)
        return false;
    for (int id : ids)
        if (id < low || id > high)
            return false;
    return true;
}

LibraryMimeData::LibraryMimeData(int kind, const std::vector<int>& ids)
{
    setData(QString::fromLatin1(kMimeType), Encode(kind, ids));
}

QByteArray Encode(int kind, const std::vector<int>& ids)
{
    // Three ids take 8 + 4 * 3 = 20 bytes.
    QByteArray block(qsizetype(8 + 4 * ids.size()), '\0');
    qToLittleEndian<qint32>(kind, block.data());
    qToLittleEndian<qint32>(qint32(ids.size()), block.data() + 4);
    for (size_t i = 0; i < ids.size(); ++i)
        qToLittleEndian<qint32>(ids[i], block.data() + 8 + 4 * i);
    return block;
}

std::optional<Payload> Decode(const QByteArray& block)
{
    if (block.size() < 8)
        return std::nullopt;
    const int32_t kind = ReadInt(block, 0);
    const int32_t count = ReadInt(block, 4);
    if (kind < MediaTiles || kind > TextStyle || count < 1 || count > kMaxCount)
        return std::nullopt;
    // Two ids need 16 bytes; bytes past that are ignored. The count is already capped here, so the
    // reserve below stays small.
    if (block.size() < 8 + 4 * qsizetype(count))
        return std::nullopt;
    Payload payload;
    payload.kind = kind;
    payload.ids.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        payload.ids.push_back(ReadInt(block, 8 + 4 * qsizetype(i)));
    return payload;
}

std::optional<Payload> FromMime(const QMimeData* data)
{
    const QString type = QString::fromLatin1(kMimeType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    return Decode(data->data(type));
}

std::optional<Payload> FromDropEvent(const QDropEvent* event)
{
    if (!event)
        return std::nullopt;
    // Qt gives no source widget for a drag from another process.
    if (!event->source() && !dynamic_cast<const LibraryMimeData*>(event->mimeData()))
        return std::nullopt;
    return FromMime(event->mimeData());
}

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // A file URL naming another host is not a local file.
        if (!url.isLocalFile() || !url.host().isEmpty())
            continue;
        const QString path = url.toLocalFile();
        // Repeated paths are dropped, and the first keeps its place.
        if (!path.isEmpty() && !files.contains(path, Qt::CaseSensitive))
            files.push_back(path);
    }
    return files;
}

} // namespace LibraryDrag
