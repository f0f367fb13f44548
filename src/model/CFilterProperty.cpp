/*
 * Colours and paints filter rows and turns filter indexes into filter properties. Selection is
 * tested before the kind, so a selected filter has the same colour whatever its kind.
 */
#include "model/CFilterProperty.h"

#include "model/TimelineSkin.h"

#include <QPainter>

QColor CFilterProperty::GetBarColor() const
{
    const TimelineSkin& skin = TimelineSkin::Current();
    if (IsSelected())
        return skin.filterBarSelected;
    switch (GetPropertyType()) {
    case PropertyTypeId::ColorLUT:
    case PropertyTypeId::RemoveColor:
    case PropertyTypeId::PortionMosaic:
    case PropertyTypeId::ColorPass:
        return skin.advancedFilterBar;
    default:
        return skin.filterBar;
    }
}

bool CFilterProperty::Draw(QPainter& dc, QPoint origin)
{
    if (!CLayerProperty::Draw(dc, origin))
        return false;
    FillBar(dc, origin, GetBarColor());
    return true;
}

bool IsKnownFilterIndex(int filterIndex)
{
    return filterIndex >= 1 && filterIndex <= 29 && filterIndex != 5 && filterIndex != 7;
}

std::shared_ptr<CPropertyBase> CreateFilterProperty(CPropertyController* owner, int filterIndex)
{
    if (!IsKnownFilterIndex(filterIndex))
        return nullptr;
    // Index 1 becomes type 4 and index 29 becomes type 32; types 8 and 10 are not made here,
    // because indexes 5 and 7 were refused above.
    return std::make_shared<CFilterPropertyKind>(owner, filterIndex + 3);
}
