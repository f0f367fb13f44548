#pragma once

#include "media/MediaFrameKey.h"
#include "pimage/CDIB.h"

#include <QSize>

class CMediaFrameCacheManager;

// A media item's frame decoded without going through the cache (the
// transitions' neighbour frames while producing): a video at the asked
// size, turned as its media is, in the compositor's pixel format; a still
// picture read from its file and fitted to the size.  Non-zero when the
// out image holds a picture; its size is written back.
int DecodeMediaFrame(CMediaFrameCacheManager& frames, const MediaFrameKey& key, pimage::CDIBRef* out, QSize* size);
