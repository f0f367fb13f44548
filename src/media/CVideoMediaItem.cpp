#include "media/CVideoMediaItem.h"

#include "engine/MediaInfoReader.h"
#include "media/CMediaFrameCacheManager.h"
#include "media/EngineMedia.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "pimage/DIBInterchange.h"
#include "uicontrols/CSkinResources.h"

#include <QImage>
#include <QPainter>

CVideoMediaItem::CVideoMediaItem(const QString& path) : CMediaItem(path)
{
    kind = MediaKind::Video;
}

int CVideoMediaItem::unusable(const KerboVE::KerboVEMediaVideoStream* video)
{
    // A single picture under a video's name is no video; a video that does
    // not say how long it is cannot be placed on the timeline.
    if (!video || video->IsStillPicture())
        return MediaFailure::NoVideo;
    if (video->GetDuration() == KerboVE::kUnknownDuration || !(video->GetDuration() >= 0))
        return MediaFailure::UnknownLength;
    return MediaFailure::None;
}

void CVideoMediaItem::takeStreamDetails(KerboVE::KerboVEMediaInfo& media, KerboVE::KerboVEMediaVideoStream& stream)
{
    const KerboVE::MediaFacts probed = KerboVE::describeMedia(media);
    UpdateFacts([&probed](MediaFacts& f) {
        f.duration = std::max(0.0, probed.videoDuration);
        f.width = probed.width;
        f.height = probed.height;
        f.frameRate = probed.frameRate;
    });
    std::lock_guard<std::mutex> lock(detailsMutex_);
    bitRate_ = stream.GetBitRate();
    codecName_ = QString::fromStdU16String(stream.GetCodecName());
}

bool CVideoMediaItem::CheckFile()
{
    if (!CMediaItem::CheckFile()) {
        SetProcessed(true);
        return false;
    }
    if (GetExtension() == QLatin1String("GIF") && fileSize > kLargeGifBytes) {
        largeGif_.store(true);
        return true;
    }
    int why = MediaFailure::None;
    EngineMediaRef media = OpenEngineMedia(fullPath, false, &why);
    if (!media)
        return Fail(MediaState::Unsupported, why);
    KerboVE::KerboVEMediaVideoStream* video = media->GetVideoStream();
    why = unusable(video);
    if (why != MediaFailure::None)
        return Fail(MediaState::Unsupported, why);
    takeStreamDetails(*media, *video);
    if (KerboVE::KerboVEMediaAudioStream* sound = media->GetAudioStream()) {
        // A probe run again keeps the earlier sound item, which level and
        // waveform jobs may still hold; only its details are refreshed.
        AudioMediaItemPtr audio = GetAudioItem();
        if (!audio)
            audio = std::make_shared<CAudioMediaItem>(fullPath);
        audio->id = id;
        audio->SetLibrary(GetLibraryGroup(), contentId);
        audio->fileSize = fileSize;
        audio->modificationTime = modificationTime;
        audio->TakeStreamDetails(*media, *sound);
        {
            std::lock_guard<std::mutex> lock(detailsMutex_);
            if (!audioItem_) {
                audioItem_ = audio;
                SetAudio(audio);
            }
        }
        UpdateFacts([](MediaFacts& f) { f.hasAudio = true; });
    }
    return true;
}

bool CVideoMediaItem::Decode(bool probeFirst)
{
    // The probe first, or the mark of a decode in progress.
    if (!CMediaItem::Decode(probeFirst))
        return false;
    int why = MediaFailure::None;
    EngineMediaRef media = OpenEngineMedia(fullPath, true, &why);
    if (!media)
        return Fail(VanishedOrUnsupported(), why);
    KerboVE::KerboVEMediaVideoStream* video = media->GetVideoStream();
    why = unusable(video);
    if (why != MediaFailure::None)
        return Fail(MediaState::Unsupported, why);
    // It opened but not one picture decodes.
    const KerboVE::KerboVEVideoFrame* frame = video->GetFirstFrame();
    if (!frame)
        return Fail(MediaState::Unsupported, MediaFailure::Damaged);
    if (probeFirst || IsLargeGif())
        takeStreamDetails(*media, *video);

    const QSize box = MediaServices::ThumbnailBox();
    pimage::CDIBRef thumbnail = MediaPictures::FitIntoBox(MediaPictures::FromVideoFrame(*frame), box);
    if (thumbnail.IsEmpty())
        return Fail(MediaState::Unsupported);

    // Files of current muxers keep the turn as the stream's display matrix
    // rather than as a "rotate" tag; the tag wins where there is one.
    char16_t buffer[256] = {};
    KerboVE::IKerboVideoEngine* engine = MediaServices::ProbeEngine();
    const bool tagged = engine && engine->GetMetadata(fullPath.toStdU16String(), u"rotate", buffer, 255);
    if (tagged || video->GetRotation() != 0) {
        bool ok = false;
        const int angle = tagged ? QString::fromUtf16(buffer).trimmed().toInt(&ok) : video->GetRotation();
        const int turn = tagged && !ok ? 0 : angle;
        pimage::CDIBRef turned = MediaPictures::FitIntoBox(MediaPictures::RotateClockwise(thumbnail, turn), box);
        if (!turned.IsEmpty())
            thumbnail = turned;
        UpdateFacts([turn](MediaFacts& f) { f.rotation = turn; });
    }
    {
        std::lock_guard<std::mutex> lock(detailsMutex_);
        if (GetLibraryGroup() != -1 && !presetThumbnail_.IsEmpty())
            thumbnail = presetThumbnail_;
    }
    SetThumbnail(thumbnail);
    if (MediaFrameCachePtr cache = GetFrameCache())
        cache->Put(MakeMediaFrameKey(id, 0.0), thumbnail);
    if (AudioMediaItemPtr audio = GetAudioItem()) {
        audio->SetState(MediaState::Decoded);
        audio->SetProcessed(true);
    }
    SetState(MediaState::Decoded);
    SetProcessed(true);
    return true;
}

int CVideoMediaItem::GetThumbnailWidth() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return thumbnail_.IsEmpty() ? 0 : thumbnail_->GetWidth();
}

int CVideoMediaItem::GetThumbnailHeight() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return thumbnail_.IsEmpty() ? 0 : thumbnail_->GetHeight();
}

AudioMediaItemPtr CVideoMediaItem::GetAudioItem() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return audioItem_;
}

void CVideoMediaItem::SetPresetThumbnail(const pimage::CDIBRef& picture)
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    presetThumbnail_ = picture;
}

int CVideoMediaItem::GetBitRate() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return bitRate_;
}

QString CVideoMediaItem::GetCodecName() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return codecName_;
}

int CVideoMediaItem::GetRotation() const
{
    return Facts()->rotation;
}

const SkinPicture* CVideoMediaItem::KindIcon() const
{
    return CSkinResources::ThumbnailVideo();
}

void CVideoMediaItem::PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const
{
    // The first frame is copied as it is, its alpha byte not taken for
    // transparency.
    QImage frame = pimage::QImageFromDIB(GetThumbnail());
    if (frame.isNull())
        return;
    frame = frame.convertToFormat(QImage::Format_RGB32).mirrored(false, true);
    const QRect r = ThumbnailTarget(offset, dragLayout);
    const int left = frame.width() < r.width() ? r.left() + (r.width() - frame.width()) / 2 : r.left();
    const int top = frame.height() < r.height() ? r.top() + (r.height() - frame.height()) / 2 : r.top();
    painter.drawImage(QPoint(left, top), frame);
}
