/*
 * Writes a clone or heal stroke as one line of comma-separated numbers, reads such a line back and
 * sets a new stroke's defaults. ToString and FromString share one order of unlabelled values, so a
 * change to either must be matched in the other. FromString collects the values in locals through
 * the two token readers and changes the record only once the last one is accepted.
 */
#include "develop/filters/CRepairToolInstructions.h"

#include "core/StringResources.h"
#include "pimage/StrokeTextForm.h"

#include <cfloat>
#include <cmath>
#include <exception>

namespace develop {

using pimage::AppendFixed;
using pimage::AppendInt;

namespace {

// Reals are always written with a decimal point: a token without one is
// what a writer under a decimal-comma locale left (its comma split the
// number), which must not read as two numbers.
bool repairToolInstructionsReadFloat(pimage::StrokeTokens& tokens, float* out)
{
    double v = 0;
    const QStringView token = tokens.Next();
    // The finite test has to precede the clamp, which would turn an infinity into FLT_MAX. A
    // finite double beyond float's range is accepted and stored at that limit.
    if (!token.contains(u'.') || !pimage::ParseWholeNumber(token, &v) || !std::isfinite(v))
        return false;
    *out = float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
    return true;
}

bool readInt(pimage::StrokeTokens& tokens, std::int64_t low, std::int64_t high, std::int64_t* out)
{
    double v = 0;
    // Comparing with the truncated value refuses 3.5 and NaN alike, and the bounds refuse
    // infinities.
    if (!pimage::ParseWholeNumber(tokens.Next(), &v) || v != std::trunc(v) || v < double(low) || v > double(high))
        return false;
    *out = std::int64_t(v);
    return true;
}

} // namespace

CRepairToolInstructions::CRepairToolInstructions()
{
    Name = QStringLiteral("Repair");
    DisplayName = LoadResourceString(res::IDS_TOOL_REPAIR);
    if (DisplayName.isEmpty())
        DisplayName = QStringLiteral("Repair");
    Value1 = 1.0f;
    Value2 = 0.0f;
    // Not kHealMode (11), so a new stroke clones until its mode is changed.
    Value5 = 9;
    // Value6, Value7 and Invert are not part of the text, so FromString leaves them as they are.
    Value6 = 4;
    Value7 = 2;
    Value9 = 100;
    Invert = 0;
}

QString CRepairToolInstructions::ToString() const
{
    QString text;
    // A pair such as 0.500000,0.250000 takes 19 characters with its separator. The cap bounds only
    // this reservation; the loop still writes all points.
    text.reserve(int(std::min<std::size_t>(Points.size(), kMaxPoints)) * 20 + 96);
    AppendInt(&text, std::int64_t(Points.size()));
    text += u", ";
    auto pair = [&text](const Point& p) {
        AppendFixed(&text, p.x, 6);
        text += u',';
        AppendFixed(&text, p.y, 6);
        text += u", ";
    };
    for (const Point& p : Points)
        pair(p);
    AppendFixed(&text, Value1, 6);
    text += u", ";
    AppendFixed(&text, Value2, 6);
    text += u", ";
    AppendInt(&text, Value5);
    text += u", ";
    pair(Source);
    pair(Target);
    AppendInt(&text, Value9);
    return text;
}

bool CRepairToolInstructions::FromString(const QString& text)
{
    try {
        pimage::StrokeTokens tokens(text);
        std::int64_t count = 0;
        if (!readInt(tokens, 0, kMaxPoints, &count))
            return false;
        // The count is the document's: it must be borne out by the values
        // the text holds (two per point and seven after them).
        if (tokens.Left() < 2 * count + 7)
            return false;
        std::vector<Point> points;
        points.reserve(std::size_t(count));
        for (std::int64_t i = 0; i < count; ++i) {
            Point p;
            if (!repairToolInstructionsReadFloat(tokens, &p.x) || !repairToolInstructionsReadFloat(tokens, &p.y))
                return false;
            points.push_back(p);
        }
        float size = 0, feather = 0;
        std::int64_t mode = 0, percent = 100;
        Point source, target;
        if (!repairToolInstructionsReadFloat(tokens, &size) || !repairToolInstructionsReadFloat(tokens, &feather) || !readInt(tokens, INT32_MIN, INT32_MAX, &mode)
            || !repairToolInstructionsReadFloat(tokens, &source.x) || !repairToolInstructionsReadFloat(tokens, &source.y) || !repairToolInstructionsReadFloat(tokens, &target.x)
            || !repairToolInstructionsReadFloat(tokens, &target.y))
            return false;
        // A percentage that is present but unreadable refuses the whole text.
        if (!tokens.AtEnd() && !readInt(tokens, INT32_MIN, INT32_MAX, &percent))
            return false;
        // The insert may throw, so it goes before the plain assignments: if memory runs out, the
        // values below are still the old ones.
        Points.insert(Points.end(), points.begin(), points.end());
        Value1 = size;
        Value2 = feather;
        Value5 = int(mode);
        Source = source;
        Target = target;
        Value9 = int(percent);
        return true;
    } catch (const std::exception&) {
        return false; // out of memory for the points
    }
}

pimage::DrawingInstructionPtr CRepairToolInstructions::Clone() const
{
    return std::make_shared<CRepairToolInstructions>(*this);
}

} // namespace develop
