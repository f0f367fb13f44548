/*
 * Overwrites every field, since the struct itself gives none a starting value.
 */
#include "core/LayerDrawParams.h"

LayerDrawParams& InitLayerDrawParams(LayerDrawParams& params)
{
    params.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    params.opacity = 100.0f;
    params.destination = {0, 0, 0, 0};
    return params;
}
