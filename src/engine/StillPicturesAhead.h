#pragma once

#include "engine/StillPictureDecode.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KerboVE {

// Still pictures decoded before a player asks for them: the photos under
// the playhead of a project still being loaded, so that its first picture
// is decoded while the load finishes and not after it.  One worker decodes
// them in the order given; the player's decode (decode()) takes a picture
// decoded ahead once, waits for one being decoded rather than decoding it a
// second time, and decodes everything else itself.  Safe from any thread.
class StillPicturesAhead {
public:
    // A picture as the player asks for it (see StillPictureDecode).
    struct Picture {
        std::u16string path;
        int32_t boxW = 0, boxH = 0;
        float scale = 0;
        bool operator==(const Picture&) const = default;
    };
    // The box and scale a timeline player asks a still cell's picture in:
    // its drawn box (0: none) within the player's largest box, and the
    // preview's proxy scale as the player takes it (at most 1).
    static Picture ForCell(std::u16string path, int32_t drawnW, int32_t drawnH, float previewScale);

    // The most pictures one Begin keeps: a timeline's layers at one time.
    static constexpr std::size_t kMostPictures = 8;

    explicit StillPicturesAhead(StillPictureDecode decode);
    StillPicturesAhead(const StillPicturesAhead&) = delete;
    StillPicturesAhead& operator=(const StillPicturesAhead&) = delete;
    // Drops everything and ends the worker, waiting for a decode under way
    // up to the bound (a decode that does not come back is left to end on
    // its own, its picture dropped).
    ~StillPicturesAhead();

    // Decodes these pictures ahead (the first kMostPictures), in order, in
    // place of everything an earlier Begin asked for.  Returns at once.
    void Begin(std::vector<Picture> pictures);
    // Drops what Begin asked for: pictures not decoded yet are not, the one
    // being decoded is dropped once it comes, decoded ones are let go, and
    // a player's decode that waits for one of them decodes it itself.
    void Drop();

    // The player's decode: a picture decoded ahead is handed over (once),
    // one being decoded is waited for, anything else goes to the decode
    // this was made with.
    StillPictureDecode decode() const;

    // Pictures handed over to the player, decoded ahead.
    int handedOver() const;
    // The player's decodes that waited for a picture being decoded ahead.
    int waitedFor() const;
    // Pictures asked for ahead and not handed over yet (waiting, being
    // decoded or decoded).
    int held() const;

    // How long the player's decode waits for a picture being decoded ahead
    // before decoding it itself, and how long the end waits for the worker.
    static constexpr std::chrono::seconds kMostWait{120};
    static constexpr std::chrono::seconds kJoinBound{5};

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace KerboVE
