#pragma once

#include "engine/KerboVEObject.h"
#include "engine/KerboVETypes.h"

#include <memory>
#include <string>
#include <vector>

namespace KerboVE {

// The file a cell shows or plays and the stretch of it used.
class KerboVECellMedia final : public KerboVEObject {
public:
    void SetMediaType(int32_t type) { type_ = type; } // CellMediaType
    int32_t GetMediaType() const { return type_; }
    void SetPath(const std::u16string& path) { path_ = path; }
    const std::u16string& GetPath() const { return path_; }
    void SetSourceBegin(double seconds) { sourceBegin_ = seconds; }
    double GetSourceBegin() const { return sourceBegin_; }
    void SetSourceLength(double seconds) { sourceLength_ = seconds; }
    double GetSourceLength() const { return sourceLength_; }

    bool HasPicture() const;
    bool HasSound() const;

private:
    friend KerboVECellMedia* CreateCellMedia();
    KerboVECellMedia() = default;
    int32_t type_ = 0;
    std::u16string path_;
    double sourceBegin_ = 0;
    double sourceLength_ = 0;
};

// One element on a layer: where it sits on the timeline and how its media
// maps onto that stretch.
class KerboVECell final : public KerboVEObject {
public:
    void SetElementId(int32_t id) { elementId_ = id; }
    int32_t GetElementId() const { return elementId_; }
    void SetBegin(double seconds) { begin_ = seconds; }
    double GetBegin() const { return begin_; }
    void SetDuration(double seconds) { duration_ = seconds; }
    double GetDuration() const { return duration_; }
    // The cell keeps a reference of its own.
    void SetCellMedia(KerboVECellMedia* media) { media_ = KerboVERef<KerboVECellMedia>::share(media); }
    KerboVECellMedia* GetCellMedia() const { return media_.get(); }
    void SetRotation(int32_t degrees) { rotation_ = degrees; }
    int32_t GetRotation() const { return rotation_; }
    void SetSpeed(double factor) { speed_ = factor; }
    double GetSpeed() const { return speed_; }
    // keep: what data points into, held by the cell until it is released
    // or given another callback, so a cell on an engine thread never reads
    // freed memory.
    void SetAudioGainCallback(KerboVEAudioGainCallback callback, void* data, std::shared_ptr<const void> keep = {})
    {
        gain_ = callback;
        gainData_ = data;
        gainKeep_ = std::move(keep);
    }
    // The gain at a point of the volume envelope: 1 without a callback.
    float GainAt(double envelopeTime) const;
    void SetFreezeFrames(std::vector<KerboVEFreezeFrame> frames) { freezes_ = std::move(frames); }
    const std::vector<KerboVEFreezeFrame>& GetFreezeFrames() const { return freezes_; }
    void SetMaskCell(KerboVECell* mask) { mask_ = KerboVERef<KerboVECell>::share(mask); }
    KerboVECell* GetMaskCell() const { return mask_.get(); }
    void SetMaskFlag(bool isMask) { isMask_ = isMask; }
    bool GetMaskFlag() const { return isMask_; }
    // The largest size a preview draws the cell's still picture at, in the
    // turned picture's orientation: a preview decodes the still no larger.
    // 0 x 0 (the default): no bound beyond the preview's own.
    void SetPictureBox(int32_t width, int32_t height)
    {
        boxW_ = width > 0 && height > 0 ? width : 0;
        boxH_ = width > 0 && height > 0 ? height : 0;
    }
    int32_t GetPictureBoxWidth() const { return boxW_; }
    int32_t GetPictureBoxHeight() const { return boxH_; }

    bool Covers(double timelineTime) const;
    // Where a timeline time falls in the media source, after speed and
    // freeze frames; a frozen stretch shows the frame at its start.
    double SourceTimeAt(double timelineTime) const;
    // Where a timeline time falls on the element's volume envelope: the
    // source's begin plus the time into the cell at its speed.  The
    // envelope runs on through freeze frames, as the track draws it,
    // where the source stands still.
    double EnvelopeTimeAt(double timelineTime) const;
    // Whether the timeline time lies inside one of the freeze frames.
    bool IsFrozenAt(double timelineTime) const;

private:
    friend KerboVECell* CreateCell();
    KerboVECell() = default;
    int32_t elementId_ = 0;
    double begin_ = 0;
    double duration_ = 0;
    KerboVERef<KerboVECellMedia> media_;
    int32_t rotation_ = 0;
    double speed_ = 1.0;
    KerboVEAudioGainCallback gain_ = nullptr;
    void* gainData_ = nullptr;
    std::shared_ptr<const void> gainKeep_;
    std::vector<KerboVEFreezeFrame> freezes_;
    KerboVERef<KerboVECell> mask_;
    bool isMask_ = false;
    int32_t boxW_ = 0, boxH_ = 0;
};

// One track of the timeline, as its cells.
class KerboVELayer final : public KerboVEObject {
public:
    void SetId(int32_t id) { id_ = id; }
    int32_t GetId() const { return id_; }
    void SetDuration(double seconds) { duration_ = seconds; }
    double GetDuration() const { return duration_; }
    // The layer keeps a reference to each cell.
    void SetCells(const std::vector<KerboVECell*>& cells);
    const std::vector<KerboVERef<KerboVECell>>& GetCells() const { return cells_; }
    // The cell with a picture at a timeline time (the last one wins when
    // several overlap), or null.
    KerboVECell* PictureCellAt(double timelineTime) const;

private:
    friend KerboVELayer* CreateLayer();
    KerboVELayer() = default;
    int32_t id_ = 0;
    double duration_ = 0;
    std::vector<KerboVERef<KerboVECell>> cells_;
};

KerboVECellMedia* CreateCellMedia();
KerboVECell* CreateCell();
KerboVELayer* CreateLayer();

} // namespace KerboVE
