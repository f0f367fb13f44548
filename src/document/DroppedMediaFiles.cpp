/*
 * Turns a drag into a list of media file paths, then hands such a list to one of two callbacks
 * supplied by the caller, for the timeline or for the media bin.
 */
#include "document/DroppedMediaFiles.h"

#include "model/CMediaInfo.h"
#include "model/CTDocument.h"

#include <QMimeData>
#include <QUrl>

namespace DroppedMediaFiles {

bool CollectDroppedMediaFiles(const QMimeData* data, QStringList& list)
{
    // The list may already hold paths from before, so a drag without URLs answers for those.
    if (!data || !data->hasUrls())
        return !list.isEmpty();
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && CMediaInfoManager::GetMediaKind(path) != MediaKind::Other)
            list.append(path);
    }
    return !list.isEmpty();
}

bool ImportDroppedMediaFiles(const CTDocument* document, const QStringList& files, bool addToTimeline, QPoint dropPoint,
                             const ImportTargets& targets)
{
    if (addToTimeline) {
        if (targets.addAtPoint && !files.isEmpty())
            targets.addAtPoint(files, dropPoint);
        return false;
    }
    const std::shared_ptr<CMediaInfoManager> bin = document ? document->GetMediaManager() : nullptr;
    const std::shared_ptr<CMediaInfoManager> application = CMediaInfoManager::Instance();
    QStringList fresh;
    for (const QString& path : files) {
        const bool known = (bin && bin->FindByPath(path)) || (application && application->FindByPath(path));
        // The second test drops a path repeated within one drop: A, A, B imports A and B. A
        // missing manager simply knows no files.
        if (!known && !fresh.contains(path))
            fresh.append(path);
    }
    if (fresh.isEmpty() || !targets.importToBin)
        return false;
    return targets.importToBin(fresh);
}

} // namespace DroppedMediaFiles
