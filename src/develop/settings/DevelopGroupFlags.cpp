/*
 * Converts the per-group ints to a packed 64-bit mask and back through kBits (ExposureDehaze,
 * index 6, is bit 41). Intersect works on two such masks, so a nonzero flag comes back as 1.
 */
#include "develop/settings/DevelopGroupFlags.h"

namespace develop {

void DevelopGroupFlags::SetAll(int value)
{
    for (int& flag : flags_)
        flag = value;
}

std::uint64_t DevelopGroupFlags::ToMask() const
{
    std::uint64_t mask = 0;
    for (int i = 0; i < kCount; ++i)
        if (flags_[i])
            mask |= std::uint64_t(1) << kBits[i];
    return mask;
}

void DevelopGroupFlags::FromMask(std::uint64_t mask)
{
    for (int i = 0; i < kCount; ++i)
        flags_[i] = (mask >> kBits[i]) & 1 ? 1 : 0;
}

void DevelopGroupFlags::Intersect(const DevelopGroupFlags& other)
{
    FromMask(ToMask() & other.ToMask());
}

bool DevelopGroupFlags::AnyExposure() const
{
    // ExposureClarityStrength stands apart from the other eight in the enum, so a range loop would
    // not do.
    for (Flag f : {ExposureTreatment, ExposureExposure, ExposureHighlightRecovery, ExposureContrast, ExposureFillLight,
                   ExposureSaturation, ExposureDehaze, ExposureVibrance, ExposureClarityStrength})
        if (flags_[f])
            return true;
    return false;
}

} // namespace develop
