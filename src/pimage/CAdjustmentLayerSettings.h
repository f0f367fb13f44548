#pragma once

#include "core/XmlElement.h"
#include "pimage/CAdjustmentLayerEffectChain.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace pimage {

class CEITCCXMLParser;
class CAdjustmentLayerSettings;
using CAdjustmentLayerSettingsPtr = std::shared_ptr<CAdjustmentLayerSettings>;

// The parameters of one adjustment layer.  A value: once published it is not
// edited (an edit builds a new object), so filters, commands and panels may
// share one.  Values that change per frame reach GetAdjustmentEffect in the
// render information, never as writes into a shared object.
class CAdjustmentLayerSettings {
public:
    CAdjustmentLayerSettings() = default;
    CAdjustmentLayerSettings(const CAdjustmentLayerSettings&) = default;
    CAdjustmentLayerSettings& operator=(const CAdjustmentLayerSettings&) = default;
    virtual ~CAdjustmentLayerSettings();

    virtual unsigned GetMajorVersion() const { return majorVersion_; }
    virtual unsigned GetMinorVersion() const { return minorVersion_; }
    // Kinds compare their class first, then the major version (the minor one
    // is not compared), then every field exactly.
    virtual bool IsEqual(const CAdjustmentLayerSettings* other) const;
    virtual CAdjustmentLayerSettingsPtr Clone() const;
    // A chain whose one entry takes the layer image at input 0, or null.
    virtual std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                             const AdjustmentRenderInfo* info) const;
    virtual int GetSettingsKind() const { return 0; }
    // Parses a parameter document and reads it with ReadParams; false, with
    // nothing changed, when the text does not parse.
    virtual bool LoadFromXmlText(QString text);
    // Appends the kind's element to parent and returns it; null for a null
    // parent.
    virtual XmlElement* WriteXml(XmlElement* parent) const;
    // Reads the kind's own element; false when it is not the kind's, its
    // version is not readable or above 1, or a field is missing.
    virtual bool ReadXml(XmlElement* element);
    // Sets every field whose parameter the document holds.
    virtual void ReadParams(const CEITCCXMLParser& document);

protected:
    // The first two steps of every kind's WriteXml: the element named after
    // the kind, with version "1".  Null for a null parent.
    static XmlElement* AppendKindElement(XmlElement* parent, const QString& elementName);
    // The first steps of every kind's ReadXml: name and version checked; the
    // version pair becomes the one read, or 0, 0 on failure.
    bool ReadKindElement(XmlElement* element, const QString& elementName);
    // Field readers of ReadXml: false when the child or its text is missing.
    static bool ReadStringChild(const XmlElement* element, const QString& name, QString* value);
    static bool ReadBoolChild(const XmlElement* element, const QString& name, bool* value);
    static void WriteBoolChild(XmlElement* element, const QString& name, bool value);

    // Whether other is an object of exactly this object's class.
    bool IsSameKind(const CAdjustmentLayerSettings* other) const;

    // The common GetAdjustmentEffect of kinds built on the program's own
    // effects: registers the class, creates the effect, lets setProperties set
    // its values in ascending index order and returns a one-entry chain (the
    // entry made by makeEntry when given).  Null when registration or creation
    // fails; a failed creation is reported when reportSource is given.
    struct EffectRecipe {
        std::function<gfx::HRESULT(gfx::Factory&)> registerClass;
        std::string classId;
        std::function<void(gfx::Effect&)> setProperties;
        std::function<std::shared_ptr<CAdjustmentLayerEffect>()> makeEntry;
        const char* reportSource = nullptr;
        int reportLine = 0;
        const char* reportFunction = nullptr;
    };
    static std::shared_ptr<CAdjustmentLayerEffectChain> BuildEffectChain(const CDirect2DContextWrapperPtr& context,
                                                                         const EffectRecipe& recipe);

private:
    unsigned majorVersion_ = 1;
    unsigned minorVersion_ = 0;
};

} // namespace pimage
