/*
 * Animates an element with up to three keyframed behaviours: one as it comes in, one that loops in
 * between and one as it goes out. Each phase has its own record, filled from a preset, from
 * project JSON or from another property. UpdateSegments lays the phases out inside the element, in
 * seconds from its beginning. ApplyAt then finds the segment at a time, turns that time into a
 * fraction from 0 to 1, evaluates the keyframes there and combines the pose with the element's
 * image values. Segments must therefore be current before ApplyAt or the tooltip reads them;
 * Layout refreshes them.
 */
#include "model/properties/CBehaviorProperty.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/Timecode.h"
#include "model/CBehaviorPresetManager.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTMedia.h"
#include "model/EasingCurves.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {

// Tolerance in seconds for comparing times, far below the length of a frame.
constexpr double kEps = 1e-6;

// Segment times are stored in the record itself, so each property needs its own copy. With a
// shared preset record, laying out one element would move the segments of another.
BehaviorDataPtr copyOf(const BehaviorDataPtr& data)
{
    return CBehaviorData::CopyOf(data);
}

// How long an in or out behaviour lasts.
double activeLength(const CBehaviorData& d)
{
    // A higher speed shortens the behaviour: a duration of 2 s at speed 0.25 lasts 1.5 s, and at
    // speed 1 nothing is left.
    const double length = (1.0 - double(d.speed)) * double(d.duration);
    return std::isfinite(length) && length > 0 ? length : 0.0;
}

// A segment includes its begin and excludes its end, both shifted by kEps so that rounding does
// not lose the first frame. A match also proves that the end lies after the begin, which ApplyAt
// relies on when it divides by the segment's length.
bool holds(const CBehaviorData* d, double t)
{
    return d && t > d->segmentBegin - kEps && t <= d->segmentEnd - kEps;
}

// The record in effect at p of a keyframe list: index of the first keyframe
// at or after p and the eased fraction towards it from the one before.
template <class Record>
const Record* findKeyframe(const std::vector<Record>& list, float p, const Record** previous, float* q)
{
    // The list must be in ascending keyframe order, as the search stops at the first entry not
    // before p.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].keyframe < p)
            continue;
        *previous = nullptr;
        *q = 1;
        if (i == 0)
            return &list[i];
        // With keyframes at 0, 0.5 and 1, p = 0.75 stops at the third one; the one before is at
        // 0.5, so the fraction is 0.25 / 0.5 = 0.5.
        const Record& before = list[i - 1];
        const float span = list[i].keyframe - before.keyframe;
        // Two keyframes at one place: the later one holds.
        if (!(span > 0))
            return &list[i];
        const float f = (p - before.keyframe) / span;
        if (f <= 0)
            return &before;
        if (f >= 1)
            return &list[i];
        *previous = &before;
        *q = f;
        return &list[i];
    }
    // The list is empty or p lies past its last keyframe. The outputs are untouched here, and the
    // caller keeps its neutral values.
    return nullptr;
}

} // namespace

// A negative id makes a property without behaviours, to be filled by ReadJson, CopyFrom or
// SetBehavior. An id that is not found gives the same result.
CBehaviorProperty::CBehaviorProperty(CPropertyController* owner, std::int32_t presetId)
    : CTimeStampProperty(owner), presetId_(presetId)
{
    if (presetId < 0)
        return;
    if (BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(presetId))
        SetBehavior(preset->type, preset);
}

QString CBehaviorProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("PropertyBehavior"), QStringLiteral("IDS_PROPERTY_BEHAVIOR_TYPE"),
                          QStringLiteral("Behavior"));
}

// Every value other than In and During selects the out phase, so SetBehavior checks the range
// before it calls this.
BehaviorDataPtr& CBehaviorProperty::group(int type)
{
    return type == CBehaviorData::In ? in_ : type == CBehaviorData::During ? during_ : out_;
}

// The result is used as a divisor for the frame length, hence the fallback to 30 for a zero,
// negative or non-finite rate.
double CBehaviorProperty::fps() const
{
    const double f = FrameRate();
    return std::isfinite(f) && f > 0 ? f : 30.0;
}

// Replaces one phase with a copy of data. Segments are not laid out here; that takes a call of
// UpdateSegments.
void CBehaviorProperty::SetBehavior(int type, const BehaviorDataPtr& data)
{
    if (type < CBehaviorData::In || type > CBehaviorData::Out)
        return;
    group(type) = copyOf(data);
    if (type == CBehaviorData::During && during_) {
        CPropertyController* c = GetOwner();
        double speed = c ? c->GetClipSpeed() : 1.0;
        if (!std::isfinite(speed) || speed <= 0)
            speed = 1.0;
        // One pass takes the preset's duration at the clip's speed: 2 s at speed 2 gives a loop
        // time of 1 s. This overwrites any earlier loop time, so a stored value has to be assigned
        // after this call.
        loopTime = float(double(during_->duration) / speed);
    }
}

// Phases present in other replace those here, and the rest stay. The loop settings belong to the
// during phase and move only together with it.
void CBehaviorProperty::MergeBehaviors(const CBehaviorProperty* other)
{
    if (other) {
        if (other->in_)
            in_ = copyOf(other->in_);
        if (other->during_) {
            during_ = copyOf(other->during_);
            loopTime = other->loopTime;
            loopCount = other->loopCount;
            loopForever = other->loopForever;
        }
        if (other->out_)
            out_ = copyOf(other->out_);
    }
    UpdateSegments();
}

// The reverse priority of MergeBehaviors: phases already here win and only gaps are filled.
// Segments are left for a later UpdateSegments.
void CBehaviorProperty::AddMissingBehaviors(const CBehaviorProperty* other)
{
    if (!other)
        return;
    if (!in_ && other->in_)
        in_ = copyOf(other->in_);
    if (!during_ && other->during_) {
        during_ = copyOf(other->during_);
        loopTime = other->loopTime;
        loopCount = other->loopCount;
        loopForever = other->loopForever;
    }
    if (!out_ && other->out_)
        out_ = copyOf(other->out_);
}

// Compares preset ids only. Two properties that differ just in speed, easing or loop settings
// count as the same.
bool CBehaviorProperty::HasSameBehaviors(const CBehaviorProperty* other) const
{
    if (!other)
        return false;
    auto same = [](const BehaviorDataPtr& a, const BehaviorDataPtr& b) {
        return (!a && !b) || (a && b && a->id == b->id);
    };
    return same(in_, other->in_) && same(during_, other->during_) && same(out_, other->out_);
}

// The in phase starts at 0, the out phase ends with the element, and the during phase gets the
// room between them, one frame away from each. For a 10 s element at 25 fps with 1 s in and 2 s
// out: in 0 to 1, during 1.04 to 7.96, out 8 to 10.
void CBehaviorProperty::UpdateSegments()
{
    CTElement* element = GetOwnerElement();
    if (!element)
        return;
    const double length = element->GetEndTime() - element->GetBeginTime();
    const double frame = 1.0 / fps();
    // The length in timeline time at the element's clip speed, when that
    // is shorter.
    auto timelineLength = [&](const CBehaviorData& d) {
        double l = activeLength(d);
        const double t = element->ConvertTimeBySpeed(l, 0);
        return t < l ? t : l;
    };
    double d = 0, c = length;
    if (in_) {
        const double l = std::min(timelineLength(*in_), length);
        in_->segmentBegin = 0;
        in_->segmentEnd = l;
        d = l + frame;
    }
    if (out_) {
        out_->segmentEnd = length;
        // The in phase has priority over the out phase. If it fills the whole element, out begins
        // after its own end and holds() matches no time in it.
        out_->segmentBegin = std::max(length - timelineLength(*out_), d);
        c = out_->segmentBegin - frame;
    }
    if (during_) {
        during_->segmentBegin = d;
        // No room is left between in and out: the segment becomes empty instead of running
        // backwards.
        if (c <= d + kEps) {
            during_->segmentEnd = d;
        } else {
            during_->segmentEnd = c;
            // A limited loop ends after its last pass even if there is more room: two passes of
            // 1.5 s from 1.04 end at 4.04.
            if (!loopForever)
                during_->segmentEnd = std::min(c, d + double(loopCount) * double(loopTime));
        }
    }
}

// Stretches the phases by the ratio of new to old length; the first four arguments are not used.
// In and out are computed afresh from their records, but loopTime is stored state, so every call
// scales it again: from 4 s to 6 s, a loop of 2 s becomes 3 s.
void CBehaviorProperty::RescaleTimes(double, double, double, double, double newLength, double oldLength)
{
    CTElement* element = GetOwnerElement();
    if (!element || !(oldLength > 0) || !std::isfinite(newLength / oldLength))
        return;
    const double r = newLength / oldLength;
    const double frame = 1.0 / fps();
    double d = 0, c = element->GetEndTime() - element->GetBeginTime();
    if (in_) {
        in_->segmentBegin = 0;
        in_->segmentEnd = activeLength(*in_) * r;
        d = in_->segmentEnd + frame;
    }
    if (out_) {
        out_->segmentEnd = c;
        out_->segmentBegin = c - activeLength(*out_) * r;
        c = out_->segmentBegin - frame;
    }
    if (during_) {
        loopTime = float(double(loopTime) * r);
        during_->segmentBegin = d;
        during_->segmentEnd = c;
        if (!loopForever)
            during_->segmentEnd = std::min(c, d + double(loopCount) * double(loopTime));
    }
}

// Here t counts from the element's beginning, not from that of the timeline. The result is the
// member's own pointer, which lets ApplyAt recognise the during phase by comparing pointers.
BehaviorDataPtr CBehaviorProperty::FindSegmentAt(double t) const
{
    if (holds(in_.get(), t))
        return in_;
    if (holds(during_.get(), t))
        return during_;
    if (holds(out_.get(), t))
        return out_;
    return nullptr;
}

bool EvaluateBehaviorKeyframes(float p, const CBehaviorData* data, MotionPosition& position, MotionEffect& effect)
{
    // The neutral pose: centred, unscaled, unrotated, fully opaque. It stands for whatever the
    // keyframe lists do not supply, and is also set when the function returns false.
    position = {0, 0.5f, 0.5f};
    effect = {0, 1, 1, 0, 0, 0, 100};
    // Written as a negated comparison so that NaN is refused as well.
    if (!data || !(p >= 0) || p > 1)
        return false;
    const int easing = data->easing;
    float q = 1;
    const MotionPosition* before = nullptr;
    if (const MotionPosition* at = findKeyframe(data->positions, p, &before, &q)) {
        position = *at;
        if (before) {
            position.xpos = EaseValue(before->xpos, at->xpos, q, easing);
            position.ypos = EaseValue(before->ypos, at->ypos, q, easing);
        }
    }
    const MotionEffect* effectBefore = nullptr;
    // Positions and effects are searched separately, so their keyframes need not lie at the same
    // places.
    if (const MotionEffect* at = findKeyframe(data->effects, p, &effectBefore, &q)) {
        effect = *at;
        if (effectBefore) {
            effect.xscale = EaseValue(effectBefore->xscale, at->xscale, q, easing);
            effect.yscale = EaseValue(effectBefore->yscale, at->yscale, q, easing);
            effect.xrotate = EaseValue(effectBefore->xrotate, at->xrotate, q, easing);
            effect.yrotate = EaseValue(effectBefore->yrotate, at->yrotate, q, easing);
            effect.zrotate = EaseValue(effectBefore->zrotate, at->zrotate, q, easing);
            effect.opacity = std::int32_t(EaseValue(float(effectBefore->opacity), float(at->opacity), q, easing));
        }
    }
    return true;
}

// Returns the given pointer itself when no behaviour applies at t. Otherwise the result is a new
// property and value stays unchanged.
ImagePropertyPtr CBehaviorProperty::ApplyAt(const ImagePropertyPtr& value, double t) const
{
    CTElement* element = GetOwnerElement();
    if (!value || !element)
        return value;
    const double begin = element->GetBeginTime();
    if (t <= begin - kEps || t >= element->GetEndTime() + kEps)
        return value;
    const BehaviorDataPtr segment = FindSegmentAt(t - begin);
    if (!segment)
        return value;
    const double u = t - begin - segment->segmentBegin;
    float p = float(u / (segment->segmentEnd - segment->segmentBegin));
    if (segment == during_) {
        const bool loops = loopForever ? loopTime > 0 : u < double(loopCount) * double(loopTime);
        if (loops) {
            const double f = fps();
            // Loops step in whole frames. At 30 fps with a loop time of 2 s there are 60 frames
            // per pass; 2.5 s in is frame 75, which is 15 within its pass, so p = 15 / 30 / 2 =
            // 0.25. Adding 0.01 keeps a product such as 74.9999 from being cut to 74.
            const int framesPerLoop = int(double(loopTime) * f + 0.01);
            // A loop shorter than one frame has no frames to step through:
            // every frame shows the pass's first pose.
            p = framesPerLoop > 0 ? float(double(int(u * f + 0.01) % framesPerLoop) / f / double(loopTime)) : 0.0f;
        } else if (!loopForever) {
            // All passes are used up, so the final pose holds.
            p = 1;
        }
    }
    MotionPosition position;
    MotionEffect effect;
    if (!EvaluateBehaviorKeyframes(p, segment.get(), position, effect))
        return value;
    auto result = std::make_shared<CImageProperty>(value->GetOwner());
    result->CopyFrom(*value);
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    // Positions are fractions of the canvas with 0.5 as the centre: xpos 0.75 on a width of 1920
    // shifts by 480. The vertical difference is reversed because ypos and yOffset run in opposite
    // directions.
    result->transform.xOffset += (position.xpos - 0.5f) * float(canvas.width);
    result->transform.yOffset += (0.5f - position.ypos) * float(canvas.height);
    result->transform.xScale *= effect.xscale;
    result->transform.yScale *= effect.yscale;
    result->transform.xRotate += effect.xrotate;
    result->transform.yRotate += effect.yrotate;
    result->transform.zRotate += effect.zrotate;
    // Both opacities are percentages: 50 from the behaviour on an element at 80 gives 40.
    result->opacity = float(effect.opacity) * result->opacity / 100.0f;
    return result;
}

void CBehaviorProperty::Layout(const TRect& body)
{
    CTElement* element = GetOwnerElement();
    TRect thumb = body;
    if (auto* media = dynamic_cast<CTMedia*>(element); media && !media->GetThumbnailRect().IsEmpty())
        thumb = media->GetThumbnailRect();
    // The bar sits in the lower left corner of the thumbnail, or of the body without one, and is
    // cut off at the body's right and top edges.
    bar_.left = thumb.left;
    bar_.right = bar_.left + std::min(CDpiHelper::ScaleX(44), body.right - thumb.left);
    bar_.bottom = thumb.bottom;
    bar_.top = std::max(body.top, thumb.bottom - CDpiHelper::ScaleY(18));
    UpdateSegments();
}

bool CBehaviorProperty::Draw(QPainter& dc, QPoint origin)
{
    if (bar_.IsEmpty())
        return false;
    const QRect box = GetViewRect().Offset(-origin.x(), -origin.y()).ToQRect();
    dc.fillRect(box, QColor(0, 0, 0, 150));
    const QRect inner = box.adjusted(3, 3, -3, -3);
    const TimelineSkin& skin = TimelineSkin::Of(GetOwnerElement());
    // One bit per phase selects the picture for that combination: in and out without during is 1 +
    // 4 = 5. The skin needs a picture slot for each value from 0 to 7.
    const int mask = (in_ ? 1 : 0) | (during_ ? 2 : 0) | (out_ ? 4 : 0);
    const QImage& picture = skin.behaviors[mask];
    if (!picture.isNull() && inner.width() > 0 && inner.height() > 0) {
        // A picture larger than the box is cropped to it, while a smaller one is stretched to fill
        // it.
        const QRect source(0, 0, std::min(picture.width(), inner.width()), std::min(picture.height(), inner.height()));
        dc.drawImage(inner, picture, source);
    }
    return true;
}

// Picks the phase whose icon lies under point and stores its text in tooltip_. When that phase is
// empty it returns null and tooltip_ keeps its previous text.
BehaviorDataPtr CBehaviorProperty::BuildTooltipText(QPoint point)
{
    const int x = point.x() - bar_.left;
    // Before DPI scaling, in reaches to 15 from the bar's left edge, during to 29, and out takes
    // the rest.
    BehaviorDataPtr picked = x <= CDpiHelper::ScaleX(12 + 3)                   ? in_
                             : x <= CDpiHelper::ScaleX(12 + 1 + 12 + 1 + 3) ? during_
                                                                             : out_;
    if (!picked)
        return nullptr;
    const QString section = QStringLiteral("MediaElement");
    const QString labels[4] = {
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_NAME"), QStringLiteral("Name:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_START_TIME"), QStringLiteral("Start time:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_DURATION"), QStringLiteral("Duration:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_MEDIA_TYPE"), QStringLiteral("Media type:")),
    };
    qsizetype longest = 0;
    for (const QString& l : labels)
        longest = std::max(longest, l.size());
    // Values line up at the first multiple of 8 beyond the longest label. If that has 11
    // characters, the column is 16; a label of 5 then needs two tabs, one to reach 8 and one to
    // reach 16.
    const qsizetype column = (longest / 8 + 1) * 8;
    CTElement* element = GetOwnerElement();
    const double begin = element ? element->GetBeginTime() : 0.0;
    const QString name = picked->captionKey.isEmpty()
                             ? picked->defaultCaption
                             : LoadLangString(QStringLiteral("LibraryBehavior"), picked->captionKey, picked->defaultCaption);
    const QString values[4] = {name, FormatTimecode(begin + picked->segmentBegin, fps()),
                               FormatTimecode(picked->segmentEnd - picked->segmentBegin, fps()), GetDisplayName()};
    QString text;
    for (int i = 0; i < 4; ++i) {
        const qsizetype n = labels[i].size();
        const qsizetype tabs = (n % 8 ? 1 : 0) + (column - n) / 8;
        text += labels[i] + QString(tabs, u'\t') + values[i];
        if (i < 3)
            text += u'\n';
    }
    tooltip_ = text;
    return picked;
}

// Only the preset id and the adjustable values are written. Keyframes and durations come from the
// preset again in ReadJson.
void CBehaviorProperty::WriteJson(Json::Value& object) const
{
    auto header = [](const CBehaviorData& d) {
        Json::Value v(Json::objectValue);
        v[K::kBehaviorId] = d.id;
        return v;
    };
    if (in_) {
        Json::Value v = header(*in_);
        v[K::kSpeed] = double(in_->speed);
        v[K::kBehaviorEasing] = in_->easing;
        object[K::kBehaviorPhases[CBehaviorData::In]] = v;
    }
    if (during_) {
        Json::Value v = header(*during_);
        // The during phase has no speed entry, as its pace is given by the loop time.
        v[K::kBehaviorEasing] = during_->easing;
        v[K::kLoopTime] = double(loopTime);
        v[K::kLoop] = loopCount;
        v[K::kLoopForever] = loopForever ? 1 : 0;
        object[K::kBehaviorPhases[CBehaviorData::During]] = v;
    }
    if (out_) {
        Json::Value v = header(*out_);
        v[K::kSpeed] = double(out_->speed);
        v[K::kBehaviorEasing] = out_->easing;
        object[K::kBehaviorPhases[CBehaviorData::Out]] = v;
    }
}

void CBehaviorProperty::ReadJson(const Json::Value& object)
{
    if (!object.isObject())
        return;
    for (int key = 0; key < 3; ++key) {
        const Json::Value& v = object[K::kBehaviorPhases[key]];
        if (!v.isObject() || !v[K::kBehaviorId].isInt())
            continue;
        const std::int32_t id = v[K::kBehaviorId].asInt();
        BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(id);
        // A preset id that is not known here drops the phase, leaving whatever the property
        // already held.
        if (!preset)
            continue;
        BehaviorDataPtr copy = copyOf(preset);
        copy->id = id;
        if (v[K::kBehaviorEasing].isInt())
            copy->easing = v[K::kBehaviorEasing].asInt();
        // The limits keep activeLength between zero and the full duration.
        if (key != CBehaviorData::During && v[K::kSpeed].isNumeric() && std::isfinite(v[K::kSpeed].asFloat()))
            copy->speed = std::clamp(v[K::kSpeed].asFloat(), 0.0f, 1.0f);
        // The preset's type, not the JSON key, decides which phase is filled. The loop values must
        // be read after this call, since SetBehavior resets loopTime.
        SetBehavior(preset->type, copy);
        if (key == CBehaviorData::During) {
            if (v[K::kLoopTime].isNumeric() && std::isfinite(v[K::kLoopTime].asFloat()))
                loopTime = v[K::kLoopTime].asFloat();
            if (v[K::kLoop].isInt())
                loopCount = v[K::kLoop].asInt();
            if (v[K::kLoopForever].isBool() || v[K::kLoopForever].isInt())
                loopForever = v[K::kLoopForever].asBool() ? 1 : 0;
        }
    }
}

void CBehaviorProperty::CopyFrom(const CPropertyBase& other)
{
    const auto* o = dynamic_cast<const CBehaviorProperty*>(&other);
    if (!o || o == this)
        return;
    begin_ = o->begin_;
    end_ = o->end_;
    bar_ = o->bar_;
    presetId_ = o->presetId_;
    // The records are copied so that laying out one property does not move the other's segments.
    // Direct assignment also avoids SetBehavior, which would derive loopTime anew.
    in_ = copyOf(o->in_);
    during_ = copyOf(o->during_);
    out_ = copyOf(o->out_);
    loopTime = o->loopTime;
    loopCount = o->loopCount;
    loopForever = o->loopForever;
}
