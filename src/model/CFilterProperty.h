#pragma once

#include "model/CLayerProperty.h"

// Base of the filter kinds (type ids 4 to 32), each in its own property row.
class CFilterProperty : public CLayerProperty {
public:
    explicit CFilterProperty(CPropertyController* owner) : CLayerProperty(owner) {}

    QColor GetBarColor() const override;
    bool Draw(QPainter& dc, QPoint origin) override;
};

// A filter known by its type id alone.  The factory makes it for every
// filter kind until the kind has a class with its own settings.
class CFilterPropertyKind final : public CFilterProperty {
public:
    CFilterPropertyKind(CPropertyController* owner, int typeId) : CFilterProperty(owner), typeId_(typeId) {}

    int GetPropertyType() const override { return typeId_; }
    void CopyFrom(const CPropertyBase& other) override { CFilterProperty::CopyFrom(other); }

private:
    int typeId_;
};

// Whether a filter index (type id minus 3) names a filter kind: 1 to 29
// without 5 and 7.
bool IsKnownFilterIndex(int filterIndex);

// The filter of a filter index (type id minus 3), or null for an index
// outside 1 to 29 and for 5 and 7, which name no filter.
std::shared_ptr<CPropertyBase> CreateFilterProperty(CPropertyController* owner, int filterIndex);
