/*
 * Holds the logic behind the records that describe a timeline and its jobs. A layer picks the cell
 * whose picture shows at a timeline time, and that cell maps the time to one in its media,
 * allowing for freezes and speed. Layers and layer lists hold references to what they are given,
 * while a merge option may also own the context of its frame callback and then has to release it.
 * The functions at the end make the records, since callers cannot always construct them directly.
 */
#include "engine/KerboVECell.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEStreamInfo.h"
#include "engine/RecordingSound.h"

#include <algorithm>
#include <cmath>

namespace KerboVE {

namespace {

// In seconds. Starts and ends of cells and freezes are both moved earlier by this much, so a time
// that rounding left just short of a start counts as having reached it.
constexpr double kTimeTolerance = 1e-6;

char16_t lowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool equalsNoCase(const std::u16string& a, const char16_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    // Both strings must have ended: "H26" agrees with the first three letters of "H264" but leaves
    // the 4 over, so it does not match.
    return i == a.size() && !b[i];
}

struct NamedId {
    const char16_t* name;
    int32_t id;
};
const NamedId kCodecNames[] = {
    {u"H265", codecs::H265}, {u"H264", codecs::H264},   {u"MPEG4", codecs::MPEG4},
    {u"VP8", codecs::VP8},   {u"AAC", codecs::AAC},     {u"AC3", codecs::AC3},
    {u"Vorbis", codecs::Vorbis}, {u"MP4", codecs::MP4}, {u"WEBM", codecs::WEBM},
    {u"MP3", codecs::MP3},   {u"GIFV", codecs::GIFV},
};

} // namespace

int32_t CodecIdFromName(const std::u16string& name)
{
    for (const NamedId& n : kCodecNames)
        if (equalsNoCase(name, n.name))
            return n.id;
    return 0;
}

bool KerboVECellMedia::HasPicture() const
{
    return type_ == CellMediaType::Picture || type_ == CellMediaType::PictureAndSound ||
           type_ == CellMediaType::Overlay || type_ == CellMediaType::StillPicture;
}

bool KerboVECellMedia::HasSound() const
{
    return type_ == CellMediaType::Sound || type_ == CellMediaType::PictureAndSound;
}

// Without a callback the sound stays unchanged. A negative, infinite or NaN result becomes
// silence, so callers can multiply by the gain unchecked.
float KerboVECell::GainAt(double envelopeTime) const
{
    if (!gain_)
        return 1.0f;
    const float g = gain_(envelopeTime, gainData_);
    return std::isfinite(g) && g > 0 ? g : 0.0f;
}

// Half-open, so that touching cells do not both cover their joint: with one cell from 2 to 5 and
// the next from 5, t = 4.9999995 belongs to the next cell alone.
bool KerboVECell::Covers(double t) const
{
    return t >= begin_ - kTimeTolerance && t < begin_ + duration_ - kTimeTolerance;
}

bool KerboVECell::IsFrozenAt(double t) const
{
    for (const KerboVEFreezeFrame& f : freezes_)
        if (f.length > 0 && t >= f.begin - kTimeTolerance && t < f.begin + f.length - kTimeTolerance)
            return true;
    return false;
}

// For a cell at 10 with speed 2, source begin 0 and a freeze at 12 lasting 3: t = 13 is pulled
// back to 12 and gives 4; t = 16 has 3 frozen seconds behind it and gives (16 - 10 - 3) * 2 = 6.
double KerboVECell::SourceTimeAt(double t) const
{
    // A frozen stretch holds the frame at its own start; the stretches
    // before t do not advance the source.
    double at = t;
    for (const KerboVEFreezeFrame& f : freezes_)
        if (f.length > 0 && at >= f.begin - kTimeTolerance && at < f.begin + f.length - kTimeTolerance)
            at = f.begin;
    double frozen = 0;
    for (const KerboVEFreezeFrame& f : freezes_)
        if (f.length > 0 && f.begin + f.length <= at + kTimeTolerance && f.begin >= begin_ - kTimeTolerance)
            frozen += f.length;
    const double speed = speed_ > 0 && std::isfinite(speed_) ? speed_ : 1.0;
    // A freeze that begins before the cell can pull `at` back past begin_; the clamp then holds
    // the source at its start.
    const double inCell = std::max(0.0, at - begin_ - frozen);
    double source = (media_ ? media_->GetSourceBegin() : 0.0) + inCell * speed;
    // A source length of 0 sets no upper limit.
    if (media_ && media_->GetSourceLength() > 0)
        source = std::min(source, media_->GetSourceBegin() + media_->GetSourceLength());
    return source;
}

// Unlike SourceTimeAt, this neither subtracts freezes nor stops at the source's end: in the
// example there, t = 16 gives 12, not 6.
double KerboVECell::EnvelopeTimeAt(double t) const
{
    const double speed = speed_ > 0 && std::isfinite(speed_) ? speed_ : 1.0;
    return (media_ ? media_->GetSourceBegin() : 0.0) + (t - begin_) * speed;
}

// Replaces the whole list. Nulls are dropped here because PictureCellAt uses the entries
// unchecked.
void KerboVELayer::SetCells(const std::vector<KerboVECell*>& cells)
{
    cells_.clear();
    for (KerboVECell* c : cells)
        if (c)
            cells_.push_back(KerboVERef<KerboVECell>::share(c));
}

// Searches from the back, so where cells overlap the one later in the list wins. Cells with sound
// only are passed over. The pointer returned is borrowed from the layer.
KerboVECell* KerboVELayer::PictureCellAt(double t) const
{
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
        KerboVECell* c = it->get();
        if (c->Covers(t) && c->GetCellMedia() && c->GetCellMedia()->HasPicture())
            return c;
    }
    return nullptr;
}

void KerboVELayerList::SetLayers(const std::vector<KerboVELayer*>& layers)
{
    layers_.clear();
    for (KerboVELayer* l : layers)
        if (l)
            layers_.push_back(KerboVERef<KerboVELayer>::share(l));
}

void KerboVELayerMergeOption::releaseContext()
{
    if (callback_.owned && callback_.release && callback_.context)
        callback_.release(callback_.context);
    // Emptying the record keeps a second call, such as the destructor's, from releasing the same
    // context again.
    callback_ = KerboVEFrameCallback{};
}

void KerboVELayerMergeOption::SetFrameCallback(const KerboVEFrameCallback& callback)
{
    // Releasing first would leave the new callback with a context already let go.
    if (callback.context == callback_.context && callback.owned && callback_.owned) {
        callback_ = callback; // the same context again: keep it alive
        return;
    }
    releaseContext();
    callback_ = callback;
}

KerboVELayerMergeOption::~KerboVELayerMergeOption()
{
    releaseContext();
}

KerboVEVideoStreamInfo* CreateVideoStreamInfo() { return new KerboVEVideoStreamInfo; }
KerboVEAudioStreamInfo* CreateAudioStreamInfo() { return new KerboVEAudioStreamInfo; }

KerboVEAudioStreamInfo* CreateRecordingSoundInfo()
{
    KerboVEAudioStreamInfo* info = CreateAudioStreamInfo();
    info->SetCodec(codecs::AAC);
    info->SetSampleRate(48000);
    info->SetBitRate(128000);
    info->SetChannels(2);
    return info;
}
KerboVECellMedia* CreateCellMedia() { return new KerboVECellMedia; }
KerboVECell* CreateCell() { return new KerboVECell; }
KerboVELayer* CreateLayer() { return new KerboVELayer; }
KerboVELayerPlayOption* CreateLayerPlayOption() { return new KerboVELayerPlayOption; }
KerboVELayerMergeOption* CreateLayerMergeOption() { return new KerboVELayerMergeOption; }
KerboVESinglePlayOption* CreateSinglePlayOption() { return new KerboVESinglePlayOption; }
KerboVEMixAudioOption* CreateMixAudioOption() { return new KerboVEMixAudioOption; }
KerboVEMuxVideoAudioOption* CreateMuxVideoAudioOption() { return new KerboVEMuxVideoAudioOption; }
KerboVEEncoderOption* CreateEncoderOption() { return new KerboVEEncoderOption; }

} // namespace KerboVE
