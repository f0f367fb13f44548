#include "media/CAudioMediaItem.h"

#include "engine/IKerboVideoEngine.h"
#include "media/EngineMedia.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

#include <chrono>

CAudioMediaItem::CAudioMediaItem(const QString& path) : CMediaItem(path)
{
    kind = MediaKind::Audio;
    UpdateFacts([](MediaFacts& f) { f.hasAudio = true; });
}

void CAudioMediaItem::TakeStreamDetails(KerboVE::KerboVEMediaAudioStream& stream)
{
    SetDuration(stream.GetDuration());
    std::lock_guard<std::mutex> lock(detailsMutex_);
    sampleRate_ = stream.GetSampleRate();
    bitRate_ = stream.GetBitRate();
    channels_ = stream.GetChannels();
    codecName_ = QString::fromStdU16String(stream.GetCodecName());
}

bool CAudioMediaItem::CheckFile()
{
    if (!CMediaItem::CheckFile()) {
        SetProcessed(true);
        return false;
    }
    EngineMediaRef media = OpenEngineMedia(fullPath, true);
    KerboVE::KerboVEMediaAudioStream* stream = media ? media->GetAudioStream() : nullptr;
    if (!stream)
        return Fail(MediaItemState::Unsupported);
    TakeStreamDetails(*stream);
    return true;
}

bool CAudioMediaItem::Decode(bool probeFirst)
{
    // The probe first, or the mark of a decode in progress.
    if (!CMediaItem::Decode(probeFirst))
        return false;
    EngineMediaRef media = OpenEngineMedia(fullPath, true);
    if (!media)
        return Fail(VanishedOrUnsupported());
    KerboVE::KerboVEMediaAudioStream* stream = media->GetAudioStream();
    if (!stream)
        return Fail(MediaItemState::Unsupported);
    if (probeFirst)
        TakeStreamDetails(*stream);
    SetState(MediaItemState::Decoded);
    SetProcessed(true);
    return true;
}

int CAudioMediaItem::GetSampleRate() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return sampleRate_;
}

int CAudioMediaItem::GetBitRate() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return bitRate_;
}

int CAudioMediaItem::GetChannels() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return channels_;
}

QString CAudioMediaItem::GetCodecName() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return codecName_;
}

void CAudioMediaItem::SetLevelState(int state)
{
    {
        std::lock_guard<std::mutex> lock(levelStateMutex_);
        peakState.store(state);
    }
    levelStateChanged_.notify_all();
}

bool CAudioMediaItem::WaitForLevels(int milliseconds)
{
    std::unique_lock<std::mutex> lock(levelStateMutex_);
    return levelStateChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                       [this] { return peakState.load() == AudioLevelState::Finished; });
}

std::vector<std::uint8_t> CAudioMediaItem::CopyLevels(std::size_t from, std::size_t count)
{
    std::vector<std::uint8_t> out;
    CopyPeaks(from, count, out);
    return out;
}

std::int32_t CAudioMediaItem::ComputeLevels(KerboVE::IKerboVideoEngine& engine, std::int32_t count,
                                            KerboVE::KerboVETranscoderCallback* callback)
{
    return engine.DecodeAudioLevels(fullPath.toStdU16String(), count, callback, &peaksMutex, &peaks);
}

const SkinPicture* CAudioMediaItem::KindIcon() const
{
    return CSkinResources::ThumbnailAudio();
}

void CAudioMediaItem::PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const
{
    const SkinPicture* picture = CSkinResources::AudioThumnailDefault();
    if (!picture || picture->bitmap.isNull())
        return;
    const QRect r = ThumbnailTarget(offset, dragLayout);
    const QPoint at(r.left() + (r.width() - picture->width) / 2, r.top() + (r.height() - picture->height) / 2);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(at, picture->bitmap, QRect(QPoint(0, 0), picture->GetSize()));
    painter.restore();
}
