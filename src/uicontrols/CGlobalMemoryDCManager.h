#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <memory>

// The scroll pictures' four state frames of each orientation.
struct ScrollPictureDCs {
    const std::array<QImage, 4>* horizontal = nullptr;
    const std::array<QImage, 4>* vertical = nullptr;
    const std::array<QSize, 4>* horizontalSizes = nullptr;
    const std::array<QSize, 4>* verticalSizes = nullptr;
};

// Ready-cut pieces of skin pictures that many windows draw: the scroll-bar
// state frames, and the locked-track and freeze-frame pattern strips.
// Made once when the main window is created, after the skin is loaded.
// UI thread only.
class CGlobalMemoryDCManager {
public:
    static CGlobalMemoryDCManager& GetInstance();
    // Forgets everything (the main window's destruction; tests).
    static void Release();

    // Fills whatever is still missing.
    void Initialize();

    const ScrollPictureDCs& scrollTable() const { return scrollTable_; }
    const std::array<QImage, 4>& horizontalFrames() const { return horizontal_; }
    const std::array<QImage, 4>& verticalFrames() const { return vertical_; }
    const QImage& lockedTrackStrip() const { return lockedStrip_; }
    const QImage& freezeFrameStrip() const { return freezeStrip_; }

    // The strips' height: 30 track rows of 5 plus 55, stepped by the DPI.
    static int StripHeight();
    // A strip `width`-wide tile picture repeated to at least 3840 pixels.
    static QImage TileLockedStrip(const QImage& tile, unsigned back);
    static QImage TileFreezeStrip(const QImage& tile);

private:
    ScrollPictureDCs scrollTable_;
    std::array<QSize, 4> horizontalSizes_{};
    std::array<QSize, 4> verticalSizes_{};
    std::array<QImage, 4> horizontal_{};
    std::array<QImage, 4> vertical_{};
    bool framesMade_ = false;
    QImage lockedStrip_;
    QImage freezeStrip_;
};
