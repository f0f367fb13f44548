/*
 * Keeps the process's one registered frame source behind a mutex, and refreshes the video element
 * whose id comes back with a finished frame.
 */
#include "model/IVideoFrameSource.h"

#include "model/CTDocument.h"
#include "model/elements/CTVideo.h"

#include <mutex>

namespace {

std::mutex sourceMutex; // guards theSource
std::shared_ptr<IVideoFrameSource> theSource;

} // namespace

void SetVideoFrameSource(std::shared_ptr<IVideoFrameSource> source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    theSource = std::move(source);
}

std::shared_ptr<IVideoFrameSource> GetVideoFrameSource()
{
    // The caller gets its own shared reference, so its source outlives a later replacement.
    std::lock_guard<std::mutex> lock(sourceMutex);
    return theSource;
}

bool RefreshVideoThumbnail(const CTDocument& document, std::int32_t elementId)
{
    auto video = std::dynamic_pointer_cast<CTVideo>(document.FindById(elementId));
    return video && video->UpdateThumbnail();
}
