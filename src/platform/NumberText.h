#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace platform {

// Numbers as they are written to and read from files: always with a dot and
// no grouping, whatever the user's locale says.
QString formatNumber(double value);          // shortest text that reads back exactly
QString formatNumber(std::int64_t value);
bool parseNumber(QStringView text, double* value);        // whole text must be a number
bool parseNumber(QStringView text, std::int64_t* value);

} // namespace platform
