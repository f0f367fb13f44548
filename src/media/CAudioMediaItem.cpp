/*
 * Probes a sound through the video engine, keeps its stream details and holds the level bytes for
 * waveforms. CheckFile and Decode both open the media, let unusable judge the stream and take its
 * details; the levels come separately, when ComputeLevels is called. The stream details are
 * guarded by detailsMutex_, while the level state has a mutex and a condition of its own, so
 * waiting for levels does not hold up the getters.
 */
#include "media/CAudioMediaItem.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/MediaInfoReader.h"
#include "media/EngineMedia.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

#include <algorithm>
#include <chrono>

CAudioMediaItem::CAudioMediaItem(const QString& path) : CMediaItem(path)
{
    kind = MediaKind::Audio;
    UpdateFacts([](MediaFacts& f) { f.hasAudio = true; });
}

void CAudioMediaItem::TakeStreamDetails(KerboVE::KerboVEMediaInfo& media, KerboVE::KerboVEMediaAudioStream& stream)
{
    const KerboVE::MediaFacts facts = KerboVE::describeMedia(media);
    // A negative length becomes 0. The facts are settled before the lock, which covers just the
    // four stream fields that the getters read from other threads.
    SetDuration(std::max(0.0, facts.audioDuration));
    std::lock_guard<std::mutex> lock(detailsMutex_);
    sampleRate_ = stream.GetSampleRate();
    bitRate_ = stream.GetBitRate();
    channels_ = stream.GetChannels();
    codecName_ = QString::fromStdU16String(stream.GetCodecName());
}

int CAudioMediaItem::unusable(const KerboVE::KerboVEMediaInfo& media, const KerboVE::KerboVEMediaAudioStream* stream)
{
    if (!stream)
        return MediaFailure::NoSound;
    // Sound of no known rate or channels cannot be played; sound that does
    // not say how long it is cannot be placed.
    if (stream->GetSampleRate() <= 0 || stream->GetChannels() <= 0)
        return MediaFailure::BadSoundFormat;
    // Written as a negated test so that a length that is not a number is refused too: NaN >= 0 is
    // false. A length of 0 passes.
    if (!(stream->GetDuration() >= 0))
        return MediaFailureOfRefusedFacts(media.GetRefusedFacts(), MediaFailure::UnknownLength);
    return MediaFailure::None;
}

bool CAudioMediaItem::CheckFile()
{
    // This way out does not go through Fail, so the processed mark is set here.
    if (!CMediaItem::CheckFile()) {
        SetProcessed(true);
        return false;
    }
    int why = MediaFailure::None;
    EngineMediaRef media = OpenEngineMedia(fullPath, true, &why);
    if (!media)
        return Fail(MediaState::Unsupported, why);
    KerboVE::KerboVEMediaAudioStream* stream = media->GetAudioStream();
    why = unusable(*media, stream);
    if (why != MediaFailure::None)
        return Fail(MediaState::Unsupported, why);
    TakeStreamDetails(*media, *stream);
    return true;
}

bool CAudioMediaItem::Decode(bool probeFirst)
{
    // The probe first, or the mark of a decode in progress.
    if (!CMediaItem::Decode(probeFirst))
        return false;
    int why = MediaFailure::None;
    EngineMediaRef media = OpenEngineMedia(fullPath, true, &why);
    if (!media)
        return Fail(VanishedOrUnsupported(), why);
    KerboVE::KerboVEMediaAudioStream* stream = media->GetAudioStream();
    // Judged again although CheckFile did so, since the file may have changed between the check
    // and the decode.
    why = unusable(*media, stream);
    if (why != MediaFailure::None)
        return Fail(MediaState::Unsupported, why);
    // Without a probe the details taken by the earlier check stay as they are.
    if (probeFirst)
        TakeStreamDetails(*media, *stream);
    SetState(MediaState::Decoded);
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
        // The state changes under the mutex that WaitForLevels holds while it tests the state.
        // Otherwise the change could fall between its test and its sleep, and the wake-up would be
        // lost.
        std::lock_guard<std::mutex> lock(levelStateMutex_);
        peakState.store(state);
    }
    levelStateChanged_.notify_all();
}

bool CAudioMediaItem::WaitForLevels(int milliseconds)
{
    std::unique_lock<std::mutex> lock(levelStateMutex_);
    // The state is tested before the first sleep and once more at the timeout, so levels that are
    // already finished return at once and a wake-up for another state goes on waiting.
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
    // The engine appends to the vector directly, so it gets the mutex that goes with it.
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
    // Centres the picture: a target 100 wide and a picture 40 wide give an offset of 30. A wider
    // picture, say 140, gives -20 and sticks out evenly on both sides.
    const QPoint at(r.left() + (r.width() - picture->width) / 2, r.top() + (r.height() - picture->height) / 2);
    // Saved and restored so that the composition mode does not stay set for the caller's later
    // drawing.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(at, picture->bitmap, QRect(QPoint(0, 0), picture->GetSize()));
    painter.restore();
}
