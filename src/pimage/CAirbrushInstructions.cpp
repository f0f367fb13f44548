/*
 * Converts airbrush strokes to and from a comma-separated text: the point count, the points, then
 * the brush values in fixed order. ToString and readValues must keep the same order, because
 * values are recognised by position alone. An inverting instruction is the single word "Invert" in
 * place of all that.
 */
#include "pimage/CAirbrushInstructions.h"

#include "core/LeadingNumber.h"
#include "core/StringResources.h"
#include "pimage/StrokeTextForm.h"

#include <QList>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <exception>
#include <cstdint>
#include <limits>

namespace pimage {

namespace {

constexpr unsigned kAirbrushNameId = 8211;

// Clamps first because converting a double beyond the float range is undefined; 1e300 becomes
// FLT_MAX.
float airbrushInstructionsNarrow(double value)
{
    return float(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
}

} // namespace

CAirbrushInstructions::CAirbrushInstructions()
{
    Name = QStringLiteral("Airbrush");
    DisplayName = LoadResourceString(kAirbrushNameId);
    if (DisplayName.isEmpty())
        DisplayName = QStringLiteral("Airbrush");
}

CAirbrushInstructions::~CAirbrushInstructions() = default;

QString CAirbrushInstructions::ToString() const
{
    // Points and values are not written in this form, so they do not survive a round trip.
    if (Invert)
        return QStringLiteral("Invert");
    QString text;
    // An estimate that spares repeated growth; a longer text still fits.
    text.reserve(int(Points.size()) * 34 + 64);
    AppendInt(&text, std::int64_t(Points.size()));
    text += u", ";
    for (const Point& p : Points) {
        AppendFixed(&text, p.x, 12);
        text += u',';
        AppendFixed(&text, p.y, 12);
        text += u", ";
    }
    AppendFixed(&text, Value1, 12);
    text += u", ";
    AppendFixed(&text, Value2, 12);
    text += u", ";
    // Widening to 64 bits keeps an unsigned Value3 such as 3000000000 from turning negative.
    for (std::int64_t v : {std::int64_t(Value3), std::int64_t(Value4), std::int64_t(BlendMode), std::int64_t(Value5),
                           std::int64_t(Value6)}) {
        AppendInt(&text, v);
        text += u", ";
    }
    for (int v : {Value8, Value9, Value10}) {
        AppendInt(&text, v);
        text += u',';
    }
    AppendInt(&text, Value11);
    return text;
}

// Points are appended and Invert is never cleared, so use a newly made object. After a false
// result the fields read so far stay changed.
bool CAirbrushInstructions::FromString(const QString& text)
{
    if (text == u"Invert") {
        Invert = 1;
        Value5 = 0;
        return true;
    }
    try {
        return readValues(text);
    } catch (const std::exception&) {
        return false; // out of memory for the points
    }
}

bool CAirbrushInstructions::readValues(const QString& text)
{
    StrokeTokens tokens(text);
    // A zero or negative count skips the loop, and reading goes on with Value1.
    const std::int64_t count = LeadingInt64(tokens.Next());
    // The count is the document's: only the points the text holds are
    // appended, so a huge count costs no more than the text itself.
    for (std::int64_t i = 0; i < count && !tokens.AtEnd(); ++i) {
        Point p;
        p.x = airbrushInstructionsNarrow(LeadingDouble(tokens.Next()));
        p.y = airbrushInstructionsNarrow(LeadingDouble(tokens.Next()));
        Points.push_back(p);
    }
    Value1 = airbrushInstructionsNarrow(LeadingDouble(tokens.Next()));
    Value2 = airbrushInstructionsNarrow(LeadingDouble(tokens.Next()));
    // Written as "%u": every unsigned value reads back.
    Value3 = unsigned(std::uint64_t(LeadingInt64(tokens.Next())));
    Value4 = LeadingInt(tokens.Next());
    BlendMode = LeadingInt(tokens.Next());
    if (BlendMode > kMaxBlendMode)
        return false;
    Value5 = LeadingInt(tokens.Next());
    Value6 = LeadingInt(tokens.Next());
    Value8 = LeadingInt(tokens.Next());
    // The last three values may be absent. A text ending after Value9 keeps that one and gets 4
    // and 30 for the others.
    const auto orDefault = [&tokens](int fallback) {
        return tokens.AtEnd() ? fallback : LeadingInt(tokens.Next());
    };
    Value9 = orDefault(100);
    Value10 = orDefault(4);
    Value11 = orDefault(30);
    return true;
}

DrawingInstructionPtr CAirbrushInstructions::Clone() const
{
    return std::make_shared<CAirbrushInstructions>(*this);
}

} // namespace pimage
