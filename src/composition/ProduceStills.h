#pragma once

#include "composition/CMoMultiLayerManager.h"
#include "engine/KerboVEMediaSample.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class CTElement;

// The pictures of a produce run's still-image layers, decoded as the run
// reaches them: a layer holds its picture only while a frame shows it (or
// a transition on screen draws it as its neighbour), at the largest size
// it is drawn, and lets go once the run is past.  Clips of the same photo
// drawn at the same size share one decode through a cache bounded in
// bytes, the least recently used going first.  Made on the UI thread with
// the run's layer stack; from then on used by the engine's thread alone.
//
// A JPEG photo that no other clip shares the screen with (no filter, no
// behaviour, drawn no larger than its own size) is decoded in its own
// planes and scaled in them, as a video's frames are: its picture is what
// those planes convert to, and a frame that shows it alone can hand them
// to the encoder (ShownAlone).
class ProduceStills {
public:
    using PlanesPtr = std::shared_ptr<const KerboVE::SourcePlanes>;
    // Decodes the file fitted into the size (never enlarged): its size in
    // the placement, or the smaller size it is drawn at; empty when it
    // cannot be read, with the reason in *error.
    using Decode = std::function<pimage::CDIBRef(const QString& path, QSize size, bool drawnSmaller, QString* error)>;

    // The photo's 4:2:0 limited-range planes at that size (both sides
    // even, smaller than the photo); null where the file is no JPEG taken
    // that way, with the reason in *error.
    using DecodePlanes = std::function<PlanesPtr(const QString& path, QSize size, QString* error)>;

    // canvas: the project's canvas, which the clips' placements are kept
    // for; budgetBytes bounds the shared pictures; without decodePlanes
    // every picture takes `decode`.
    ProduceStills(CMoMultiLayerManager& manager, QSize canvas, Decode decode, std::int64_t budgetBytes,
                  DecodePlanes decodePlanes = {});
    ProduceStills(const ProduceStills&) = delete;
    ProduceStills& operator=(const ProduceStills&) = delete;

    // Gives the layers the frame at `time` of a `frame`-sized output draws
    // their pictures, and takes them from the layers it no longer draws.
    void Supply(CMoMultiLayerManager& manager, double time, QSize frame);

    // The layer the last Supply's frame draws alone (no other layer on any
    // track, no transition on screen) when its picture was converted from
    // planes, with those planes; both null otherwise.
    struct Alone {
        MoLayerPtr layer;
        PlanesPtr planes;
    };
    const Alone& ShownAlone() const { return alone_; }

    // Pictures decoded so far, and the bytes the cache holds now.
    int Decodes() const { return decodes_; }
    std::int64_t CachedBytes() const { return bytes_; }

private:
    struct Still {
        QString path;
        QSize placement; // the picture's size in the placement (its proxy at 1)
        QSize drawn;     // the largest size it is drawn at on the canvas; empty: its placement size
        bool ownPlanes = false; // decoded through its planes where the size allows
    };
    // The file, the size, and whether through its planes.
    using Key = std::tuple<QString, int, int, bool>;
    struct Entry {
        pimage::CDIBRef picture;
        PlanesPtr planes;
        std::int64_t bytes = 0;
        std::list<Key>::iterator recent;
    };
    // The size a layer's picture is decoded at for that output frame.
    QSize sizeFor(const Still& still, QSize frame) const;
    // The picture (and the planes it was converted from, if so) for a
    // layer's still at that size.
    pimage::CDIBRef picture(const Still& still, QSize size, PlanesPtr* planes);
    pimage::CDIBRef pictureOfPlanes(const Still& still, QSize size, PlanesPtr* planes);
    void evict();

    const QSize canvas_;
    const Decode decode_;
    const std::int64_t budget_;
    const DecodePlanes decodePlanes_;
    std::map<const CMoLayer*, Still> stills_;
    // Layers given a picture here and still holding it.
    std::set<MoLayerPtr> holding_;
    // The planes of the pictures held that were converted from them.
    std::map<MoLayerPtr, PlanesPtr> heldPlanes_;
    Alone alone_;
    std::map<Key, Entry> cache_;
    std::list<Key> recency_; // most recent first
    std::set<Key> failed_;   // reported once, not read again
    std::int64_t bytes_ = 0;
    int decodes_ = 0;
};
