/*
 * Looks up fixed texts by number in one static table, with a linear search that needs no sorting.
 */
#include "core/StringResources.h"

#include <utility>

QString LoadResourceString(unsigned id)
{
    // The %s marks are returned unfilled; putting in the limits is left to the caller. A new text
    // needs its number in the res namespace and a row here.
    static const std::pair<unsigned, const char16_t*> kStrings[] = {
        {res::IDS_NUMERIC_INVALID, u"Please specify a valid numeric value."},
        {res::IDS_NUMERIC_BETWEEN, u"Please specify a numeric value between %s and %s."},
        {res::IDS_NUMERIC_AT_LEAST, u"Please specify a numeric value greater than or equal to %s."},
        {res::IDS_NUMERIC_AT_MOST, u"Please specify a numeric value less than or equal to %s."},
        {res::IDS_OPERATION_NOT_SUPPORTED, u"Operation not supported"},
        {res::IDS_FEATURE_NOT_SUPPORTED,
         u"A feature required by this application is not supported on this computer."},
        {res::IDS_TOOL_AIRBRUSH, u"Airbrush"},
        {res::IDS_TOOL_REPAIR, u"Repair"},
    };
    for (const auto& [number, text] : kStrings) {
        if (number == id)
            return QString::fromUtf16(text);
    }
    // An unknown number is not an error, just a null string.
    return QString();
}
