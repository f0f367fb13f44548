#pragma once

namespace pimage {

// The lens-profile object of the outside lens-correction library, shared
// by the develop engine, the image core and the library itself.  The
// develop engine makes one and hands it over; the lens distortion correction
// uses it through these virtual operations.  The defaults describe a lens
// without a usable map.
class CLensFunModWrapper {
public:
    virtual ~CLensFunModWrapper() = default;
    // Once per run with the whole picture's size; 0: no map this run.
    virtual int Prepare(int /*height*/, int /*width*/) { return 0; }
    // Source positions (whole picture, y from the bottom row) of `count`
    // pixels from (x, y) along one row: two floats per pixel, or six (red,
    // green, blue pairs) in per-channel mode.  Called from several threads
    // at once, each with its own buffer.
    virtual void MapRow(float /*x*/, float /*y*/, int /*count*/, int /*rows*/, float* /*out*/) {}
    virtual void Reserved() {}
    virtual int IsPerChannel() { return 0; }
    virtual void SetPerChannel(int /*perChannel*/) {}
    // Whether the object was made for these parameters (the lens library's
    // record) and this size, so that it can be used again.
    virtual int Matches(const void* /*record*/, int /*height*/, int /*width*/) { return 0; }
    // Parts of the correction a pass leaves to another; both on at first.
    virtual void SetLateralColorCorrection(int /*on*/) {}
    virtual void SetDistortionCorrection(int /*on*/) {}
};

} // namespace pimage
