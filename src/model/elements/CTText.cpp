/*
 * Implements a text clip on the timeline: where its picture and label sit, how it is painted,
 * trimmed, edited, copied and saved. The words and their look are held by the controller's text
 * property, so most methods first check that a controller or text is there and otherwise answer
 * with an empty result. Layout works out the rectangles that the drawing methods read later, so it
 * has to run before Draw. Changes to begin or end go through the setters, which write the time and
 * then tell the controller. Mouse input, range edits and clipboard work are handed to shared
 * helpers, with this element as their subject.
 */
#include "model/elements/CTText.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "core/StringHelpers.h"
#include "core/Timecode.h"
#include "engine/KerboVECell.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/ElementPaintCache.h"
#include "model/TimelineSkin.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/controllers/ElementRangeEdits.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CTextProperty.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace {

// The card drawn when the skin gives no text picture: a "T" on the body.
const QImage& textCard()
{
    // Built once on the first call and kept for the program's life, so the returned reference
    // stays valid. The 160 by 90 size has the same 16:9 shape as the box that Layout fits the
    // picture into.
    static const QImage card = [] {
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(ColorFromColorRef(0x2B251E));
        QPainter p(&image);
        QFont font;
        font.setPixelSize(64);
        font.setBold(true);
        p.setFont(font);
        p.setPen(ColorFromColorRef(0xC8C8C8));
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("T"));
        return image;
    }();
    return card;
}

const QImage& thumbnailPicture(const CTElement& e)
{
    // Layout and DrawThumbnail both choose their picture here, so the rectangle is measured from
    // the same picture that is painted into it.
    const QImage& skin = TimelineSkin::Of(&e).textThumbnail;
    return skin.isNull() ? textCard() : skin;
}

} // namespace

QString ElementTimesTooltip(const CTElement& element, const QString& section, const char* startKey,
                            const char* durationKey, const char* typeKey)
{
    const QString labels[3] = {
        LoadLangString(section, QString::fromLatin1(startKey), QStringLiteral("Start time:")),
        LoadLangString(section, QString::fromLatin1(durationKey), QStringLiteral("Duration:")),
        LoadLangString(section, QString::fromLatin1(typeKey), QStringLiteral("Media type:")),
    };
    // The column is sized from the longest of the three translated labels, counted in characters,
    // so the values line up in any language.
    const int column = MaxLabelColumnWidth({int(labels[0].size()), int(labels[1].size()), int(labels[2].size())});
    const double fps = element.GetFrameRate();
    return PadLabelToColumn(labels[0], column) + FormatTimecode(element.GetBeginTime(), fps) + QLatin1Char('\n')
        + PadLabelToColumn(labels[1], column) + FormatTimecode(element.GetEndTime() - element.GetBeginTime(), fps)
        + QLatin1Char('\n') + PadLabelToColumn(labels[2], column) + element.GetTypeDisplayName();
}

std::shared_ptr<CTText> CTText::Create(const std::shared_ptr<CTContainer>& parent,
                                       const std::shared_ptr<CTDocument>& document,
                                       const std::shared_ptr<const CTextStyleData>& style)
{
    // Private can only be named inside the class, which steers callers to this function, while the
    // constructor stays public because make_shared has to reach it.
    auto element = std::make_shared<CTText>(Private{}, parent, document);
    if (style) {
        // The blend mode is kept by the controller and the rest of the style by the text property,
        // so a style has to be applied in two places.
        element->GetController()->blendMode = style->blendMode;
        element->GetTextProperty()->SetTextStyleData(*style);
    }
    return element;
}

CTText::CTText(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document)
    : CTElement(parent, document)
{
    SetTypeCode(ElementTypeCode::Text);
    // The controller is made in the constructor, which is why Create can use it at once without a
    // check.
    SetController(std::make_unique<CPropertyController>(this));
}

CTextProperty* CTText::GetTextProperty() const
{
    return controller_ ? controller_->GetTextProperty().get() : nullptr;
}

void CTText::Select(int flag)
{
    // Deselecting also ends text editing. SetEnabled and SetLocked do the same when the clip is
    // disabled or locked, and a double click starts editing again.
    if (!flag)
        editMode_ = 0;
    CTElement::Select(flag);
    if (IsSelected() || !controller_ || !controller_->GetAnimationController())
        return;
    // Once the clip is no longer selected, the controller's list is cleared of animations that are
    // not selected themselves. Those that still are selected stay in it.
    auto& list = controller_->GetAnimationController()->selected;
    list.erase(std::remove_if(list.begin(), list.end(), [](const AnimationPtr& a) { return !a->IsSelected(); }),
               list.end());
}

std::shared_ptr<CAnimationProperty> CTText::AnimationAtPoint(QPoint point)
{
    CAnimationPropertyController* a = controller_ ? controller_->GetAnimationController() : nullptr;
    return a ? a->AnimationAtPoint(point) : nullptr;
}

QString CTText::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_TEXT"), QStringLiteral("TEXT"))
        .left(511);
}

void CTText::SetEnabled(int flag)
{
    CTElement::SetEnabled(flag);
    if (!flag)
        editMode_ = 0;
}

void CTText::SetLocked(int flag)
{
    CTElement::SetLocked(flag);
    if (flag)
        editMode_ = 0;
}

bool CTText::CanAcceptFilter(int filterIndex) const
{
    // As for pictures: the selection's test asks with no filter (0).
    return IsEditable() && controller_ && controller_->HasRoomForFilter(filterIndex);
}

bool CTText::CanAcceptAnimation() const
{
    if (!IsEditable())
        return false;
    // The clip has to be at least as long as the default animation, with that length fitted to the
    // frame rate. Equal lengths pass: with a one second animation, a clip of 1.0 s is accepted and
    // one of 0.5 s is not.
    const double d = SnappedTimingDuration(&CTimingOptions::animationDuration, 1.0, GetFrameRate());
    return !IsStrictlyBefore(end_ - begin_, d);
}

bool CTText::CanAcceptBehavior(int behaviorId) const
{
    CBehaviorPropertyController* b = controller_ ? controller_->GetBehaviorController() : nullptr;
    if (!IsEditable() || !b)
        return false;
    // With no behaviour placed, any preset is accepted. Otherwise the in, during and out parts are
    // each compared, and an empty part is passed over.
    if (const BehaviorPropertyPtr& placed = b->GetBehavior())
        for (const BehaviorDataPtr& d : {placed->GetInBehavior(), placed->GetDuringBehavior(), placed->GetOutBehavior()})
            if (d && d->id == behaviorId)
                return false;
    return true;
}

void CTText::Layout(const TRect& row)
{
    // The base layout goes first, because everything below reads the element's position, its size
    // and the strip and row rectangles.
    CTElement::Layout(row);
    // The height left for the picture excludes the property strip and the open property rows, so
    // the thumbnail is centred in what remains above them.
    int available = height_;
    if (!stripRect_.IsEmpty())
        available -= stripRect_.Height();
    if (!rowsRect_.IsEmpty())
        available -= rowsRect_.Height();
    const QImage& picture = thumbnailPicture(*this);
    // The picture's box is 55 less 15 units high and 16:9 wide, and the smaller of the two ratios
    // keeps the whole picture inside it. At a scale of 1 the box is 71 by 40; a 160 by 90 card
    // gets the factor 71/160, about 0.444, and ends up about 71 by 39.
    const int B = CDpiHelper::ScaleXStep(55) - CDpiHelper::ScaleYStep(15);
    const int boxWidth = int(B / 9.0 * 16);
    const double s = std::min(double(boxWidth) / picture.width(), double(B) / picture.height());
    const int h = int(picture.height() * s);
    const int left = x_ + CDpiHelper::ScaleXStep(6);
    const int top = y_ + (available - h) / 2;
    thumbnailRect_ = TRect(left, top, left + int(picture.width() * s), top + h);
    const TRect body = GetBodyRect();
    // The label starts ten units right of the thumbnail, so the thumbnail rectangle has to be set
    // first. On a very short clip the left edge can pass the right one; DrawLabel then finds an
    // empty rectangle and paints nothing.
    labelRect_ = TRect((thumbnailRect_.IsEmpty() ? x_ : thumbnailRect_.right) + CDpiHelper::ScaleXStep(10),
                       body.top + CDpiHelper::ScaleYStep(3), x_ + width_, body.bottom - CDpiHelper::ScaleYStep(3));
    if (controller_) {
        controller_->LayoutTransitions();
        if (controller_->GetAnimationController())
            controller_->GetAnimationController()->Layout(body);
        controller_->LayoutBehaviors();
    }
}

void CTText::ApplyDefaultDuration()
{
    SetBeginTime(0);
    SetEndTime(DefaultElementLength(&CTimingOptions::textDuration, 5.0, GetFrameRate()));
    // The source times are written directly because SetSourceBegin and SetSourceEnd do nothing in
    // this class: text has no source file to take a range from.
    sourceBegin_ = sourceEnd_ = 0;
}

double CTText::MoveTo(double newBegin)
{
    // The base class moves the clip first, so the controller is told when the new times are in
    // place. The result is the clip's end after the move.
    CTElement::MoveTo(newBegin);
    if (controller_)
        controller_->OnOwnerMoved();
    return end_;
}

void CTText::SetBeginTime(double t)
{
    // The time is stored before the controller is told, so it sees the new value. No check against
    // the end or the neighbours is made here; DragTrimHandle limits its values before calling.
    begin_ = t;
    if (controller_)
        controller_->OnOwnerTimesChanged();
}

void CTText::SetEndTime(double t)
{
    end_ = t;
    if (controller_)
        controller_->OnOwnerTimesChanged();
}

void CTText::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (cell)
        CTElement::FillEngineCell(cell);
}

void CTText::WriteJson(Json::Value& object, bool flag) const
{
    // All parts write into the same JSON object, so their keys must differ or a later part would
    // overwrite an earlier one. ReadJson visits the parts in the same order.
    CTElement::WriteJson(object, flag);
    if (!controller_)
        return;
    controller_->WriteJson(object);
    if (CTextProperty* text = GetTextProperty())
        text->WriteJson(object);
    if (CTransitionPropertyController* t = controller_->GetTransitionController())
        t->WriteJson(object);
    if (CAnimationPropertyController* a = controller_->GetAnimationController())
        a->WriteJson(object);
    if (CBehaviorPropertyController* b = controller_->GetBehaviorController())
        b->WriteJson(object);
}

void CTText::ReadJson(const Json::Value& object)
{
    CTElement::ReadJson(object);
    if (!controller_)
        return;
    controller_->ReadJson(object);
    if (CTextProperty* text = GetTextProperty())
        text->ReadJson(object);
    if (CTransitionPropertyController* t = controller_->GetTransitionController())
        t->ReadJson(object);
    if (CAnimationPropertyController* a = controller_->GetAnimationController())
        a->ReadJson(object);
    if (CBehaviorPropertyController* b = controller_->GetBehaviorController())
        b->ReadJson(object);
    // Told last, when the clip's times and all the properties have been read, so the controller
    // adjusts the complete set and not a half-filled one.
    controller_->OnOwnerTimesChanged();
}

ElementPtr CTText::CopyRange(const TimeRange& range)
{
    return ElementRangeEdits::CopyRange(*this, range, {});
}

void CTText::CutRange(const TimeRange& range, ElementList& pieces)
{
    // This and CutRangeKeepSelection differ only in the flag passed to the shared helper; the
    // pieces come back through the list.
    ElementRangeEdits::CutRange(*this, range, pieces, false, {});
}

void CTText::CutRangeKeepSelection(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, true, {});
}

void CTText::SplitAt(ElementList& pieces, double t)
{
    ElementRangeEdits::SplitAt(*this, pieces, t, {});
}

ElementPtr CTText::Clone() const
{
    CTextProperty* text = GetTextProperty();
    // The copy starts from this text's style, then takes the name, the times and the controller's
    // contents. It is given the same parent, but nothing here inserts it among the parent's
    // children.
    auto copy = Create(GetParent(), GetDocument(), text ? text->GetStyle() : nullptr);
    copy->name_ = name_;
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->GetController()->CopyFrom(*controller_);
    // The setters above already told the controller of the times, but CopyFrom has since brought
    // in more properties, so it is told once more.
    copy->GetController()->OnOwnerTimesChanged();
    return copy;
}

bool CTText::DragTrimHandle(QPoint point)
{
    IViewer* viewer = GetViewer();
    if (!viewer)
        return false;
    const double fps = GetFrameRate();
    // Shortening stops where the transitions would meet.
    const double room = controller_ ? controller_->GetTransitionsLength() : 0.0;
    if (leftGrabbed_) {
        // The grab offset is the distance between the clip's edge and the point where the mouse
        // took hold, so the edge does not jump to the pointer when a drag begins.
        const int handle = x_ + grabOffset_;
        const double delta = viewer->PixelsToTime(std::abs(point.x() - handle), true);
        // A movement of less than one frame changes nothing and returns false. The added 0.01
        // keeps a full frame from being lost to rounding: at 25 fps, 0.0399999 s gives just under
        // 1 and still counts as one frame.
        if (int(delta * fps + 0.01) == 0)
            return false;
        double b;
        if (point.x() < handle) {
            ElementPtr previous = GetPreviousSibling();
            // Growing to the left stops at the end of the previous clip, or at time zero when
            // there is none.
            b = std::max(begin_ - delta, previous ? previous->GetEndTime() : 0.0);
        } else {
            // Shrinking keeps room for the transitions, and at least one frame. For a clip from 2
            // to 5 s dragged right by 4 s, a room of 1 s gives 4; with no room needed the limit
            // would be 5, so at 25 fps the begin becomes 4.96.
            b = std::min(begin_ + delta, end_ - room);
            if (!IsStrictlyBefore(b, end_))
                b = end_ - 1 / fps;
        }
        SetBeginTime(b);
        return true;
    }
    if (rightGrabbed_) {
        const int handle = x_ + width_ - grabOffset_;
        const double delta = viewer->PixelsToTime(std::abs(point.x() - handle), true);
        if (int(delta * fps + 0.01) == 0)
            return false;
        double e;
        if (point.x() < handle) {
            // The mirror of the left side: the end stays behind the begin by the transitions'
            // length, or by one frame when that length is zero.
            e = std::max(end_ - delta, begin_ + room);
            if (!IsStrictlyAfter(e, begin_))
                e = begin_ + 1 / fps;
        } else {
            ElementPtr next = GetNextSibling();
            // Growing to the right stops at the next clip's begin, or at 360000 s, which is 100
            // hours, when no clip follows.
            e = std::min(end_ + delta, next ? next->GetBeginTime() : 360000.0);
        }
        SetEndTime(e);
        return true;
    }
    return false;
}

QString CTText::GetTooltipText() const
{
    return ElementTimesTooltip(*this, QStringLiteral("TextElement"), "IDS_TEXT_ELEMENT_START_TIME",
                               "IDS_TEXT_ELEMENT_DURATION", "IDS_TEXT_ELEMENT_MEDIA_TYPE");
}

void CTText::Draw(QPainter& dc, QPoint origin)
{
    // Later calls paint over earlier ones: the body lies at the bottom, the label covers the
    // thumbnail and behaviours, and the selection frame comes last so that nothing hides it.
    DrawBody(dc, origin);
    DrawThumbnail(dc, origin);
    if (CBehaviorPropertyController* b = controller_ ? controller_->GetBehaviorController() : nullptr)
        b->Draw(dc, origin);
    DrawLabel(dc, origin);
    DrawDragFrame(dc, origin);
    DrawPropertyRows(dc, origin);
    DrawPropertyStrip(dc, origin);
    DrawTransitionDropZone(dc, origin);
    DrawTransitions(dc, origin);
    DrawPropertyToggle(dc, origin);
    if (controller_ && controller_->GetAnimationController())
        controller_->GetAnimationController()->Draw(dc, origin);
    DrawSelectionFrame(dc, origin);
}

void CTText::DrawThumbnail(QPainter& dc, QPoint origin)
{
    if (thumbnailRect_.IsEmpty())
        return;
    const TRect r = ToViewRect(thumbnailRect_).Offset(-origin.x(), -origin.y());
    // The picture is cut off, not squeezed, when the clip is narrower than it, leaving one unit
    // free at the right edge. A thumbnail starting 6 pixels into a 50 pixel wide clip shows its
    // first 43 pixels.
    const int available = GetViewRect().right - origin.x() - r.left - CDpiHelper::ScaleXStep(1);
    if (available <= 0)
        return;
    dc.save();
    dc.setClipRect(QRect(r.left, r.top, std::min(r.Width(), available), r.Height()));
    dc.drawImage(r.ToQRect(), thumbnailPicture(*this));
    dc.restore();
}

void CTText::DrawLabel(QPainter& dc, QPoint origin)
{
    CTextProperty* text = GetTextProperty();
    if (!text || !text->GetStyle())
        return;
    const TRect r = ToViewRect(labelRect_).Offset(-origin.x(), -origin.y());
    if (r.IsEmpty())
        return;
    // One line: the line breaks of the text are shown as spaces.
    QString label = text->GetStyle()->content;
    // The pair is replaced before the single characters, so a Windows line break becomes one space
    // and not two.
    label.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    dc.save();
    dc.setFont(TimelineSkin::Of(this).labelFont);
    dc.setPen(TimelineSkin::Of(this).labelText);
    ElementPaint::DrawLabel(dc, r.ToQRect(), label);
    dc.restore();
}

bool CTText::OnLButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonDown(*this, MediaElementMouse::kText, keys, point);
}

bool CTText::OnLButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonUp(*this, MediaElementMouse::kText, keys, point);
}

bool CTText::OnRButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonDown(*this, MediaElementMouse::kText, keys, point);
}

bool CTText::OnRButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonUp(*this, MediaElementMouse::kText, keys, point);
}

bool CTText::OnLButtonDblClk(int, QPoint)
{
    // Handled here and not by the shared mouse helper: a double click anywhere on the clip opens
    // the text for editing.
    editMode_ = 1;
    return true;
}

void CTText::GetCursorHit(QPoint point, CursorHitInfo& hit)
{
    MediaElementMouse::GetCursorHit(*this, MediaElementMouse::kText, point, hit);
}

QSize CTText::GetContentSize() const
{
    CTextProperty* text = GetTextProperty();
    if (!text || !text->GetStyle())
        return QSize(0, 0);
    return QSize(text->GetStyle()->editFrameWidth, text->GetStyle()->editFrameHeight);
}

QSize CTText::GetCanvasBounds() const
{
    auto document = GetDocument();
    // The text in effect at the playhead counts, since properties can differ over time. Without a
    // document or playhead, the clip's begin is used.
    const double t = document && document->GetPlayheadItem() ? document->GetPlayheadItem()->time : begin_;
    std::shared_ptr<CTextProperty> p = controller_ ? controller_->GetTextPropertyAt(t) : nullptr;
    if (!p || !p->GetStyle() || !p->GetTransform())
        return QSize(0, 0);
    const ImageTransform& q = p->GetTransform()->transform;
    const float bw = float(p->GetStyle()->editFrameWidth), bh = float(p->GetStyle()->editFrameHeight);
    // The crop edges are fractions of the text frame. With edges at 0.25 and 0.75, a frame 400
    // wide and a scale of 1.5, the width is 0.5 * 400 * 1.5 = 300. Rounding up keeps a partly
    // covered pixel inside the bounds.
    return QSize(int(std::ceil((q.cropRight - q.cropLeft) * bw * q.xScale)),
                 int(std::ceil((q.cropBottom - q.cropTop) * bh * q.yScale)));
}

void CTText::CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t)
{
    CopyPasteHelpers::CopyImageProperties(*this, out, blendMode, t);
}

void CTText::PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t)
{
    CopyPasteHelpers::PasteImageProperties(*this, value, blendMode, t);
}

void CTText::CopyFilters(std::vector<CopiedFilter>& clipboard)
{
    CopyPasteHelpers::CopyFilters(*this, clipboard);
}

void CTText::PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time)
{
    CopyPasteHelpers::PasteFilters(*this, layers, time);
}
