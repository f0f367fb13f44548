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

#include <utility>

CVideoMediaItem::CVideoMediaItem(const QString& path) : CMediaItem(path)
{
    kind = MediaKind::Video;
}

int CVideoMediaItem::unusable(const KerboVE::KerboVEMediaInfo& media, const KerboVE::KerboVEMediaVideoStream* video)
{
    // A single picture under a video's name is no video; a video that does
    // not say how long it is cannot be placed on the timeline.  Either may
    // be for a fact the probe refused, which then names the reason.
    if (!video || video->IsStillPicture())
        return MediaFailureOfRefusedFacts(media.GetRefusedFacts(), MediaFailure::NoVideo);
    if (video->GetDuration() == KerboVE::kUnknownDuration || !(video->GetDuration() >= 0))
        return MediaFailureOfRefusedFacts(media.GetRefusedFacts(), MediaFailure::UnknownLength);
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
        f.variableFrameRate = probed.variableFrameRate;
        f.rotation = probed.rotation;
    });
    std::lock_guard<std::mutex> lock(detailsMutex_);
    bitRate_ = stream.GetBitRate();
    codecName_ = QString::fromStdU16String(stream.GetCodecName());
}

bool CVideoMediaItem::CheckFile()
{
    // The probe's open says whether the file reads: the check only looks.
    if (!CheckFileFacts(true)) {
        SetProcessed(true);
        return false;
    }
    if (GetExtension() == QLatin1String("GIF") && fileSize > kLargeGifBytes) {
        // Probed later: the whole check, with its open, now.
        if (!CheckReadable())
            return false;
        largeGif_.store(true);
        return true;
    }
    int why = MediaFailure::None;
    // The probe's open decodes the first frame too: the thumbnail made of
    // it waits for the decode, which then opens nothing.
    const QSize box = MediaServices::ThumbnailBox();
    EngineMediaRef media = OpenEngineMedia(fullPath, false, &why, box);
    if (!media)
        // The file itself, or its content? The whole check says.
        return why == MediaFailure::Unreadable && !CheckReadable() ? false : Fail(MediaState::Unsupported, why);
    KerboVE::KerboVEMediaVideoStream* video = media->GetVideoStream();
    why = unusable(*media, video);
    if (why != MediaFailure::None)
        return Fail(MediaState::Unsupported, why);
    {
        // A video of which not even the first frame decodes is no clip:
        // refused now, with the reason, not taken to show as invalid.
        pimage::CDIBRef first = fittedFirstFrame(*video, box);
        if (first.IsEmpty())
            return Fail(MediaState::Unsupported, firstFrameFailure(*video));
        takeStreamDetails(*media, *video);
        std::lock_guard<std::mutex> lock(detailsMutex_);
        probedThumbnail_ = std::move(first);
    }
    KerboVE::KerboVEMediaAudioStream* sound = media->GetAudioStream();
    // Sound of no known rate or channels cannot be played: the picture is
    // still a video.
    if (sound && (sound->GetSampleRate() <= 0 || sound->GetChannels() <= 0))
        sound = nullptr;
    if (sound) {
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
    probed_.store(true);
    return true;
}

int CVideoMediaItem::firstFrameFailure(const KerboVE::KerboVEMediaVideoStream& video)
{
    return video.IsFirstFrameUnsupported() ? MediaFailure::VideoUnsupported : MediaFailure::VideoDamaged;
}

pimage::CDIBRef CVideoMediaItem::fittedFirstFrame(KerboVE::KerboVEMediaVideoStream& video, QSize box)
{
    const KerboVE::KerboVEVideoFrame* frame = video.GetFirstFrame();
    if (!frame)
        return pimage::CDIBRef();
    pimage::CDIBRef picture = MediaPictures::FromVideoFrame(*frame);
    return frame->GetWidth() > box.width() || frame->GetHeight() > box.height()
             ? MediaPictures::FitIntoBox(picture, box)
             : picture;
}

pimage::CDIBRef CVideoMediaItem::takeProbedThumbnail()
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return std::exchange(probedThumbnail_, pimage::CDIBRef());
}

pimage::CDIBRef CVideoMediaItem::firstFrameInBox(QSize box) const
{
    KerboVE::IKerboVideoEngine* engine = MediaServices::ProbeEngine();
    if (!engine)
        return pimage::CDIBRef();
    std::int32_t w = box.width(), h = box.height();
    KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sample = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        engine->GetVideoFrame(fullPath.toStdU16String(), 0.0, KerboVE::PixelFormat::BGRA32, &w, &h));
    // Memory row 0 is the bottom picture row, as in the engine's frames.
    return sample ? MediaPictures::FromFrame(sample->GetData(), sample->GetWidth(), sample->GetHeight(),
                                             sample->GetStride(), sample->GetBitsPerPixel(), true)
                  : pimage::CDIBRef();
}

void CVideoMediaItem::takeThumbnail(pimage::CDIBRef thumbnail, int rotation, QSize box)
{
    if (rotation != 0) {
        pimage::CDIBRef turned = MediaPictures::FitIntoBox(MediaPictures::RotateClockwise(thumbnail, rotation), box);
        if (!turned.IsEmpty())
            thumbnail = turned;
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
}

bool CVideoMediaItem::Decode(bool probeFirst)
{
    // The probe first, or the mark of a decode in progress.
    if (!CMediaItem::Decode(probeFirst))
        return false;
    const QSize box = MediaServices::ThumbnailBox();
    if (!probeFirst && probed_.load() && !IsLargeGif()) {
        // The probe's frame; else one open, the decoder's own, which scales
        // the frame into the box on this thread.
        pimage::CDIBRef thumbnail = takeProbedThumbnail();
        if (thumbnail.IsEmpty())
            thumbnail = firstFrameInBox(box);
        if (thumbnail.IsEmpty())
            return Fail(VanishedOrUnsupported(), MediaFailure::Damaged);
        takeThumbnail(thumbnail, GetRotation(), box);
        return true;
    }
    // A check just run decoded the first frame already; the full probe
    // then only describes the stream.
    pimage::CDIBRef thumbnail = takeProbedThumbnail();
    int why = MediaFailure::None;
    EngineMediaRef media = OpenEngineMedia(fullPath, true, &why, thumbnail.IsEmpty() ? box : QSize());
    if (!media)
        return Fail(VanishedOrUnsupported(), why);
    KerboVE::KerboVEMediaVideoStream* video = media->GetVideoStream();
    why = unusable(*media, video);
    if (why != MediaFailure::None)
        return Fail(MediaState::Unsupported, why);
    if (thumbnail.IsEmpty())
        thumbnail = fittedFirstFrame(*video, box);
    // It opened but not one picture decodes.
    if (thumbnail.IsEmpty())
        return Fail(MediaState::Unsupported, firstFrameFailure(*video));
    if (probeFirst || IsLargeGif())
        takeStreamDetails(*media, *video);
    // The stream information holds the turn already (the "rotate" tag, else
    // the display matrix): no second open of the file to read it.
    UpdateFacts([turn = video->GetRotation()](MediaFacts& f) { f.rotation = turn; });
    takeThumbnail(thumbnail, video->GetRotation(), box);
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
