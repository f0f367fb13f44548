/*
 * Draws, stores and creates the timeline's filters from one table of kinds, so a filter without
 * special needs has no class of its own. CreateFilterProperty turns a filter index into an object
 * that keeps a pointer to its table row; writing and reading walk that row's parameters and pair
 * each definition with the settings value at the same position. Settings are held twice, as a live
 * object that may be shared and as a committed clone. The names of library filters sit in one map
 * behind a mutex and have to be filled in before they can be shown.
 */
#include "model/properties/CFilterProperty.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/FilterKinds.h"
#include "model/IViewer.h"
#include "model/elements/CTElement.h"
#include "model/properties/CColorLUTProperty.h"
#include "model/properties/CPortionMosaicProperty.h"
#include "model/properties/CRemoveColorProperty.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <json/value.h>
#include <map>
#include <mutex>

namespace {

// These checks stop the build when the model's type ids and the shared kind table drift apart. The
// last two tie the table's ends to FirstFilter and LastFilter.
static_assert(filterkinds::ByModelKind(PropertyTypeId::ColorLUT) == &filterkinds::kColorLUT);
static_assert(filterkinds::ByModelKind(PropertyTypeId::RemoveColor) == &filterkinds::kRemoveColor);
static_assert(filterkinds::ByModelKind(PropertyTypeId::PortionMosaic) == &filterkinds::kPortionMosaic);
static_assert(filterkinds::ByModelKind(PropertyTypeId::ColorPass) == &filterkinds::kColorPass);
static_assert(filterkinds::kAll[0]->modelKind == PropertyTypeId::FirstFilter);
static_assert(std::size(filterkinds::kAll) > 0
              && filterkinds::kAll[std::size(filterkinds::kAll) - 1]->modelKind == PropertyTypeId::LastFilter);

// The model's view of the kinds, in type id order.
const std::vector<FilterKindInfo>& kinds()
{
    // Built once, on first use, and constant from then on. That matters because properties keep
    // pointers to the rows and hand out pointers to their params.
    static const std::vector<FilterKindInfo> table = [] {
        std::vector<FilterKindInfo> t;
        for (const filterkinds::Kind* k : filterkinds::kAll) {
            FilterKindInfo info{.typeId = k->modelKind,
                                .languageSection = k->nameSection,
                                .languageKey = k->nameKey,
                                .englishName = k->englishName,
                                .params = {},
                                .readsV4 = k->readsV4,
                                .readsV3 = k->readsV3,
                                .animatesOverTime = k->animatesOverTime ? 1 : 0,
                                .appliesToBackground = k->appliesToBackground ? 1 : 0,
                                .takesRenderScale = k->takesRenderScale ? 1 : 0,
                                .fromFilterLibrary = k->InFilterLibrary(),
                                .descriptor = k};
            info.params.assign(k->params.begin(), k->params.end());
            t.push_back(std::move(info));
        }
        return t;
    }();
    return table;
}

// Guards the filter library's item names, which the library pane fills.
std::mutex& namesMutex()
{
    static std::mutex m;
    return m;
}
// Keyed by filter index, not type id, and used only while namesMutex() is held.
std::map<int, QString>& libraryNames()
{
    static std::map<int, QString> names;
    return names;
}

// JSON numbers to the parameter types; a real is truncated toward zero.
std::int32_t toInt(const Json::Value& v)
{
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    return v.asInt();
}
// Any number but 0 is true, so 0.5 gives true here while toInt would cut it to 0.
bool toBool(const Json::Value& v)
{
    if (v.isNumeric())
        return v.asDouble() != 0;
    return v.asBool();
}
} // namespace

const FilterKindInfo* FindFilterKind(int typeId)
{
    for (const FilterKindInfo& k : kinds())
        if (k.typeId == typeId)
            return &k;
    return nullptr;
}

QColor CFilterProperty::GetBarColor() const
{
    const TimelineSkin& skin = TimelineSkin::Of(GetOwnerElement());
    if (IsSelected())
        return skin.filterBarSelected;
    // Reached only by an unselected filter: selection overrides the distinction between the two
    // families.
    switch (GetPropertyType()) {
    case PropertyTypeId::ColorLUT:
    case PropertyTypeId::RemoveColor:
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
    CTElement* element = GetOwnerElement();
    TRect bar, visible;
    if (!element || !VisibleBar(&bar, &visible))
        return false;
    const int r3 = CDpiHelper::ScaleXStep(3);
    const bool narrow = bar.Width() < 2 * r3;
    // A side cut by the window gets no rounded end.
    TRect body = visible;
    // The body reaches one corner radius past a cut side, so the rounding falls outside the clip
    // and the cut looks straight. For a bar 0..500 seen from 100 to 300 with radius 3, the body is
    // 97..303. It never leaves the bar itself, whose real ends stay round.
    if (!narrow) {
        if (visible.left != bar.left)
            body.left = std::max(bar.left, body.left - r3);
        if (visible.right != bar.right)
            body.right = std::min(bar.right, body.right + r3);
    }
    const TimelineSkin& skin = TimelineSkin::Of(element);
    const QColor color = GetBarColor();
    const QPoint o = origin;
    dc.save();
    dc.setClipRect(visible.Offset(-o.x(), -o.y()).ToQRect(), Qt::IntersectClip);
    const TRect strip(visible.left, bar.top, visible.right, bar.bottom);
    dc.fillRect(strip.Offset(-o.x(), -o.y()).ToQRect(), skin.propertyBar);
    if (narrow) {
        dc.fillRect(strip.Offset(-o.x(), -o.y()).ToQRect(), color);
    } else {
        QPainterPath path;
        const TRect b(body.left, bar.top, body.right, bar.bottom);
        path.addRoundedRect(b.Offset(-o.x(), -o.y()).ToQRect(), r3, r3);
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.fillPath(path, color);
        dc.setRenderHint(QPainter::Antialiasing, false);
    }
    const QColor ink = IsSelected() ? ColorFromColorRef(0x4C4339) : ColorFromColorRef(0xD2D2D2);
    const TRect caption(strip.left + CDpiHelper::ScaleXStep(24), strip.top + CDpiHelper::ScaleYStep(1),
                        strip.right - CDpiHelper::ScaleXStep(24), strip.bottom - CDpiHelper::ScaleYStep(1));
    if (caption.Width() > 0) {
        dc.save();
        dc.setClipRect(caption.Offset(-o.x(), -o.y()).ToQRect(), Qt::IntersectClip);
        dc.setFont(skin.labelFont);
        dc.setPen(ink);
        dc.drawText(caption.Offset(-o.x(), -o.y()).ToQRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    GetDisplayName());
        dc.restore();
    }
    if (bar.Width() >= CDpiHelper::ScaleXStep(14)) {
        const QColor lines = IsSelected() ? ColorFromColorRef(0x4C4339) : QColor(Qt::white);
        for (const TRect& handle : {element->ToViewRect(leftHandle_), element->ToViewRect(rightHandle_)}) {
            if (!handle.Intersects(visible))
                continue;
            // The grip is 3 steps shorter than the handle at top and bottom and is centred in the
            // bar's height. Bars narrower than 14 steps get none.
            const int h = handle.Height() - 2 * CDpiHelper::ScaleYStep(3);
            const TRect grip(handle.left, bar.top + (bar.Height() - h) / 2, handle.right, bar.top + (bar.Height() - h) / 2 + h);
            const TRect g = grip.Offset(-o.x(), -o.y());
            dc.fillRect(g.ToQRect(), color);
            for (int x : {5, 7, 9})
                dc.fillRect(QRect(g.left + CDpiHelper::ScaleXStep(x), g.top, CDpiHelper::ScaleXStep(1), g.Height()), lines);
        }
    }
    dc.restore();
    return true;
}

// Moves the range along when the element goes from s0 to s1 and changes length. If an element
// 10..20 becomes 5..25, the ratio is 2 and a filter 12..14 becomes 9..13. A docked edge takes the
// element's new edge directly, so rounding cannot open a gap: docked at the end, the same filter
// becomes 9..25.
void CFilterProperty::RescaleTimes(double s0, double, double s1, double e1, double newLength, double oldLength)
{
    // A range that had no length cannot be scaled; the docked edges still land.
    const double ratio = (oldLength > 0 && std::isfinite(newLength / oldLength)) ? newLength / oldLength : 1.0;
    const double b = (begin_ - s0) * ratio + s1;
    const double e = (end_ - s0) * ratio + s1;
    switch (dockFlags_) {
    case 0: SetTimes(b, e); break;
    case DockBegin: SetTimes(s1, e); break;
    case DockEnd: SetTimes(b, e1); break;
    case DockBegin | DockEnd: SetTimes(s1, e1); break;
    default: break;
    }
}

// The committed copy is a clone, so later edits of the live object do not reach it. With commit 0
// it stays as it was, which leaves the earlier state at hand; a null s with commit clears both.
void CFilterProperty::SetAdjustmentSettings(const pimage::CAdjustmentLayerSettingsPtr& s, int commit)
{
    settings = s;
    if (commit)
        committedSettings = s ? s->Clone() : nullptr;
}

// The kind is kept by pointer, and the settings receive the address of its params, so it must
// outlive the property. Rows from FindFilterKind do.
CFilterPropertyKind::CFilterPropertyKind(CPropertyController* owner, const FilterKindInfo& kind)
    : CFilterProperty(owner), kind_(&kind)
{
    settings = std::make_shared<CFilterSettings>(kind.typeId, &kind.params);
    committedSettings = std::make_shared<CFilterSettings>(kind.typeId, &kind.params);
    animatesOverTime = kind.animatesOverTime;
    appliesToBackground = kind.appliesToBackground;
    takesRenderScale = kind.takesRenderScale;
}

QString CFilterPropertyKind::GetDisplayName() const
{
    if (!kind_->languageSection)
        return QString();
    if (kind_->fromFilterLibrary) {
        // The name is copied into the return value while the lock is held, since another thread
        // may clear the map right after. An index without a name gives an empty string.
        std::lock_guard<std::mutex> lock(namesMutex());
        const auto it = libraryNames().find(FilterIndexOf(kind_->typeId));
        return it == libraryNames().end() ? QString() : it->second;
    }
    return LoadLangString(QString::fromLatin1(kind_->languageSection), QString::fromLatin1(kind_->languageKey),
                          QString::fromUtf8(kind_->englishName));
}

// Null when the settings are missing, of another class or of another type id. The callers rely on
// this, because they address values by their position in kind_->params.
const CFilterSettings* CFilterPropertyKind::KindSettings() const
{
    auto* s = dynamic_cast<const CFilterSettings*>(settings.get());
    return s && s->GetTypeId() == kind_->typeId ? s : nullptr;
}

// Without matching settings only the layer's own keys are written. A Bool is stored as the integer
// 0 or 1, which toBool reads back.
void CFilterPropertyKind::WriteJson(Json::Value& object) const
{
    CLayerProperty::WriteJson(object);
    const CFilterSettings* s = KindSettings();
    if (!s)
        return;
    for (size_t i = 0; i < kind_->params.size(); ++i) {
        const FilterParamDef& d = kind_->params[i];
        if (!d.saved)
            continue;
        const FilterParamValue& v = s->ValueAt(int(i));
        switch (d.type) {
        case FilterParamType::Int:
        case FilterParamType::Bool: object[d.key] = Json::Int(v.i); break;
        case FilterParamType::UInt: object[d.key] = Json::UInt(v.u); break;
        case FilterParamType::Real: object[d.key] = double(v.f); break;
        case FilterParamType::String: object[d.key] = v.s; break;
        }
    }
}

void CFilterPropertyKind::readKeys(const Json::Value& object)
{
    const CFilterSettings* current = KindSettings();
    if (!current)
        return;
    // The live object may be shared with a command or another filter: the
    // values read go into a new one.
    auto s = std::make_shared<CFilterSettings>(*current);
    for (size_t i = 0; i < kind_->params.size(); ++i) {
        const FilterParamDef& d = kind_->params[i];
        if (!d.saved)
            continue;
        // A missing key arrives as JSON null, which reads as 0, false or an empty string, not as
        // the kind's default.
        const Json::Value& j = object[d.key];
        FilterParamValue& v = s->ValueAt(int(i));
        switch (d.type) {
        case FilterParamType::Int: v.i = toInt(j); break;
        case FilterParamType::Bool: v.i = toBool(j) ? 1 : 0; break;
        case FilterParamType::UInt: v.u = j.asUInt(); break;
        case FilterParamType::Real: v.f = j.asFloat(); break;
        case FilterParamType::String: v.s = j.asString(); break;
        }
    }
    // Reached only when every saved key could be converted. jsoncpp throws on a value that does
    // not fit, such as -1 for a UInt, and the filter then keeps its former settings.
    SetAdjustmentSettings(s, 1);
}

void CFilterPropertyKind::ReadJson(const Json::Value& object)
{
    CLayerProperty::ReadJson(object);
    readKeys(object);
}

void CFilterPropertyKind::ReadJsonV4(const Json::Value& object)
{
    // Tested before the base call, so a kind without this format does not take over the layer's
    // keys either.
    if (!kind_->readsV4)
        return;
    CLayerProperty::ReadJsonV4(object);
    readKeys(object);
}

void CFilterPropertyKind::ReadJsonV3(const Json::Value& object)
{
    if (!kind_->readsV3)
        return;
    // The generation 3 form shares the layer keys' V4 reader; only the readsV3 test sets it apart.
    CLayerProperty::ReadJsonV4(object);
    readKeys(object);
}

void CFilterPropertyKind::CopyFrom(const CPropertyBase& other)
{
    CLayerProperty::CopyFrom(other);
    auto* o = dynamic_cast<const CFilterPropertyKind*>(&other);
    const CFilterSettings* theirs = o ? o->KindSettings() : nullptr;
    if (theirs && KindSettings()) {
        // A new object rather than a write into the live one: after one
        // command several filters share that object, and the copy must not
        // change them too.
        settings = theirs->Clone();
    }
    // The copy starts out with live and committed settings equal, also when other was not a filter
    // of this family and the settings stayed.
    committedSettings = settings ? settings->Clone() : nullptr;
}

void SetFilterLibraryItemName(int filterIndex, const QString& name)
{
    std::lock_guard<std::mutex> lock(namesMutex());
    libraryNames().emplace(filterIndex, name); // the first item of an index names it
}

// Has to run before the names are filled in again: SetFilterLibraryItemName does not replace a
// name that is already there.
void ClearFilterLibraryItemNames()
{
    std::lock_guard<std::mutex> lock(namesMutex());
    libraryNames().clear();
}

// A filter index is the type id less 3, so index 23 stands for type id 26, the colour LUT.
bool IsKnownFilterIndex(int filterIndex)
{
    return filterkinds::ByModelKind(filterIndex + 3) != nullptr;
}

// An unknown index gives null, which callers have to expect. A kind with a class of its own needs
// a case here; without one it would be created as a plain CFilterPropertyKind and lose its special
// behaviour.
std::shared_ptr<CPropertyBase> CreateFilterProperty(CPropertyController* owner, int filterIndex)
{
    if (!IsKnownFilterIndex(filterIndex))
        return nullptr;
    const FilterKindInfo* kind = FindFilterKind(filterIndex + 3);
    if (!kind)
        return nullptr;
    switch (kind->typeId) {
    case PropertyTypeId::ColorLUT: return std::make_shared<CColorLUTProperty>(owner);
    case PropertyTypeId::ColorPass: return std::make_shared<CColorPassProperty>(owner);
    case PropertyTypeId::RemoveColor: return std::make_shared<CRemoveColorProperty>(owner);
    case PropertyTypeId::PortionMosaic: return std::make_shared<CPortionMosaicProperty>(owner);
    default: return std::make_shared<CFilterPropertyKind>(owner, *kind);
    }
}
