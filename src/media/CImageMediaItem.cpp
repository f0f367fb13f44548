#include "media/CImageMediaItem.h"

#include "core/CMultiLanguage.h"
#include "media/ImageTypeNames.h"
#include "media/MediaImportReport.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "pimage/DIBInterchange.h"
#include "platform/Trace.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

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
    UpdateFacts([w, h](MediaFacts& f) {
        f.duration = kDefaultDuration;
        f.width = w;
        f.height = h;
    });
    std::lock_guard<std::mutex> lock(detailsMutex_);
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
    SetDuration(kDefaultDuration);
    IImage probe(fullPath, 0, MediaServices::PlugIns());
    if (!readPageFacts(probe)) {
        // The probe's own reason where a decoder knew the format.
        const int error = probe.LastError();
        const int failure = error == kDecoderDataDamaged ? MediaFailure::PictureDamaged
                            : error == kDecoderOverLimit ? MediaFailure::PictureOverLimit
                                                         : MediaFailure::PictureUnreadable;
        return Fail(MediaState::Unsupported, pictureFailure(failure));
    }
    return true;
}

int CImageMediaItem::pictureFailure(int otherwise) const
{
    // A file that crashed its decoder (now, or in an earlier run) is refused
    // by every decoder from then on: the user is told so, not "unreadable".
    CPlugInManager* plugIns = MediaServices::PlugIns();
    return plugIns && plugIns->Quarantine().IsQuarantined(fullPath) ? MediaFailure::PictureQuarantined : otherwise;
}

int CImageMediaItem::decodeFailure() const
{
    switch (image_->LastError()) {
    case kDecoderDataDamaged: return pictureFailure(MediaFailure::PictureDamaged);
    case kDecoderOutOfMemory: return pictureFailure(MediaFailure::PictureTooLarge);
    case kDecoderUnsupportedFeature: return pictureFailure(MediaFailure::PictureFeature);
    case kDecoderOverLimit: return pictureFailure(MediaFailure::PictureOverLimit);
    default: return pictureFailure(MediaFailure::PictureUnreadable);
    }
}

bool CImageMediaItem::Decode(bool probeFirst)
{
    // The probe first, or the mark of a decode in progress.
    if (!CMediaItem::Decode(probeFirst))
        return false;
    // Decoded no larger than the thumbnail needs: a decoder with a reduced
    // decode of its own does a fraction of the work, the others' rows are
    // reduced as they arrive.  The facts stay the file's own.
    DecodeRequest request;
    const QSize box = MediaServices::ThumbnailBox();
    request.maxWidth = box.width();
    request.maxHeight = box.height();
    pimage::CDIBRef picture;
    if (!DecodeImageToDib(image_, &picture, request) || picture.IsEmpty())
        return thumbnailFailed(decodeFailure());
    pimage::CDIBRef thumbnail = MediaPictures::FitIntoBox(picture, box);
    if (thumbnail.IsEmpty())
        return thumbnailFailed(MediaFailure::PictureUnreadable);
    if (probeFirst)
        readPageFacts(*image_);
    SetThumbnail(thumbnail);
    SetState(MediaState::Decoded);
    SetProcessed(true);
    if (image_->HasPageData(-1))
        image_->ReleaseDecodedData(false);
    return true;
}

bool CImageMediaItem::thumbnailFailed(int failure)
{
    // The decode runs after the probe said the file was fine: the file went
    // away or its pixels do not read.  An import refuses the file with the
    // reason; a project's item (its load probes only) shows the missing or
    // invalid picture, the reason in its tooltip, and the log keeps it.
    const int state = VanishedOrUnsupported();
    Fail(state, failure);
    platform::traceWarning(QStringLiteral("media bin: no thumbnail of %1: %2 (decoder error %3)")
                               .arg(fullPath, MediaFailureText(GetFailure()))
                               .arg(image_->LastError()));
    return false;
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

const SkinPicture* CImageMediaItem::KindIcon() const
{
    return CSkinResources::ThumbnailImage();
}

void CImageMediaItem::PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const
{
    const pimage::CDIBRef thumbnail = GetThumbnail();
    if (thumbnail.IsEmpty())
        return;
    const int w = thumbnail->GetWidth(), h = thumbnail->GetHeight();
    const QRect r = ThumbnailTarget(offset, dragLayout);
    const platform::COLORREF back = CColorScheme::MediaItemBack();
    pimage::DrawDIB(thumbnail, painter, QRect(r.left() + (r.width() - w) / 2, r.top() + (r.height() - h) / 2, w, h),
                    false, &back);
}
