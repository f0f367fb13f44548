/*
 * Builds shared pictures once and hands out references to them. Initialize cuts four state frames
 * per orientation out of the scroll strips and tiles two effect pictures into long strips,
 * skipping what already exists. It does nothing until the skin resources are initialized, so it
 * can be called again later.
 */
#include "uicontrols/CGlobalMemoryDCManager.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

namespace {

std::unique_ptr<CGlobalMemoryDCManager>& instanceSlot()
{
    static std::unique_ptr<CGlobalMemoryDCManager> instance;
    return instance;
}

} // namespace

CGlobalMemoryDCManager& CGlobalMemoryDCManager::GetInstance()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<CGlobalMemoryDCManager>();
    return *slot;
}

// References taken from the old instance dangle after this; the next GetInstance makes an empty
// one that needs Initialize again.
void CGlobalMemoryDCManager::Release()
{
    instanceSlot().reset();
}

int CGlobalMemoryDCManager::StripHeight()
{
    // The row step is scaled before multiplying, so 30 rows stay a whole number of pixels each.
    // Unscaled this gives 150 + 55 = 205.
    return CDpiHelper::ScaleYStep(5) * 30 + CDpiHelper::ScaleXStep(55);
}

QImage CGlobalMemoryDCManager::TileLockedStrip(const QImage& tile, unsigned back)
{
    if (tile.isNull() || tile.width() <= 0 || tile.height() <= 0)
        return {};
    const int w = tile.width(), h = tile.height(), H = StripHeight();
    // Both counts round up: a tile 100 wide needs 39 columns, making the strip 3900 wide. Rows
    // past the strip's height are clipped.
    const int columns = (3840 + w - 1) / w, rows = (H + h - 1) / h;
    QImage strip(columns * w, H, QImage::Format_ARGB32_Premultiplied);
    strip.fill(themeColor(back));
    QPainter p(&strip);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            p.drawImage(QPoint(c * w, r * h), tile);
    return strip;
}

QImage CGlobalMemoryDCManager::TileFreezeStrip(const QImage& tile)
{
    if (tile.isNull() || tile.width() <= 0 || tile.height() <= 0)
        return {};
    const int w = tile.width(), h = tile.height(), H = StripHeight();
    const int rows = (H + h - 1) / h;
    QImage strip(w, H, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, since a new QImage holds undefined pixels and see-through parts of the
    // tile must stay so.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int r = 0; r < rows; ++r)
        p.drawImage(QPoint(0, r * h), tile);
    return strip;
}

void CGlobalMemoryDCManager::Initialize()
{
    if (!CSkinResources::IsInitialized())
        return;
    if (!framesMade_) {
        const SkinStrip h = CSkinResources::HorizontalScroll()->strip();
        const SkinStrip v = CSkinResources::VerticalScroll()->strip();
        if (!h.isNull() && !v.isNull()) {
            for (int i = 0; i < 4; ++i) {
                horizontal_[size_t(i)] = h.bitmap->copy(h.frameRect(i));
                horizontalSizes_[size_t(i)] = h.frameSize();
                vertical_[size_t(i)] = v.bitmap->copy(v.frameRect(i));
                verticalSizes_[size_t(i)] = v.frameSize();
            }
            // The table points at this object's own arrays, so it is valid only as long as the
            // instance lives and must not be copied to another one.
            scrollTable_ = {&horizontal_, &vertical_, &horizontalSizes_, &verticalSizes_};
            framesMade_ = true;
        }
    }
    // A null tile yields a null strip, so a later call tries again.
    if (lockedStrip_.isNull())
        lockedStrip_ = TileLockedStrip(CSkinResources::TrackLockEffect()->bitmap, CColorScheme::OffscreenBack());
    if (freezeStrip_.isNull())
        freezeStrip_ = TileFreezeStrip(CSkinResources::FreezeFrameEffect()->bitmap);
}
