#pragma once

#include "develop/RawDevelopInput.h"
#include "develop/dng/DngColorModel.h"
#include "develop/settings/CDevelopParams.h"
#include "develop/tables/DevelopToneTables.h"

namespace develop {

// Fills the tables the tone passes read for one run; each table is built
// again only when what it depends on changed.  brighten and darken are the
// light curve's 256 values each, or null when lighting takes no part.
void PrepareToneTables(DevelopToneTables& tables, const CDevelopParams& settings, const RawDevelopInput& request,
                       const double* brighten, const double* darken, int maxValue, int count);
// The white balance multipliers and camera -> working matrix from the raw
// file's camera profile and the white balance settings, and the
// per-channel (or local) exposure tables.
void PrepareCameraColor(DevelopToneTables& tables, const CDevelopParams& settings, const RawDevelopInput& request,
                        int maxValue);
// The local exposure tables: for each of 700 levels (-5 .. +5 stops) the
// 256 steps of every channel; rebuilt when the balance, gains or highlight
// amount change.
void BuildLocalExposureTables(DevelopToneTables& tables, const double whiteBalance[4], double baselineGain,
                              double scale, double white, double hr, int maxValue);
// The space the camera colour is worked in: ProPhoto, or sRGB with the
// legacy camera curve.
WorkingSpace MakeWorkingColorSpace(const CDevelopParams& settings);
// The output space and transfer kind a colour profile name picks.
WorkingSpace OutputSpaceOf(const QString& profileName, int* transferKind);
void GetCameraToWorking(const DevelopToneTables& tables, DevelopMatrix* out);

} // namespace develop
