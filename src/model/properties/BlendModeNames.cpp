/*
 * Supplies one fixed table that pairs the language key of a blend mode with its English name,
 * ready for a list to show.
 */
#include "model/properties/BlendModeNames.h"

// The table is built on the first call and shared by later ones, so the reference stays good until
// the program ends.
const std::vector<BlendModeEntry>& BlendModeEntries()
{
    // Normal sits at 0, Screen at 1 and Lighter Color at 24. A row put in the middle would
    // renumber the modes after it, so new ones belong at the end.
    static const std::vector<BlendModeEntry> entries = {
        {"IDS_PROPERTY_IMAGE_NORMAL", "Normal"},         {"IDS_PROPERTY_IMAGE_SCREEN", "Screen"},
        {"IDS_PROPERTY_IMAGE_MULTIPLY", "Multiply"},     {"IDS_PROPERTY_IMAGE_DODGE", "Dodge"},
        {"IDS_PROPERTY_IMAGE_BURN", "Burn"},             {"IDS_PROPERTY_IMAGE_OVERLAY", "Overlay"},
        {"IDS_PROPERTY_IMAGE_DIFFERENCE", "Difference"}, {"IDS_PROPERTY_IMAGE_DARKEN", "Darken"},
        {"IDS_PROPERTY_IMAGE_LIGHTEN", "Lighten"},       {"IDS_PROPERTY_IMAGE_HARD_LIGHT", "Hard Light"},
        {"IDS_PROPERTY_IMAGE_SOFT_LIGHT", "Soft Light"}, {"IDS_PROPERTY_IMAGE_HUE", "Hue"},
        {"IDS_PROPERTY_IMAGE_SATURATION", "Saturation"}, {"IDS_PROPERTY_IMAGE_COLOR", "Color"},
        {"IDS_PROPERTY_IMAGE_LUMINOSITY", "Luminosity"}, {"IDS_PROPERTY_IMAGE_DISSOLVE", "Dissolve"},
        {"IDS_PROPERTY_IMAGE_EXCLUSION", "Exclusion"},   {"IDS_PROPERTY_IMAGE_VIVID_LIGHT", "Vivid Light"},
        {"IDS_PROPERTY_IMAGE_PIN_LIGHT", "Pin Light"},   {"IDS_PROPERTY_IMAGE_LINEAR_LIGHT", "Linear Light"},
        {"IDS_PROPERTY_IMAGE_HARD_MIX", "Hard Mix"},     {"IDS_PROPERTY_IMAGE_SUBTRACT", "Subtract"},
        {"IDS_PROPERTY_IMAGE_DIVIDE", "Divide"},         {"IDS_PROPERTY_IMAGE_DARKER_LIGHT", "Darker Color"},
        {"IDS_PROPERTY_IMAGE_LIGHTER_LIGHT", "Lighter Color"},
    };
    return entries;
}
