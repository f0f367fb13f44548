#pragma once

#include "pimage/DrawingInstruction.h"

#include <QPointF>

#include <vector>

namespace pimage {

// An airbrush stroke: a polyline with a fixed row of stroke parameters.  Its
// text form is what the local adjustment areas store, so it is written and
// read with a dot whatever the process locale.  The repair tool's stroke
// derives from it and replaces the text form.
class CAirbrushInstructions : public DrawingInstruction {
public:
    // The highest blend-mode id; a higher one refuses the text.
    static constexpr int kMaxBlendMode = 24;

    struct Point {
        float x = 0;
        float y = 0;
        bool operator==(const Point&) const = default;
    };

    CAirbrushInstructions();
    CAirbrushInstructions(const CAirbrushInstructions&) = default;
    CAirbrushInstructions& operator=(const CAirbrushInstructions&) = default;
    ~CAirbrushInstructions() override;

    // "Invert" when Invert is set; otherwise the point count, the points with
    // twelve decimals and the serialised values, comma-separated.
    QString ToString() const override;
    // Appends the text's points to those held.  False only for a blend mode
    // above kMaxBlendMode, with what was read before it kept.  A count larger
    // than the text holds appends only the points the text has.
    bool FromString(const QString& text) override;
    DrawingInstructionPtr Clone() const override;

    std::vector<Point> Points;
    float Value1 = 1.0f;
    float Value2 = 0;
    unsigned Value3 = 0;
    int Value4 = 0;
    int Value5 = 15;
    int Value6 = 3;
    int Value7 = 0; // not in the text form
    int Value8 = 0;
    int Value9 = 100;
    int Value10 = 4;
    int Value11 = 30;
    int Invert = 0;

private:
    bool readValues(const QString& text);
};

} // namespace pimage
