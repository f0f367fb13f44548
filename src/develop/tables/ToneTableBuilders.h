#pragma once

#include "develop/RawDevelopInput.h"
#include "develop/settings/CDevelopParams.h"
#include "develop/tables/DevelopToneTables.h"

namespace develop {

// Whether a tuning set that is switched on has an amount of this kind.
bool AnyTuningHas(const CDevelopParams& settings, int kind);

// The raw file's exposure boost: 2^BaselineExposure, 1 with the legacy
// camera curve.
double GetExposureGain(const RawDevelopInput& request, const CDevelopParams& settings);
// The white level the samples are scaled from: the render parameters' own
// level (through the sensor block's scale and offset) with the legacy
// camera curve, else the sensor's.
double GetWhiteLevel(const CRAWRenderParams& render, const CDevelopParams& settings, const RawDevelopInput& request);
// Red, green and blue multipliers of an ordinary picture's white balance by
// temperature and tint (1 each when the shot's own balance is kept).
void GetWhiteBalanceMultipliers(const CDevelopParams& settings, double* red, double* green, double* blue);

// Fill light: the 2-D table for local amounts (built once), else the 1-D
// table of the global amount.
void BuildFillLightTables(DevelopToneTables& tables, const CDevelopParams& settings, int maxValue, int count);
// The brighten and darken gains in 1/4096 from two 256-entry curves, and
// which of them does anything.
void BuildLightingGains(DevelopToneTables& tables, const double* brighten, const double* darken);
// Entry i: ln(x + 1) ten times over, from x = i / 65535.
void BuildHighlightLogTable(DevelopToneTables& tables);
// The contrast S-curve: the 2-D table for local amounts (built once), else
// the 1-D table of the global amount when there is one.
void BuildContrastTables(DevelopToneTables& tables, const CDevelopParams& settings, int maxValue, int count);

} // namespace develop
