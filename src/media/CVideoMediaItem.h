#pragma once

#include "media/CAudioMediaItem.h"
#include "media/CMediaItem.h"

namespace KerboVE {
class KerboVEMediaInfo;
class KerboVEMediaVideoStream;
}

// A video file (GIF pictures too, which the engine plays).  The probe reads
// the stream details and makes the item of the file's sound; the decode
// makes the first-frame thumbnail, turned by the file's "rotate" tag, and
// stores it in the owner's frame cache.  As the model's CVideoInfo it shows
// its sound item to the timeline's video elements (audio, set by the first
// probe that finds sound, before the item is shown, and kept after).
class CVideoMediaItem : public CMediaItem, public CVideoInfo {
public:
    // GIF files above this size are described by the decode, not the probe.
    static constexpr std::uint64_t kLargeGifBytes = 100000000;

    explicit CVideoMediaItem(const QString& path);

    bool CheckFile() override;
    bool Decode(bool probeFirst) override;
    int GetThumbnailWidth() const override;
    int GetThumbnailHeight() const override;
    void PaintThumbnail(QPainter& painter, int offset, bool dragLayout) const override;

    // The file's sound, or null; shared so that level jobs can hold it.
    AudioMediaItemPtr GetAudioItem() const;
    // A library picture shown in place of the first frame.
    void SetPresetThumbnail(const pimage::CDIBRef& picture);
    int GetBitRate() const;
    QString GetCodecName() const;
    int GetRotation() const;

protected:
    unsigned TooltipLines() const override { return TooltipSize | TooltipDuration | TooltipDimensions; }
    const SkinPicture* KindIcon() const override;
    QPoint DragShift() const override;
    int DragBorderWidth() const override;

private:
    // The picture's details: size, length and rate as the engine's one
    // probe reads them, bit rate and codec from the stream.
    void takeStreamDetails(KerboVE::KerboVEMediaInfo& media, KerboVE::KerboVEMediaVideoStream& stream);
    // Why a probed stream makes no video item (a MediaFailure), or None.
    static int unusable(const KerboVE::KerboVEMediaInfo& media, const KerboVE::KerboVEMediaVideoStream* video);
    // The first frame fitted into the box by the decoder, or empty.
    pimage::CDIBRef firstFrameInBox(QSize box) const;
    // The reason a video whose first frame did not decode is refused.
    static int firstFrameFailure(const KerboVE::KerboVEMediaVideoStream& video);
    // The stream's first frame fitted into the box, or empty.
    static pimage::CDIBRef fittedFirstFrame(KerboVE::KerboVEMediaVideoStream& video, QSize box);
    // What the import's probe decoded for the thumbnail, handed over once.
    pimage::CDIBRef takeProbedThumbnail();
    // The first frame turned as the stream says and kept as the thumbnail.
    void takeThumbnail(pimage::CDIBRef thumbnail, int rotation, QSize box);

    AudioMediaItemPtr audioItem_;
    pimage::CDIBRef presetThumbnail_;
    pimage::CDIBRef probedThumbnail_; // the probe's first frame until the decode takes it
    int bitRate_ = 0;
    QString codecName_;
    // The import's check probed the stream and kept what it learned: the
    // decode opens the file once more only for the first frame.
    std::atomic<bool> probed_{false};
};
