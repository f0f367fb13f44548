#include "engine/CellPictureDecoder.h"

#include "engine/ThreadCounts.h"
#include "platform/Trace.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace KerboVE {

namespace {

// Pictures of a cell kept for reuse. A produced frame may be composed on
// its decoded picture and wait for the encoder in it: as many as about
// 128 MB hold (at least three, at most sixteen) let a steady produce write
// into pictures it has, not into new memory each frame.
// Timeline times this close count as the same.
constexpr double kEndTolerance = 1e-6;

std::size_t keptPictures(int w, int h)
{
    constexpr std::int64_t kBytes = std::int64_t(128) << 20;
    const std::int64_t picture = std::max<std::int64_t>(1, std::int64_t(std::max(w, 1)) * std::max(h, 1) * 4);
    return std::size_t(std::clamp<std::int64_t>(kBytes / picture, 3, 16));
}

} // namespace

CellPictureDecoder::CellPictureDecoder(int boxW, int boxH, float scale, const std::atomic<bool>* cancel)
    : boxW_(boxW), boxH_(boxH), scale_(scale), cancel_(cancel)
{
}

void CellPictureDecoder::setSettingsOf(const CellPictureDecoder& other)
{
    threads_ = other.threads_;
    colourThreads_ = other.colourThreads_;
    pickThreads_ = other.pickThreads_;
    mostBytes_ = other.mostBytes_;
    keepPlanes_ = other.keepPlanes_;
    oweRows_ = other.oweRows_;
    keepSpares_ = other.keepSpares_;
    skipStills_ = other.skipStills_;
    stills_ = other.stills_;
    stillDecode_ = other.stillDecode_;
    idle_ = other.idle_;
    shelf_ = other.shelf_;
}

void CellPictureDecoder::boxOf(const KerboVECell& cell, int* w, int* h) const
{
    *w = boxW_;
    *h = boxH_;
    // A preview's still or video frame is decoded at the size it is drawn
    // at, not at the file's: the layer places it by the media's size all
    // the same.  The reader scales a video frame in its own planes on the
    // layer's thread, so that neither a full-size picture nor its
    // conversion reaches the clock thread.
    if (scale_ > 0 && cell.GetPictureBoxWidth() > 0) {
        *w = std::min(*w, int(cell.GetPictureBoxWidth()));
        *h = std::min(*h, int(cell.GetPictureBoxHeight()));
    }
}

void CellPictureDecoder::boxFor(const Cell& c, int rotation, int boxW, int boxH, int* w, int* h) const
{
    *w = boxW;
    *h = boxH;
    if (!(scale_ > 0))
        return;
    // The proxy size of the source, then the box in the turned picture's
    // orientation: the reader fits and turns in one pass.
    const int sw = std::max(1, int(std::lround(c.reader->width() * double(scale_))));
    const int sh = std::max(1, int(std::lround(c.reader->height() * double(scale_))));
    const bool turned = rotation == 90 || rotation == 270;
    int ow = 0, oh = 0;
    if (turned)
        fitIntoBox(sh, sw, boxW, boxH, &ow, &oh);
    else
        fitIntoBox(sw, sh, boxW, boxH, &ow, &oh);
    *w = ow;
    *h = oh;
}

bool CellPictureDecoder::openReader(KerboVECell* cell, Cell& p, bool still, double t)
{
    // A video cell that goes on where an ended cell of its file stopped
    // decodes on with that cell's reader.
    if (!p.opened && !still && idle_)
        if (std::unique_ptr<VideoFrameReader> reader = idle_->take(cell->GetCellMedia()->GetPath(),
                                                                   cell->SourceTimeAt(t) + 1e-7)) {
            p.reader = std::move(reader);
            p.opened = true;
        }
    if (!p.opened) {
        p.opened = true;
        p.reader->setCancelFlag(cancel_);
        p.reader->setDecoderShelf(shelf_);
        p.reader->setPreviewScaling(scale_ > 0);
        p.reader->setKeepSourcePlanes(keepPlanes_);
        p.reader->setOweRows(oweRows_);
        p.reader->setColourThreads(colourThreads_);
        // A still is converted once, and a raw photo's mosaic goes through
        // full-size steps that every slice thread would hold a copy of.
        if (still)
            p.reader->setScalerThreads(1);
        // A thread count set by the owner (the produce's own) wins, as
        // far as the decoder's frames stay within the bound.
        const int threads = threads_ > 0 ? threads_ : cellDecoderThreads();
        if (mostBytes_ > 0 || pickThreads_)
            p.reader->setThreadPicker(
                [threads, pick = pickThreads_, most = mostBytes_](const AVCodecParameters& stream) {
                    const int wanted = pick ? pick(stream) : threads;
                    return most > 0 ? VideoFrameReader::threadsWithin(stream, wanted, most) : wanted;
                });
        if (!p.reader->open(cell->GetCellMedia()->GetPath(), nullptr, threads)) {
            // An interrupted open is tried again next time.
            if (ff::raised(cancel_))
                cells_.erase(cell);
            else
                p.failed = true;
            return false;
        }
    }
    return true;
}

bool CellPictureDecoder::open(KerboVECell* cell, double t)
{
    if (!cell || !cell->GetCellMedia() || cell->GetCellMedia()->GetMediaType() == CellMediaType::StillPicture)
        return false;
    auto& slot = cells_[cell];
    if (!slot)
        slot = std::make_unique<Cell>();
    return !slot->failed && openReader(cell, *slot, false, t) && slot->reader->isOpen();
}

double CellPictureDecoder::frameRateOf(const KerboVECell* cell) const
{
    const auto it = cells_.find(cell);
    if (it == cells_.end() || !it->second || !it->second->opened || it->second->failed || !it->second->reader
        || !it->second->reader->isOpen())
        return 0;
    return it->second->reader->frameRate();
}

KerboVERef<KerboVEMediaSample> CellPictureDecoder::picture(KerboVECell* cell, double t, bool mask)
{
    if (!cell || !cell->GetCellMedia())
        return {};
    auto& slot = cells_[cell];
    if (!slot)
        slot = std::make_unique<Cell>();
    Cell& p = *slot;
    if (p.failed)
        return {};
    const int32_t format = mask ? PixelFormat::Gray8 : PixelFormat::BGRA32;
    int32_t rotation = mask ? 0 : ((cell->GetRotation() % 360) + 360) % 360;
    if (rotation % 90)
        rotation = 0;
    const bool still = cell->GetCellMedia()->GetMediaType() == CellMediaType::StillPicture;
    int boxW = 0, boxH = 0;
    boxOf(*cell, &boxW, &boxH);
    // A still picture is known to the cache by what it is asked for: a clip
    // of a photo already decoded opens no file at all.
    const StillPictureCache::Key stillKey{cell->GetCellMedia()->GetPath(), boxW, boxH, rotation, format, scale_};
    if (still && stills_)
        if (KerboVERef<KerboVEMediaSample> kept = stills_->find(stillKey))
            return kept;
    if (still && stillDecode_)
        return p.still ? p.still : decodedStill(cell, p, boxW, boxH, stillKey);
    if (!openReader(cell, p, still, t))
        return {};
    int bw = 0, bh = 0;
    boxFor(p, rotation, boxW, boxH, &bw, &bh);
    if (still) {
        if (stills_) {
            auto made = KerboVERef<KerboVEMediaSample>::adopt(p.reader->sampleAt(0, format, bw, bh, rotation, true));
            if (!made)
                return made;
            // Handed out again for every frame: nobody may compose on it
            // as on a frame decoded for its call.
            made->SetSourcePlanes(nullptr);
            stills_->store(stillKey, made);
            // The reader's decoder and scaler (hundreds of megabytes for a
            // large photo) go with it; the file is opened again only if
            // the cache has let the picture go.
            cells_.erase(cell);
            return made;
        }
        if (!p.still) {
            p.still = KerboVERef<KerboVEMediaSample>::adopt(p.reader->sampleAt(0, format, bw, bh, rotation, true));
            // Handed out again for every frame: nobody may compose on it
            // as on a frame decoded for its call.
            if (p.still)
                p.still->SetSourcePlanes(nullptr);
        }
        return p.still;
    }
    // 100 ns into the frame, as every caller of single frames does.
    const double source = cell->SourceTimeAt(t) + 1e-7;
    // One picture nobody holds is written into; without spares the others
    // nobody holds go (with the decoder's planes they keep), so that the
    // pictures follow what is in flight.
    KerboVERef<KerboVEMediaSample>* into = nullptr;
    for (auto& r : p.recent)
        if (!r || !r->IsShared()) {
            if (into && !keepSpares_)
                r = {};
            else
                into = &r;
        }
    if (!into && p.recent.size() < keptPictures(bw, bh))
        into = &p.recent.emplace_back();
    if (!into) {
        into = &p.recent[p.next % p.recent.size()];
        p.next = (p.next + 1) % p.recent.size();
    }
    const AVFrame* frame = p.reader->frameAt(source);
    *into = KerboVERef<KerboVEMediaSample>::adopt(
        frame ? p.reader->convert(frame, format, bw, bh, rotation, true, into->get()) : nullptr);
    // A frame at its own size, unturned, says which frame it is: whoever
    // needs that frame again (a transition's boundary frame) can take it.
    SourceFrame known;
    if (*into && !mask && rotation == 0 && (*into)->GetWidth() == frame->width && (*into)->GetHeight() == frame->height
        && p.reader->currentSpan(source, &known.from, &known.to))
        known.path = cell->GetCellMedia()->GetPath();
    if (*into)
        (*into)->SetSourceFrame(std::move(known));
    return *into;
}

KerboVERef<KerboVEMediaSample> CellPictureDecoder::decodedStill(KerboVECell* cell, Cell& p, int boxW, int boxH,
                                                                const StillPictureCache::Key& key)
{
    std::string error;
    KerboVERef<KerboVEMediaSample> made = stillDecode_(key.path, boxW, boxH, scale_, &error);
    if (!made) {
        // Not tried again for this cell: the timeline goes on without it.
        p.failed = true;
        platform::traceWarning(QStringLiteral("A still picture of the timeline could not be read, its clip shows "
                                              "nothing: %1: %2")
                                   .arg(QString::fromStdU16String(key.path), QString::fromStdString(error)));
        return made;
    }
    // Handed out again for every frame: nobody may compose on it as on a
    // frame decoded for its call.
    made->SetSourcePlanes(nullptr);
    if (stills_) {
        stills_->store(key, made);
        cells_.erase(cell);
        return made;
    }
    p.still = made;
    return made;
}

bool CellPictureDecoder::keyFramesOf(const KerboVECell* cell, std::vector<double>* times) const
{
    // Bounded: a long file's index of key frames a second apart.
    constexpr std::size_t kMostKeyFrames = 100000;
    const auto it = cells_.find(cell);
    if (it == cells_.end() || !it->second || !it->second->opened || it->second->failed || !it->second->reader
        || !it->second->reader->isOpen() || !it->second->reader->knowsTimes())
        return false;
    *times = it->second->reader->keyFrameTimes(kMostKeyFrames);
    return true;
}

void CellPictureDecoder::dropLaterThan(double t)
{
    for (auto it = cells_.begin(); it != cells_.end();)
        it = it->first->GetBegin() > t + 1e-9 ? cells_.erase(it) : std::next(it);
}

void CellPictureDecoder::dropSparePictures()
{
    for (auto& [cell, c] : cells_)
        for (auto& r : c->recent)
            if (r && !r->IsShared())
                r = {};
}

std::size_t CellPictureDecoder::sparePictures() const
{
    std::size_t n = 0;
    for (const auto& [cell, c] : cells_)
        for (const auto& r : c->recent)
            n += r && !r->IsShared() ? 1 : 0;
    return n;
}

bool CellPictureDecoder::layerAt(const KerboVELayer& layer, double t, KerboVERef<KerboVEMediaSample>* sample,
                                 KerboVERef<KerboVEMediaSample>* mask)
{
    *sample = {};
    *mask = {};
    KerboVECell* cell = layer.PictureCellAt(t);
    if (!cell || (skipStills_ && cell->GetCellMedia()
                  && cell->GetCellMedia()->GetMediaType() == CellMediaType::StillPicture))
        return true;
    *sample = picture(cell, t, false);
    if (KerboVECell* maskCell = cell->GetMaskCell())
        if (maskCell->GetCellMedia() && maskCell->GetCellMedia()->HasPicture())
            *mask = picture(maskCell, t, true);
    return bool(*sample) || !cell->GetCellMedia();
}

void CellPictureDecoder::frameAt(const std::vector<KerboVERef<KerboVELayer>>& layers, double t,
                                 std::vector<KerboVERef<KerboVEMediaSample>>* samples,
                                 std::vector<KerboVERef<KerboVEMediaSample>>* masks)
{
    samples->assign(layers.size(), {});
    masks->assign(layers.size(), {});
    for (size_t i = 0; i < layers.size(); ++i)
        layerAt(*layers[i], t, &(*samples)[i], &(*masks)[i]);
}

void CellPictureDecoder::takeCells(CellPictureDecoder& from)
{
    for (auto& [cell, state] : from.cells_) {
        if (!state)
            continue;
        if (!cells_.count(cell))
            cells_[cell] = std::move(state);
        else if (idle_ && state->opened && !state->failed && state->reader && state->reader->isOpen())
            // Opened here meanwhile: the other reader serves a later cut.
            idle_->give(cell->GetCellMedia()->GetPath(), cell->GetBegin() + cell->GetDuration(),
                        std::move(state->reader));
    }
    from.cells_.clear();
}

void CellPictureDecoder::dropEnded(double t)
{
    for (auto it = cells_.begin(); it != cells_.end();) {
        const KerboVECell* cell = it->first;
        const double end = cell->GetBegin() + cell->GetDuration();
        // A cell shows nothing from its end on (KerboVECell::Covers): its
        // decoder goes on the frame the next cut opens its own.
        if (!(end <= t + kEndTolerance)) {
            ++it;
            continue;
        }
        const Cell* c = it->second.get();
        if (idle_ && c && c->opened && !c->failed && c->reader && c->reader->isOpen() && cell->GetCellMedia()
            && cell->GetCellMedia()->GetMediaType() != CellMediaType::StillPicture)
            idle_->give(cell->GetCellMedia()->GetPath(), end, std::move(it->second->reader));
        it = cells_.erase(it);
    }
    if (idle_)
        idle_->dropFarFrom(t);
}

} // namespace KerboVE
