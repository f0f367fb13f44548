#pragma once

#include "model/elements/CTObject.h"
#include "model/TRect.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class CTContainer;
class CTDocument;
class CPropertyController;
class CFreezeFrameProperty;
class CAnimationProperty;
class CPropertyBase;
class IViewer;
struct CAlignment;
namespace Json {
class Value;
}
namespace KerboVE {
class KerboVECell;
}

// The type codes of the timeline objects; their names are the project
// file's "_type" values.
namespace ElementTypeCode {
enum : int { Document = 1, Track = 2, Image = 3, Video = 4, Audio = 5, Caption = 6, Overlay = 7, Annotation = 8, Text = 9 };
}

class CTElement;
using ElementPtr = std::shared_ptr<CTElement>;
using ElementList = std::vector<ElementPtr>;

// What the timeline window needs to know about the point under the cursor.
struct CursorHitInfo {
    ElementPtr element;
    std::shared_ptr<CPropertyBase> property;
    std::shared_ptr<CPropertyBase> animation;
    std::shared_ptr<CPropertyBase> behavior;
    std::shared_ptr<CPropertyBase> transition;
    QString tooltip;
    int cursorKind = 0; // 2: a resize edge
    int overToggle = 0;
    int overRows = 0;
    int overControlPoint = 0;
};

// The range a copy or cut takes from an element.
struct TimeRange {
    double begin = 0;
    double end = 0;
    int whole = 0;    // a copy takes the whole element
    int closeGap = 1; // a cut moves the later piece back to begin
};

// Base of everything on the timeline.  Elements are always held by shared
// pointers; the parent and document links are weak so that an element kept
// by a command or a clipboard never reaches a freed container.
class CTElement : public CTObject, public std::enable_shared_from_this<CTElement> {
public:
    CTElement(const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document);
    ~CTElement() override;

    // CTObject
    void AssignNewId() override;
    void Select(int flag) override;

    virtual void SelectExcept(int flag, const CTElement* except);
    virtual std::shared_ptr<CAnimationProperty> AnimationAtPoint(QPoint point);
    virtual int GetHeight() const { return height_; }
    virtual void SetHeight(int h) { height_ = h; }
    virtual int GetWidth() const { return width_; }
    virtual void SetWidth(int w) { width_ = w; }
    virtual TRect GetRect() const { return TRect(x_, y_, x_ + width_, y_ + height_); }
    virtual TRect GetBodyRect() const;
    virtual TRect GetViewRect() const;
    virtual TRect GetHitRect() const;
    virtual QString GetTypeDisplayName() const { return QString(); }
    virtual void SetEnabled(int flag) { enabled_ = flag ? 1 : 0; }
    virtual int IsEnabled() const { return enabled_; }
    virtual void SetLocked(int flag) { locked_ = flag ? 1 : 0; }
    virtual int IsLocked() const { return locked_; }
    virtual void SetDragging(int flag) { dragging_ = flag ? 1 : 0; }
    virtual bool HasImageProperty() const { return false; }
    virtual bool CanTakeFilters() const { return false; }
    virtual bool CanMove() const { return true; }
    virtual bool CanResize() const { return true; }
    virtual bool CanAcceptFilter(int /*filterIndex*/) const { return false; }
    virtual bool CanAcceptTransition() const { return false; }
    virtual bool CanAcceptAudioEffect() const { return false; }
    virtual bool CanAcceptAnimation() const { return false; }
    virtual bool CanAcceptBehavior(int /*behaviorId*/) const { return false; }
    virtual bool HasAudio() const { return false; }
    virtual bool CanAcceptClipSpeed() const { return false; }
    virtual bool ShowsDragGhost() const { return false; }
    virtual bool HasFreeDuration() const { return false; }
    virtual bool HasVolumeEnvelope() const { return false; }
    virtual bool CanSplitAt(double t, double minimumLength) const;
    virtual bool CanFreezeFrame() const { return false; }
    virtual bool CanAddFreezeFrameAt(double t) const;
    virtual bool HasFreezeFrameAt(int x) const;
    virtual bool HasFreezeFrames() const;
    virtual bool SupportsAnimation() const { return false; }
    virtual bool IsMediaElement() const { return false; }
    virtual bool IsEditable() const { return enabled_ && !locked_; }
    virtual void Layout(const TRect& row);
    virtual void ApplyDefaultDuration() {}
    virtual double MoveTo(double newBegin);
    virtual void SetBeginTime(double t) { begin_ = t; }
    virtual void SetEndTime(double t) { end_ = t; }
    virtual void SnapTimesToFrames(double fps, bool fromBackup);
    virtual void BackupTimes();
    virtual void SetSourceBegin(double t) { sourceBegin_ = t; }
    virtual void SetSourceEnd(double t) { sourceEnd_ = t; }
    // edge nonzero: the begin edge.
    virtual void TrimTo(int edge, double t);
    virtual bool IntersectsTimeRange(double a, double b, bool skipSelected) const;
    virtual void SelectByRect(const TRect& rect);
    virtual CTElement* HitTest(QPoint point);
    virtual bool HitTrimHandle(QPoint point);
    virtual void FillEngineCell(KerboVE::KerboVECell* cell);
    virtual void WriteJson(Json::Value& object, bool flag) const;
    virtual void ReadJson(const Json::Value& object);
    virtual void ReadJsonV4(const Json::Value& object);
    virtual void ReadJsonV3(const Json::Value& object) { CTElement::ReadJsonV4(object); }
    virtual bool HasName(const QString& name) const { return name_ == name; }
    virtual bool HasSameTimeRange(const CTElement& other) const;
    virtual std::int32_t GetMediaId() const { return -1; }
    virtual ElementPtr CopyRange(const TimeRange& /*range*/) { return nullptr; }
    virtual void CutRange(const TimeRange& /*range*/, ElementList& /*pieces*/) {}
    virtual void CutRangeKeepSelection(const TimeRange& /*range*/, ElementList& /*pieces*/) {}
    virtual ElementPtr Clone() const { return nullptr; }
    virtual void SplitAt(ElementList& pieces, double t);
    virtual void SplitAtAndMove(ElementList& pieces, double t, double newBegin);
    virtual bool DragTrimHandle(QPoint /*point*/) { return false; }
    virtual QString GetTooltipText() const { return QString(); }
    virtual QString GetTimeTooltipText() const;
    virtual void AddAlignmentPoints(std::vector<CAlignment>& list);
    virtual void SetTrimming(int flag) { trimming_ = flag ? 1 : 0; }
    virtual int IsTrimming() const { return trimming_; }
    virtual void SetDropTarget(int flag) { dropTarget_ = flag ? 1 : 0; }
    virtual void Draw(QPainter& dc, QPoint origin) = 0;
    virtual void DrawBody(QPainter& dc, QPoint origin);
    virtual void DrawThumbnail(QPainter& /*dc*/, QPoint /*origin*/) {}
    virtual void DrawLabel(QPainter& /*dc*/, QPoint /*origin*/) {}
    virtual void DrawTransitions(QPainter& dc, QPoint origin);
    virtual void DrawDragFrame(QPainter& dc, QPoint origin);
    virtual void DrawPropertyRows(QPainter& dc, QPoint origin);
    virtual void DrawPropertyStrip(QPainter& dc, QPoint origin);
    virtual void DrawPropertyToggle(QPainter& dc, QPoint origin);
    virtual void DrawSelectionFrame(QPainter& dc, QPoint origin);
    virtual void DrawTransitionDropZone(QPainter& dc, QPoint origin);
    virtual void DrawDropHighlight(QPainter& dc, QPoint origin);
    virtual bool OnLButtonDown(int /*keys*/, QPoint /*point*/) { return IsEditable(); }
    virtual bool OnLButtonUp(int /*keys*/, QPoint /*point*/) { return IsEditable(); }
    virtual bool OnRButtonDown(int /*keys*/, QPoint /*point*/) { return IsEditable(); }
    // True when the point lies strictly between the selection markers; the
    // window then shows its selection menu.
    virtual bool OnRButtonUp(int keys, QPoint point);
    virtual bool OnLButtonDblClk(int /*keys*/, QPoint /*point*/) { return true; }
    virtual void GetCursorHit(QPoint point, CursorHitInfo& hit);
    virtual bool IsInAppDocument() const;
    virtual void ClearDropPreview(int dragKind, double t, const CTElement* element);
    virtual void CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list, int flags);
    virtual void CollectAnimations(std::vector<std::shared_ptr<CPropertyBase>>& list, int flag);
    virtual void AfterResize(int /*flag*/) {}
    virtual void SetAuxFlag(int flag) { auxFlag_ = flag ? 1 : 0; }
    virtual int GetAuxFlag() const { return auxFlag_; }
    virtual ElementPtr GetPreviousSibling() const;
    virtual ElementPtr GetNextSibling() const;
    virtual void ShowPropertyRows(int flag);
    // toSource nonzero: a timeline duration to a source duration.
    virtual double ConvertTimeBySpeed(double t, int toSource) const;
    virtual void ApplySpeedChange(double oldSpeed, double newSpeed, bool keepBegin);
    virtual double ExtendEnd(double delta);
    virtual void SetEditMode(int /*flag*/) {}
    // Captions: the part left uncovered by captions of higher tracks.
    virtual void SetCaptionVisibility(int /*visible*/, double /*firstVisibleTime*/) {}
    virtual bool IsInEditMode() const { return false; }
    virtual QSize GetContentSize() const { return QSize(0, 0); }
    virtual QSize GetCanvasBounds() const { return QSize(0, 0); }

    // Non-virtual
    QString GetTypeName() const;
    static QString TypeNameOf(int typeCode);
    bool IsOfType(int code) const { return typeCode_ == code; }
    int GetTypeCode() const { return typeCode_; }
    bool IsContainer() const { return isContainer_ != 0; }
    const QString& GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    double GetBeginTime() const { return begin_; }
    double GetEndTime() const { return end_; }
    double GetDuration() const { return end_ - begin_; }
    double GetSourceBegin() const { return sourceBegin_; }
    double GetSourceEnd() const { return sourceEnd_; }
    double GetBackupBegin() const { return backupBegin_; }
    double GetBackupEnd() const { return backupEnd_; }
    int IsDragging() const { return dragging_; }
    int IsDropTarget() const { return dropTarget_; }
    bool HitPropertyToggle(QPoint point) const;
    bool HitPropertyRows(QPoint point) const;
    ElementPtr GetAdjacentElement(bool previous) const;
    int GetSourceBeginX() const;
    std::shared_ptr<CFreezeFrameProperty> GetFreezeFrameAtX(int x) const;
    int IsLeftHandleGrabbed() const { return leftGrabbed_; }
    int IsRightHandleGrabbed() const { return rightGrabbed_; }
    int GetGrabOffset() const { return grabOffset_; }
    const TRect& GetStripRect() const { return stripRect_; }
    const TRect& GetRowsRect() const { return rowsRect_; }
    const TRect& GetToggleRect() const { return toggleRect_; }
    const TRect& GetLeftHandleRect() const { return leftHandle_; }
    const TRect& GetRightHandleRect() const { return rightHandle_; }
    int GetDeselectOnRelease() const { return deselectOnRelease_; }
    void SetDeselectOnRelease(int v) { deselectOnRelease_ = v; }

    std::shared_ptr<CTDocument> GetDocument() const { return document_.lock(); }
    void SetDocument(const std::shared_ptr<CTDocument>& document) { document_ = document; }
    std::shared_ptr<CTContainer> GetParent() const { return parent_.lock(); }
    void SetParent(const std::shared_ptr<CTContainer>& parent) { parent_ = parent; }
    CPropertyController* GetController() const { return controller_.get(); }
    // The viewer of the element's document, or null.
    virtual IViewer* GetViewer() const;
    // The project frame rate: the viewer's, else the current one of the
    // frame-rate table; always positive.
    double GetFrameRate() const;
    // The rectangle in view pixels (document pixels less the scroll and
    // moved down by the ruler).
    TRect ToViewRect(const TRect& documentRect) const;
    int PropertyLayerCount() const;
    bool RowsShown() const;

protected:
    // The document's time-to-x, 0 without a viewer.
    int TimeToX(double t) const;
    // For the kinds' constructors.
    void SetTypeCode(int code) { typeCode_ = code; }
    void SetIsContainer(int flag) { isContainer_ = flag; }
    void SetController(std::unique_ptr<CPropertyController> controller);
    // Draws a rounded bar clipped to the client area as the body and the
    // strip are (no rounded corner on a cut side).
    void FillClippedRoundedBar(QPainter& dc, const TRect& view, QPoint origin, const QColor& color,
                               int cornerFlags) const;

    std::weak_ptr<CTDocument> document_;
    std::weak_ptr<CTContainer> parent_;
    int typeCode_ = 0;
    QString name_;
    int isContainer_ = 0;
    int enabled_ = 1;
    int locked_ = 0;
    int dragging_ = 0;
    int trimming_ = 0;
    int dropTarget_ = 0;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    double begin_ = 0, end_ = 0;
    double sourceBegin_ = 0, sourceEnd_ = 0;
    double backupBegin_ = 0, backupEnd_ = 0, backupSourceBegin_ = 0, backupSourceEnd_ = 0;
    TRect stripRect_, rowsRect_, toggleRect_, leftHandle_, rightHandle_;
    int leftGrabbed_ = 0, rightGrabbed_ = 0;
    int grabOffset_ = 0;
    int auxFlag_ = 0;
    int deselectOnRelease_ = 0;
    std::unique_ptr<CPropertyController> controller_;
};
