#pragma once

#include <memory>

class IVideoFrameSource;

// The timeline's thumbnails over the media bin managers: the asking
// document's manager for its own media, the library manager for library
// items; frames come from the manager's frame cache and are asked of its
// frame-request worker.
std::shared_ptr<IVideoFrameSource> MakeMediaFrameSource();
// Makes the process's video frame source; the application calls it once at
// start-up.
void RegisterMediaFrameSource();
