#pragma once

#include <QStringView>

// Numbers at the start of a text, read the way the C library's conversions
// read them (leading blanks, an optional sign, as many digits as there are;
// 0 when there is no number) but always with a dot, whatever the locale.
// Out-of-range values saturate instead of being undefined.
int LeadingInt(QStringView text);
double LeadingDouble(QStringView text);
// An unsigned decimal number; *end receives the index just past it (the
// start of the text when there is none).  A '-' counts as no number.
unsigned LeadingUnsigned(QStringView text, qsizetype* end);
