#pragma once

#include "gfx/Effect.h"
#include "pimage/CDIB.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <functional>

namespace pimage {

class CImageFilter;

// Makes the effect to run from the context and the uploaded source; it
// connects the source itself.  No effect makes the run fail.
using D2DEffectFactory = std::function<gfx::EffectPtr(const CDirect2DContextWrapperPtr&, const gfx::BitmapPtr&)>;

// Runs an effect of the render layer over an image on a context of its own:
// uploads the source, draws the effect's output at the origin into a blank
// target of the given size (cleared to transparent black) and reads it back,
// 64-bit for a 64-bit source and 32-bit otherwise.  Empty on any failure,
// and without the process's Direct2D manager (the factory is then not called).
CDIBRef RunD2DEffectOnDIB(CImageFilter* filter, CDIBRef source, int width, int height, D2DEffectFactory makeEffect);

} // namespace pimage
