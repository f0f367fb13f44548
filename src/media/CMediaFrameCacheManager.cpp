/*
 * Keeps decoded frames in a list ordered by use, with a map from key to list position, and evicts
 * from the old end when the frame count or a byte budget is exceeded. A miss in Get goes through
 * CacheFrame to DecodeFrame, which resolves the media id with the look-up function and picks the
 * engine or the image loader, and Put then stores the result. The map, list and byte count change
 * together under one mutex, and the shared budget is charged along with them. The look-up function
 * has its own mutex, and neither is held while decoding.
 */
#include "media/CMediaFrameCacheManager.h"

#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/MemoryBudget.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "model/CMediaInfo.h"
#include "plugins/ImageLoading.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

using pimage::CDIBRef;

MediaFrameKey MakeMediaFrameKey(std::int32_t mediaId, double seconds)
{
    if (mediaId < 0)
        return MediaFrameKey();
    // Written as a negated test so that NaN becomes 0 too, along with negative times.
    if (!(seconds > 0))
        seconds = 0;
    // About 29,000 years in 100 ns units; beyond that no media exists.
    const double units = std::min(seconds * 10000000.0, 9.0e18);
    // The cast drops any fraction of a unit: 1.5 s gives 15,000,000. The cap above keeps infinity
    // and huge times within the 64-bit range.
    return MediaFrameKey{mediaId, std::int64_t(units)};
}

std::uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 when it cannot tell; 1 GiB is assumed then.
    if (pages <= 0 || pageSize <= 0)
        return std::uint64_t(1) << 30;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

void LookUpMediaInBin(CMediaFrameCacheManager& cache, std::function<std::shared_ptr<CMediaBinManager>()> bin)
{
    cache.SetMediaLookup([bin = std::move(bin)](std::int32_t id, MediaFrameSource* source) {
        // The bin is asked for at each look-up, so a replaced bin is followed without setting the
        // look-up again. The shared pointer keeps the manager alive until the look-up ends.
        const std::shared_ptr<CMediaBinManager> manager = bin ? bin() : nullptr;
        const MediaItemPtr item = manager ? manager->FindItemById(id) : nullptr;
        if (!item)
            return false;
        source->path = item->fullPath;
        source->kind = item->kind;
        const auto* video = dynamic_cast<const CVideoMediaItem*>(item.get());
        source->rotation = video ? video->GetRotation() : 0;
        return true;
    });
}

MediaFrameCachePtr MakeMediaFrameCache()
{
    KerboVE::IKerboVideoEngine* engine = MediaServices::FrameEngine();
    return MakeMediaFrameCache(PhysicalMemoryBytes(), engine ? engine->GetPictureMemory() : nullptr);
}

MediaFrameCachePtr MakeMediaFrameCache(std::uint64_t physicalBytes, std::shared_ptr<KerboVE::MemoryBudget> shared)
{
    // A shared budget's limit takes precedence, and physicalBytes is then unused. The budget also
    // picks the starting frame capacity: 60,000,000 bytes fall in the second step and give 50821.
    // SetFrameSize later replaces that capacity.
    const double budget = double(shared ? shared->limit() : KerboVE::pictureMemoryLimit(physicalBytes));
    int buckets = 143719;
    if (budget < 50000000.0)
        buckets = 35933;
    else if (budget < 65000000.0)
        buckets = 50821;
    else if (budget < 90000000.0)
        buckets = 71861;
    return std::make_shared<CMediaFrameCacheManager>(budget, buckets, std::move(shared));
}

CMediaFrameCacheManager::CMediaFrameCacheManager(double budgetBytes, int initialCapacity,
                                                 std::shared_ptr<KerboVE::MemoryBudget> shared)
    : budget_(budgetBytes), shared_(std::move(shared)), capacity_(std::max(1, initialCapacity))
{
    map_.reserve(std::size_t(std::min(capacity_, 143719)));
}

CMediaFrameCacheManager::~CMediaFrameCacheManager()
{
    // Gives the bytes back to the shared budget, which other holders may go on using.
    Clear();
}

void CMediaFrameCacheManager::SetMediaLookup(MediaLookup lookup)
{
    std::lock_guard<std::mutex> lock(lookupMutex_);
    lookup_ = std::move(lookup);
}

bool CMediaFrameCacheManager::lookup(std::int32_t mediaId, MediaFrameSource* source) const
{
    // Called through a copy, so that a slow look-up does not hold up SetMediaLookup, and replacing
    // the function does not disturb a call in progress.
    MediaLookup copy;
    {
        std::lock_guard<std::mutex> lock(lookupMutex_);
        copy = lookup_;
    }
    return copy && copy(mediaId, source);
}

double CMediaFrameCacheManager::SetFrameSize(int width, int height)
{
    // Four bytes a pixel: 1920 x 1080 is 8,294,400 bytes, so a budget of 100,000,000 holds 12
    // frames. The result is kept between 1 and 1e9, which also keeps the conversion to int in
    // range.
    const double perFrame = double(std::max(1, width)) * 4.0 * double(std::max(1, height));
    const int capacity = int(std::max(1.0, std::min(budget_ / perFrame, 1.0e9)));
    std::lock_guard<std::mutex> lock(mutex_);
    // Also the size Get decodes at when its caller names none.
    frameSize_ = QSize(width, height);
    while (int(recency_.size()) > capacity)
        evictOldestLocked();
    capacity_ = capacity;
    return perFrame;
}

bool CMediaFrameCacheManager::fitsLocked(std::int64_t more) const
{
    return double(bytes_ + more) <= budget_ && (!shared_ || shared_->used() + more <= shared_->limit());
}

void CMediaFrameCacheManager::evictOldestLocked()
{
    if (recency_.empty())
        return;
    bytes_ -= recency_.front().bytes;
    if (shared_)
        shared_->charge(-recency_.front().bytes);
    // The key is read from the list item, so the map entry goes before the item does.
    map_.erase(recency_.front().key);
    recency_.pop_front();
}

bool CMediaFrameCacheManager::Put(const MediaFrameKey& key, const CDIBRef& image)
{
    if (!key.IsValid() || image.IsEmpty())
        return false;
    const std::int64_t bytes = std::max<std::int64_t>(1, image->GetImageSize());
    // A frame larger than the whole budget would empty the cache for nothing.
    if (double(bytes) > budget_)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Replacing charges only the difference: 100 bytes becoming 140 adds 40, and a smaller image
    // gives bytes back. The splice moves the item without invalidating its iterator, so the map
    // entry stays right.
    if (auto found = map_.find(key); found != map_.end()) {
        bytes_ += bytes - found->second->bytes;
        if (shared_)
            shared_->charge(bytes - found->second->bytes);
        found->second->image = image;
        found->second->bytes = bytes;
        recency_.splice(recency_.end(), recency_, found->second);
        // The frame just replaced is now last, and stopping at one item keeps it from being
        // evicted.
        while (!fitsLocked(0) && recency_.size() > 1)
            evictOldestLocked();
        return true;
    }
    // Ends at an empty list even if other users fill the shared budget; the frame is stored all
    // the same.
    while (!recency_.empty() && (int(recency_.size()) >= capacity_ || !fitsLocked(bytes)))
        evictOldestLocked();
    recency_.push_back(Item{key, image, bytes});
    map_[key] = std::prev(recency_.end());
    bytes_ += bytes;
    if (shared_)
        shared_->charge(bytes);
    return true;
}

// `size` is read as the wanted size on a miss and receives the stored size on a hit. The key
// carries no size, so a frame cached at another size is returned as it is.
bool CMediaFrameCacheManager::Get(const MediaFrameKey& key, CDIBRef* image, QSize* size, bool noDecode)
{
    QSize wanted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = map_.find(key); found != map_.end()) {
            recency_.splice(recency_.end(), recency_, found->second);
            if (image)
                *image = found->second->image;
            if (size)
                *size = found->second->image->GetSize();
            return true;
        }
        wanted = size && !size->isEmpty() ? *size : frameSize_;
    }
    if (!noDecode) {
        const int result = CacheFrame(key, &wanted);
        // Asks again with noDecode set, so the recursion goes one level deep. It can still fail if
        // another thread evicted the frame in between.
        if (result == 1 || result == 2)
            return Get(key, image, size, true);
    }
    if (image)
        image->Reset();
    return false;
}

int CMediaFrameCacheManager::CacheFrame(const MediaFrameKey& key, QSize* size)
{
    {
        // The lock is dropped before decoding, so two threads may decode the same key; the later
        // Put then replaces the earlier image.
        std::lock_guard<std::mutex> lock(mutex_);
        if (map_.count(key))
            return 1;
    }
    CDIBRef image;
    if (!DecodeFrame(key, &image, size) || image.IsEmpty())
        return 0;
    return Put(key, image) ? 2 : 0;
}

// `out` is emptied first and filled only on success, and `size` keeps the wanted box until then.
bool CMediaFrameCacheManager::DecodeFrame(const MediaFrameKey& key, CDIBRef* out, QSize* size)
{
    if (out)
        out->Reset();
    if (!out || !size || !key.IsValid() || size->width() <= 0 || size->height() <= 0)
        return false;
    MediaFrameSource source;
    if (!lookup(key.mediaId, &source) || source.path.isEmpty())
        return false;
    CDIBRef image;
    if (source.kind == MediaKind::Video) {
        KerboVE::IKerboVideoEngine* engine = MediaServices::FrameEngine();
        if (!engine)
            return false;
        std::int32_t w = size->width(), h = size->height();
        auto sample = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
            engine->GetVideoFrame(source.path.toStdU16String(), key.Seconds(), KerboVE::PixelFormat::BGRA32, &w, &h));
        if (!sample)
            return false;
        image = MediaPictures::FromMediaSample(*sample);
        if (image.IsEmpty())
            return false;
        // A frame that matches the box on one side is left alone. For a 320 x 180 box, 320 x 136
        // stays, while 160 x 90 touches neither side and is fitted. If the fitting fails, the
        // unfitted image is used.
        if (w != size->width() && h != size->height()) {
            CDIBRef fitted = MediaPictures::FitIntoBox(image, *size);
            if (!fitted.IsEmpty())
                image = fitted;
        }
        if (source.rotation)
            image = MediaPictures::RotateClockwise(image, source.rotation);
        image = MediaPictures::ToCompositorFormat(image);
    } else if (source.kind == MediaKind::Image) {
        // Decoded no larger than the frame shown needs (see the bin's
        // thumbnails): never a full-size picture for a timeline frame.
        DecodeRequest request;
        request.maxWidth = size->width();
        request.maxHeight = size->height();
        CDIBRef picture;
        if (!LoadImageFile(source.path, &picture, MediaServices::PlugIns(), request))
            return false;
        image = MediaPictures::ToCompositorFormat(MediaPictures::FitIntoBox(picture, *size));
    } else {
        return false;
    }
    if (image.IsEmpty())
        return false;
    *size = image->GetSize();
    *out = image;
    return true;
}

// Compares without decoding. For a size of 320 x 180, a 320 x 136 picture passes, 160 x 90 fails
// because the decode would stretch it, and 400 x 180 fails as too wide. The look-up comes last,
// after the tests that need only the arguments.
bool CMediaFrameCacheManager::DecodesTo(const MediaFrameKey& key, QSize size, const KerboVE::SourceFrame& frame,
                                        QSize picture) const
{
    if (!key.IsValid() || !frame.Holds(key.Seconds()) || size.width() <= 0 || size.height() <= 0)
        return false;
    // The decode fits the frame into the size without enlarging, then
    // stretches it when it touches neither side.
    if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > size.width()
        || picture.height() > size.height() || (picture.width() != size.width() && picture.height() != size.height()))
        return false;
    MediaFrameSource source;
    return lookup(key.mediaId, &source) && source.kind == MediaKind::Video && source.rotation == 0
           && !source.path.isEmpty() && source.path.toStdU16String() == frame.path;
}

void CMediaFrameCacheManager::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    map_.clear();
    recency_.clear();
    // Must come before bytes_ is zeroed, or the shared budget would stay charged for frames that
    // are gone.
    if (shared_)
        shared_->charge(-bytes_);
    bytes_ = 0;
}

int CMediaFrameCacheManager::Capacity() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return capacity_;
}

int CMediaFrameCacheManager::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return int(recency_.size());
}

std::int64_t CMediaFrameCacheManager::BytesUsed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

// Does not count as a use: the frame keeps its place in the eviction order.
bool CMediaFrameCacheManager::Contains(const MediaFrameKey& key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return map_.count(key) != 0;
}
