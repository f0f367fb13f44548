#pragma once

#include <QString>

// The shell's logical order of names: runs of digits by their value, the
// rest without regard to case ("Snow 2" before "Snow 10").  Negative, 0 or
// positive as a sorts before, with or after b.
int CompareLogically(const QString& a, const QString& b);
