#pragma once

#include "model/elements/CTObject.h"

#include <QString>
#include <memory>

class CPropertyController;
class CTElement;
namespace Json {
class Value;
}

// The numbers by which properties are made, found and grouped.
namespace PropertyTypeId {
enum : int {
    Image = 1,
    Transition = 2,
    FilterSelector = 3, // the factory's selector: (3, k) makes the filter of id k + 3
    FirstFilter = 4,
    ColorLUT = 26,
    RemoveColor = 27,
    PortionMosaic = 28,
    ColorPass = 32,
    LastFilter = 32,
    ClipSpeed = 33,
    ImageAnimation = 34,
    TextAnimation = 35,
    Behavior = 36,
    Audio = 37,
    FreezeFrame = 38,
    Annotation = 39,
    Text = 40,
};
inline bool IsFilter(int id)
{
    return id >= FirstFilter && id <= LastFilter;
}
} // namespace PropertyTypeId

// A filter's key in the filter factory and library: its type id minus 3.
inline int FilterIndexOf(int typeId)
{
    return typeId - 3;
}

// The link from properties and layers to the controller that owns them.
// The controller clears it when it goes, so a property kept by a command
// or clipboard after its element is gone sees no owner instead of a freed
// one.
struct ControllerLink {
    CPropertyController* controller = nullptr;
};
using ControllerLinkPtr = std::shared_ptr<ControllerLink>;

// Root of every element property: an owner and an id from the property
// counter.
class CPropertyBase : public CTObject {
public:
    // owner may be null for a property made for a computation.
    explicit CPropertyBase(CPropertyController* owner);

    void AssignNewId() override;

    virtual int GetPropertyType() const = 0;
    virtual QString GetDisplayName() const = 0;
    virtual void WriteJson(Json::Value& object) const = 0;
    virtual void ReadJson(const Json::Value& object) = 0;
    virtual void ReadJsonV4(const Json::Value& object) = 0;
    virtual void ReadJsonV3(const Json::Value& object) = 0;
    // Copies the values of another property of the same class.
    virtual void CopyFrom(const CPropertyBase& other) = 0;

    CPropertyController* GetOwner() const { return link_ ? link_->controller : nullptr; }
    // The element of the owning controller, or null.
    CTElement* GetOwnerElement() const;
    const ControllerLinkPtr& GetOwnerLink() const { return link_; }

private:
    ControllerLinkPtr link_;
};
using PropertyPtr = std::shared_ptr<CPropertyBase>;
