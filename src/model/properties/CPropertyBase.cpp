/*
 * Numbers properties from a shared counter and finds their element through the controller link,
 * giving null when the property has no controller.
 */
#include "model/properties/CPropertyBase.h"

#include "model/controllers/CPropertyController.h"

CPropertyBase::CPropertyBase(CPropertyController* owner)
    : link_(owner ? owner->GetLink() : nullptr)
{
    id_ = GetIdCounters().NextPropertyId();
}

void CPropertyBase::AssignNewId()
{
    id_ = GetIdCounters().NextPropertyId();
}

CTElement* CPropertyBase::GetOwnerElement() const
{
    CPropertyController* owner = GetOwner();
    return owner ? owner->GetOwnerElement() : nullptr;
}
