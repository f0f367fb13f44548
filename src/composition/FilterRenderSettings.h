#pragma once

#include "pimage/CAdjustmentLayerSettings.h"

// The render-layer settings kind that draws a filter type, or 0 for a type
// without one.
int AdjustmentKindOfFilterType(int typeId);

// The settings a filter draws with.  A project's filters hold their values
// by the project file's keys; these become a new object of the type's
// render-layer kind with the same values, so the effect chain sees them.
// Settings that are already of a render-layer kind come back as they are;
// null stays null, and so do values of a type without a kind.
pimage::CAdjustmentLayerSettingsPtr FilterRenderSettings(const pimage::CAdjustmentLayerSettingsPtr& settings);
