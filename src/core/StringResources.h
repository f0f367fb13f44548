#pragma once

#include <QString>

// The program's own fixed texts, looked up by number as the dialogs and
// controls name them (for example 7019 for the range message of the numeric
// edits).  Empty for a number the program does not have.
QString LoadResourceString(unsigned id);

// Numbers of the texts above.
namespace res {
constexpr unsigned IDS_NUMERIC_INVALID = 7018;
constexpr unsigned IDS_NUMERIC_BETWEEN = 7019;
constexpr unsigned IDS_NUMERIC_AT_LEAST = 7020;
constexpr unsigned IDS_NUMERIC_AT_MOST = 7021;
constexpr unsigned IDS_OPERATION_NOT_SUPPORTED = 8221;
constexpr unsigned IDS_FEATURE_NOT_SUPPORTED = 8222;
constexpr unsigned IDS_TOOL_AIRBRUSH = 8211;
constexpr unsigned IDS_TOOL_REPAIR = 8828;
} // namespace res
