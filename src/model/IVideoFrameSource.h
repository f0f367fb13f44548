#pragma once

#include "pimage/CDIB.h"

#include <cstdint>
#include <memory>

class CTDocument;

// Where video elements find the pictures of their thumbnails: the media
// items' own thumbnails and the frames the media module keeps in its frame
// caches.  The media module sits above the model and registers itself.
// Called on the UI thread; nothing here decodes or waits for a decode.
//
// document: the document whose element asks (null: none); library: the
// item belongs to the library (its group mark is not -1), otherwise it is
// one of that document's own.
class IVideoFrameSource {
public:
    virtual ~IVideoFrameSource() = default;

    // The media item's own thumbnail; empty while it has none.
    virtual pimage::CDIBRef GetMediaThumbnail(const CTDocument* document, std::int32_t mediaId, bool library) const = 0;
    // The cached frame of the media at a time in seconds, which becomes the
    // cache's most recently used one; empty when it is not cached.
    virtual pimage::CDIBRef FindCachedFrame(const CTDocument* document, std::int32_t mediaId, bool library,
                                            double seconds) const = 0;
    // Has that frame decoded into the cache in the background.  Once it is
    // there the main window is told the element id (WM_THUMBNAIL_READY) and
    // refreshes the element with RefreshVideoThumbnail.
    virtual void RequestFrame(const CTDocument* document, std::int32_t mediaId, bool library, std::int32_t elementId,
                              double seconds) = 0;
};

// The process's source; none (the default) leaves every element with no
// thumbnail.
void SetVideoFrameSource(std::shared_ptr<IVideoFrameSource> source);
std::shared_ptr<IVideoFrameSource> GetVideoFrameSource();

// The element of a finished frame request takes its frame; true when its
// thumbnail changed and it should be repainted.  Unknown ids and elements
// of other kinds give false.
bool RefreshVideoThumbnail(const CTDocument& document, std::int32_t elementId);
