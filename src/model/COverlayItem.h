#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

// One overlay of the overlay library: the video an overlay element plays,
// its optional mask video and its length.  Shared by the library and by
// every element that shows it, so an element never outlives its item.
class COverlayItem {
public:
    enum FileState : std::int32_t { FileMissing = 1, FileReady = 5 };

    std::int32_t id = -1;
    std::int32_t blendMode = 0;
    std::int32_t category = 0; // 1..13 built in; a content pack's id above 14
    std::int32_t itemIndex = 0;
    QString captionKey;
    QString defaultCaption;
    QString caption; // the localized name
    QString previewVideo;
    QString thumbnail;
    QString elementVideo;
    QString maskVideo; // empty: no mask
    double previewDuration = 0;
    double elementDuration = 0; // seconds
    // Written by the elements' layout whenever they check the file.
    std::atomic<std::int32_t> fileState{FileReady};
};
using OverlayItemPtr = std::shared_ptr<COverlayItem>;
