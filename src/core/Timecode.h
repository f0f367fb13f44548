#pragma once

#include <QString>

// Times are seconds in doubles; the time code shows them as h:mm:ss;ff at a
// frame rate.  Both functions accept any input: a negative or NaN time shows
// as zero, and without a frame rate (0, not yet set) the frame field is 0.
QString FormatTimecode(double seconds, double frameRate);

// Reads a time code as the duration fields accept it: "h:mm:ss;ff" exactly,
// or one to four loosely typed groups of digits (see the .cpp).  False, and
// *seconds untouched, when the text holds no usable digits or the frame rate
// is not positive.
bool ParseTimecode(const QString& text, double frameRate, double* seconds);

// Two times are the same time when they differ by less than this.
constexpr double kTimeEpsilon = 1e-6;
