/*
 * Answers requests for thumbnails and video frames by choosing a media bin manager and passing the
 * work on to it. Lookups only read what the manager already holds and return a default CDIBRef
 * when there is nothing. A frame request just queues work and returns nothing, so its result has
 * to be picked up by a later lookup. The class itself keeps no state between calls.
 */
#include "media/MediaFrameSource.h"

#include "media/CMediaBinManager.h"
#include "media/MediaServices.h"
#include "model/CTDocument.h"
#include "model/IVideoFrameSource.h"

namespace {

class BinFrameSource : public IVideoFrameSource {
public:
    pimage::CDIBRef GetMediaThumbnail(const CTDocument* document, std::int32_t mediaId, bool library) const override
    {
        MediaBinManagerPtr manager = managerFor(document, library);
        MediaItemPtr item = manager ? manager->FindItemById(mediaId) : nullptr;
        return item ? item->GetThumbnail() : pimage::CDIBRef();
    }

    pimage::CDIBRef FindCachedFrame(const CTDocument* document, std::int32_t mediaId, bool library,
                                    double seconds) const override
    {
        MediaBinManagerPtr manager = managerFor(document, library);
        pimage::CDIBRef frame;
        QSize size;
        // A negative id makes the invalid key, which finds nothing, so frame stays as constructed.
        if (manager && manager->FrameCache())
            manager->FrameCache()->Get(MakeMediaFrameKey(mediaId, seconds), &frame, &size, true);
        return frame;
    }

    void RequestFrame(const CTDocument* document, std::int32_t mediaId, bool library, std::int32_t elementId,
                      double seconds) override
    {
        MediaBinManagerPtr manager = managerFor(document, library);
        // Without a manager the request is dropped silently; the caller gets no sign of it.
        if (!manager)
            return;
        const QSize box = MediaServices::ThumbnailBox();
        manager->FrameRequests().Enqueue(MediaFrameRequest{mediaId, elementId, seconds, box.width(), box.height()});
    }

private:
    // The asking document's own manager: a second document open beside
    // the application's (a preview, a load in progress) has media ids of
    // its own.
    static MediaBinManagerPtr managerFor(const CTDocument* document, bool library)
    {
        if (library)
            return CMediaBinManager::Library();
        // The cast yields null when the document's media manager is of another type, and callers
        // treat that like having no document.
        return document ? std::dynamic_pointer_cast<CMediaBinManager>(document->GetMediaManager()) : nullptr;
    }
};

} // namespace

std::shared_ptr<IVideoFrameSource> MakeMediaFrameSource()
{
    return std::make_shared<BinFrameSource>();
}

void RegisterMediaFrameSource()
{
    SetVideoFrameSource(MakeMediaFrameSource());
}
