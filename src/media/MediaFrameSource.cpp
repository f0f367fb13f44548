#include "media/MediaFrameSource.h"

#include "media/CMediaBinManager.h"
#include "media/MediaServices.h"
#include "model/CTDocument.h"
#include "model/IVideoFrameSource.h"

namespace {

class BinFrameSource : public IVideoFrameSource {
public:
    pimage::CDIBRef GetMediaThumbnail(std::int32_t mediaId, bool library) const override
    {
        MediaBinManagerPtr manager = managerFor(library);
        MediaItemPtr item = manager ? manager->FindItemById(mediaId) : nullptr;
        return item ? item->GetThumbnail() : pimage::CDIBRef();
    }

    pimage::CDIBRef FindCachedFrame(std::int32_t mediaId, bool library, double seconds) const override
    {
        MediaBinManagerPtr manager = managerFor(library);
        pimage::CDIBRef frame;
        QSize size;
        if (manager && manager->FrameCache())
            manager->FrameCache()->Get(MakeMediaFrameKey(mediaId, seconds), &frame, &size, true);
        return frame;
    }

    void RequestFrame(std::int32_t mediaId, bool library, std::int32_t elementId, double seconds) override
    {
        MediaBinManagerPtr manager = managerFor(library);
        if (!manager)
            return;
        const QSize box = MediaServices::ThumbnailBox();
        manager->FrameRequests().Enqueue(MediaFrameRequest{mediaId, elementId, seconds, box.width(), box.height()});
    }

private:
    static MediaBinManagerPtr managerFor(bool library)
    {
        if (library)
            return CMediaBinManager::Library();
        std::shared_ptr<CTDocument> document = CTDocument::GetAppDocument();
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
