#pragma once

namespace pimage {

// The lens-profile object of the outside lens-correction library.  The
// develop engine makes one and hands it over; the lens distortion correction
// uses it through its virtual operations (added with that filter).
class CLensFunModWrapper {
public:
    virtual ~CLensFunModWrapper() = default;
};

} // namespace pimage
