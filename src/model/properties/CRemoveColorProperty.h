#pragma once

#include "model/properties/CFilterProperty.h"

// The filter that keys one colour out of a visual element (type id 27,
// filter index 24).  A new one keys out the theme's default colour with
// tolerance 10 and softness 5; the project keeps the six values under keys
// of their own, a missing one reading as 0.
class CRemoveColorProperty final : public CFilterPropertyKind {
public:
    explicit CRemoveColorProperty(CPropertyController* owner);

    // The third generation has no such filter.
    void ReadJsonV3(const Json::Value&) override {}
    // Times, docking and the six values; the committed copy becomes a
    // clone of the values taken, so that an undo after a paste restores
    // them and not the ones from before.
    void CopyFrom(const CPropertyBase& other) override;

    struct Values {
        int red = 0, green = 0, blue = 0, tolerance = 0, softness = 0, invert = 0;
        bool operator==(const Values&) const = default;
    };
    Values GetValues() const;
    void SetValues(const Values& values, bool commit);
};
