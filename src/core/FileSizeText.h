#pragma once

#include <QString>
#include <cstdint>

// "512 bytes", "1.50 KB", "4.66 GB (5,000,000,000 bytes)": sizes as the
// media details and the media bin show them.  Separator, decimal point and
// unit words are fixed, not localized.
QString FormatFileSize(std::uint64_t size, bool withBytes);

// The decimal digits of a number with a ',' between every group of three.
QString GroupThousands(std::uint64_t value);
