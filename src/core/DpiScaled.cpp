/*
 * Runs the chosen CDpiHelper conversion anew on each call; a conversion outside the enum leaves
 * the base size unscaled.
 */
#include "core/DpiScaled.h"

#include "core/CDpiHelper.h"

int DpiScaled::value() const
{
    switch (conversion_) {
    case ExactX:
        return CDpiHelper::ScaleX(base_);
    case ExactY:
        return CDpiHelper::ScaleY(base_);
    case StepX:
        return CDpiHelper::ScaleXStep(base_);
    case StepY:
        return CDpiHelper::ScaleYStep(base_);
    }
    return base_;
}
