/*
 * Has the cache manager decode a frame and reports whether a picture came back.
 */
#include "media/DecodeMediaFrame.h"

#include "media/CMediaFrameCacheManager.h"

int DecodeMediaFrame(CMediaFrameCacheManager& frames, const MediaFrameKey& key, pimage::CDIBRef* out, QSize* size)
{
    if (!out)
        return 0;
    frames.DecodeFrame(key, out, size);
    return out->IsEmpty() ? 0 : 1;
}
