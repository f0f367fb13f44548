/*
 * Keeps an element's playback factor, stores it in JSON as "speedscalar" and paints its bar once
 * the base row has agreed to draw. Both readers go through SetSpeed, so a zero or negative number
 * in a project leaves the current speed in place, while an absent one sets 1.0.
 */
#include "model/CClipSpeedProperty.h"

#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <cmath>
#include <json/value.h>

void CClipSpeedProperty::SetSpeed(double speed)
{
    if (std::isfinite(speed) && speed > 0)
        speed_ = speed;
}

double CClipSpeedProperty::GetSourceDuration() const
{
    // A row from 2 s to 6 s at speed 2.0 covers 8 s of source, before the snap to a frame.
    return SnapToFrameBoundary((end_ - begin_) * speed_, FrameRate());
}

void CClipSpeedProperty::WriteJson(Json::Value& object) const
{
    CLayerProperty::WriteJson(object);
    object["speedscalar"] = speed_;
}

void CClipSpeedProperty::ReadJson(const Json::Value& object)
{
    CLayerProperty::ReadJson(object);
    SetSpeed(object.get("speedscalar", 1.0).asDouble());
}

void CClipSpeedProperty::ReadJsonV4(const Json::Value& object)
{
    CLayerProperty::ReadJsonV4(object);
    SetSpeed(object.get("speedscalar", 1.0).asDouble());
}

void CClipSpeedProperty::CopyFrom(const CPropertyBase& other)
{
    CLayerProperty::CopyFrom(other);
    if (auto* o = dynamic_cast<const CClipSpeedProperty*>(&other)) {
        // Copied without a check, since the other object's speed has passed SetSpeed or is still
        // the default.
        speed_ = o->speed_;
        speedAtDragStart_ = o->speedAtDragStart_;
    }
}

QColor CClipSpeedProperty::GetBarColor() const
{
    const TimelineSkin& skin = TimelineSkin::Current();
    return IsSelected() ? skin.clipSpeedBarSelected : skin.clipSpeedBar;
}

bool CClipSpeedProperty::Draw(QPainter& dc, QPoint origin)
{
    if (!CLayerProperty::Draw(dc, origin))
        return false;
    FillBar(dc, origin, GetBarColor());
    return true;
}
