/*
 * Keeps the start and end states of an animated text and works out the text shown between them.
 * Each state pairs an image transform with a text style, and edits to the transform's scale are
 * carried into the style's font scales. Setters and style edits copy values into the two existing
 * state objects and do not replace them, so pointers handed out earlier stay current. Presets
 * rewrite only the end, mostly from the start's values and the project canvas. For a given time,
 * the progress is computed first and the two states are then blended with the easing curve.
 */
#include "model/properties/CTextAnimationProperty.h"
#include "model/ProjectFileKeys.h"

#include "model/CTDocument.h"
#include "model/properties/TextFrameFit.h"
#include "model/EasingCurves.h"
#include "model/controllers/CPropertyController.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>

namespace K = ProjectFileKeys;

namespace {

// Both font scales at m: the maximum first, so the size scale may reach it.
void setFontScales(CTextStyleData& style, float m)
{
    style.SetFontMaxSizeScale(m);
    style.SetFontSizeScale(m);
}

// a / b, or 1 when b gives nothing to divide by: a ratio of scales that
// cannot be formed keeps the font scales as they are.
float textAnimationPropertyRatioOr1(float a, float b)
{
    // The finite test on the result also catches NaN inputs and quotients too large for a float,
    // such as 1e30 / 1e-30.
    const float r = b != 0 ? a / b : 1.0f;
    return std::isfinite(r) ? r : 1.0f;
}

} // namespace

std::shared_ptr<CTextProperty> InterpolateTextProperty(const std::shared_ptr<CTextProperty>& start,
                                                       const std::shared_ptr<CTextProperty>& end, float p,
                                                       int easingId)
{
    if (!start || !end)
        return nullptr;
    // At both ends the caller receives the shared state itself, not a copy, so writing to the
    // result would change the animation.
    if (p <= 0)
        return start;
    if (p >= 1)
        return end;
    // A new object keeps both states untouched. Whatever is not eased below, such as the text
    // itself, is the start's until p reaches 1.
    auto value = std::make_shared<CTextProperty>(start->GetOwner());
    value->CopyFrom(*start);
    // Without an interpolated transform the copy keeps the start's.
    if (ImagePropertyPtr t = InterpolateImageProperty(start->GetTransform(), end->GetTransform(), p, easingId))
        value->GetTransform()->CopyFrom(*t);
    const CTextStyleData& a = *start->GetStyle();
    const CTextStyleData& b = *end->GetStyle();
    CTextStyleData& s = *value->GetStyle();
    // The maximum is set before the size for the same reason as in setFontScales.
    s.SetFontMaxSizeScale(EaseValue(a.fontMaxSizeScale, b.fontMaxSizeScale, p, easingId));
    s.SetFontSizeScale(EaseValue(a.fontSizeScale, b.fontSizeScale, p, easingId));
    return value;
}

CTextAnimationProperty::CTextAnimationProperty(CPropertyController* owner, int animationType)
    : CAnimationProperty(owner, animationType), start_(std::make_shared<CTextProperty>(owner)),
      end_(std::make_shared<CTextProperty>(owner))
{
}

void CTextAnimationProperty::WriteJson(Json::Value& object) const
{
    CAnimationProperty::WriteJson(object);
    // Set after the base has written, so this value stands even if the base stores one under the
    // same key.
    object[K::kAnimationType] = PropertyTypeId::TextAnimation;
    // Both states write the same keys, so each needs an object of its own.
    Json::Value s(Json::objectValue), e(Json::objectValue);
    start_->WriteJson(s);
    end_->WriteJson(e);
    object[K::kStartAnimationProperty] = s;
    object[K::kEndAnimationProperty] = e;
}

void CTextAnimationProperty::ReadJson(const Json::Value& object)
{
    CAnimationProperty::ReadJson(object);
    // A state that is missing or not an object is ignored by CTextProperty::ReadJson, and the
    // present one stays. Each state that is read also sets the owner's blend mode, so with both
    // present the end's value remains.
    start_->ReadJson(object[K::kStartAnimationProperty]);
    end_->ReadJson(object[K::kEndAnimationProperty]);
}

void CTextAnimationProperty::CopyFrom(const CPropertyBase& other)
{
    CAnimationProperty::CopyFrom(other);
    // Another kind of animation hands over only the base's part; the two text states then stay as
    // they are.
    if (auto* o = dynamic_cast<const CTextAnimationProperty*>(&other)) {
        SetStartProperty(o->start_);
        SetEndProperty(o->end_);
    }
}

void CTextAnimationProperty::SetStartProperty(const PropertyPtr& state)
{
    // CTextProperty::CopyFrom ignores a state that is not a text property, so a wrong type changes
    // nothing. Passing the state itself is a no-op.
    if (state && state.get() != start_.get())
        start_->CopyFrom(*state);
}

void CTextAnimationProperty::SetEndProperty(const PropertyPtr& state)
{
    if (state && state.get() != end_.get())
        end_->CopyFrom(*state);
}

PropertyPtr CTextAnimationProperty::GetValueAt(double t) const
{
    return InterpolateTextProperty(start_, end_, ProgressAt(t), easingId_);
}

// Shared by the six setters below. The font follows the smaller of the two scales: 2 across and
// 1.5 down give a font scale of 1.5. The clamped flag limits each scale to the state's own frame,
// and bothScales, which counts only together with clamped, moves the maximum font scale too.
void CTextAnimationProperty::setTransform(CTextProperty& state, const CImageProperty* value, bool clamped,
                                          bool bothScales)
{
    if (!value)
        return;
    CImageProperty& t = *state.GetTransform();
    CTextStyleData& style = *state.GetStyle();
    if (!clamped) {
        t.CopyTransformFrom(value);
        style.SetFontSizeScale(std::min(value->transform.xScale, value->transform.yScale));
        return;
    }
    // A frame 1000 wide at scale 5 would be 5000 pixels, so its scale becomes 4.096.
    const float sx = ClampScaleToFrame(value->transform.xScale, style.editFrameWidth);
    const float sy = ClampScaleToFrame(value->transform.yScale, style.editFrameHeight);
    // The assignment replaces the whole block, including the scales, so the limited ones must be
    // written after it. Opacity lies outside the block and is not touched here.
    t.transform = value->transform;
    t.transform.xScale = sx;
    t.transform.yScale = sy;
    if (bothScales)
        setFontScales(style, std::min(sx, sy));
    else
        style.SetFontSizeScale(std::min(sx, sy));
}

void CTextAnimationProperty::SetStartTransform(const CImageProperty* value)
{
    setTransform(*start_, value, false, false);
}
void CTextAnimationProperty::SetEndTransform(const CImageProperty* value)
{
    setTransform(*end_, value, false, false);
}
void CTextAnimationProperty::SetStartTransformClamped(const CImageProperty* value)
{
    setTransform(*start_, value, true, false);
}
void CTextAnimationProperty::SetEndTransformClamped(const CImageProperty* value)
{
    setTransform(*end_, value, true, false);
}
// Unlike the clamped setter above, this also resets the maximum font scale, so an earlier maximum
// is lost.
void CTextAnimationProperty::SetStartState(const CImageProperty* value)
{
    setTransform(*start_, value, true, true);
}
void CTextAnimationProperty::SetEndState(const CImageProperty* value)
{
    setTransform(*end_, value, true, true);
}

// The fit works on the transforms alone. The loop then limits the resulting scales and derives the
// font scales from them, so where a limit applies, the value at t can end up smaller than the
// edited one.
void CTextAnimationProperty::FitToValueAt(double t, const CImageProperty* edited)
{
    FitKeyframesToValue(start_->GetTransform().get(), end_->GetTransform().get(), edited, ProgressAt(t), easingId_);
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        ImageTransform& x = state->GetTransform()->transform;
        CTextStyleData& style = *state->GetStyle();
        x.xScale = ClampScaleToFrame(x.xScale, style.editFrameWidth);
        x.yScale = ClampScaleToFrame(x.yScale, style.editFrameHeight);
        setFontScales(style, std::min(x.xScale, x.yScale));
    }
}

void CTextAnimationProperty::SetInternalScale(float sx, float sy, int w, int h)
{
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        CImageProperty& t = *state->GetTransform();
        t.internalScaleX = sx;
        t.internalScaleY = sy;
        // A side of 0 leaves both matrix sides as they were, while the internal scales are set in
        // any case.
        if (w != 0 && h != 0) {
            t.matrixWidth = w;
            t.matrixHeight = h;
        }
    }
}

void CTextAnimationProperty::SetInternalOffset(int x, int y, int cw, int ch)
{
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        CImageProperty& t = *state->GetTransform();
        t.internalOffsetX = x;
        t.internalOffsetY = y;
        t.fitCanvasWidth = cw;
        t.fitCanvasHeight = ch;
    }
}

// Changes only the end. On a canvas 1920 wide, a left tilt moves it by -480 and turns it by 30;
// any other animation type gets the mirrored values, 480 and -30.
PropertyPtr CTextAnimationProperty::ApplyTiltPreset()
{
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    const CTextStyleData& frame = *start_->GetStyle();
    ImageTransform& e = end_->GetTransform()->transform;
    e.yOffset = 0;
    if (animationType_ == AnimationType::TiltLeft) {
        e.xOffset = float(canvas.width * -0.25);
        e.yRotate = 30;
    } else {
        e.xOffset = float(canvas.width * 0.25);
        e.yRotate = -30;
    }
    // A frame without a side has no fit: the scale stays.
    if (frame.editFrameWidth <= 0 || frame.editFrameHeight <= 0)
        return end_;
    // Fits the frame into half the canvas, but enlarges it at most 4 times. On 1920 x 1080, a 400
    // x 300 frame gives min(2.4, 1.8, 4) = 1.8, and a 100 x 50 frame stops at 4.
    const float s = float(std::min({canvas.width * 0.5 / frame.editFrameWidth,
                                    canvas.height * 0.5 / frame.editFrameHeight, 4.0}));
    e.xScale = e.yScale = s;
    setFontScales(*end_->GetStyle(), s);
    return end_;
}

// Derives the end from the start or the canvas, so applying a scaling preset twice does not
// multiply its factor twice. Types without a case leave the end alone.
void CTextAnimationProperty::ApplyPreset()
{
    const int w = start_->GetStyle()->editFrameWidth;
    const int h = start_->GetStyle()->editFrameHeight;
    CImageProperty& endT = *end_->GetTransform();
    const CImageProperty& startT = *start_->GetTransform();
    CTextStyleData& endS = *end_->GetStyle();
    const CTextStyleData& startS = *start_->GetStyle();
    switch (animationType_) {
    case AnimationType::Restore:
        // The end takes a copy of the element's untimed text; without an owner or such a text it
        // stays as it is.
        if (CPropertyController* c = GetOwner())
            if (const TextPropertyPtr& own = c->GetTextProperty())
                end_->CopyFrom(*own);
        break;
    case AnimationType::NoOpacity: endT.opacity = 0; break;
    case AnimationType::FullOpacity: endT.opacity = 100; break;
    case AnimationType::TiltLeft:
    case AnimationType::TiltRight: ApplyTiltPreset(); break;
    case AnimationType::ScaleUp: {
        // With a start scale of 3 and a 1000 x 200 frame, both sides ask for 4.44. The width is
        // held at 4.096, the height keeps 4.44, and the font takes 4.096.
        const float a = ClampScaleToFrame(startT.transform.xScale * 1.48f, w);
        const float b = ClampScaleToFrame(startT.transform.yScale * 1.48f, h);
        endT.transform.xScale = a;
        endT.transform.yScale = b;
        setFontScales(endS, std::min(a, b));
        break;
    }
    case AnimationType::ScaleDown:
        endT.transform.xScale = startT.transform.xScale * 0.74f;
        endT.transform.yScale = startT.transform.yScale * 0.74f;
        // Both font scales shrink by the same factor as the transform, so the start's ratio
        // between size and maximum is kept.
        endS.SetFontMaxSizeScale(startS.fontMaxSizeScale * 0.74f);
        endS.SetFontSizeScale(startS.fontSizeScale * 0.74f);
        break;
    case AnimationType::ScaleToFit: {
        if (w <= 0 || h <= 0)
            break; // no frame to fit
        const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
        endT.opacity = 100;
        endT.transform.xOffset = endT.transform.yOffset = 0;
        endT.transform.xRotate = endT.transform.yRotate = endT.transform.zRotate = 0;
        // Each side fills the canvas by itself: a 960 x 270 frame on 1920 x 1080 gets scales 2 and
        // 4, and the font takes 2.
        endT.transform.xScale = float(canvas.width) / float(w);
        endT.transform.yScale = float(canvas.height) / float(h);
        setFontScales(endS, std::min(endT.transform.xScale, endT.transform.yScale));
        break;
    }
    default: break;
    }
}

void CTextAnimationProperty::ApplyTextStyle(const CTextStyleData& style)
{
    const int w = style.editFrameWidth, h = style.editFrameHeight;
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        CImageProperty& t = *state->GetTransform();
        CTextStyleData& s = *state->GetStyle();
        const float oldX = t.transform.xScale, oldY = t.transform.yScale;
        // The limit is taken from the new style's frame, since that is the frame the state will
        // have after the copy.
        t.transform.xScale = ClampScaleToFrame(oldX, w);
        t.transform.yScale = ClampScaleToFrame(oldY, h);
        CentreTextFrame(t, w, h);
        // Read before the copy, which brings in the edited style's values in place of the state's
        // own.
        const float maxScale = s.fontMaxSizeScale, sizeScale = s.fontSizeScale;
        s.CopyFrom(style);
        // The font shrinks as much as the more limited side. With both scales at 3 and a new frame
        // of 2048 x 100, x drops to 2 and y stays, so f is 2/3 and a font scale of 3 becomes 2.
        const float f = std::min(textAnimationPropertyRatioOr1(t.transform.xScale, oldX), textAnimationPropertyRatioOr1(t.transform.yScale, oldY));
        s.SetFontMaxSizeScale(f * maxScale);
        s.SetFontSizeScale(f * sizeScale);
    }
}

void CTextAnimationProperty::ApplyTextStyleWithTransform(const CTextStyleData& style)
{
    ApplyTextStyle(style);
    // Has to follow the style edit, so that the styles receive the scales already limited to the
    // new frame.
    start_->SyncStyleTransform();
    end_->SyncStyleTransform();
}

void CTextAnimationProperty::ApplyTextProperty(const CTextProperty& property)
{
    if (!property.GetTransform() || !property.GetStyle())
        return;
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        CImageProperty& t = *state->GetTransform();
        // Both states receive the same source; without putting this block back they would share
        // one placement and the movement would be lost.
        const ImageTransform kept = t.transform;
        t.CopyFrom(*property.GetTransform());
        t.transform = kept;
    }
    // Runs once the animated blocks are back, because it limits each state's own scales.
    ApplyTextStyle(*property.GetStyle());
}

// Keeps frame side times scale constant. A width going from 400 to 500 at scale 2 gives 1.6, still
// 800 pixels; if the height is unchanged, the smaller scale goes from 2 to 1.6 and the font scales
// are multiplied by 0.8.
void CTextAnimationProperty::ApplyResizedTextProperty(const CTextProperty& property)
{
    if (!property.GetStyle())
        return;
    const CTextStyleData& p = *property.GetStyle();
    const int w1 = p.editFrameWidth, h1 = p.editFrameHeight;
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        CImageProperty& t = *state->GetTransform();
        CTextStyleData& s = *state->GetStyle();
        CentreTextFrame(t, w1, h1);
        const float m0 = std::min(t.transform.xScale, t.transform.yScale);
        // A new side of 0 gives no scale to keep the size by: that scale stays.
        if (w1 != 0)
            t.transform.xScale = float(s.editFrameWidth) * t.transform.xScale / float(w1);
        if (h1 != 0)
            t.transform.yScale = float(s.editFrameHeight) * t.transform.yScale / float(h1);
        const float m1 = std::min(t.transform.xScale, t.transform.yScale);
        const float maxScale = s.fontMaxSizeScale, sizeScale = s.fontSizeScale;
        // The style may be replaced only now: the new scales above needed its old frame sides.
        s.CopyFrom(p);
        const float r = textAnimationPropertyRatioOr1(m1, m0);
        s.SetFontMaxSizeScale(maxScale * r);
        s.SetFontSizeScale(sizeScale * r);
        s.editFrameWidth = w1;
        s.editFrameHeight = h1;
    }
}

// Leaves all scales alone, so the size on the canvas changes with the frame, unlike in
// ApplyResizedTextProperty.
void CTextAnimationProperty::SetTextFrameSize(int w, int h)
{
    for (CTextProperty* state : {start_.get(), end_.get()}) {
        CentreTextFrame(*state->GetTransform(), w, h);
        state->GetStyle()->editFrameWidth = w;
        state->GetStyle()->editFrameHeight = h;
    }
}
