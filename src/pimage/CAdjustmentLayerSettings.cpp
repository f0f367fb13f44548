/*
 * Supplies the default behaviour of adjustment layer parameters and the helpers that derived kinds
 * build on. Loading from text parses a document and passes it to the virtual ReadParams, while the
 * element route checks name and version first and then reads child by child. For drawing, a kind
 * fills an EffectRecipe and BuildEffectChain turns it into a chain. Without overrides, the effect,
 * writing and reading methods give no effect, no element and no fields.
 */
#include "pimage/CAdjustmentLayerSettings.h"

#include "core/LeadingNumber.h"
#include "pimage/CEITCCXMLParser.h"
#include "pimage/Direct2DUtilities.h"

#include <typeinfo>

namespace pimage {

using namespace gfx;

CAdjustmentLayerSettings::~CAdjustmentLayerSettings() = default;

bool CAdjustmentLayerSettings::IsEqual(const CAdjustmentLayerSettings* other) const
{
    return other && GetMajorVersion() == other->GetMajorVersion();
}

// Creates an object of this base class, so a derived kind needs its own override or its fields are
// cut off in the copy.
CAdjustmentLayerSettingsPtr CAdjustmentLayerSettings::Clone() const
{
    return std::make_shared<CAdjustmentLayerSettings>(*this);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr&, const AdjustmentRenderInfo*) const
{
    return nullptr;
}

bool CAdjustmentLayerSettings::LoadFromXmlText(QString text)
{
    CEITCCXMLParser document;
    if (!document.Parse(text))
        return false;
    ReadParams(document);
    return true;
}

XmlElement* CAdjustmentLayerSettings::WriteXml(XmlElement*) const
{
    return nullptr;
}

bool CAdjustmentLayerSettings::ReadXml(XmlElement*)
{
    return true;
}

void CAdjustmentLayerSettings::ReadParams(const CEITCCXMLParser&) {}

XmlElement* CAdjustmentLayerSettings::AppendKindElement(XmlElement* parent, const QString& elementName)
{
    if (!parent)
        return nullptr;
    XmlElement* element = parent->AddChild(elementName);
    if (element)
        element->SetVersion(1, 0);
    return element;
}

bool CAdjustmentLayerSettings::ReadKindElement(XmlElement* element, const QString& elementName)
{
    unsigned major = 0, minor = 0;
    // The result is held back until the version pair is stored, so a failed check replaces the old
    // pair too.
    const bool ok = XmlElement::CheckVersion(element, elementName, 1, &major, &minor);
    majorVersion_ = major;
    minorVersion_ = minor;
    return ok;
}

bool CAdjustmentLayerSettings::ReadStringChild(const XmlElement* element, const QString& name, QString* value)
{
    std::optional<QString> text;
    if (!element || !element->GetChildText(name, &text) || !text)
        return false;
    *value = *text;
    return true;
}

// Any non-zero number reads as true, 2 and -1 alike. On failure value keeps what it held, so a
// default set beforehand survives.
bool CAdjustmentLayerSettings::ReadBoolChild(const XmlElement* element, const QString& name, bool* value)
{
    int number = 0;
    if (!element || !element->GetChildInt(name, &number))
        return false;
    *value = number != 0;
    return true;
}

// Unlike the readers, this does not test element; callers must first rule out the null that
// AppendKindElement can return.
void CAdjustmentLayerSettings::WriteBoolChild(XmlElement* element, const QString& name, bool value)
{
    element->AddIntChild(name, value ? 1 : 0);
}

bool CAdjustmentLayerSettings::IsSameKind(const CAdjustmentLayerSettings* other) const
{
    // Dereferencing makes typeid look at the run-time class, so an object of a further derived
    // class does not match.
    return other && typeid(*other) == typeid(*this);
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSettings::BuildEffectChain(
    const CDirect2DContextWrapperPtr& context, const EffectRecipe& recipe)
{
    if (!context || !recipe.registerClass)
        return nullptr;
    std::shared_ptr<CAdjustmentLayerEffectChain> chain = CAdjustmentLayerEffectChain::Create();
    const std::shared_ptr<DeviceContext> dc = context->GetDeviceContext();
    const std::shared_ptr<Factory> factory = context->GetFactory();
    if (!dc || !factory)
        return nullptr;
    // Registration must come before CreateEffect, which looks the class up by its id. Only S_OK
    // passes; another success code also ends in null.
    if (recipe.registerClass(*factory) != S_OK)
        return nullptr;
    EffectPtr effect;
    const HRESULT hr = dc->CreateEffect(recipe.classId, &effect);
    // A success code without an effect still counts as failure and is reported as E_FAIL, so the
    // report never carries a success code.
    if (!Succeeded(hr) || !effect) {
        // The report also tells the user, once, when the interface is missing.
        if (recipe.reportSource)
            ReportD2DError(Succeeded(hr) ? E_FAIL : hr, recipe.reportSource, recipe.reportLine, recipe.reportFunction);
        return nullptr;
    }
    if (recipe.setProperties)
        recipe.setProperties(*effect);
    std::shared_ptr<CAdjustmentLayerEffect> entry = recipe.makeEntry ? recipe.makeEntry() : CAdjustmentLayerEffect::Create();
    if (!entry)
        return nullptr;
    entry->effect = std::move(effect);
    entry->inputIndex = 0;
    chain->entries.push_back(std::move(entry));
    return chain;
}

} // namespace pimage
