#pragma once

#include "pimage/CAirbrushInstructions.h"

namespace develop {

// One clone or heal stroke as the develop settings store it: the stroke's
// points, the brush size (a share of width + height) and feather (a share
// of the size), the mode (11 heals, anything else clones), the source and
// target anchors and a percentage, all positions as fractions of the
// picture.  Size, feather, mode and percentage live in the airbrush's
// Value1, Value2, Value5 and Value9.
class CRepairToolInstructions : public pimage::CAirbrushInstructions {
public:
    static constexpr int kHealMode = 11;
    // Points a text may hold; a longer stroke is refused.
    static constexpr std::int64_t kMaxPoints = 1 << 20;

    CRepairToolInstructions();

    // count, points, size, feather, mode, source, target, percentage: pairs
    // joined by a comma, other neighbours by a comma and a blank, numbers
    // with six decimals and a dot whatever the locale.
    QString ToString() const override;
    // Appends the text's points and takes its values.  A text whose numbers
    // are not numbers, or that ends before the target anchor, is refused
    // (false) and the record keeps what it held; a missing percentage reads
    // as 100.
    bool FromString(const QString& text) override;
    pimage::DrawingInstructionPtr Clone() const override;

    float& Size() { return Value1; }
    float Size() const { return Value1; }
    float& Feather() { return Value2; }
    float Feather() const { return Value2; }
    int& Mode() { return Value5; }
    int Mode() const { return Value5; }
    int& Percent() { return Value9; }
    int Percent() const { return Value9; }
    bool Heals() const { return Value5 == kHealMode; }

    Point Source;
    Point Target;
};

} // namespace develop
