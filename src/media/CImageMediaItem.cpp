#include "media/CImageMediaItem.h"

#include "core/CMultiLanguage.h"
#include "media/ImageTypeNames.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "plugins/ImageLoading.h"

CImageMediaItem::CImageMediaItem(const QString& path)
    : CMediaItem(path), image_(std::make_shared<IImage>(path, 0, MediaServices::PlugIns()))
{
    kind = MediaKind::Image;
}

QString CImageMediaItem::GetTypeName() const
{
    return GetExtension();
}

bool CImageMediaItem::readPageFacts(IImage& image)
{
    const int w = image.GetPageWidth(-1), h = image.GetPageHeight(-1), depth = image.GetPageBitDepth(-1);
    if (w <= 0 || h <= 0)
        return false;
    const QString type = GetImageFormatName(ImageFormatCodeFromTypeName(GetTypeName())) + u' '
        + LoadLangString(QStringLiteral("MediaInfo"), QStringLiteral("IDS_MEDIA_INFO_IMAGE"), QStringLiteral("Image"));
    std::lock_guard<std::mutex> lock(detailsMutex_);
    duration = kDefaultDuration;
    width = w;
    height = h;
    bitDepth_ = depth;
    typeText_ = type;
    return true;
}

bool CImageMediaItem::CheckFile()
{
    if (!CMediaItem::CheckFile()) {
        SetProcessed(true);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(detailsMutex_);
        duration = kDefaultDuration;
    }
    IImage probe(fullPath, 0, MediaServices::PlugIns());
    if (!readPageFacts(probe))
        return Fail(MediaItemState::Unsupported);
    return true;
}

bool CImageMediaItem::Decode(bool probeFirst)
{
    // The probe first, or the mark of a decode in progress.
    if (!CMediaItem::Decode(probeFirst))
        return false;
    pimage::CDIBRef picture;
    if (!DecodeImageToDib(image_, &picture) || picture.IsEmpty())
        return Fail(VanishedOrUnsupported());
    pimage::CDIBRef thumbnail = MediaPictures::FitIntoBox(picture, MediaServices::ThumbnailBox());
    if (thumbnail.IsEmpty())
        return Fail(VanishedOrUnsupported());
    if (probeFirst)
        readPageFacts(*image_);
    SetThumbnail(thumbnail);
    SetState(MediaItemState::Decoded);
    SetProcessed(true);
    if (image_->HasPageData(-1))
        image_->ReleaseDecodedData(false);
    return true;
}

int CImageMediaItem::GetThumbnailWidth() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return thumbnail_.IsEmpty() ? 0 : thumbnail_->GetWidth();
}

int CImageMediaItem::GetThumbnailHeight() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return thumbnail_.IsEmpty() ? 0 : thumbnail_->GetHeight();
}

QString CImageMediaItem::GetTypeText() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return typeText_;
}

int CImageMediaItem::GetBitDepth() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return bitDepth_;
}
