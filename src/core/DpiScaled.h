#pragma once

// A layout size given in 96-DPI pixels that windows declare at namespace
// scope.  It is converted where it is used, after the application object
// (and so the screen) exists; the DPI helper reads the DPI once per run, so
// the value stays the same for the whole run.
class DpiScaled {
public:
    enum Conversion { ExactX, ExactY, StepX, StepY };

    constexpr DpiScaled(int base, Conversion conversion) : base_(base), conversion_(conversion) {}

    int value() const;
    operator int() const { return value(); }
    constexpr int base() const { return base_; }
    constexpr Conversion conversion() const { return conversion_; }

private:
    int base_;
    Conversion conversion_;
};
