/*
 * Looks up typed values by type and id and turns their text into numbers, strings and arrays. The
 * getters go through FindParameter, whose first call fills a hash from the parameters list; later
 * calls read that hash until Parse drops it. Single numbers go straight to the leading-number
 * readers, lists through readArray. Float lists are first read into a temporary buffer, so a
 * refused one changes nothing for the caller.
 */
#include "pimage/CEITCCXMLParser.h"

#include "core/LeadingNumber.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace pimage {

namespace {

QStringView textOf(const XmlElement* element)
{
    return element->text() ? QStringView(*element->text()) : QStringView();
}

// Converting a double beyond float's range is undefined in C++, so it is held to the nearest
// limit: 1e39 becomes FLT_MAX.
float eitccNarrow(double value)
{
    if (value > double(FLT_MAX))
        return FLT_MAX;
    if (value < -double(FLT_MAX))
        return -FLT_MAX;
    return float(value);
}

} // namespace

bool CEITCCXMLParser::Parse(const QString& text)
{
    const bool parsed = kerbo::CXMLParser::Parse(text);
    // The index holds raw pointers into the element tree, so it is dropped even when the parse
    // failed.
    index_.clear();
    indexed_ = false;
    return parsed;
}

const XmlElement* CEITCCXMLParser::parameters() const
{
    XmlElement* command = GetRoot();
    if (!command)
        return nullptr;
    if (command->name() != u"command")
        command = command->ChildByName(QStringLiteral("command"));
    if (!command)
        return nullptr;
    return command->ChildByName(QStringLiteral("parameters"));
}

int CEITCCXMLParser::ParameterCount() const
{
    const XmlElement* list = parameters();
    return list ? int(std::min<std::size_t>(list->children().size(), std::size_t(INT_MAX))) : 0;
}

XmlElement* CEITCCXMLParser::FindParameter(const QString& key, const QString& typeName) const
{
    if (!indexed_) {
        // Set before the search, so a document without a parameters list is not searched again on
        // each lookup.
        indexed_ = true;
        if (const XmlElement* list = parameters()) {
            for (const auto& child : list->children()) {
                for (const auto& attribute : child->attributes()) {
                    if (attribute->name == u"id") {
                        // An XML element name cannot hold a line break, so two different type and
                        // id pairs never share a key. The lookup at the end must join them the
                        // same way.
                        const QString name = child->name() + u'\n' + attribute->value;
                        // QHash::insert would replace an earlier entry; the check lets the first
                        // of duplicate values win.
                        if (!index_.contains(name))
                            index_.insert(name, child.get());
                        break;
                    }
                }
            }
        }
    }
    return index_.value(typeName + u'\n' + key, nullptr);
}

bool CEITCCXMLParser::GetIntParameter(const QString& key, int* value) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("int"));
    if (!element)
        return false;
    *value = LeadingInt(textOf(element));
    return true;
}

bool CEITCCXMLParser::GetFloatParameter(const QString& key, double* value) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("float"));
    if (!element)
        return false;
    const double read = LeadingDouble(textOf(element));
    if (!std::isfinite(read))
        return false;
    *value = read;
    return true;
}

std::optional<QString> CEITCCXMLParser::GetStringParameter(const QString& key) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("string"));
    if (!element)
        return std::nullopt;
    return element->text() ? *element->text() : QString();
}

std::optional<QString> CEITCCXMLParser::DupStringParameter(const QString& key) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("string"));
    if (!element || !element->text() || element->text()->isEmpty())
        return std::nullopt;
    return *element->text();
}

namespace {

// Walks an array text the way the stored documents are written: the count
// first, then each value one character after the next space.  The walk ends
// at the text's end, so a stated count never drives more work than the text
// holds, and only the first room values are handed to store.
template <typename Store>
bool readArray(QStringView text, int* count, Store store)
{
    const int room = std::max(*count, 0);
    // With room for 2, "3 10 20 30" gives count 2, stores 10 and 20, steps over 30 and returns
    // true. "3 10" also gives count 2 but returns false, as no second space follows. A negative
    // stated count becomes 0 and the loop does not run.
    const int stated = LeadingInt(text);
    *count = std::clamp(stated, 0, room);
    qsizetype position = 0;
    for (int i = 0; i < stated; ++i) {
        const qsizetype space = text.indexOf(u' ', position);
        if (space < 0)
            return false;
        position = space + 1;
        if (i < room)
            store(i, text.mid(position));
    }
    return true;
}

// A float array read aside first, so that one value that is not finite
// leaves the caller's values and count as they were.
template <typename T, typename Convert>
bool readFiniteArray(QStringView text, T* values, int* count, Convert convert)
{
    const int room = values ? std::max(*count, 0) : 0;
    // No more values than the text has characters can be stored.
    std::vector<double> read(std::size_t(std::min<qsizetype>(room, text.size())));
    int stored = int(read.size()), got = 0;
    bool finite = true;
    const bool whole = readArray(text, &stored, [&](int i, QStringView t) {
        read[std::size_t(i)] = LeadingDouble(t);
        finite = finite && std::isfinite(read[std::size_t(i)]);
        got = i + 1;
    });
    if (!finite)
        return false;
    // Only the values really read are copied. The count is then worked out again from the caller's
    // room, because the buffer may be smaller: "9 1 2" with room for 10 gets a buffer of 5, copies
    // two values, sets the count to 9 and returns false.
    for (int i = 0; i < got; ++i)
        values[i] = convert(read[std::size_t(i)]);
    *count = std::clamp(LeadingInt(text), 0, room);
    return whole;
}

} // namespace

bool CEITCCXMLParser::GetIntArrayParameter(const QString& key, int* values, int* count) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("int-array"));
    if (!element)
        return false;
    // A null array has no room: with count 0, readArray never calls the lambda that writes through
    // values.
    if (!values)
        *count = 0;
    return readArray(textOf(element), count, [values](int i, QStringView t) { values[i] = LeadingInt(t); });
}

bool CEITCCXMLParser::GetFloatArrayParameter(const QString& key, double* values, int* count) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("float-array"));
    if (!element)
        return false;
    return readFiniteArray(textOf(element), values, count, [](double v) { return v; });
}

bool CEITCCXMLParser::GetFloatingPointArrayParameter(const QString& key, float* values, int* count) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("floatingPoint-array"));
    if (!element)
        return false;
    return readFiniteArray(textOf(element), values, count, eitccNarrow);
}

} // namespace pimage
