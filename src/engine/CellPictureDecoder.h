#pragma once

#include "engine/KerboVECell.h"
#include "engine/DecoderShelf.h"
#include "engine/IdleReaderPool.h"
#include "engine/KerboVEOptions.h"
#include "engine/StillPictureCache.h"
#include "engine/StillPictureDecode.h"
#include "engine/VideoFrameReader.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace KerboVE {

// What a cell's decoder may hold with its threads (setDecoderBytes) where
// the preview and the produce keep a few open at once: a 4K stream keeps
// three threads, 10-bit too (twice the bytes a picture: about 350 MB), an
// 8K one gets one.
constexpr std::int64_t kCellDecoderBytes = std::int64_t(360) << 20;

// The pictures of a layered timeline, cell by cell, as the produce and the
// preview player both show them: each cell keeps its own decoder (cells
// are read forward frame after frame), still pictures are decoded once,
// masks come as 8-bit grey, and a buffer is written again only when nobody
// holds it any more. One thread at a time.
class CellPictureDecoder {
public:
    // scale 0: each picture is fitted into boxW × boxH as it is (the
    // produce); else the source size times scale, fitted into the box after
    // the cell's rotation (the preview's proxy pictures). cancel (optional,
    // outliving the decoder) interrupts decoding.
    CellPictureDecoder(int boxW, int boxH, float scale = 0, const std::atomic<bool>* cancel = nullptr);

    // Every setting of `other` (threads, bounds, planes, spares, stills,
    // pools), for a decoder that opens cells ahead for it (takeCells).
    void setSettingsOf(const CellPictureDecoder& other);
    // Decoder threads for the cells opened from now on (0: one per core,
    // at most eight).
    void setDecoderThreads(int threads) { threads_ = threads; }
    // Or the count for each stream, once it is known (it wins over the
    // count above).
    void setDecoderThreadsFor(std::function<int(const AVCodecParameters&)> pick) { pickThreads_ = std::move(pick); }
    // The colour graphs' slice threads of the cells opened from now on
    // (VideoFrameReader::setColourThreads; 0: colourGraphThreads()).
    void setColourThreads(int threads) { colourThreads_ = threads; }
    // Fewer threads for a cell whose decoder would hold more than this
    // with them (VideoFrameReader::decoderBytesOf); 0: no bound.
    void setDecoderBytes(std::int64_t most) { mostBytes_ = most; }
    // Pictures hold the decoded planes they were converted from (see
    // VideoFrameReader::setKeepSourcePlanes), for cells opened from now on.
    void setKeepSourcePlanes(bool keep) { keepPlanes_ = keep; }
    // With planes kept, the pictures' rows are left owed (see
    // VideoFrameReader::setOweRows), for cells opened from now on.
    void setOweRows(bool owe) { oweRows_ = owe; }
    // Whether a cell keeps the pictures handed back to it for reuse (the
    // default) or only the one it writes the next picture into: a produce
    // at 4K holds no spare 45 MB picture with its planes, a preview that
    // seeks reuses what it has.
    void setKeepSparePictures(bool keep) { keepSpares_ = keep; }
    // Still pictures are left out (null), for an owner that draws them
    // from their files itself.
    void setSkipStills(bool skip) { skipStills_ = skip; }
    // Still pictures come from (and go to) this cache, shared with other
    // decoders of the same timeline, instead of one kept by each cell.
    void setStillCache(std::shared_ptr<StillPictureCache> stills) { stills_ = std::move(stills); }
    // Still pictures are read by the picture decoders through this (see
    // StillPictureDecode), not by the video decoder: a photo is then turned
    // by its orientation and a format the video decoder lacks (HEIF) reads.
    // Without one (the engine on its own) the video decoder reads them.
    void setStillDecode(StillPictureDecode decode) { stillDecode_ = std::move(decode); }
    // The video readers of cells that ended go to this pool, and a cell
    // opened later takes a reader of its file from it (see
    // IdleReaderPool), shared only by decoders made alike.
    void setIdleReaders(std::shared_ptr<IdleReaderPool> idle) { idle_ = std::move(idle); }
    // The video readers of cells opened from now on take their decoders
    // from this shelf and give them back to it (see DecoderShelf).
    void setDecoderShelf(std::shared_ptr<DecoderShelf> shelf) { shelf_ = std::move(shelf); }

    // The picture of a cell at a timeline time: the last source frame at or
    // before SourceTimeAt(t) + 100 ns, rows bottom-up; null when the file is
    // missing or will not decode (the timeline goes on without it).
    KerboVERef<KerboVEMediaSample> picture(KerboVECell* cell, double t, bool mask);
    // Opens a video cell's reader for a timeline time without decoding a
    // picture (its key frames are known then); false for a still, a file
    // that will not open or an interrupted open.
    bool open(KerboVECell* cell, double t);
    // The frame rate of a video cell this decoder has opened; 0 when it
    // has not.
    double frameRateOf(const KerboVECell* cell) const;

    // One picture (and mask) per layer at a timeline time; null entries
    // where a layer shows nothing.
    void frameAt(const std::vector<KerboVERef<KerboVELayer>>& layers, double t,
                 std::vector<KerboVERef<KerboVEMediaSample>>* samples,
                 std::vector<KerboVERef<KerboVEMediaSample>>* masks);

    // One layer's picture and mask at a timeline time; false when the
    // layer has a picture there that could not be made.
    bool layerAt(const KerboVELayer& layer, double t, KerboVERef<KerboVEMediaSample>* sample,
                 KerboVERef<KerboVEMediaSample>* mask);

    // Frees the decoders of cells that ended at or before t (their video
    // readers go to the idle pool, if any).
    void dropEnded(double t);
    // Frees the decoders of cells that begin after t (opened ahead of
    // their cut).
    void dropLaterThan(double t);
    // Takes over the cells another decoder opened (one made with the same
    // box, scale and cancel flag, on a thread that decoded a cell's first
    // picture ahead of its cut), keeping the ones it has itself (the other
    // reader of such a cell goes to the idle pool, if any). Each decoder is
    // used by one thread at a time; the caller hands `from` over.
    void takeCells(CellPictureDecoder& from);
    std::size_t openCells() const { return cells_.size(); }
    // Whether the cell has a decoder here (opened, or tried and failed).
    bool holds(const KerboVECell* cell) const { return cells_.count(cell) != 0; }
    // The source times of the key frames of a video cell this decoder has
    // opened (VideoFrameReader::keyFrameTimes); false when it has not.
    bool keyFramesOf(const KerboVECell* cell, std::vector<double>* times) const;
    // Lets go of the pictures kept for reuse that nobody holds (a player
    // that stopped playing), and counts those it keeps so.
    void dropSparePictures();
    std::size_t sparePictures() const;
    // Frees every decoder (after an interrupted call their positions are
    // unknown).
    void clear() { cells_.clear(); }

private:
    struct Cell {
        std::unique_ptr<VideoFrameReader> reader = std::make_unique<VideoFrameReader>();
        bool opened = false;
        bool failed = false;
        KerboVERef<KerboVEMediaSample> still; // a still picture, decoded once (without a still cache)
        // Pictures handed out lately, reused once nobody holds them.
        std::vector<KerboVERef<KerboVEMediaSample>> recent;
        std::size_t next = 0;
    };
    // Opens the cell's reader (or takes an idle one of its file going on
    // from SourceTimeAt(t)) once; false when that failed now.
    bool openReader(KerboVECell* cell, Cell& p, bool still, double t);
    // The box a cell's picture is fitted into (in a preview: no larger
    // than the cell's drawn size).
    void boxOf(const KerboVECell& cell, int* w, int* h) const;
    void boxFor(const Cell& c, int rotation, int boxW, int boxH, int* w, int* h) const;
    // A still cell's picture through stillDecode_, kept in the still cache
    // when there is one.
    KerboVERef<KerboVEMediaSample> decodedStill(KerboVECell* cell, Cell& p, int boxW, int boxH,
                                                const StillPictureCache::Key& key);

    int boxW_, boxH_;
    float scale_;
    const std::atomic<bool>* cancel_;
    int threads_ = 0;
    int colourThreads_ = 0;
    std::function<int(const AVCodecParameters&)> pickThreads_;
    std::int64_t mostBytes_ = 0;
    bool keepPlanes_ = false;
    bool oweRows_ = false;
    bool keepSpares_ = true;
    bool skipStills_ = false;
    std::shared_ptr<StillPictureCache> stills_;
    StillPictureDecode stillDecode_;
    std::shared_ptr<IdleReaderPool> idle_;
    std::shared_ptr<DecoderShelf> shelf_;
    std::map<const KerboVECell*, std::unique_ptr<Cell>> cells_;
};

} // namespace KerboVE
