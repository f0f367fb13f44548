#pragma once

#include "develop/filters/CDirect2DFilterRunner.h"
#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <memory>

namespace develop {

// Takes haze out of a developed picture (or, for a negative amount, adds
// it) through the dehaze effect at its default quality.  Sources are 64-bit
// RGBA or 32-bit BGRA; the result has the source's size, 64-bit when the
// runner works in 16 bits and 32-bit otherwise, alpha kept.  The runner,
// and with it the context and the effect, lives as long as the filter; its
// 16-bit mode is that of the first source.  Empty on any failure: the
// caller keeps its picture.
class CDehaze : public pimage::CImageFilter {
public:
    CDehaze();
    ~CDehaze() override;

    int GetFilterType() const override { return 64; }
    int GetNameStringID() const override { return 8244; }
    bool HandlesAlpha(const pimage::CFilterParams*) const override { return true; }

    // Null before the first run.
    const CDirect2DFilterRunner* GetRunner() const { return runner_.get(); }
    int GetEffectCreations() const { return effectCreations_; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    std::unique_ptr<CDirect2DFilterRunner> runner_;
    int effectCreations_ = 0;
};

} // namespace develop
