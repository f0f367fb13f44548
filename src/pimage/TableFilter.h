#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/FilterClassTable.h"

namespace pimage {

// A filter that gives the framework the answers of its class-table row:
// type, name, bands, shared output, a fixed overlap and its alpha rule.
class CTableFilter : public CImageFilter {
public:
    explicit CTableFilter(const char* className) : info_(FindFilterClass(className))
    {
        if (info_)
            SetClassDefaults(*info_);
    }
    int GetFilterType() const override { return info_ ? info_->type : 0; }
    int GetNameStringID() const override { return info_ ? info_->nameStringId : kUnknownFilterNameId; }
    bool SupportsBands() const override { return info_ && info_->bands; }
    bool BandsShareOutput() const override { return info_ && info_->sharedOutput; }
    int BandOverlapRows(int, const CFilterParams*) const override
    {
        return info_ && info_->overlap > 0 ? info_->overlap : 0;
    }
    bool HandlesAlpha(const CFilterParams* params) const override
    {
        if (info_ && (info_->handlesAlpha == 0 || info_->handlesAlpha == 1))
            return info_->handlesAlpha == 1;
        return CImageFilter::HandlesAlpha(params);
    }

protected:
    // An image like the source: its size, depth and palette.
    static CDIBRef MakeLike(const CDIBRef& source);

private:
    const FilterClassInfo* info_;
};

} // namespace pimage
