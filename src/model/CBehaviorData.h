#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One keyframe of a behaviour's motion path: where the element's centre
// sits, as fractions of the canvas (0.5, 0.5 is the middle).
struct MotionPosition {
    float keyframe = 0;
    float xpos = 0;
    float ypos = 0;
};

// One keyframe of a behaviour's transform: factors of the element's scales,
// degrees added to its rotations, a percentage of its opacity.
struct MotionEffect {
    float keyframe = 0;
    float xscale = 0;
    float yscale = 0;
    float xrotate = 0;
    float yrotate = 0;
    float zrotate = 0;
    std::int32_t opacity = 0;
};

class CBehaviorData;
using BehaviorDataPtr = std::shared_ptr<CBehaviorData>;

// One behaviour preset of the library.  The library's own record is shared
// by every reader; a behaviour placed on an element keeps a copy of its own.
class CBehaviorData {
public:
    enum GroupType : std::int32_t { In = 0, During = 1, Out = 2 };

    static BehaviorDataPtr Create() { return std::make_shared<CBehaviorData>(); }
    // A separate copy of data; null for null.
    static BehaviorDataPtr CopyOf(const BehaviorDataPtr& data)
    {
        if (!data)
            return nullptr;
        BehaviorDataPtr copy = Create();
        copy->CopyFrom(data.get());
        return copy;
    }
    // Nothing for a null other.
    void CopyFrom(const CBehaviorData* other)
    {
        if (other && other != this)
            *this = *other;
    }

    std::int32_t id = 0;
    std::int32_t type = In;
    std::int32_t category = 1; // 1 built in; a content pack's id (above 2) for its presets
    std::int32_t easing = 0;
    float duration = 0; // seconds
    float speed = 0;    // 0..1: an in or out behaviour lasts (1 - speed) x duration
    QString defaultCaption;
    QString captionKey;
    QString previewVideo;
    QString thumbnail;
    double previewDuration = 0;
    std::vector<MotionPosition> positions;
    std::vector<MotionEffect> effects;
    // Seconds from the element's begin; kept by the behaviour property on
    // its own copy, 0 in a preset.
    double segmentBegin = 0;
    double segmentEnd = 0;
};
