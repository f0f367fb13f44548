#pragma once

#include "model/CMediaInfo.h"
#include "model/elements/CTContainer.h"

#include <functional>

class CTTrack;

// The header of a track beside the timeline: its rectangles in the header
// window's pixels (unscrolled).
class CTTrackTitle {
public:
    explicit CTTrackTitle(CTTrack* track) : track_(track) {}
    virtual ~CTTrackTitle() = default;

    void Layout(const TRect& row);
    void Draw(QPainter& dc, int scrollY, bool isVirtual, const QString& name) const;

    TRect header, nameRect, lockIcon, enableIcon, topBand, bottomBand;

private:
    CTTrack* track_; // the owner; the title lives and dies with it
};

// One row of the timeline: a container of elements kept in time order.
class CTTrack : public CTContainer {
public:
    CTTrack(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document);
    ~CTTrack() override;

    void SetEnabled(int flag) override;
    void SetLocked(int flag) override;
    void Layout(const TRect& row) override;
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    ElementPtr Clone() const override;
    void Draw(QPainter& dc, QPoint origin) override;
    bool OnLButtonDown(int keys, QPoint point) override;
    bool OnLButtonUp(int keys, QPoint point) override;
    bool OnRButtonDown(int, QPoint) override { return false; }
    bool OnLButtonDblClk(int, QPoint) override { return false; }
    bool OnRButtonUp(int keys, QPoint point) override;
    void GetCursorHit(QPoint point, CursorHitInfo& hit) override;

    ElementPtr FindById(std::int32_t id) const override;
    void CollectElements(ElementList& list) const override;
    void CollectWithTransitionPreview(ElementList& list) const override;
    void CollectWithTransitions(ElementList& list) const override;
    void CollectSplittableSelected(ElementList& list, double t, double minimumLength) const override;
    bool AddChild(const ElementPtr& child) override;
    bool InsertChild(const ElementPtr& child, int index) override;
    bool RemoveChildAt(int index) override;
    bool RemoveChild(const ElementPtr& child) override;
    ElementPtr GetNextChild(const CTElement& element) const override;
    ElementPtr GetPreviousChild(const CTElement& element) const override;

    void SortChildren();

    int isVirtual = 0;
    int enableIconHot = 0;
    int lockIconHot = 0;
    int dragPreviewTrack = 0;
    int dragMoveMark = 0;
    QString defaultName;
    CTTrackTitle* GetTitle() const { return title_.get(); }

    // The element made for one "telements" entry, or null when the entry
    // cannot be resolved in that file generation.
    ElementPtr MakeElementFor(const Json::Value& entry, int version);

    // The one rule for the media file a stored name ("filename" of an
    // element, "src" of a bin entry) stands for. A zipped project: the
    // name's file-name component joined to the project folder (empty when
    // there is none). Otherwise the name exactly as stored: a path that does
    // not exist here is missing media, never taken for another file.
    static QString ResolveMediaPath(const QString& fileName, bool zipped, const QString& projectFolder);

    static int MinimumHeight();
    static int MaximumHeight();

private:
    void readTrack(const Json::Value& object, int version);

    std::unique_ptr<CTTrackTitle> title_;
};
using TrackPtr = std::shared_ptr<CTTrack>;
