#pragma once

#include "core/CXMLParser.h"

#include <QString>
#include <optional>

namespace pimage {

// A parameter document of the develop engine: a "command" element (the root,
// or the root's first child of that name) with a "parameters" child whose
// children are typed values, e.g. <float id="Amount">0.5</float>.
class CEITCCXMLParser : public kerbo::CXMLParser {
public:
    // The first value of that type and id, or null.
    XmlElement* FindParameter(const QString& key, const QString& typeName) const;

    // Each is false, leaving the out value untouched, when the value is missing.
    bool GetIntParameter(const QString& key, int* value) const;
    bool GetFloatParameter(const QString& key, double* value) const;
    std::optional<QString> GetStringParameter(const QString& key) const;
    // The text is the count and then the values, each after a space.  On entry
    // *count is how many values fit in values; on return it is the count the
    // text states.  False when the value is missing or holds fewer values than
    // it states.
    bool GetFloatingPointArrayParameter(const QString& key, float* values, int* count) const;
};

} // namespace pimage
