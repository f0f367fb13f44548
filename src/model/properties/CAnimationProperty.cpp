/*
 * Keeps the keyframe animations of an element: their times, start and end states, easing, timeline
 * bar and file form. The base class handles time, layout, hit tests and dragging, and the image
 * animation adds two image states and blends between them. The controller holds the animations
 * sorted by begin time and answers which state applies at a given time. It links neighbours by
 * copying one end state into the next start state, so edits of order or states are followed by
 * SortAnimations. Edits that split or retime put replaced animations in a removed list and their
 * copies in an added list.
 */
#include "model/properties/CAnimationProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/Timecode.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/elements/CTElement.h"
#include "model/EasingCurves.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {
// Gives the rate by which frame counts in an older file become seconds. An element without a
// document gets the older files' default rate, and the result passes through UsableFrameRate
// because callers divide by it.
double fileFrameRate(const CTElement* element)
{
    const std::shared_ptr<CTDocument> document = element ? element->GetDocument() : nullptr;
    return UsableFrameRate(document ? document->FileFrameRate() : CTDocument::kOlderFileFrameRate);
}
} // namespace

// Orders by begin time alone. Animations that compare as equal keep their relative order, since
// the callers here use a stable sort.
bool CompareAnimationsByBegin(const CAnimationProperty& a, const CAnimationProperty& b)
{
    return IsStrictlyBefore(a.GetBeginTime(), b.GetBeginTime());
}

CAnimationProperty::CAnimationProperty(CPropertyController* owner, int animationType)
    : CTimeStampProperty(owner), animationType_(animationType)
{
}

QString CAnimationProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("PropertyAnimation"), QStringLiteral("IDS_PROPERTY_ANIMATION_NAME"),
                          QStringLiteral("Animations"));
}

QString CAnimationProperty::GetTooltipText() const
{
    return LoadLangString(QStringLiteral("PropertyAnimation"), QStringLiteral("IDS_PROPERTY_ANIMATION_TOOLTIP"),
                          QStringLiteral("Double-click to edit"));
}

// The id is sanitized here, so an id from a file goes through this setter and not straight into
// the field.
void CAnimationProperty::SetEasingId(int id)
{
    easingId_ = SanitizeEasingId(id);
}

// Both numbers are stored unsigned, so a negative type or easing id is written as 0 and does not
// wrap to a huge value.
void CAnimationProperty::WriteJson(Json::Value& object) const
{
    CTimeStampProperty::WriteJson(object);
    object[K::kType] = Json::UInt(std::max(animationType_, 0));
    object[K::kEasingFunction] = Json::UInt(std::max(easingId_, 0));
}

// Shared reader for both file generations. Generation 5 leaves the times to the base class; for
// generation 4, frame 50 at 25 frames per second becomes 2 seconds.
void CAnimationProperty::readBase(const Json::Value& object, int version)
{
    if (version == 5) {
        CTimeStampProperty::ReadJson(object);
    } else {
        // Generation 4 counts frames at the rate of the file being read.
        const double fps = fileFrameRate(GetOwnerElement());
        begin_ = object.get(K::kBeginTimestamp, 0).asInt() / fps;
        end_ = object.get(K::kEndTimestamp, 0).asInt() / fps;
    }
    // The offsets derive from the times just read, so this has to come after both branches.
    UpdateOffsetsInElement();
    animationType_ = object.get(K::kType, 0).asInt();
    SetEasingId(object.get(K::kEasingFunction, 0).asInt());
}

void CAnimationProperty::ReadJson(const Json::Value& object)
{
    readBase(object, 5);
}

void CAnimationProperty::ReadJsonV4(const Json::Value& object)
{
    readBase(object, 4);
}

// Takes the offsets over along with the times. A caller that then changes the times must call
// UpdateOffsetsInElement, as SplitAt and retime do.
void CAnimationProperty::CopyFrom(const CPropertyBase& other)
{
    CTimeStampProperty::CopyFrom(other);
    if (auto* o = dynamic_cast<const CAnimationProperty*>(&other)) {
        animationType_ = o->animationType_;
        easingId_ = o->easingId_;
        beginOffset_ = o->beginOffset_;
        endOffset_ = o->endOffset_;
    }
}

// Maps the times from an element that began at s0 to one that begins at s1, scaled by the ratio of
// the lengths. With s0 10, s1 20, old length 4 and new length 2, an animation from 12 to 14
// becomes 21 to 22. The two unnamed end times play no part.
void CAnimationProperty::RescaleTimes(double s0, double, double s1, double, double newLength, double oldLength)
{
    // Written as a negated test so that a NaN old length is turned away along with zero and
    // negative ones.
    if (!(oldLength > 0) || !std::isfinite(newLength / oldLength))
        return;
    const double r = newLength / oldLength;
    SetTimes((begin_ - s0) * r + s1, (end_ - s0) * r + s1);
    UpdateOffsetsInElement();
}

// Refreshes the distances from the element's begin, which Layout and OnOwnerMoved rely on. Without
// an element the offsets equal the absolute times.
double CAnimationProperty::UpdateOffsetsInElement()
{
    CTElement* element = GetOwnerElement();
    const double b = element ? element->GetBeginTime() : 0.0;
    beginOffset_ = begin_ - b;
    endOffset_ = end_ - b;
    return endOffset_;
}

// Gives the linear share of the animation passed at t, before any easing: from 2 to 6 seconds, t =
// 3 gives 0.25. The result is not clamped, so times outside the animation give values below 0 or
// above 1.
float CAnimationProperty::ProgressAt(double t) const
{
    const double length = end_ - begin_;
    // Without length there is nothing to divide by, so the progress jumps from 0 to 1 at the begin
    // time.
    if (!(length > 0))
        return t < begin_ ? 0.0f : 1.0f;
    return float((t - begin_) / length);
}

// Places the bar so that the two handles are centred on the begin and end times. Unscaled, an
// animation 40 pixels long that ends at pixel 100 gets the right edge 106 and the width 48, so the
// left edge is 58. The end handle then spans 94 to 106 and the start dot 58 to 62, around pixel
// 60.
void CAnimationProperty::Layout(const TRect& row)
{
    IViewer* viewer = Viewer();
    const int w = viewer ? viewer->TimeToPixels(end_ - begin_, true, 1) : 0;
    // A very short animation still gets 24 units of width. As the right edge is fixed by the end
    // time, the extra width reaches out to the left.
    const int width = std::max(w + CDpiHelper::ScaleXStep(8), CDpiHelper::ScaleXStep(24));
    const int h = CDpiHelper::ScaleYStep(18);
    bar_.top = row.top + (row.bottom - row.top) / 2 - h / 2;
    bar_.bottom = bar_.top + h;
    bar_.right = row.left + (viewer ? viewer->TimeToPixels(endOffset_, true, 1) : 0) + CDpiHelper::ScaleXStep(6);
    bar_.left = bar_.right - width;
}

TRect CAnimationProperty::GetStartDotRect() const
{
    const int mid = bar_.top + (bar_.bottom - bar_.top) / 2;
    const int r = CDpiHelper::ScaleXStep(2);
    return TRect(bar_.left, mid - r, bar_.left + 2 * r, mid + r);
}

TRect CAnimationProperty::GetEndHandleRect() const
{
    const int mid = bar_.top + (bar_.bottom - bar_.top) / 2;
    const int r = CDpiHelper::ScaleXStep(6);
    return TRect(bar_.right - 2 * r, mid - r, bar_.right, mid + r);
}

bool CAnimationProperty::HitTestBar(QPoint point)
{
    return GetStartDotRect().Contains(point) || GetEndHandleRect().Contains(point);
}

// At most one handle is hot at a time: where the two overlap on a short bar, the start dot wins.
void CAnimationProperty::HitTestHandle(QPoint point)
{
    if (GetStartDotRect().Contains(point)) {
        startHandleHot = 1;
        endHandleHot = 0;
        return;
    }
    startHandleHot = 0;
    endHandleHot = GetEndHandleRect().Contains(point) ? 1 : 0;
}

// Tests the drawn arrow and not its bounding box, so a click in the empty corners beside the wedge
// misses. The handles are tried first because they reach beyond the arrow's outline.
bool CAnimationProperty::HitTestShape(QPoint point)
{
    if (!bar_.Contains(point))
        return false;
    if (HitTestBar(point))
        return true;
    const int mid = bar_.top + (bar_.bottom - bar_.top) / 2;
    const int base = bar_.right - CDpiHelper::ScaleXStep(22);
    const int tip = bar_.right - CDpiHelper::ScaleXStep(6);
    const int x = point.x(), dy = std::abs(point.y() - mid);
    if (x >= base && x <= tip) {
        // Arrowhead: half height 9 at the base, 0 at the tip.
        const double half = 9.0 * (tip - x) / std::max(1, tip - base);
        return dy <= half;
    }
    // The tail widens from nothing at the left to a half height of 5 at the arrowhead's base.
    // These shapes mirror the polygons in Draw, so a change to one needs the same change to the
    // other.
    const int left = bar_.left + 2;
    if (x >= left && x < base) {
        const double half = 5.0 * (x - left) / std::max(1, base - left);
        return dy <= half;
    }
    return false;
}

// Besides returning the time under the point, this stores it as the anchor DragMove measures from,
// so it has to run when a drag begins.
double CAnimationProperty::TimeAtPoint(QPoint point)
{
    IViewer* viewer = Viewer();
    const double t = viewer ? viewer->PixelsToTime(point.x(), true) : 0.0;
    timeAtPoint = t;
    offsetAtPoint = t - begin_;
    remainingAtPoint = end_ - t;
    return t;
}

// Moves the animation by the distance between the pointer's time and the stored anchor, leaving
// its length as it is.
void CAnimationProperty::DragMove(int x)
{
    IViewer* viewer = Viewer();
    if (!viewer || x < 0)
        return;
    const double t = viewer->PixelsToTime(x, true);
    if (std::fabs(t - timeAtPoint) < kModelTimeEpsilon)
        return;
    double delta = t - timeAtPoint;
    // The animation stays inside its element.
    if (CTElement* element = GetOwnerElement()) {
        delta = std::max(delta, element->GetBeginTime() - begin_);
        // The end limit is applied last, so it wins when both limits cannot be met.
        delta = std::min(delta, element->GetEndTime() - end_);
    }
    ShiftBy(delta);
    UpdateOffsetsInElement();
    // The anchor advances by the limited distance, not by the pointer's. With an element from 0 to
    // 10 and an animation from 4 to 8 grabbed at 5, a drag to 9 moves it by 2 and the anchor to 7.
    // The animation then starts back only once the pointer passes below 7.
    timeAtPoint += delta;
}

QString CAnimationProperty::GetTimeTooltipText() const
{
    const double fps = FrameRate();
    const QString s = QStringLiteral("PropertyAnimation");
    return LoadLangString(s, QStringLiteral("IDS_PROPERTY_ANIMATION_START_TIME"), QStringLiteral("Start time:"))
        + QStringLiteral("  ") + FormatTimecode(begin_, fps) + QLatin1Char('\n')
        + LoadLangString(s, QStringLiteral("IDS_PROPERTY_ANIMATION_DURATION"), QStringLiteral("Duration:"))
        + QStringLiteral("  ") + FormatTimecode(end_ - begin_, fps) + QLatin1Char('\n');
}

// Paints the arrow and its two handles, shifted by origin. Returns false without painting when the
// view rectangle is empty.
bool CAnimationProperty::Draw(QPainter& dc, QPoint origin)
{
    const TRect view = GetViewRect().Offset(-origin.x(), -origin.y());
    if (view.IsEmpty())
        return false;
    const TimelineSkin& skin = TimelineSkin::Of(GetOwnerElement());
    QColor fill = IsSelected() ? skin.animationBarSelected : skin.animationBar;
    // An alpha of 179 out of 255 is about 70 percent, so what lies under the bar shows through.
    fill.setAlpha(179);
    QColor handle = currentEnd ? skin.animationHandleCurrent : skin.animationHandle;
    handle.setAlpha(179);
    const int mid = view.top + view.Height() / 2;
    const int base = view.right - CDpiHelper::ScaleXStep(22), tip = view.right - CDpiHelper::ScaleXStep(6);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(Qt::NoPen);
    QPolygon wedge{{view.left + 2, mid}, {base, mid - 5}, {base, mid + 5}};
    dc.setBrush(fill);
    dc.drawPolygon(wedge);
    QPolygon head{{tip, mid}, {base, mid - 9}, {base, mid + 9}};
    dc.drawPolygon(head);
    dc.setBrush(handle);
    dc.drawEllipse(QRect(view.left, mid - 2, 4, 4));
    dc.drawEllipse(QRect(view.right - 12, mid - 6, 12, 12));
    dc.restore();
    return true;
}

// Image animation

CImageAnimationProperty::CImageAnimationProperty(CPropertyController* owner, int animationType)
    : CAnimationProperty(owner, animationType), start_(std::make_shared<CImageProperty>(owner)),
      end_(std::make_shared<CImageProperty>(owner))
{
}

// In this class end_ is the image state at the end and hides the inherited end time of the same
// name. Code here that needs the time has to go through GetEndTime.
void CImageAnimationProperty::WriteJson(Json::Value& object) const
{
    CAnimationProperty::WriteJson(object);
    // This key tells the controller which class to create on reading; the type key written by the
    // base class tells which preset it is.
    object[K::kAnimationType] = PropertyTypeId::ImageAnimation;
    Json::Value s(Json::objectValue), e(Json::objectValue);
    start_->WriteJson(s);
    end_->WriteJson(e);
    object[K::kStartAnimationProperty] = s;
    object[K::kEndAnimationProperty] = e;
}

void CImageAnimationProperty::ReadJson(const Json::Value& object)
{
    CAnimationProperty::ReadJson(object);
    start_->ReadJson(object[K::kStartAnimationProperty]);
    end_->ReadJson(object[K::kEndAnimationProperty]);
}

// Generation 4 keeps the two states under other keys than generation 5, while the times and easing
// come from the base reader.
void CImageAnimationProperty::ReadJsonV4(const Json::Value& object)
{
    CAnimationProperty::ReadJsonV4(object);
    start_->ReadJsonV4(object[K::kStartImageProperty]);
    end_->ReadJsonV4(object[K::kEndImageProperty]);
}

// The states are copied by content into this animation's own objects, so a later edit of the copy
// leaves the source's states alone.
void CImageAnimationProperty::CopyFrom(const CPropertyBase& other)
{
    CAnimationProperty::CopyFrom(other);
    if (auto* o = dynamic_cast<const CAnimationProperty*>(&other)) {
        SetStartProperty(o->GetStartProperty());
        SetEndProperty(o->GetEndProperty());
    }
}

// Copies into the existing state and does not swap the pointer, so holders of start_ keep seeing
// the current values. A null state or the state itself is ignored.
void CImageAnimationProperty::SetStartProperty(const PropertyPtr& state)
{
    if (state && state.get() != start_.get())
        start_->CopyFrom(*state);
}

void CImageAnimationProperty::SetEndProperty(const PropertyPtr& state)
{
    if (state && state.get() != end_.get())
        end_->CopyFrom(*state);
}

void CImageAnimationProperty::SetStartTransform(const CImageProperty* value)
{
    start_->CopyTransformFrom(value);
}

void CImageAnimationProperty::SetEndTransform(const CImageProperty* value)
{
    end_->CopyTransformFrom(value);
}

// At or outside the ends of the animation this hands out the keyframe state itself, not a copy, so
// a caller that changes the result changes the animation.
PropertyPtr CImageAnimationProperty::GetValueAt(double t) const
{
    return InterpolateImageProperty(start_, end_, ProgressAt(t), easingId_);
}

// The reverse of GetValueAt: adjusts both keyframes so that the blend at t comes to the edited
// value, as far as the value limits allow.
void CImageAnimationProperty::FitToValueAt(double t, const CImageProperty* edited)
{
    FitKeyframesToValue(start_.get(), end_.get(), edited, ProgressAt(t), easingId_);
}

// Both states get the same internal scale, since it is not among the eased values. A zero width or
// height leaves the stored picture size as it was.
void CImageAnimationProperty::SetInternalScale(float sx, float sy, int w, int h)
{
    for (CImageProperty* s : {start_.get(), end_.get()}) {
        s->internalScaleX = sx;
        s->internalScaleY = sy;
        if (w != 0 && h != 0) {
            s->matrixWidth = w;
            s->matrixHeight = h;
        }
    }
}

void CImageAnimationProperty::SetInternalOffset(int x, int y, int cw, int ch)
{
    for (CImageProperty* s : {start_.get(), end_.get()}) {
        s->internalOffsetX = x;
        s->internalOffsetY = y;
        s->fitCanvasWidth = cw;
        s->fitCanvasHeight = ch;
    }
}

namespace {
// The content size and canvas the presets fit to; false when a size is 0
// (the preset then leaves the end state as it is).
bool presetSizes(const CImageAnimationProperty& a, double* W, double* H, double* w, double* h)
{
    // The canvas comes from the project and the content size from the owning element. Without an
    // element the content size is invalid, so the check below fails.
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    *W = canvas.width;
    *H = canvas.height;
    CTElement* element = a.GetOwnerElement();
    const QSize content = element ? element->GetContentSize() : QSize();
    *w = content.width();
    *h = content.height();
    return *W > 0 && *H > 0 && *w > 0 && *h > 0;
}
} // namespace

// Changes the end state so that the picture fits half the canvas, moves a quarter of the canvas
// width to one side and turns by 30 degrees. On a 1920 by 1080 canvas a picture of the same size
// with internal scale 1 gets the scale 0.5 and, for the left tilt, the x offset -480.
PropertyPtr CImageAnimationProperty::ApplyTiltPreset()
{
    double W = 0, H = 0, w = 0, h = 0;
    if (!presetSizes(*this, &W, &H, &w, &h) || !(end_->internalScaleX > 0))
        return end_;
    const double f = std::min(W * 0.5 / w, H * 0.5 / h);
    // The internal scale is multiplied in elsewhere, so it is divided out here; the cap of 4 keeps
    // tiny pictures from being blown up further.
    const float s = float(std::min(f / end_->internalScaleX, 4.0));
    end_->transform.xScale = end_->transform.yScale = s;
    end_->transform.yOffset = 0;
    if (animationType_ == AnimationType::TiltLeft) {
        end_->transform.xOffset = float(W * -0.25);
        end_->transform.yRotate = 30;
    } else {
        end_->transform.xOffset = float(W * 0.25);
        end_->transform.yRotate = -30;
    }
    return end_;
}

// Works out the end state from the animation type and leaves the start state alone. Types without
// a case, and presets whose sizes or base state are not to be had, keep the end state as it is.
void CImageAnimationProperty::ApplyPreset()
{
    switch (animationType_) {
    case AnimationType::Restore:
        if (CPropertyController* c = start_->GetOwner())
            if (ImagePropertyPtr base = c->GetBaseImageProperty())
                end_->CopyFrom(*base);
        break;
    case AnimationType::NoOpacity: end_->opacity = 0; break;
    case AnimationType::FullOpacity: end_->opacity = 100; break;
    case AnimationType::TiltLeft:
    case AnimationType::TiltRight: ApplyTiltPreset(); break;
    case AnimationType::ScaleUp:
    case AnimationType::ScaleDown: {
        // The factors apply to the start scale and not to the current end scale, so applying the
        // preset twice gives the same result as once.
        const float k = animationType_ == AnimationType::ScaleUp ? 1.48f : 0.74f;
        end_->transform.xScale = start_->transform.xScale * k;
        end_->transform.yScale = start_->transform.yScale * k;
        break;
    }
    case AnimationType::ScaleToFit: {
        double W = 0, H = 0, w = 0, h = 0;
        if (!presetSizes(*this, &W, &H, &w, &h) || !(end_->internalScaleX > 0) || !(end_->internalScaleY > 0))
            break;
        end_->opacity = 100;
        end_->transform.xRotate = end_->transform.yRotate = end_->transform.zRotate = 0;
        end_->transform.xOffset = end_->transform.yOffset = 0;
        // The axes are fitted separately, so the picture fills the canvas even when its
        // proportions differ. A 960 by 1080 picture on a 1920 by 1080 canvas with internal scales
        // of 1 gets the x scale 2 and the y scale 1.
        end_->transform.xScale = float(W / (w * end_->internalScaleX));
        end_->transform.yScale = float(H / (h * end_->internalScaleY));
        break;
    }
    default: break;
    }
}

namespace {
// The twelve eased values of an image property, in one order.
std::array<float*, 12> easedValues(CImageProperty& p)
{
    ImageTransform& t = p.transform;
    return {&p.opacity, &t.xOffset, &t.yOffset, &t.xRotate, &t.yRotate, &t.zRotate,
            &t.xScale, &t.yScale, &t.cropTop, &t.cropBottom, &t.cropLeft, &t.cropRight};
}
} // namespace

// Eases the twelve listed values between two states. The fields outside that list come from the
// start state.
ImagePropertyPtr InterpolateImageProperty(const ImagePropertyPtr& start, const ImagePropertyPtr& end, float p,
                                          int easingId)
{
    if (!start || !end)
        return nullptr;
    // The negated test also sends a NaN progress to the start state.
    if (!(p > 0))
        return start;
    if (p >= 1)
        return end;
    auto value = std::make_shared<CImageProperty>(start->GetOwner());
    value->CopyFrom(*start);
    auto out = easedValues(*value);
    auto a = easedValues(*start);
    auto b = easedValues(*end);
    for (size_t i = 0; i < out.size(); ++i)
        *out[i] = EaseValue(*a[i], *b[i], p, easingId);
    return value;
}

// Scales each pair of keyframe values by one factor so that the value at p meets the edited one.
// With opacity going from 100 to 50 and a blend of 75, an edit to 60 gives 80 and 40, whose blend
// is 60 again.
void FitKeyframesToValue(CImageProperty* start, CImageProperty* end, const CImageProperty* edited, float p,
                         int easingId)
{
    if (!start || !end || !edited)
        return;
    auto s = easedValues(*start);
    auto e = easedValues(*end);
    // The cast serves only to reuse the list of pointers; the edited state is read and not
    // written.
    auto c = easedValues(const_cast<CImageProperty&>(*edited));
    for (size_t k = 0; k < s.size(); ++k) {
        const float sv = *s[k], ev = *e[k], cv = *c[k];
        // Index 0 is the opacity, limited to 100, and indexes 8 to 11 are the crops, limited to 1.
        // A cap of 0 means the value has no upper limit. The order in easedValues therefore has to
        // stay as it is.
        const float cap = k == 0 ? 100.0f : (k >= 8 ? 1.0f : 0.0f);
        // A value that does not change over the animation stays constant: both keyframes take the
        // edited value.
        if (sv == ev) {
            *s[k] = *e[k] = cv;
            continue;
        }
        const float i = EaseValue(sv, ev, p, easingId);
        if (i == 0 || !std::isfinite(i))
            continue; // nothing to scale by
        if (sv > ev) {
            float ns = cv * sv / i;
            // The larger keyframe is the one held to the limit, and the other follows it in
            // proportion. An edit to 90 in the example above asks for 120, so the pair becomes 100
            // and 50 and the blend stays at 75.
            if (cap > 0)
                ns = std::min(ns, cap);
            *s[k] = ns;
            *e[k] = ns * ev / sv;
        } else {
            float ne = cv * ev / i;
            if (cap > 0)
                ne = std::min(ne, cap);
            *e[k] = ne;
            *s[k] = ev != 0 ? ne * sv / ev : *s[k];
        }
    }
}

// Controller

void CAnimationPropertyController::AddAnimation(const AnimationPtr& animation)
{
    if (!animation)
        return;
    animations_.push_back(animation);
    SortAnimations();
}

// Takes the animation out by identity, from the selection as well, then relinks the start states
// of those that remain.
void CAnimationPropertyController::RemoveAnimation(const AnimationPtr& animation)
{
    auto same = [&](const AnimationPtr& a) { return a == animation; };
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(), same), animations_.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(), same), selected.end());
    SortAnimations();
}

// Restores the two rules of the list: ascending begin times, and start states that continue from
// what came before. It overwrites start states in place, so a different start state set on an
// animation does not outlast this call.
void CAnimationPropertyController::SortAnimations()
{
    std::stable_sort(animations_.begin(), animations_.end(),
                     [](const AnimationPtr& a, const AnimationPtr& b) { return CompareAnimationsByBegin(*a, *b); });
    // The first animation has no predecessor, so it starts from the element's base state.
    if (!animations_.empty() && owner_)
        animations_.front()->SetStartProperty(owner_->GetBaseProperty());
    // Each animation starts from where the one before it ends.
    for (size_t i = 1; i < animations_.size(); ++i)
        animations_[i]->SetStartProperty(animations_[i - 1]->GetEndProperty());
}

// Finds the first animation that ends after t, whether or not it has begun. Past the last end it
// gives the last animation, and null only for an empty list.
AnimationPtr CAnimationPropertyController::FindAnimationForTime(double t) const
{
    for (const AnimationPtr& a : animations_)
        if (IsStrictlyAfter(a->GetEndTime(), t))
            return a;
    return animations_.empty() ? nullptr : animations_.back();
}

// Finds the last animation in the list that was over by t; one that ends exactly at t counts.
AnimationPtr CAnimationPropertyController::FindPrecedingAnimation(double t) const
{
    AnimationPtr found;
    for (const AnimationPtr& a : animations_)
        if (IsStrictlyBefore(a->GetBeginTime(), t) && !IsStrictlyAfter(a->GetEndTime(), t))
            found = a;
    return found;
}

// The begin belongs to the animation and the end does not, so where two animations touch, the
// later one is found.
AnimationPtr CAnimationPropertyController::AnimationAt(double t) const
{
    for (const AnimationPtr& a : animations_)
        if (!IsStrictlyBefore(t, a->GetBeginTime()) && IsStrictlyBefore(t, a->GetEndTime()))
            return a;
    return nullptr;
}

// Gives the state at t with the pending animation taken into account. It applies only where it
// lies clear of the placed animation found for t; where they overlap, the placed ones decide.
PropertyPtr CAnimationPropertyController::GetValueAt(double t) const
{
    const AnimationPtr& p = pending;
    if (!p)
        return GetPlacedValueAt(t);
    if (animations_.empty())
        return IsStrictlyBefore(p->GetEndTime(), t) ? p->GetEndProperty() : p->GetValueAt(t);
    const AnimationPtr n = FindAnimationForTime(t);
    // The placed animation ends before the pending one begins. With one from 1 to 3 and a pending
    // one from 5 to 7, t = 4 yields the pending animation's start state.
    if (!IsStrictlyAfter(n->GetEndTime(), p->GetBeginTime()))
        return !IsStrictlyAfter(t, n->GetEndTime()) ? GetPlacedValueAt(t) : p->GetValueAt(t);
    // Here the pending animation comes first: up to its end it decides, and after that the placed
    // ones do.
    if (!IsStrictlyAfter(p->GetEndTime(), n->GetBeginTime()))
        return !IsStrictlyAfter(t, p->GetEndTime()) ? p->GetValueAt(t) : GetPlacedValueAt(t);
    return GetPlacedValueAt(t);
}

// Returns null before the first animation begins, which leaves the choice of a state to the
// caller.
PropertyPtr CAnimationPropertyController::GetPlacedValueAt(double t) const
{
    if (animations_.empty())
        return nullptr;
    if (AnimationPtr a = AnimationAt(t))
        return a->GetValueAt(t);
    // Between or after animations the last one that ended holds its end.
    AnimationPtr last;
    for (const AnimationPtr& a : animations_)
        if (!IsStrictlyBefore(t, a->GetEndTime()))
            last = a;
    return last ? last->GetEndProperty() : nullptr;
}

bool CAnimationPropertyController::IsBeforeFirst(double t) const
{
    return animations_.empty() || !IsStrictlyAfter(t, animations_.front()->GetBeginTime());
}

// Picks the keyframes that govern a time outside the animations. With animations from 1 to 3 and 5
// to 7, t = 0 sets the first start, t = 4 sets the first end and the second start, and t = 8 sets
// the second end. Strictly inside an animation, such as at t = 2, nothing is set.
template <class SetStart, class SetEnd>
void CAnimationPropertyController::placeAt(double t, SetStart setStart, SetEnd setEnd)
{
    if (animations_.empty())
        return;
    if (!IsStrictlyAfter(t, animations_.front()->GetBeginTime())) {
        setStart(*animations_.front());
        return;
    }
    if (!IsStrictlyBefore(t, animations_.back()->GetEndTime())) {
        setEnd(*animations_.back());
        return;
    }
    for (size_t i = 0; i + 1 < animations_.size(); ++i) {
        const AnimationPtr& a = animations_[i];
        const AnimationPtr& b = animations_[i + 1];
        if (!IsStrictlyBefore(t, a->GetEndTime()) && !IsStrictlyAfter(t, b->GetBeginTime())) {
            // Both sides of the gap are written, so the later start still matches the earlier end.
            setEnd(*a);
            setStart(*b);
            return;
        }
    }
}

void CAnimationPropertyController::StoreValueAt(double t, const CImageProperty* value)
{
    if (!value)
        return;
    placeAt(
        t, [&](CAnimationProperty& a) { a.SetStartState(value); }, [&](CAnimationProperty& a) { a.SetEndState(value); });
}

void CAnimationPropertyController::PasteTransformAt(double t, const CImageProperty* value)
{
    if (!value)
        return;
    placeAt(
        t, [&](CAnimationProperty& a) { a.SetStartTransform(value); },
        [&](CAnimationProperty& a) { a.SetEndTransform(value); });
}

// Replaces the animation that strictly contains t with two that meet at t, and returns 1. At a
// boundary or outside the animations it returns 0.
int CAnimationPropertyController::SplitAt(double t, std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added,
                                          const CImageProperty* value)
{
    AnimationPtr a;
    for (const AnimationPtr& x : animations_)
        if (IsStrictlyAfter(t, x->GetBeginTime()) && IsStrictlyBefore(t, x->GetEndTime()))
            a = x;
    if (!a)
        return 0;
    auto make = [&]() {
        auto part = std::dynamic_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(owner_, a->GetPropertyType(), a->GetAnimationType()));
        if (part) {
            part->CopyFrom(*a);
            part->previousEasingId = part->GetEasingId();
        }
        return part;
    };
    AnimationPtr first = make(), second = make();
    // Both halves have to exist before the list is touched, so a failed creation leaves everything
    // as it was.
    if (!first || !second)
        return 0;
    first->SetEndTime(t);
    second->SetBeginTime(t);
    // The given state becomes the joint of the two halves: the first ends in it and the second
    // starts from it.
    if (value) {
        first->SetEndState(value);
        second->SetStartState(value);
    }
    first->UpdateOffsetsInElement();
    second->UpdateOffsetsInElement();
    animations_.erase(std::remove(animations_.begin(), animations_.end(), a), animations_.end());
    removed.push_back(a);
    animations_.push_back(first);
    animations_.push_back(second);
    added.push_back(first);
    added.push_back(second);
    SortAnimations();
    return 1;
}

// Creates new animations for this controller's owner and appends them, so the two controllers
// share no animation objects. Those already held here stay in the list.
void CAnimationPropertyController::CopyFrom(const CAnimationPropertyController& other)
{
    for (const AnimationPtr& a : other.animations_) {
        auto copy = std::dynamic_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(owner_, a->GetPropertyType(), a->GetAnimationType()));
        if (!copy)
            continue;
        copy->CopyFrom(*a);
        animations_.push_back(copy);
    }
}

void CAnimationPropertyController::WriteJson(Json::Value& object) const
{
    Json::Value list(Json::arrayValue);
    for (const AnimationPtr& a : animations_) {
        Json::Value entry(Json::objectValue);
        a->WriteJson(entry);
        list.append(std::move(entry));
    }
    object[K::kAnimations] = std::move(list);
}

// Reads the list of either generation and appends to what is held. Entries whose kind yields no
// animation are skipped, and an object without a list changes nothing.
void CAnimationPropertyController::read(const Json::Value& object, int version)
{
    const Json::Value& list = object[K::kAnimations];
    if (!list.isArray())
        return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        // Generation-4 files hold only image animations.
        const int kind = version == 5 ? entry.get(K::kAnimationType, PropertyTypeId::ImageAnimation).asInt()
                                      : int(PropertyTypeId::ImageAnimation);
        // The type -1 stands in until the entry is read, when the stored type replaces it.
        auto a = std::dynamic_pointer_cast<CAnimationProperty>(CPropertyController::CreateProperty(owner_, kind, -1));
        if (!a)
            continue;
        if (version == 5)
            a->ReadJson(entry);
        else
            a->ReadJsonV4(entry);
        // An animation without length would have no progress: it lasts
        // at least one frame (of the file, for an older one).
        CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
        const double frame = 1.0 / (version == 5 ? UsableFrameRate(element ? element->GetFrameRate() : kFallbackFrameRate)
                                                 : fileFrameRate(element));
        // Negated so that a NaN length also gets the one-frame minimum. The tolerance keeps a
        // length of exactly one frame from failing through rounding.
        if (!(a->GetEndTime() - a->GetBeginTime() >= frame - kModelTimeEpsilon)) {
            a->SetEndTime(a->GetBeginTime() + frame);
            a->UpdateOffsetsInElement();
        }
        animations_.push_back(a);
    }
    // Sorts without relinking, so the start states stay as the file gave them until the next
    // SortAnimations.
    std::stable_sort(animations_.begin(), animations_.end(),
                     [](const AnimationPtr& a, const AnimationPtr& b) { return CompareAnimationsByBegin(*a, *b); });
    fitReadAnimationsToOwner();
}

void CAnimationPropertyController::fitReadAnimationsToOwner()
{
    // A damaged file can give an animation a time that is not finite, or
    // lay it across the one before (the editor never does).  The first goes;
    // the second begins where the one before ends, and goes when less than
    // a frame is left.
    const CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    const double frame = 1.0 / UsableFrameRate(element ? element->GetFrameRate() : kFallbackFrameRate);
    std::vector<AnimationPtr> kept;
    for (const AnimationPtr& a : animations_) {
        if (!std::isfinite(a->GetBeginTime()) || !std::isfinite(a->GetEndTime()))
            continue;
        // Compares with the last animation kept, so a dropped one does not shorten its successor.
        // After one from 1 to 3, one from 2 to 4 becomes 3 to 4, and one from 2 to 2.5 is dropped.
        if (!kept.empty() && IsStrictlyBefore(a->GetBeginTime(), kept.back()->GetEndTime())) {
            const double from = kept.back()->GetEndTime();
            if (!(a->GetEndTime() - from >= frame - kModelTimeEpsilon))
                continue;
            a->SetBeginTime(from);
            a->UpdateOffsetsInElement();
        }
        kept.push_back(a);
    }
    animations_ = std::move(kept);
}

void CAnimationPropertyController::ReadJson(const Json::Value& object)
{
    read(object, 5);
}

void CAnimationPropertyController::ReadJsonV4(const Json::Value& object)
{
    read(object, 4);
}

// For an element whose begin changed while its animations stay put in time: the offsets are
// recomputed against the new begin b.
void CAnimationPropertyController::OnOwnerTimesChanged(double b)
{
    for (const AnimationPtr& a : animations_)
        a->SetOffsets(a->GetBeginTime() - b, a->GetEndTime() - b);
}

// For an element that moved as a whole: the offsets hold and the times follow. With an offset of 2
// and an element moved from 10 to 15, an animation at 12 shifts by 15 + 2 - 12 = 5. The offsets
// have to be those from before the move.
void CAnimationPropertyController::OnOwnerMoved(double b)
{
    for (const AnimationPtr& a : animations_)
        a->ShiftBy(b + a->GetBeginOffset() - a->GetBeginTime());
}

void CAnimationPropertyController::RescaleTimes(double s0, double e0, double s1, double e1, double nl, double ol)
{
    for (const AnimationPtr& a : animations_)
        a->RescaleTimes(s0, e0, s1, e1, nl, ol);
}

// Flags the animation whose end state is showing at t, which Draw paints with another handle
// colour. No flag stays set inside an animation, before the first one ends or outside the element.
void CAnimationPropertyController::MarkCurrentEnd(double t)
{
    for (const AnimationPtr& a : animations_)
        a->currentEnd = 0;
    CTElement* element = owner_ ? owner_->GetOwnerElement() : nullptr;
    if (!element || animations_.empty() || IsStrictlyBefore(t, element->GetBeginTime())
        || IsStrictlyAfter(t, element->GetEndTime()) || AnimationAt(t))
        return;
    for (size_t i = 0; i < animations_.size(); ++i) {
        const bool ended = !IsStrictlyBefore(t, animations_[i]->GetEndTime());
        const bool beforeNext = i + 1 == animations_.size() || !IsStrictlyAfter(t, animations_[i + 1]->GetBeginTime());
        if (ended && beforeNext) {
            animations_[i]->currentEnd = 1;
            return;
        }
    }
}

void CAnimationPropertyController::SetCurrentEndFlags(int flag)
{
    for (const AnimationPtr& a : animations_)
        a->currentEnd = flag;
}

void CAnimationPropertyController::Layout(const TRect& row)
{
    for (const AnimationPtr& a : animations_)
        a->Layout(row);
    if (pending)
        pending->Layout(row);
}

void CAnimationPropertyController::Draw(QPainter& dc, QPoint origin)
{
    for (const AnimationPtr& a : animations_)
        a->Draw(dc, origin);
    // The animation being dragged over the element, on top of the placed ones.
    if (pending)
        pending->Draw(dc, origin);
}

AnimationPtr CAnimationPropertyController::AnimationAtPoint(QPoint point) const
{
    for (const AnimationPtr& a : animations_)
        if (a->HitTestShape(point))
            return a;
    return nullptr;
}

// Drops entries that are null or no longer selected, and takes the given animation out before
// adding it again. It therefore appears once, and the latest selected is last.
void CAnimationPropertyController::UpdateSelection(const AnimationPtr& animation)
{
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [&](const AnimationPtr& a) { return !a || !a->IsSelected() || a == animation; }),
                   selected.end());
    if (animation && animation->IsSelected())
        selected.push_back(animation);
}

void CAnimationPropertyController::DeselectAll()
{
    for (const AnimationPtr& a : animations_)
        a->Select(0);
    selected.clear();
}

// Gives an animation new times by putting a copy in its place, so the original goes into removed
// with its old times untouched.
void CAnimationPropertyController::retime(const AnimationPtr& a, double b, double e, std::vector<PropertyPtr>& removed,
                                          std::vector<PropertyPtr>& added)
{
    // A copy made by this same edit changes in place.
    if (std::find(added.begin(), added.end(), a) != added.end()) {
        a->SetTimes(b, e);
        a->UpdateOffsetsInElement();
        return;
    }
    auto copy = std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(owner_, a->GetPropertyType(), a->GetAnimationType()));
    // When no copy can be made, the animation keeps its place and its times.
    if (!copy)
        return;
    copy->CopyFrom(*a);
    copy->SetTimes(b, e);
    copy->UpdateOffsetsInElement();
    // The copy takes the same position in the list; putting the list back in order is left to the
    // callers.
    std::replace(animations_.begin(), animations_.end(), a, copy);
    selected.erase(std::remove(selected.begin(), selected.end(), a), selected.end());
    removed.push_back(a);
    added.push_back(copy);
}

// Moves the animations that begin at or after a time by d. With stretchAcross, one that runs
// across that time keeps its begin and has its end moved.
void CAnimationPropertyController::shiftFrom(double at, double d, bool stretchAcross, std::vector<PropertyPtr>& removed,
                                             std::vector<PropertyPtr>& added)
{
    // Walks a copy of the list, because retime replaces entries of the real one during the loop.
    const std::vector<AnimationPtr> list = animations_;
    for (const AnimationPtr& a : list) {
        const double b = a->GetBeginTime(), e = a->GetEndTime();
        if (!IsStrictlyBefore(b, at))
            retime(a, b + d, e + d, removed, added);
        else if (stretchAcross && IsStrictlyAfter(e, at))
            retime(a, b, e + d, removed, added);
    }
}

// Makes room for a freeze frame. An animation from 2 to 6 with a freeze from 4 to 5 becomes one
// from 2 to 4 and one from 5 to 7, with the state at 4 held between them.
void CAnimationPropertyController::InsertFreezeFrame(const CTimeStampProperty& frame, std::vector<PropertyPtr>& removed,
                                                     std::vector<PropertyPtr>& added)
{
    const double at = frame.GetBeginTime(), d = frame.GetEndTime() - frame.GetBeginTime();
    if (AnimationPtr across = AnimationAt(at); across && IsStrictlyAfter(at, across->GetBeginTime())) {
        // The state is taken before the split, while the whole animation can still supply it.
        const auto value = std::dynamic_pointer_cast<CImageProperty>(across->GetValueAt(at));
        SplitAt(at, removed, added, value.get());
    }
    // The second half from the split begins at this time, so it moves along; being in added
    // already, it is changed in place.
    shiftFrom(at, d, false, removed, added);
    SortAnimations();
}

// Cuts a time range out and closes the gap. Without 4 to 6, an animation from 5 to 8 becomes 4 to
// 6, and one from 4.5 to 5.5 shrinks to nothing and is removed.
void CAnimationPropertyController::RemoveFreezeRange(double from, double to, std::vector<PropertyPtr>& removed,
                                                     std::vector<PropertyPtr>& added)
{
    const double d = to - from;
    // Times up to the range stay, times after it move back by its length, and times inside it fall
    // onto its start.
    auto map = [&](double t) { return !IsStrictlyAfter(t, from) ? t : !IsStrictlyBefore(t, to) ? t - d : from; };
    const std::vector<AnimationPtr> list = animations_;
    for (const AnimationPtr& a : list) {
        const double b = a->GetBeginTime(), e = a->GetEndTime();
        const double nb = map(b), ne = map(e);
        if (TimesEqual(nb, b) && TimesEqual(ne, e))
            continue;
        if (!IsStrictlyAfter(ne, nb)) {
            RemoveAnimation(a);
            // An animation created by this same edit is simply dropped from added, since it was
            // not there before the edit.
            if (auto it = std::find(added.begin(), added.end(), a); it != added.end())
                added.erase(it);
            else
                removed.push_back(a);
            continue;
        }
        retime(a, nb, ne, removed, added);
    }
    SortAnimations();
}

// Expects the frame to carry its new end already. A longer freeze pushes later animations back and
// stretches one that runs across the old end; a shorter one cuts out the time between the new and
// the old end.
void CAnimationPropertyController::AdjustFreezeFrame(const CTimeStampProperty& frame, double oldEnd,
                                                     std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added)
{
    const double newEnd = frame.GetEndTime();
    if (IsStrictlyAfter(newEnd, oldEnd))
        shiftFrom(oldEnd, newEnd - oldEnd, true, removed, added);
    else if (IsStrictlyBefore(newEnd, oldEnd))
        RemoveFreezeRange(newEnd, oldEnd, removed, added);
}
