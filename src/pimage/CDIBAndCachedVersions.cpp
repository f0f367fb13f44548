/*
 * Picks between a layer's own picture and a converted display copy, which is kept so that repeated
 * requests convert only once.
 */
#include "pimage/CDIBAndCachedVersions.h"

#include "pimage/ImageCoreTables.h"
#include "pimage/PixelFormatConversion.h"

namespace pimage {

CDIBRef CDIBAndCachedVersions::GetDisplayDIB(int wanted)
{
    if (picture_.IsEmpty() || !wanted)
        return picture_;
    const int format = picture_->GetPixelFormat();
    if (format != PF_RGBA64 && format != PF_GREY16)
        return picture_;
    if (display_.IsEmpty()) {
        const int target = IsImageFeatureEnabled(kAlphaChannelSwitch) ? PF_BGRA32 : PF_BGR24;
        // Counts attempts, so a conversion that comes back empty is counted too, and again on the
        // next call.
        ++conversions_;
        display_ = ConvertDIBPixelFormat(picture_, target);
    }
    return display_;
}

void CDIBAndCachedVersions::SetDIB(CDIBRef picture, int drop)
{
    // Has to come before the move below, which overwrites the old picture_ compared here.
    if (picture.IsEmpty() || picture != picture_ || drop)
        owned_.reset();
    picture_ = std::move(picture);
    display_.Reset();
    extra_[0].Reset();
    extra_[1].Reset();
}

void CDIBAndCachedVersions::SetOwnedObject(std::unique_ptr<CDIBOwnedObject> object)
{
    owned_ = std::move(object);
}

} // namespace pimage
