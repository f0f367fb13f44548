#pragma once

#include "core/FilterKinds.h"
#include "pimage/CAdjustmentLayerSettings.h"
#include "pimage/CPhotoEffectResourceSource.h"
#include "platform/Colorref.h"

#include <vector>

namespace pimage {

// The adjustment-layer kinds whose settings are a list of numbers: each
// field has a key (its name, its XML child and its parameter id), a type
// and a default, all taken from the kind's parameter rows; a kind adds the
// fields the render keeps of its own (a shake's progress).  Get and Set
// take the key in any case, so the project file's key names the field too.
// The XML form writes integers with "%d" and floats and doubles with
// "%.12f", always in the C locale.
class CAdjustmentLayerFieldSettings : public CAdjustmentLayerSettings {
public:
    enum class FieldType { Int, Float, Double, Bool };
    struct Field {
        QString key;
        FieldType type;
        double value;
        QString xmlKey = {};       // empty: the key
        bool hasKey = true;        // false: copied and compared, never written or read
        bool resetWhenAbsent = false; // an absent parameter sets resetValue
        double resetValue = 0;
    };

    double Get(const QString& key) const;
    void Set(const QString& key, double value);
    int GetInt(const QString& key) const { return int(Get(key)); }
    float GetFloat(const QString& key) const { return float(Get(key)); }

    bool IsEqual(const CAdjustmentLayerSettings* other) const override;
    int GetSettingsKind() const override { return kind_; }
    XmlElement* WriteXml(XmlElement* parent) const override;
    bool ReadXml(XmlElement* element) override;
    void ReadParams(const CEITCCXMLParser& document) override;

protected:
    // The element name, kind number and fields are the filter kind's; the
    // render's own fields go before or after the kind's.
    explicit CAdjustmentLayerFieldSettings(const filterkinds::Kind& kind, std::vector<Field> leading = {},
                                           std::vector<Field> trailing = {});
    std::shared_ptr<CAdjustmentLayerEffectChain> buildCustom(const CDirect2DContextWrapperPtr& context,
                                                             std::function<gfx::HRESULT(gfx::Factory&)> registerClass,
                                                             const char* classId,
                                                             std::function<void(gfx::Effect&)> setProperties,
                                                             bool report = false) const;
    // The same for an effect that takes nothing but floats, as properties
    // 0, 1, 2... in order.
    template <typename EffectClass, std::size_t N>
    std::shared_ptr<CAdjustmentLayerEffectChain> buildFloats(const CDirect2DContextWrapperPtr& context,
                                                             const float (&values)[N], bool report = false) const;

private:
    const Field* find(const QString& key) const;
    Field* find(const QString& key);
    QString element_;
    int kind_;
    std::vector<Field> fields_;
};

// The name a parameter goes by in the render layer's settings.
QString LayerFieldName(const filterkinds::Param& p);

#define VELMORA_FIELD_KIND(Name)                                                                                      \
    class CAdjustmentLayer##Name##Settings : public CAdjustmentLayerFieldSettings {                                   \
    public:                                                                                                           \
        CAdjustmentLayer##Name##Settings();                                                                           \
        CAdjustmentLayerSettingsPtr Clone() const override                                                            \
        {                                                                                                             \
            return std::make_shared<CAdjustmentLayer##Name##Settings>(*this);                                         \
        }                                                                                                             \
        std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,   \
                                                                         const AdjustmentRenderInfo* info)            \
            const override;                                                                                           \
    };

VELMORA_FIELD_KIND(RGB)
VELMORA_FIELD_KIND(BlackAndWhite)
VELMORA_FIELD_KIND(Exposure)
VELMORA_FIELD_KIND(Vibrance)
VELMORA_FIELD_KIND(WhiteBalance)
VELMORA_FIELD_KIND(HueShift)
VELMORA_FIELD_KIND(Sharpen)
VELMORA_FIELD_KIND(Vignette)
VELMORA_FIELD_KIND(Reflection)
VELMORA_FIELD_KIND(TVWall)
VELMORA_FIELD_KIND(VerticalDivide)
VELMORA_FIELD_KIND(PartialMosaic)
VELMORA_FIELD_KIND(PortionMosaic)
VELMORA_FIELD_KIND(Emboss)
VELMORA_FIELD_KIND(Morphology)
VELMORA_FIELD_KIND(Mirror)
VELMORA_FIELD_KIND(ColorFence)
VELMORA_FIELD_KIND(Season)
VELMORA_FIELD_KIND(Shake)
VELMORA_FIELD_KIND(Pane)

// Colour pass and remove colour take their default colour from the theme
// (the higher module passes it); the dark theme's pure red and pure green
// without one.
class CAdjustmentLayerColorPassSettings : public CAdjustmentLayerFieldSettings {
public:
    explicit CAdjustmentLayerColorPassSettings(platform::COLORREF defaultColor = 0x0000FF);
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<CAdjustmentLayerColorPassSettings>(*this); }
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override;
};

class CAdjustmentLayerRemoveColorSettings : public CAdjustmentLayerFieldSettings {
public:
    explicit CAdjustmentLayerRemoveColorSettings(platform::COLORREF defaultColor = 0x00FF00);
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<CAdjustmentLayerRemoveColorSettings>(*this); }
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override;
    // 90 - sqrt(6400 - (t - 10)²) truncated for t in 10..90, else t.
    static int ToleranceCurve(int tolerance);
};

// Blur (kind 2) and the blurred frame (kind 44), on the built-in Gaussian or
// directional blur.
class CAdjustmentLayerBlurSettings : public CAdjustmentLayerFieldSettings {
public:
    CAdjustmentLayerBlurSettings();
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<CAdjustmentLayerBlurSettings>(*this); }
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override;

protected:
    explicit CAdjustmentLayerBlurSettings(const filterkinds::Kind& kind);
};

class CAdjustmentLayerBlurrSettings : public CAdjustmentLayerBlurSettings {
public:
    CAdjustmentLayerBlurrSettings();
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<CAdjustmentLayerBlurrSettings>(*this); }
};

// The photo look: EffectIndex into the look table, written by the look's key.
class CAdjustmentLayerPhotoEffectSettings : public CAdjustmentLayerSettings {
public:
    CAdjustmentLayerPhotoEffectSettings();
    CAdjustmentLayerPhotoEffectSettings(const CAdjustmentLayerPhotoEffectSettings& other);
    CAdjustmentLayerPhotoEffectSettings& operator=(const CAdjustmentLayerPhotoEffectSettings&) = delete;
    int EffectIndex = int(filterkinds::kPhotoEffect.ParamOf("filterindex").defaultValue);

    bool IsEqual(const CAdjustmentLayerSettings* other) const override;
    CAdjustmentLayerSettingsPtr Clone() const override;
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override;
    int GetSettingsKind() const override { return filterkinds::kPhotoEffect.layerKind; }
    XmlElement* WriteXml(XmlElement* parent) const override;
    bool ReadXml(XmlElement* element) override;
    void ReadParams(const CEITCCXMLParser& document) override;
    const CPhotoEffectResourceSource& Table() const { return *table_; }

private:
    void selectByKey(const QString& key);
    std::shared_ptr<CPhotoEffectResourceSource> table_;
};

// Lighting correction: two strengths and the five equalizer values.
class CAdjustmentLayerLCESettings : public CAdjustmentLayerSettings {
public:
    float Brightening = float(filterkinds::kTonvari.ParamOf("brightening").defaultValue);
    float Darkening = float(filterkinds::kTonvari.ParamOf("darkening").defaultValue);
    std::vector<float> TonvariValues = std::vector<float>(5, 0.0f);

    bool IsEqual(const CAdjustmentLayerSettings* other) const override;
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<CAdjustmentLayerLCESettings>(*this); }
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override;
    int GetSettingsKind() const override { return filterkinds::kTonvari.layerKind; }
    XmlElement* WriteXml(XmlElement* parent) const override;
    bool ReadXml(XmlElement* element) override;
    void ReadParams(const CEITCCXMLParser& document) override;
};

// The chain entry of the colour table: it keeps the table bitmap alive.
struct CColorLUTAdjustmentLayerEffect : CAdjustmentLayerEffect {
    gfx::BitmapPtr table;
};

// A 3-D colour table loaded from a .cube or .3dl file: N = Extents00 entries
// per axis, Data 3 N³ floats, blue fastest.  Title and FilePath are carried
// but not compared.
class CAdjustmentLayerColorLUTSettings : public CAdjustmentLayerSettings {
public:
    QString Title;
    QString FilePath;
    int Extents00 = 0, Extents01 = 0, Extents02 = 0;
    std::vector<float> Data;

    // Reads a table file into this object; false, with the object as it was,
    // when the file gives no table.
    bool LoadFile(const QString& path);
    // Whether the table can be built: no table (N = 0), or N from 2 to 256
    // with 3 N³ values.
    bool HasUsableTable() const;

    bool IsEqual(const CAdjustmentLayerSettings* other) const override;
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<CAdjustmentLayerColorLUTSettings>(*this); }
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override;
    int GetSettingsKind() const override { return filterkinds::kColorLUT.layerKind; }
    XmlElement* WriteXml(XmlElement* parent) const override;
    bool ReadXml(XmlElement* element) override;
};

// A new default object of a kind number, or null for a number without a kind.
CAdjustmentLayerSettingsPtr CreateAdjustmentLayerSettings(int kind);

} // namespace pimage
