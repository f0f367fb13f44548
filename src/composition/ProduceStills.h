#pragma once

#include "composition/CMoMultiLayerManager.h"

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
class ProduceStills {
public:
    // Decodes the file fitted into the size (never enlarged): its size in
    // the placement, or the smaller size it is drawn at; empty when it
    // cannot be read, with the reason in *error.
    using Decode = std::function<pimage::CDIBRef(const QString& path, QSize size, bool drawnSmaller, QString* error)>;

    // canvas: the project's canvas, which the clips' placements are kept
    // for; budgetBytes bounds the shared pictures.
    ProduceStills(CMoMultiLayerManager& manager, QSize canvas, Decode decode, std::int64_t budgetBytes);
    ProduceStills(const ProduceStills&) = delete;
    ProduceStills& operator=(const ProduceStills&) = delete;

    // Gives the layers the frame at `time` of a `frame`-sized output draws
    // their pictures, and takes them from the layers it no longer draws.
    void Supply(CMoMultiLayerManager& manager, double time, QSize frame);

    // Pictures decoded so far, and the bytes the cache holds now.
    int Decodes() const { return decodes_; }
    std::int64_t CachedBytes() const { return bytes_; }

private:
    struct Still {
        QString path;
        QSize placement; // the picture's size in the placement (its proxy at 1)
        QSize drawn;     // the largest size it is drawn at on the canvas; empty: its placement size
    };
    // The file and the size.
    using Key = std::tuple<QString, int, int>;
    struct Entry {
        pimage::CDIBRef picture;
        std::int64_t bytes = 0;
        std::list<Key>::iterator recent;
    };
    // The size a layer's picture is decoded at for that output frame.
    QSize sizeFor(const Still& still, QSize frame) const;
    // The picture for a layer's still at that size.
    pimage::CDIBRef picture(const Still& still, QSize size);
    void evict();

    const QSize canvas_;
    const Decode decode_;
    const std::int64_t budget_;
    std::map<const CMoLayer*, Still> stills_;
    // Layers given a picture here and still holding it.
    std::set<MoLayerPtr> holding_;
    std::map<Key, Entry> cache_;
    std::list<Key> recency_; // most recent first
    std::set<Key> failed_;   // reported once, not read again
    std::int64_t bytes_ = 0;
    int decodes_ = 0;
};
