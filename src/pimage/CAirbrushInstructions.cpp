#include "pimage/CAirbrushInstructions.h"

#include "core/LeadingNumber.h"
#include "core/StringResources.h"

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

// "%.12f" in the C locale.
void appendFixed(QString* text, double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 12);
    text->append(QLatin1StringView(buffer, result.ec == std::errc() ? result.ptr - buffer : 0));
}

void appendInt(QString* text, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text->append(QLatin1StringView(buffer, result.ptr - buffer));
}

float narrow(double value)
{
    return float(std::clamp(value, -double(FLT_MAX), double(FLT_MAX)));
}

// A signed integer at the start of a token, saturated at 64 bits: the point
// count is written as a 64-bit number.
std::int64_t leadingInt64(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::uint64_t value = 0;
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), limit);
    if (negative)
        return value >= limit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(value);
    return value >= limit ? std::numeric_limits<std::int64_t>::max() : std::int64_t(value);
}

// Comma tokens: runs of commas separate, leading commas are skipped, and past
// the end every token is empty.
class Tokens {
public:
    explicit Tokens(QStringView text) : parts_(text.split(u',', Qt::SkipEmptyParts)) {}
    bool AtEnd() const { return next_ >= parts_.size(); }
    QStringView Next() { return AtEnd() ? QStringView() : parts_[next_++]; }

private:
    QList<QStringView> parts_;
    qsizetype next_ = 0;
};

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
    if (Invert)
        return QStringLiteral("Invert");
    QString text;
    text.reserve(int(Points.size()) * 34 + 64);
    appendInt(&text, std::int64_t(Points.size()));
    text += u", ";
    for (const Point& p : Points) {
        appendFixed(&text, p.x);
        text += u',';
        appendFixed(&text, p.y);
        text += u", ";
    }
    appendFixed(&text, Value1);
    text += u", ";
    appendFixed(&text, Value2);
    text += u", ";
    for (std::int64_t v : {std::int64_t(Value3), std::int64_t(Value4), std::int64_t(BlendMode), std::int64_t(Value5),
                           std::int64_t(Value6)}) {
        appendInt(&text, v);
        text += u", ";
    }
    for (int v : {Value8, Value9, Value10}) {
        appendInt(&text, v);
        text += u',';
    }
    appendInt(&text, Value11);
    return text;
}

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
    Tokens tokens(text);
    const std::int64_t count = leadingInt64(tokens.Next());
    // The count is the document's: only the points the text holds are
    // appended, so a huge count costs no more than the text itself.
    for (std::int64_t i = 0; i < count && !tokens.AtEnd(); ++i) {
        Point p;
        p.x = narrow(LeadingDouble(tokens.Next()));
        p.y = narrow(LeadingDouble(tokens.Next()));
        Points.push_back(p);
    }
    Value1 = narrow(LeadingDouble(tokens.Next()));
    Value2 = narrow(LeadingDouble(tokens.Next()));
    // Written as "%u": every unsigned value reads back.
    Value3 = unsigned(std::uint64_t(leadingInt64(tokens.Next())));
    Value4 = LeadingInt(tokens.Next());
    BlendMode = LeadingInt(tokens.Next());
    if (BlendMode > kMaxBlendMode)
        return false;
    Value5 = LeadingInt(tokens.Next());
    Value6 = LeadingInt(tokens.Next());
    Value8 = LeadingInt(tokens.Next());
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
