#pragma once

#include "core/CXMLParser.h"

#include <QHash>
#include <QString>
#include <optional>

namespace pimage {

// A parameter document of the develop engine: a "command" element (the root,
// or the root's first child of that name) with a "parameters" child whose
// children are typed values, e.g. <float id="Amount">0.5</float>.  Numbers
// are read with a dot whatever the process locale.
class CEITCCXMLParser : public kerbo::CXMLParser {
public:
    // Parses and forgets the lookup index of the document held before.
    bool Parse(const QString& text);

    // The first value of that type and id, or null.
    XmlElement* FindParameter(const QString& key, const QString& typeName) const;

    // Each is false, leaving the out value untouched, when the value is
    // missing or of another type, or (float) not finite: "nan" and "inf"
    // are no setting any control can make.  A value with no text reads as 0.
    bool GetIntParameter(const QString& key, int* value) const;
    bool GetFloatParameter(const QString& key, double* value) const;
    // The text, empty when the value has none.
    std::optional<QString> GetStringParameter(const QString& key) const;
    // The text, or none when the value is missing or has no text.
    std::optional<QString> DupStringParameter(const QString& key) const;

    // The array text is the count and then the values, each after a space.
    // On entry *count is how many values fit in values; on return it is the
    // count the text states, clamped to 0 .. that room, so a caller may index
    // its array up to the count it gets back.  Values beyond the room are
    // read but not stored.  False when the value is missing (count and values
    // untouched) or holds fewer values than it states (what was read stays).
    // A float array holding a value that is not finite is refused whole:
    // false, count and values untouched.
    bool GetIntArrayParameter(const QString& key, int* values, int* count) const;
    bool GetFloatArrayParameter(const QString& key, double* values, int* count) const;
    bool GetFloatingPointArrayParameter(const QString& key, float* values, int* count) const;

    // How many typed values the document holds: a bound for the counts a
    // document states.
    int ParameterCount() const;

private:
    const XmlElement* parameters() const;

    // Readers ask for hundreds of keys: one pass builds a map from type and
    // id to the first such value.
    mutable QHash<QString, XmlElement*> index_;
    mutable bool indexed_ = false;
};

} // namespace pimage
