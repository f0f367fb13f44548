/*
 * Holds the settings of each adjustment layer kind and turns them into effect chains for the
 * compositor. Most kinds keep a list of named fields built from their descriptor, and one base
 * class does the comparing, XML and project parameters for them; photo effect, LCE and the colour
 * table keep their own members and do this themselves. When a frame is drawn, GetAdjustmentEffect
 * reads the fields, scales them to the units of the effect and sends them as numbered properties,
 * whose order must match that effect. CreateAdjustmentLayerSettings makes the object for a kind
 * number.
 */
#include "pimage/AdjustmentLayerKinds.h"

#include "core/FilterKinds.h"
#include "gfx/AdjustmentEffects.h"
#include "gfx/ColorLookupEffects.h"
#include "gfx/DetailEffects.h"
#include "gfx/TextEffects.h"
#include "gfx/ToneMapEffects.h"
#include "pimage/CEITCCXMLParser.h"
#include "pimage/CLUTFileReader.h"
#include "pimage/Direct2DUtilities.h"
#include "pimage/LUTTexture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pimage {

using gfx::Effect;
using FT = CAdjustmentLayerFieldSettings::FieldType;
namespace FK = filterkinds;

// The effects the kinds build are the ones their descriptors name.
static_assert(FK::SameText(FK::kBlackWhite.effectId, gfx::CD2DEffectBlackAndWhite::kClassId));
static_assert(FK::SameText(FK::kExposure.effectId, gfx::CD2DEffectExposure::kClassId));
static_assert(FK::SameText(FK::kRGB.effectId, gfx::CD2DEffectRGB::kClassId));
static_assert(FK::SameText(FK::kPhotoEffect.effectId, gfx::CD2DEffectPhotoEffect::kClassId));
static_assert(FK::SameText(FK::kTonvari.effectId, gfx::CD2DEffectLCE::kClassId));
static_assert(FK::SameText(FK::kSharpen.effectId, gfx::CD2DEffectUnsharpMask::kClassId));
static_assert(FK::SameText(FK::kVibrance.effectId, gfx::CD2DEffectVibrance::kClassId));
static_assert(FK::SameText(FK::kVignette.effectId, gfx::CD2DEffectVignette::kClassId));
static_assert(FK::SameText(FK::kWhiteBalance.effectId, gfx::CD2DEffectWhiteBalance::kClassId));
static_assert(FK::SameText(FK::kReflection.effectId, gfx::CD2DEffectReflection::kClassId));
static_assert(FK::SameText(FK::kTVWall.effectId, gfx::CD2DEffectTVWall::kClassId));
static_assert(FK::SameText(FK::kVerticalDivide.effectId, gfx::CD2DEffectVerticalDivide::kClassId));
static_assert(FK::SameText(FK::kPartialMosaic.effectId, gfx::CD2DEffectPartialMosaic::kClassId));
static_assert(FK::SameText(FK::kEmboss.effectId, gfx::CD2DEffectEmboss::kClassId));
static_assert(FK::SameText(FK::kHueShift.effectId, gfx::CD2DEffectHueShift::kClassId));
static_assert(FK::SameText(FK::kMirror.effectId, gfx::CD2DEffectMirror::kClassId));
static_assert(FK::SameText(FK::kColorFence.effectId, gfx::CD2DEffectColorFence::kClassId));
static_assert(FK::SameText(FK::kSeason.effectId, gfx::CD2DEffectSeason::kClassId));
static_assert(FK::SameText(FK::kColorLUT.effectId, gfx::CD2DEffect3DLUT::kClassId));
static_assert(FK::SameText(FK::kRemoveColor.effectId, gfx::CD2DEffectRemoveColor::kClassId));
static_assert(FK::SameText(FK::kPortionMosaic.effectId, gfx::CD2DEffectPortionMosaic::kClassId));
static_assert(FK::SameText(FK::kShake.effectId, gfx::CD2DEffectShake::kClassId));
static_assert(FK::SameText(FK::kPane.effectId, gfx::CD2DEffectPane::kClassId));
static_assert(FK::SameText(FK::kColorPass.effectId, gfx::CD2DEffectColorPass::kClassId));
// The background blur inherits GetAdjustmentEffect from the plain blur, which creates its effect
// by kBlur's id, so the two ids have to agree.
static_assert(FK::SameText(FK::kBlurBackground.effectId, FK::kBlur.effectId), "both draw on the built-in blur");

namespace {
// The float 0.01 (0x3C23D70A) and the float nearest 1/255 (0x3B808081).
constexpr float kPercent = 0.01f;
constexpr float kByte = 0.003921568859368563f;

void setFloat(Effect& e, std::uint32_t index, float v) { e.SetValue(index, v); }

// Most kinds hand the effect nothing but floats, as properties 0, 1, 2... in order.
template <std::size_t N>
std::function<void(Effect&)> setFloats(const float (&values)[N])
{
    // The function may run after the caller's array is gone, so it carries its own copy. A
    // reference to the braced list at a call site would dangle.
    std::array<float, N> v;
    std::copy(values, values + N, v.begin());
    return [v](Effect& e) {
        for (std::uint32_t i = 0; i < N; ++i)
            setFloat(e, i, v[i]);
    };
}
} // namespace

// ---------------------------------------------------------------- the field base

QString LayerFieldName(const filterkinds::Param& p)
{
    // An explicit layerName wins. Otherwise the key gets a capital first letter, so "width"
    // becomes "Width". These names reach the project parameters and, without a layerXmlName, the
    // settings XML, so changing a key changes what can be read back.
    if (p.layerName)
        return QString::fromLatin1(p.layerName);
    const QString key = QString::fromLatin1(p.key);
    return key.left(1).toUpper() + key.mid(1);
}

namespace {
// Turns a descriptor row into a field. Types other than Real and Bool become Int, and a Bool
// marked layerInt does too, so it keeps its number instead of being reduced to 0 or 1.
CAdjustmentLayerFieldSettings::Field fieldOf(const filterkinds::Param& p)
{
    FT type = FT::Int;
    switch (p.type) {
    case FK::ParamType::Real: type = FT::Float; break;
    case FK::ParamType::Bool: type = p.layerInt ? FT::Int : FT::Bool; break;
    default: break;
    }
    return {.key = LayerFieldName(p),
            .type = type,
            .value = p.defaultValue,
            .xmlKey = p.layerXmlName ? QString::fromLatin1(p.layerXmlName) : QString(),
            .hasKey = p.layerWritten,
            .resetWhenAbsent = p.clearedWhenAbsent,
            .resetValue = 0};
}
} // namespace

// Field order is leading, then the descriptor's rows, then trailing. WriteXml follows this order
// and IsEqual pairs fields by index, so objects of one kind must be built with the same extra
// fields.
CAdjustmentLayerFieldSettings::CAdjustmentLayerFieldSettings(const filterkinds::Kind& kind, std::vector<Field> leading,
                                                             std::vector<Field> trailing)
    : element_(QString::fromLatin1(kind.elementName)), kind_(kind.layerKind), fields_(std::move(leading))
{
    for (const filterkinds::Param& p : kind.params)
        fields_.push_back(fieldOf(p));
    fields_.insert(fields_.end(), trailing.begin(), trailing.end());
    // Set and ReadXml store a Float as the double of a float, so the defaults get the same
    // treatment. Otherwise a default of 0.1 would differ from 0.1 read back, which is about
    // 0.1000000015, and IsEqual would report a change.
    for (Field& f : fields_)
        if (f.type == FT::Float)
            f.value = double(float(f.value));
}

// Ignores case and returns the first match, so two fields must not differ by case alone. The
// search is linear over the field list.
const CAdjustmentLayerFieldSettings::Field* CAdjustmentLayerFieldSettings::find(const QString& key) const
{
    for (const Field& f : fields_)
        if (f.key.compare(key, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Reuses the const search. Casting const away is sound because this overload runs on a non-const
// object.
CAdjustmentLayerFieldSettings::Field* CAdjustmentLayerFieldSettings::find(const QString& key)
{
    return const_cast<Field*>(std::as_const(*this).find(key));
}

// An unknown name reads as 0, so a misspelt key in GetAdjustmentEffect gives a zero property
// instead of an error.
double CAdjustmentLayerFieldSettings::Get(const QString& key) const
{
    const Field* f = find(key);
    return f ? f->value : 0.0;
}

// An unknown name is ignored. An Int drops its fraction toward zero, so 2.9 is stored as 2 and
// -2.9 as -2, while a Double is kept in full.
void CAdjustmentLayerFieldSettings::Set(const QString& key, double value)
{
    if (Field* f = find(key)) {
        f->value = f->type == FT::Float ? double(float(value)) : (f->type == FT::Double ? value : double(int(value)));
        // Tests the value as passed, not the truncated one above: 0.5 sets a Bool to 1, and a
        // negative number sets it to 0.
        if (f->type == FT::Bool)
            f->value = value > 0 ? 1.0 : 0.0;
    }
}

// The kind is checked before the cast, which relies on it. Fields without a key, such as the Scale
// of the portion mosaic, count in the comparison as well.
bool CAdjustmentLayerFieldSettings::IsEqual(const CAdjustmentLayerSettings* other) const
{
    if (!IsSameKind(other) || !CAdjustmentLayerSettings::IsEqual(other))
        return false;
    const auto* o = static_cast<const CAdjustmentLayerFieldSettings*>(other);
    if (o->fields_.size() != fields_.size())
        return false;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (!(fields_[i].value == o->fields_[i].value))
            return false;
    return true;
}

// Writes the keyed fields under the kind's element and returns that element, or null when it could
// not be added. ReadXml has to use the same names and types.
XmlElement* CAdjustmentLayerFieldSettings::WriteXml(XmlElement* parent) const
{
    XmlElement* element = AppendKindElement(parent, element_);
    if (!element)
        return nullptr;
    for (const Field& f : fields_) {
        if (!f.hasKey)
            continue;
        // xmlKey lets the XML name differ from the field name; ReadParams looks up the field name
        // itself.
        const QString name = f.xmlKey.isEmpty() ? f.key : f.xmlKey;
        switch (f.type) {
        case FT::Int: element->AddIntChild(name, int(f.value)); break;
        case FT::Bool: WriteBoolChild(element, name, f.value != 0); break;
        case FT::Float:
        case FT::Double: element->AddFloatChild(name, f.value); break;
        }
    }
    return element;
}

// Each keyed field must be present. The first missing one ends the read with false, and fields
// before it already hold their new values, so a caller should not go on using the object as if it
// were untouched.
bool CAdjustmentLayerFieldSettings::ReadXml(XmlElement* element)
{
    if (!ReadKindElement(element, element_))
        return false;
    for (Field& field : fields_) {
        Field* f = &field;
        if (!f->hasKey)
            continue;
        const QString name = f->xmlKey.isEmpty() ? f->key : f->xmlKey;
        switch (f->type) {
        case FT::Int:
        case FT::Bool: {
            int v = 0;
            if (!element->GetChildInt(name, &v))
                return false;
            // A Bool counts as set only above 0, so -1 reads as off, the same rule as in Set.
            f->value = f->type == FT::Bool ? (v > 0 ? 1.0 : 0.0) : double(v);
            break;
        }
        case FT::Float: {
            float v = 0;
            if (!element->GetChildFloat(name, &v))
                return false;
            f->value = double(v);
            break;
        }
        case FT::Double: {
            double v = 0;
            if (!element->GetChildDouble(name, &v))
                return false;
            f->value = v;
            break;
        }
        }
    }
    return true;
}

// Unlike ReadXml, this accepts a document with parameters missing. An absent one leaves its field
// alone, unless the descriptor says absence clears it.
void CAdjustmentLayerFieldSettings::ReadParams(const CEITCCXMLParser& document)
{
    for (Field& field : fields_) {
        Field* f = &field;
        if (!f->hasKey)
            continue;
        bool found = false;
        if (f->type == FT::Int || f->type == FT::Bool) {
            int v = 0;
            found = document.GetIntParameter(f->key, &v);
            if (found)
                f->value = f->type == FT::Bool ? (v > 0 ? 1.0 : 0.0) : double(v);
        } else {
            double v = 0;
            found = document.GetFloatParameter(f->key, &v);
            // Narrowed as in Set, so that equal values compare equal whichever way they came in.
            if (found)
                f->value = f->type == FT::Float ? double(float(v)) : v;
        }
        // For these fields a missing parameter carries meaning: keeping the old value would leave
        // a setting on that the document does not have.
        if (!found && f->resetWhenAbsent)
            f->value = f->resetValue;
    }
}

// Packs the parts into a recipe for BuildEffectChain. setProperties should capture plain values,
// so that it does not depend on this settings object staying alive.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerFieldSettings::buildCustom(
    const CDirect2DContextWrapperPtr& context, std::function<gfx::HRESULT(gfx::Factory&)> registerClass,
    const char* classId, std::function<void(gfx::Effect&)> setProperties, bool report) const
{
    EffectRecipe recipe;
    recipe.registerClass = std::move(registerClass);
    recipe.classId = classId;
    recipe.setProperties = std::move(setProperties);
    // The reported line and function are the same for each kind that comes this way, so a report
    // does not tell by itself which kind failed.
    if (report) {
        recipe.reportSource = __FILE__;
        recipe.reportLine = __LINE__;
        recipe.reportFunction = "GetAdjustmentEffect";
    }
    return BuildEffectChain(context, recipe);
}

// N comes from the braced list or array at the call, so the number of values sets how many
// properties are sent. The elements must already be float, because a braced list does not accept
// an int variable there.
template <typename EffectClass, std::size_t N>
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerFieldSettings::buildFloats(
    const CDirect2DContextWrapperPtr& context, const float (&values)[N], bool report) const
{
    return buildCustom(context, EffectClass::Register, EffectClass::kClassId, setFloats(values), report);
}

namespace {
// Without render information, lengths are used at full size.
float renderScale(const AdjustmentRenderInfo* info) { return info ? info->Scale : 1.0f; }

// The colour kinds' default colour comes from the theme rather than the rows.
void setColor(CAdjustmentLayerFieldSettings& s, platform::COLORREF c)
{
    // A COLORREF keeps red in its lowest byte: 0x00336699 gives Red 153, Green 102 and Blue 51.
    s.Set(QStringLiteral("Red"), int(c & 0xFF));
    s.Set(QStringLiteral("Green"), int((c >> 8) & 0xFF));
    s.Set(QStringLiteral("Blue"), int((c >> 16) & 0xFF));
}

// How far through its cycle a moving kind is: the compositor's to set, so
// the project file has no key for it, but the settings XML keeps it.
CAdjustmentLayerFieldSettings::Field progressField()
{
    // A Double, so Set and ReadXml keep the full precision instead of narrowing it to float.
    return {.key = QStringLiteral("Progress"), .type = FT::Double, .value = 0.0};
}
} // namespace

// ---------------------------------------------------------------- colour and tone

CAdjustmentLayerRGBSettings::CAdjustmentLayerRGBSettings()
    : CAdjustmentLayerFieldSettings(FK::kRGB)
{
}

// The stored whole percentages become fractions, so 50 is sent as 0.5. Properties 0, 1 and 2 are
// red, green and blue.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerRGBSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float r = float(GetInt("Red")) * kPercent, g = float(GetInt("Green")) * kPercent, b = float(GetInt("Blue")) * kPercent;
    return buildFloats<gfx::CD2DEffectRGB>(context, {r, g, b});
}

CAdjustmentLayerBlackAndWhiteSettings::CAdjustmentLayerBlackAndWhiteSettings()
    : CAdjustmentLayerFieldSettings(FK::kBlackWhite)
{
}

// Brightness follows the three colour weights as property 3, on the same percent scale.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerBlackAndWhiteSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[4] = {float(GetInt("Red")) * kPercent, float(GetInt("Green")) * kPercent,
                        float(GetInt("Blue")) * kPercent, float(GetInt("Brightness")) * kPercent};
    return buildFloats<gfx::CD2DEffectBlackAndWhite>(context, v);
}

CAdjustmentLayerExposureSettings::CAdjustmentLayerExposureSettings()
    : CAdjustmentLayerFieldSettings(FK::kExposure)
{
}

// Brightness is doubled before it is scaled, so 25 is sent as 0.5, the number the exposure panel
// shows in its label. Contrast is not doubled: 25 is sent as 0.25.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerExposureSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float exposure = float(double(GetInt("Brightness")) * 2.0) * kPercent;
    const float contrast = float(GetInt("Contrast")) * kPercent;
    return buildFloats<gfx::CD2DEffectExposure>(context, {exposure, contrast}, true);
}

CAdjustmentLayerVibranceSettings::CAdjustmentLayerVibranceSettings()
    : CAdjustmentLayerFieldSettings(FK::kVibrance)
{
}

// The order is hue, saturation, lightness, vibrance, each as a fraction of 100.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVibranceSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[4] = {float(GetInt("Hue")) * kPercent, float(GetInt("Saturation")) * kPercent,
                        float(GetInt("Lightness")) * kPercent, float(GetInt("Vibrance")) * kPercent};
    return buildFloats<gfx::CD2DEffectVibrance>(context, v);
}

CAdjustmentLayerWhiteBalanceSettings::CAdjustmentLayerWhiteBalanceSettings()
    : CAdjustmentLayerFieldSettings(FK::kWhiteBalance)
{
}

// Both offsets are stored as fractions already and go out as they are; scaling them again would
// make them a hundred times too small.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerWhiteBalanceSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float t = GetFloat("TemperatureOffset"), n = GetFloat("TintOffset");
    return buildFloats<gfx::CD2DEffectWhiteBalance>(context, {t, n});
}

CAdjustmentLayerHueShiftSettings::CAdjustmentLayerHueShiftSettings()
    : CAdjustmentLayerFieldSettings(FK::kHueShift)
{
}

// Hue goes out as a fraction of 100, not as an angle in degrees.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerHueShiftSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float hue = float(GetInt("Hue")) * kPercent;
    return buildFloats<gfx::CD2DEffectHueShift>(context, {hue});
}

CAdjustmentLayerColorPassSettings::CAdjustmentLayerColorPassSettings(platform::COLORREF c)
    : CAdjustmentLayerFieldSettings(FK::kColorPass)
{
    // Runs after the base constructor has built the fields, because Set ignores names that do not
    // exist yet. It replaces the defaults the descriptor gave for the colour.
    setColor(*this, c);
}

// Colour parts run from 0 to 255 and are sent as 0 to 1, while Similarity is a percentage. Invert
// goes out as 1.0 or 0.0 because all properties here are sent as floats.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerColorPassSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[5] = {float(GetInt("Red")) * kByte, float(GetInt("Green")) * kByte, float(GetInt("Blue")) * kByte,
                        float(GetInt("Similarity")) * kPercent, GetInt("Invert") != 0 ? 1.0f : 0.0f};
    return buildFloats<gfx::CD2DEffectColorPass>(context, v);
}

CAdjustmentLayerRemoveColorSettings::CAdjustmentLayerRemoveColorSettings(platform::COLORREF c)
    : CAdjustmentLayerFieldSettings(FK::kRemoveColor)
{
    // Overrides the descriptor's colour, so it has to follow the base constructor.
    setColor(*this, c);
}

// Bends the middle of the range along a quarter circle of radius 80, which makes low settings
// finer. It meets the straight parts at both ends: 10 gives 90 - 80 = 10 and 90 gives 90 - 0 = 90.
// In between, 50 gives 90 - 69.28, cut to 20, and 74 gives 90 - 48 = 42.
int CAdjustmentLayerRemoveColorSettings::ToleranceCurve(int t)
{
    // Also keeps the root real: within 10 to 90 the distance d is at most 80, so 6400 - d² does
    // not go below 0.
    if (t < 10 || t > 90)
        return t;
    const double d = double(t) - 10;
    return int(90.0 - std::sqrt(6400.0 - d * d));
}

// Tolerance goes through the curve before it is scaled, so a setting of 50 reaches the effect as
// 0.2. Softness is scaled directly, and the order differs from the colour pass kind, with Invert
// as property 5.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerRemoveColorSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[6] = {float(GetInt("Red")) * kByte, float(GetInt("Green")) * kByte, float(GetInt("Blue")) * kByte,
                        float(ToleranceCurve(GetInt("Tolerance"))) * kPercent, float(GetInt("Softness")) * kPercent,
                        GetInt("Invert") != 0 ? 1.0f : 0.0f};
    return buildFloats<gfx::CD2DEffectRemoveColor>(context, v);
}

// ---------------------------------------------------------------- blur, detail, stylise

CAdjustmentLayerBlurSettings::CAdjustmentLayerBlurSettings() : CAdjustmentLayerBlurSettings(FK::kBlur) {}

// Lets the background blur pass its own descriptor, and with it its own element name and kind
// number, while sharing the rest of the blur.
CAdjustmentLayerBlurSettings::CAdjustmentLayerBlurSettings(const filterkinds::Kind& kind)
    : CAdjustmentLayerFieldSettings(kind)
{
}

// Differs from the plain blur in its descriptor alone; the fields are read and the effect is built
// in the same way.
CAdjustmentLayerBlurrSettings::CAdjustmentLayerBlurrSettings() : CAdjustmentLayerBlurSettings(FK::kBlurBackground) {}

// The blur effects are built in, so nothing is registered and the effect is created straight from
// the device context. A missing context or a failed creation gives null.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerBlurSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo* info) const
{
    if (!context || !context->GetDeviceContext())
        return nullptr;
    // Type 0 is Gaussian and other values are directional, in step with the 0 and 1 the blur panel
    // stores.
    const bool gaussian = GetInt("BlurType") == 0;
    gfx::EffectPtr effect;
    const char* classId = gaussian ? FK::kBlur.effectId : "directionalblur";
    if (!gfx::Succeeded(context->GetDeviceContext()->CreateEffect(classId, &effect)) || !effect)
        return nullptr;
    // The radius is a length in the full-size picture, so it shrinks with the render scale: 10 at
    // scale 0.5 blurs by 5. Without this a reduced preview would look more blurred than the
    // full-size result.
    const float sigma = float(GetInt("Radius")) * renderScale(info);
    effect->SetValue(0, sigma);
    // The two effects number their properties differently: the directional blur has its angle at 1
    // and its border mode at 3. A hard border keeps the output the size of the input instead of
    // letting the blur spread past the edges.
    if (gaussian) {
        effect->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, gfx::BORDER_MODE_HARD);
    } else {
        effect->SetValue(1, float(GetInt("Angle")));
        effect->SetValue(3, gfx::BORDER_MODE_HARD);
    }
    auto chain = CAdjustmentLayerEffectChain::Create();
    auto entry = CAdjustmentLayerEffect::Create();
    entry->effect = effect;
    // The blur reads one picture, taken at input 0, so the chain holds a single entry.
    entry->inputIndex = 0;
    chain->entries.push_back(entry);
    return chain;
}

CAdjustmentLayerSharpenSettings::CAdjustmentLayerSharpenSettings()
    : CAdjustmentLayerFieldSettings(FK::kSharpen)
{
}

// Only the radius depends on the render scale, since it is a length. Strength and Threshold are
// percentages, and Detail is sent as the raw number.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSharpenSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo* info) const
{
    const float v[4] = {float(GetInt("Strength")) * kPercent, float(GetInt("Radius")) * renderScale(info),
                        float(GetInt("Threshold")) * kPercent, float(GetInt("Detail"))};
    return buildFloats<gfx::CD2DEffectUnsharpMask>(context, v);
}

CAdjustmentLayerVignetteSettings::CAdjustmentLayerVignetteSettings()
    : CAdjustmentLayerFieldSettings(FK::kVignette)
{
}

// Property order is strength, distance, shape, all as fractions of 100.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVignetteSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[3] = {float(GetInt("Strength")) * kPercent, float(GetInt("Distance")) * kPercent,
                        float(GetInt("Shape")) * kPercent};
    return buildFloats<gfx::CD2DEffectVignette>(context, v);
}

CAdjustmentLayerReflectionSettings::CAdjustmentLayerReflectionSettings()
    : CAdjustmentLayerFieldSettings(FK::kReflection)
{
}

// Height is stored as a fraction, so it needs no scaling.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerReflectionSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float h = GetFloat("Height");
    return buildFloats<gfx::CD2DEffectReflection>(context, {h});
}

CAdjustmentLayerTVWallSettings::CAdjustmentLayerTVWallSettings()
    : CAdjustmentLayerFieldSettings(FK::kTVWall)
{
}

// The number is sent unscaled, as a float because the effect takes its properties as floats here.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerTVWallSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float n = float(GetInt("Number"));
    return buildFloats<gfx::CD2DEffectTVWall>(context, {n});
}

CAdjustmentLayerVerticalDivideSettings::CAdjustmentLayerVerticalDivideSettings()
    : CAdjustmentLayerFieldSettings(FK::kVerticalDivide)
{
}

// Works like the TV wall: one count, sent unscaled as property 0.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerVerticalDivideSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float n = float(GetInt("Number"));
    return buildFloats<gfx::CD2DEffectVerticalDivide>(context, {n});
}

CAdjustmentLayerPartialMosaicSettings::CAdjustmentLayerPartialMosaicSettings()
    : CAdjustmentLayerFieldSettings(FK::kPartialMosaic)
{
}

// Width and Height are percentages rather than pixels, so the render scale plays no part.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerPartialMosaicSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[3] = {float(GetInt("Width")) * kPercent, float(GetInt("Height")) * kPercent,
                        float(GetInt("Degree")) * kPercent};
    return buildFloats<gfx::CD2DEffectPartialMosaic>(context, v);
}

// Scale is an extra field at the end of the list and has no key, so it is neither written nor
// read. A loaded object starts from 1.0, but IsEqual still compares it.
CAdjustmentLayerPortionMosaicSettings::CAdjustmentLayerPortionMosaicSettings()
    : CAdjustmentLayerFieldSettings(
          FK::kPortionMosaic, {}, {{.key = QStringLiteral("Scale"), .type = FT::Float, .value = 1.0, .hasKey = false}})
{
}

// The compositor's per-frame scale comes in the render information and
// multiplies the stored Scale (1.0 unless a caller set another).
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerPortionMosaicSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo* info) const
{
    // The rectangle is held as floats and sent unchanged, while Degree is a percentage. A stored
    // Scale of 2.0 with a frame scale of 0.5 sends 1.0; without render information the stored
    // value goes out alone.
    const float v[6] = {GetFloat("Left"), GetFloat("Top"), GetFloat("Width"), GetFloat("Height"),
                        float(GetInt("Degree")) * kPercent, GetFloat("Scale") * (info ? info->PortionMosaicScale : 1.0f)};
    return buildFloats<gfx::CD2DEffectPortionMosaic>(context, v);
}

CAdjustmentLayerEmbossSettings::CAdjustmentLayerEmbossSettings()
    : CAdjustmentLayerFieldSettings(FK::kEmboss)
{
}

// The azimuth is turned round and divided by 180: 0 is sent as 1, 90 as 0.5, 180 as 0 and 270 as
// -0.5. Elevation and weight are fractions of 100.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerEmbossSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v[3] = {float(180 - GetInt("Azimuth")) * 0.0055555556900799274f, float(GetInt("Elevation")) * kPercent,
                        float(GetInt("Weight")) * kPercent};
    return buildFloats<gfx::CD2DEffectEmboss>(context, v);
}

CAdjustmentLayerMorphologySettings::CAdjustmentLayerMorphologySettings()
    : CAdjustmentLayerFieldSettings(FK::kMorphology)
{
}

// Created directly like the blur, without registering a class, and null when there is no device
// context or no effect.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerMorphologySettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    if (!context || !context->GetDeviceContext())
        return nullptr;
    gfx::EffectPtr effect;
    if (!gfx::Succeeded(context->GetDeviceContext()->CreateEffect(FK::kMorphology.effectId, &effect)) || !effect)
        return nullptr;
    // The casts matter because SetValue chooses by argument type: these properties go out as
    // unsigned whole numbers, not as int or float. Property 0 is fixed, and the stored width and
    // height follow it.
    effect->SetValue(0, std::uint32_t(0));
    effect->SetValue(1, std::uint32_t(GetInt("Width")));
    effect->SetValue(2, std::uint32_t(GetInt("Height")));
    auto chain = CAdjustmentLayerEffectChain::Create();
    auto entry = CAdjustmentLayerEffect::Create();
    entry->effect = effect;
    entry->inputIndex = 0;
    chain->entries.push_back(entry);
    return chain;
}

CAdjustmentLayerMirrorSettings::CAdjustmentLayerMirrorSettings()
    : CAdjustmentLayerFieldSettings(FK::kMirror)
{
}

// Axis counts in steps of 1/200, so 100 is sent as 0.5 and 200 as 1.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerMirrorSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float axis = float(GetInt("Axis")) * 0.004999999888241291f;
    const std::int32_t horizontal = Get("Horizontal") != 0 ? 1 : 0;
    // Property 1 is an integer, so the all-float helper does not fit here. The function captures
    // copies of the two values and does not refer to the settings object.
    return buildCustom(context, gfx::CD2DEffectMirror::Register, gfx::CD2DEffectMirror::kClassId, [=](Effect& e) {
        setFloat(e, 0, axis);
        e.SetValue(1, horizontal);
    });
}

CAdjustmentLayerColorFenceSettings::CAdjustmentLayerColorFenceSettings()
    : CAdjustmentLayerFieldSettings(FK::kColorFence)
{
}

// Degree is sent as it stands, unlike in the mosaic kinds, where it is a percentage.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerColorFenceSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float d = float(GetInt("Degree"));
    return buildFloats<gfx::CD2DEffectColorFence>(context, {d});
}

CAdjustmentLayerSeasonSettings::CAdjustmentLayerSeasonSettings()
    : CAdjustmentLayerFieldSettings(FK::kSeason)
{
}

// Vertical is already a float in the unit the effect takes.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerSeasonSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    const float v = GetFloat("Vertical");
    return buildFloats<gfx::CD2DEffectSeason>(context, {v});
}

// Progress is a leading field, so it comes before the descriptor's rows in the field list and in
// the XML.
CAdjustmentLayerShakeSettings::CAdjustmentLayerShakeSettings()
    : CAdjustmentLayerFieldSettings(FK::kShake, {progressField()})
{
}

// The compositor's progress of the frame comes in the render information;
// without one the stored Progress is sent.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerShakeSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo* info) const
{
    // When render information is given its progress wins, even if it is 0. The effect takes
    // progress first, then degree.
    const float progress = info ? info->Progress : float(Get("Progress")), degree = float(GetInt("Degree"));
    return buildFloats<gfx::CD2DEffectShake>(context, {progress, degree});
}

// Has the same leading Progress field as the shake kind.
CAdjustmentLayerPaneSettings::CAdjustmentLayerPaneSettings()
    : CAdjustmentLayerFieldSettings(FK::kPane, {progressField()})
{
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerPaneSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo* info) const
{
    // Progress is sent as it is and the width as a fraction of 100.
    const float progress = info ? info->Progress : float(Get("Progress")), width = float(GetInt("Width")) * kPercent;
    return buildFloats<gfx::CD2DEffectPane>(context, {progress, width});
}

// ---------------------------------------------------------------- photo effect

CAdjustmentLayerPhotoEffectSettings::CAdjustmentLayerPhotoEffectSettings()
    : table_(std::make_shared<CPhotoEffectResourceSource>())
{
}

// Copies the table object as well, so a clone and its original do not share one.
CAdjustmentLayerPhotoEffectSettings::CAdjustmentLayerPhotoEffectSettings(const CAdjustmentLayerPhotoEffectSettings& other)
    : CAdjustmentLayerSettings(other), EffectIndex(other.EffectIndex),
      table_(std::make_shared<CPhotoEffectResourceSource>(*other.table_))
{
}

// The choice of look is the whole state of this kind, so the table is left out of the comparison.
bool CAdjustmentLayerPhotoEffectSettings::IsEqual(const CAdjustmentLayerSettings* other) const
{
    return IsSameKind(other) && CAdjustmentLayerSettings::IsEqual(other)
        && static_cast<const CAdjustmentLayerPhotoEffectSettings*>(other)->EffectIndex == EffectIndex;
}

// Goes through the copy constructor above, which gives the clone its own table.
CAdjustmentLayerSettingsPtr CAdjustmentLayerPhotoEffectSettings::Clone() const
{
    return std::make_shared<CAdjustmentLayerPhotoEffectSettings>(*this);
}

// An index outside the table (from a damaged file or block) builds the
// default look, entry 0.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerPhotoEffectSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    // EffectIndex itself is left unchanged; only the value used for this build falls back to 0.
    const int index = EffectIndex >= 0 && EffectIndex < CPhotoEffectResourceSource::kLookCount ? EffectIndex : 0;
    // The picture number is looked up now and captured by value, so the recipe needs neither the
    // table nor this object later.
    const std::uint32_t picture = std::uint32_t(table_->GetEntry(index).picture);
    EffectRecipe recipe;
    recipe.registerClass = RegisterPhotoEffect;
    recipe.classId = gfx::CD2DEffectPhotoEffect::kClassId;
    recipe.setProperties = [picture](Effect& e) { e.SetValue(0, picture); };
    return BuildEffectChain(context, recipe);
}

// The look is stored by its key rather than its index, so the order of the table can change
// without altering saved files. An index outside the table writes the key of entry 0.
XmlElement* CAdjustmentLayerPhotoEffectSettings::WriteXml(XmlElement* parent) const
{
    XmlElement* element = AppendKindElement(parent, QString::fromLatin1(FK::kPhotoEffect.elementName));
    if (!element)
        return nullptr;
    const int index = EffectIndex >= 0 && EffectIndex < CPhotoEffectResourceSource::kLookCount ? EffectIndex : 0;
    element->AddTextChild(QStringLiteral("PhotoEffectName"), QString::fromWCharArray(table_->GetEntry(index).key));
    return element;
}

// The match is exact, including case, and an unknown key selects entry 0. Each load therefore ends
// on an index inside the table.
void CAdjustmentLayerPhotoEffectSettings::selectByKey(const QString& key)
{
    for (int i = 0; i < CPhotoEffectResourceSource::kLookCount; ++i)
        if (QString::fromWCharArray(table_->GetEntry(i).key) == key) {
            EffectIndex = i;
            return;
        }
    EffectIndex = 0;
}

// A missing child fails the read, but a child without text is accepted and leaves the current look
// in place.
bool CAdjustmentLayerPhotoEffectSettings::ReadXml(XmlElement* element)
{
    if (!ReadKindElement(element, QString::fromLatin1(FK::kPhotoEffect.elementName)))
        return false;
    const XmlElement* child = element->ChildByName(QStringLiteral("PhotoEffectName"));
    if (!child)
        return false;
    if (child->text())
        selectByKey(*child->text());
    return true;
}

// An absent parameter keeps the current look; an unknown one selects entry 0.
void CAdjustmentLayerPhotoEffectSettings::ReadParams(const CEITCCXMLParser& document)
{
    if (const std::optional<QString> key = document.GetStringParameter(QStringLiteral("PhotoEffectName")))
        selectByKey(*key);
}

// ---------------------------------------------------------------- LCE

namespace {
// References into the kind's own table. The XML and parameter names of the two members come from
// them through LayerFieldName, so the reading and writing methods stay in step.
constexpr const FK::Param& kBrightening = FK::kTonvari.ParamOf("brightening");
constexpr const FK::Param& kDarkening = FK::kTonvari.ParamOf("darkening");
} // namespace

// The lists are compared with their length, so a list of three values differs from the same three
// padded with zeros to five.
bool CAdjustmentLayerLCESettings::IsEqual(const CAdjustmentLayerSettings* other) const
{
    if (!IsSameKind(other) || !CAdjustmentLayerSettings::IsEqual(other))
        return false;
    const auto* o = static_cast<const CAdjustmentLayerLCESettings*>(other);
    return o->Brightening == Brightening && o->Darkening == Darkening && o->TonvariValues == TonvariValues;
}

// Entries past the end of a short list (a file may give any Size) are sent
// as their default 0.0, never read past the list.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerLCESettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo* info) const
{
    float eq[5];
    for (std::size_t i = 0; i < 5; ++i)
        eq[i] = i < TonvariValues.size() ? TonvariValues[i] : 0.0f;
    const float scale = renderScale(info);
    // The picture size in rendered pixels: 1920 by 1080 at scale 0.5 gives 960 by 540. Without
    // render information the size is 0 by 0.
    const float size[2] = {float(info ? info->Width : 0) * scale, float(info ? info->Height : 0) * scale};
    // Local copies, so the function below captures plain values and arrays instead of a pointer to
    // this object.
    const float b = Brightening, d = Darkening;
    EffectRecipe recipe;
    recipe.registerClass = gfx::CD2DEffectLCE::Register;
    recipe.classId = gfx::CD2DEffectLCE::kClassId;
    recipe.setProperties = [=](Effect& e) {
        e.SetValue(0, b);
        e.SetValue(1, d);
        // The five tone values take properties 2 to 6, between the two amounts and the size.
        for (std::uint32_t i = 0; i < 5; ++i)
            e.SetValue(2 + i, eq[i]);
        // The size goes out as one property of two floats, hence the 8 bytes.
        e.SetValue(7, size, 8);
    };
    return BuildEffectChain(context, recipe);
}

// Writes the two amounts and then the whole list. ReadXml asks for the same names.
XmlElement* CAdjustmentLayerLCESettings::WriteXml(XmlElement* parent) const
{
    XmlElement* element = AppendKindElement(parent, QString::fromLatin1(FK::kTonvari.elementName));
    if (!element)
        return nullptr;
    element->AddFloatChild(LayerFieldName(kBrightening), Brightening);
    element->AddFloatChild(LayerFieldName(kDarkening), Darkening);
    element->AddFloatArray(QStringLiteral("TonvariValues"), TonvariValues);
    return element;
}

bool CAdjustmentLayerLCESettings::ReadXml(XmlElement* element)
{
    if (!ReadKindElement(element, QString::fromLatin1(FK::kTonvari.elementName)))
        return false;
    // The values are read straight into the members and the tests stop at the first one missing,
    // so after false the earlier members may already be changed.
    if (!element->GetChildFloat(LayerFieldName(kBrightening), &Brightening)
        || !element->GetChildFloat(LayerFieldName(kDarkening), &Darkening)
        || !element->GetFloatArray(QStringLiteral("TonvariValues"), &TonvariValues))
        return false;
    // A Size below 5 from a damaged file: the missing entries take their
    // default 0.0, so every reader of entries 0 to 4 stays inside the list.
    if (TonvariValues.size() < 5)
        TonvariValues.resize(5, 0.0f);
    return true;
}

// Absent parameters leave their members alone. One variable serves both amounts, which works
// because it is used only after a successful read.
void CAdjustmentLayerLCESettings::ReadParams(const CEITCCXMLParser& document)
{
    double v = 0;
    if (document.GetFloatParameter(LayerFieldName(kBrightening), &v))
        Brightening = float(v);
    if (document.GetFloatParameter(LayerFieldName(kDarkening), &v))
        Darkening = float(v);
    float values[5];
    int count = 5;
    // Done before the copy, since the loop writes by index and an empty list would have no entries
    // to write to.
    if (TonvariValues.size() < 5)
        TonvariValues.resize(5, 0.0f);
    if (document.GetFloatingPointArrayParameter(QStringLiteral("TonvariValues"), values, &count))
        for (int i = 0; i < std::min(count, 5); ++i)
            TonvariValues[std::size_t(i)] = values[i];
}

// ---------------------------------------------------------------- colour table

bool CAdjustmentLayerColorLUTSettings::HasUsableTable() const
{
    // An extent of 0 means no table, which is a valid state, so a caller that needs real data must
    // test for 0 as well.
    if (Extents00 == 0)
        return true;
    if (Extents00 < kMinLUTSize || Extents00 > kMaxLUTSize)
        return false;
    // Widened to 64 bits before multiplying. A table of N = 33 needs 3 × 35937 = 107811 values,
    // and the largest, 256, needs 50331648. Extra values are allowed, and the other two extents
    // are not looked at.
    const std::uint64_t n = std::uint64_t(Extents00);
    return std::uint64_t(Data.size()) >= 3 * n * n * n;
}

// Loads into locals and takes them over only on success, so a file that cannot be read leaves the
// current table, title and path as they were.
bool CAdjustmentLayerColorLUTSettings::LoadFile(const QString& path)
{
    std::vector<float> table;
    std::uint32_t size[3] = {0, 0, 0};
    QString title;
    if (!CLUTFileReader::LoadLUTFile(path, &table, size, &title))
        return false;
    Data = std::move(table);
    Extents00 = int(size[0]);
    Extents01 = int(size[1]);
    Extents02 = int(size[2]);
    Title = title;
    FilePath = path;
    return true;
}

// Title and FilePath are left out, so the same table loaded from two places counts as equal.
bool CAdjustmentLayerColorLUTSettings::IsEqual(const CAdjustmentLayerSettings* other) const
{
    if (!IsSameKind(other) || !CAdjustmentLayerSettings::IsEqual(other))
        return false;
    const auto* o = static_cast<const CAdjustmentLayerColorLUTSettings*>(other);
    return o->Data == Data && o->Extents00 == Extents00 && o->Extents01 == Extents01 && o->Extents02 == Extents02;
}

// Stores the table itself and not just its path. ReadXml takes the data from here and does not
// open the file again.
XmlElement* CAdjustmentLayerColorLUTSettings::WriteXml(XmlElement* parent) const
{
    XmlElement* element = AppendKindElement(parent, QString::fromLatin1(FK::kColorLUT.elementName));
    if (!element)
        return nullptr;
    element->AddFloatArray(QStringLiteral("Data"), Data);
    element->AddIntChild(QStringLiteral("Extents00"), Extents00);
    element->AddIntChild(QStringLiteral("Extents01"), Extents01);
    element->AddIntChild(QStringLiteral("Extents02"), Extents02);
    element->AddTextChild(QStringLiteral("Title"), Title);
    element->AddTextChild(QStringLiteral("FilePath"), FilePath);
    return element;
}

// A table that does not fit its extents (N outside 2..256, or fewer than
// 3 N³ values) reads as no table, so no build ever reads past the list.
bool CAdjustmentLayerColorLUTSettings::ReadXml(XmlElement* element)
{
    if (!ReadKindElement(element, QString::fromLatin1(FK::kColorLUT.elementName)))
        return false;
    if (!element->GetFloatArray(QStringLiteral("Data"), &Data))
        return false;
    // The extents go into locals first, so the members change only when all three are present.
    // Data has been read by then.
    int e0 = 0, e1 = 0, e2 = 0;
    if (!element->GetChildInt(QStringLiteral("Extents00"), &e0) || !element->GetChildInt(QStringLiteral("Extents01"), &e1)
        || !element->GetChildInt(QStringLiteral("Extents02"), &e2))
        return false;
    Extents00 = e0, Extents01 = e1, Extents02 = e2;
    if (!HasUsableTable()) {
        // Clearing the extents with the data gives the plain "no table" state, which
        // HasUsableTable accepts and the build turns into the identity table.
        Extents00 = Extents01 = Extents02 = 0;
        Data.clear();
    }
    // Tells an empty child from a missing one: a child that is there but gives no string means
    // empty text, while no child at all fails the read. The path below follows the same rule.
    if (!ReadStringChild(element, QStringLiteral("Title"), &Title)) {
        if (!element->ChildByName(QStringLiteral("Title")))
            return false;
        Title.clear();
    }
    if (!ReadStringChild(element, QStringLiteral("FilePath"), &FilePath)) {
        if (!element->ChildByName(QStringLiteral("FilePath")))
            return false;
        FilePath.clear();
    }
    return true;
}

// Checked again at the build: a table that does not fit builds the
// identity table of 8, which passes the picture through.
std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerColorLUTSettings::GetAdjustmentEffect(
    const CDirect2DContextWrapperPtr& context, const AdjustmentRenderInfo*) const
{
    // Built by hand rather than through a recipe, because this effect needs a second input and a
    // chain entry that holds its texture.
    if (!context || !context->GetDeviceContext() || !context->GetFactory())
        return nullptr;
    // The class must be registered with the factory before CreateEffect can find it by its id.
    if (gfx::CD2DEffect3DLUT::Register(*context->GetFactory()) != gfx::S_OK)
        return nullptr;
    gfx::EffectPtr effect;
    const gfx::HRESULT hr = context->GetDeviceContext()->CreateEffect(gfx::CD2DEffect3DLUT::kClassId, &effect);
    if (!gfx::Succeeded(hr) || !effect) {
        // A call can succeed and still give no effect. That case is reported as E_FAIL, so the
        // report does not carry a success code.
        ReportD2DError(gfx::Succeeded(hr) ? gfx::E_FAIL : hr, __FILE__, __LINE__,
                       "CAdjustmentLayerColorLUTSettings::GetAdjustmentEffect");
        return nullptr;
    }
    // The extent is tested as well because HasUsableTable also accepts 0, for which there is no
    // data to upload.
    const bool table = Extents00 != 0 && HasUsableTable();
    const int n = table ? Extents00 : 8;
    // The cube is laid out as tiles in a flat texture. The effect is told the layout and the
    // texture is made with the same one, so both must come from this one value.
    const std::pair<int, int> layout = GetLUTTileLayout(n);
    const float dims[2] = {float(layout.first), float(layout.second)};
    effect->SetValue(0, dims, 8);
    // This entry type has room for the table, so the texture is kept together with the effect that
    // reads it.
    auto entry = std::make_shared<CColorLUTAdjustmentLayerEffect>();
    entry->effect = effect;
    entry->inputIndex = 0;
    entry->table = table ? CreateLUTTexture(context, Data, n, layout) : CreateIdentityLUTTexture(context, 8, layout);
    // The picture arrives at input 0, as inputIndex says, and the table takes input 1.
    effect->SetInput(1, entry->table);
    auto chain = CAdjustmentLayerEffectChain::Create();
    chain->entries.push_back(entry);
    return chain;
}

// Works on layerKind, not on the modelKind of the panels. The case labels are compile-time
// constants, so two kinds with the same number would not build. An unknown number gives null,
// which the caller has to handle. The new object holds its kind's defaults, and the two colour
// kinds take their constructor's default colour.
CAdjustmentLayerSettingsPtr CreateAdjustmentLayerSettings(int kind)
{
    switch (kind) {
    case FK::kExposure.layerKind: return std::make_shared<CAdjustmentLayerExposureSettings>();
    case FK::kBlur.layerKind: return std::make_shared<CAdjustmentLayerBlurSettings>();
    case FK::kBlackWhite.layerKind: return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>();
    case FK::kRGB.layerKind: return std::make_shared<CAdjustmentLayerRGBSettings>();
    case FK::kVignette.layerKind: return std::make_shared<CAdjustmentLayerVignetteSettings>();
    case FK::kSharpen.layerKind: return std::make_shared<CAdjustmentLayerSharpenSettings>();
    case FK::kVibrance.layerKind: return std::make_shared<CAdjustmentLayerVibranceSettings>();
    case FK::kTonvari.layerKind: return std::make_shared<CAdjustmentLayerLCESettings>();
    case FK::kPhotoEffect.layerKind: return std::make_shared<CAdjustmentLayerPhotoEffectSettings>();
    case FK::kWhiteBalance.layerKind: return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>();
    case FK::kReflection.layerKind: return std::make_shared<CAdjustmentLayerReflectionSettings>();
    case FK::kTVWall.layerKind: return std::make_shared<CAdjustmentLayerTVWallSettings>();
    case FK::kVerticalDivide.layerKind: return std::make_shared<CAdjustmentLayerVerticalDivideSettings>();
    case FK::kPartialMosaic.layerKind: return std::make_shared<CAdjustmentLayerPartialMosaicSettings>();
    case FK::kEmboss.layerKind: return std::make_shared<CAdjustmentLayerEmbossSettings>();
    case FK::kHueShift.layerKind: return std::make_shared<CAdjustmentLayerHueShiftSettings>();
    case FK::kMorphology.layerKind: return std::make_shared<CAdjustmentLayerMorphologySettings>();
    case FK::kMirror.layerKind: return std::make_shared<CAdjustmentLayerMirrorSettings>();
    case FK::kColorFence.layerKind: return std::make_shared<CAdjustmentLayerColorFenceSettings>();
    case FK::kSeason.layerKind: return std::make_shared<CAdjustmentLayerSeasonSettings>();
    case FK::kPortionMosaic.layerKind: return std::make_shared<CAdjustmentLayerPortionMosaicSettings>();
    case FK::kColorLUT.layerKind: return std::make_shared<CAdjustmentLayerColorLUTSettings>();
    case FK::kRemoveColor.layerKind: return std::make_shared<CAdjustmentLayerRemoveColorSettings>();
    case FK::kShake.layerKind: return std::make_shared<CAdjustmentLayerShakeSettings>();
    case FK::kPane.layerKind: return std::make_shared<CAdjustmentLayerPaneSettings>();
    case FK::kBlurBackground.layerKind: return std::make_shared<CAdjustmentLayerBlurrSettings>();
    case FK::kColorPass.layerKind: return std::make_shared<CAdjustmentLayerColorPassSettings>();
    default: return nullptr;
    }
}

} // namespace pimage
