#pragma once

#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"

namespace develop {

// Patch-similarity denoise of one 8- or 16-bit grey plane, level by level
// over a Laplacian pyramid.  A neighbour counts fully when the patch around
// it is closer than a threshold, else not at all; the pixel then moves
// towards the mean of itself and its counted neighbours.  Progress is given
// as positions of 100 over start..end; a zero answer stops every worker.

enum class DenoiseTableMode { Brightness, NeutralCentred };

// The multistage 5x5 median of an 8- or 16-bit grey image (source and
// target may be the same image) blended with the source by factor.  False
// when stopped or the images do not match.
bool MultistageMedianFilter8(const pimage::CDIB& source, pimage::CDIB& target, double factor,
                             pimage::FilterProgressCallback progress, void* context, double start, double end);
bool MultistageMedianFilter16(const pimage::CDIB& source, pimage::CDIB& target, double factor,
                              pimage::FilterProgressCallback progress, void* context, double start, double end);

// One pass on one level, in place; false when stopped.
bool NLMDenoiseGrey8(const pimage::CDIBRef& image, float strength, float amount, float searchRadius, int patchRadius,
                     bool aggregate, int step, bool useTable, DenoiseTableMode mode,
                     pimage::FilterProgressCallback progress, void* context, double start, double end);
bool NLMDenoiseGrey16(const pimage::CDIBRef& image, float strength, float amount, float searchRadius,
                      int patchRadius, bool aggregate, int step, bool useTable, DenoiseTableMode mode,
                      pimage::FilterProgressCallback progress, void* context, double start, double end);

// The blend factors of the final step: index a pixel mean (8-bit units).
void FillDenoiseFactorTable(float amount, DenoiseTableMode mode, float* table256);

// The whole pyramid; the image itself (changed) when inPlace or when no
// pre-filter is asked, else a new image.  Empty on failure or a stop.
pimage::CDIBRef PyramidNLMDenoiseGrey8(const pimage::CDIBRef& image, float a, float b, float preFilter,
                                       bool finestLevel, int patchRadius, float searchRadius, bool aggregate,
                                       int step, bool useTable, int maxLevels, float strengthBase,
                                       DenoiseTableMode mode, pimage::FilterProgressCallback progress,
                                       void* context, double start, double end, bool inPlace);
pimage::CDIBRef PyramidNLMDenoiseGrey16(const pimage::CDIBRef& image, float a, float b, float preFilter,
                                        bool finestLevel, int patchRadius, float searchRadius, bool aggregate,
                                        int step, bool useTable, int maxLevels, float strengthBase,
                                        DenoiseTableMode mode, pimage::FilterProgressCallback progress,
                                        void* context, double start, double end, bool inPlace);

// The settings of a luma or chroma plane, with the show-noise view.
pimage::CDIBRef DenoiseLumaGrey8(const pimage::CDIBRef& image, float a, float b, float preFilter, bool useTable,
                                 bool showNoise, pimage::FilterProgressCallback progress, void* context,
                                 double start, double end, bool inPlace);
pimage::CDIBRef DenoiseLumaGrey16(const pimage::CDIBRef& image, float a, float b, float preFilter, bool useTable,
                                  bool showNoise, pimage::FilterProgressCallback progress, void* context,
                                  double start, double end, bool inPlace);
pimage::CDIBRef DenoiseChromaGrey16(const pimage::CDIBRef& plane, float a, float b, float preFilter, bool useTable,
                                    bool showNoise, pimage::FilterProgressCallback progress, void* context,
                                    double start, double end, bool inPlace);

// Replaces the image by mid-grey plus its detail levels scaled (finest by
// factorFinest, the others by factorCoarse); the low-pass level goes.
// False when stopped or the image is too small for the pyramid.
bool AmplifyFinestDetail8(pimage::CDIBRef& image, int factorCoarse, int factorFinest,
                          pimage::FilterProgressCallback progress, void* context);
bool AmplifyFinestDetail16(pimage::CDIBRef& image, int factorCoarse, int factorFinest,
                           pimage::FilterProgressCallback progress, void* context);

} // namespace develop
